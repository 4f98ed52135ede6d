#pragma once
// LIST_HEADER_CONTROL: the column header of every LIST_CONTROL. It gives each column a tooltip
// (the list's header tip, else the column's description, else its title) and passes its drawing
// to the list's OnHeaderCustomDraw. Owned by its list; UI thread only.
#include <QHeaderView>
#include <QImage>

class LIST_CONTROL;

class LIST_HEADER_CONTROL : public QHeaderView {
  Q_OBJECT
 public:
  explicit LIST_HEADER_CONTROL(QWidget *parent = nullptr);

  // Records the list whose tips and drawing the header serves.
  void SetUpTooltip(LIST_CONTROL *owner);
  LIST_CONTROL *GetOwnerList() const { return m_Owner; }
  // The column whose header holds the point (header coordinates), -1 when none.
  int HitTestItem(int x, int y) const;
  // The tip for a point in header coordinates; false when the point is over no column.
  bool GetTipText(const QPoint &point, QString &text);
  int GetHoverColumn() const { return m_HoverColumn; }

  // How long a header tip stays up, in milliseconds.
  static constexpr int TIP_SHOW_MS = 32767;

 protected:
  bool viewportEvent(QEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

 private:
  LIST_CONTROL *m_Owner = nullptr;
  int m_HoverColumn = -1;
};

// The program's header bitmaps: 800 holds the two sort marks, 7 pixels wide each (an upward
// magenta triangle for ascending, a downward blue one for descending) on white. Drawn at `scale`
// device pixels per pixel; a null image for an unknown id.
QImage LoadHeaderBitmap(int bitmapId, int scale);
