#pragma once
// FORM_VIEW: a view showing an A4 form sheet (0.1 mm units) zoomed, scrolled by drag, arrows and
// wheel, and paged by commands; a subclass draws the page, names the saved zoom and its popup
// menu. Owned by its frame; UI thread only.
#include <QScrollBar>

#include "ui/lists/ui_view.h"

class FORM_QT_DEVICE;

class FORM_VIEW : public UI_VIEW {
  Q_OBJECT
 public:
  // Commands of the view (no menu of this program sends the page and zoom ones).
  enum : int {
    ID_FIRST_PAGE = 59648,
    ID_LAST_PAGE = 59649,
    ID_NEXT_PAGE = 59650,
    ID_PREV_PAGE = 59651,
    ID_ZOOM_NONE = 33148,
    ID_ZOOM_IN = 33150,
    ID_ZOOM_OUT = 33151,
    ID_FILE_PRINT = 32933,
    ID_CLOSE_FORM = 33229,
  };
  static constexpr double MIN_STORED_ZOOM = 0.02;
  static constexpr double MAX_STORED_ZOOM = 5.0;

  explicit FORM_VIEW(UI_DOCUMENT *document, QWidget *parent = nullptr);
  ~FORM_VIEW() override;

  virtual bool IsPortrait() const = 0;
  virtual bool IsMetric() const { return true; }
  virtual void RecalcScrollSizes();
  virtual QString GetViewName() const = 0;
  virtual int GetPopupMenuId() const { return 0; }
  virtual bool GetPopupMenuData() const { return false; }
  virtual void ZoomIn();
  virtual void ZoomOut();
  virtual void OnPageChanged() {}

  void OnInitialUpdate() override;
  bool OnCommand(int id) override;
  bool OnUpdateCommand(COMMAND_UI &ui) override;

  int16_t GetPage() const { return Page; }
  int16_t GetPageCount() const { return PageCount; }
  double GetZoomFactor() const { return ZoomFactor; }
  QSize GetPageExtent() const { return PageExtent; }
  QSize GetLineSize() const { return LineSize; }
  QPoint GetScrollPosition() const;
  void SetScrollPosition(QPoint position);
  // Saves the zoom under the view's name (also done when the view closes or goes).
  void SaveZoomFactor() const;
  // The zoom cursors: a magnifier with a plus (in) or a minus (out); the options preview shares them.
  static QCursor ZoomCursor(bool zoomIn);

 protected:
  // Draws the page on a painter already scaled to the zoom and moved by the scroll position.
  virtual void OnDraw(QPainter &painter) { (void)painter; }
  // Scales the painter by the zoom (the view's world transform) before a form draws on it.
  void SetTransform(QPainter &painter);
  void SetPage(int page) { Page = int16_t(page); }
  void SetPageCount(int count) { PageCount = int16_t(count); }
  void ChangePage(int page);

  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void wheelEvent(QWheelEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void keyReleaseEvent(QKeyEvent *event) override;
  void contextMenuEvent(QContextMenuEvent *event) override;
  void focusInEvent(QFocusEvent *event) override;
  void closeEvent(QCloseEvent *event) override;

 private:
  double PixelsPerUnit() const;
  void UpdateScrollBars();
  void UpdateCursor(Qt::KeyboardModifiers modifiers);
  static void Beep();

  int16_t Page = 0;
  int16_t PageCount = 0;
  QSize PageExtent;
  QSize PageSize;
  QSize LineSize;
  double ZoomFactor = 0.0;
  QPoint DragStart{-1, -1};
  QPoint DragScrollStart{-1, -1};
  bool Dragged = false;
  QString ZoomKeyPath;  // set at the initial update, so the destructor needs no virtual call
  QScrollBar *HorizontalBar;
  QScrollBar *VerticalBar;
};
