#pragma once
// GENERAL_GRAPH_VIEW2: the view base of every chart window (curves, histograms, setting graphs).
// A derived view builds a chart for a given size; the base shows it in a chart viewer filling
// the view, builds it again on every resize, copies it to the clipboard, prints it landscape
// stretched over the page inside the extra margins, and offers a context menu. Owned by its
// frame; UI thread only.
#include <QRect>
#include <QString>
#include <vector>

#include "ui/lists/ui_view.h"

class QChart;
class QChartView;
class QPrinter;

// One hover tip of a chart: the text shown while the mouse rests inside the area (view pixels).
struct CHART_TIP {
  QRect Area;
  QString Text;
};
using CHART_TIPS = std::vector<CHART_TIP>;

enum : int {
  IDR_GRAPH_POPUP = 1006,
  ID_GRAPH_COPY = 32932,
  ID_GRAPH_PRINT = 32933,
  ID_VIEW_ESCAPE = 33229,
};

class GENERAL_GRAPH_VIEW2 : public UI_VIEW {
  Q_OBJECT
 public:
  explicit GENERAL_GRAPH_VIEW2(UI_DOCUMENT *document, QWidget *parent = nullptr);
  ~GENERAL_GRAPH_VIEW2() override;

  virtual int GetPopupMenuId() const;
  virtual QString GetViewName() const;
  virtual bool CloseOnEscape() const;
  // A new chart of the given size in pixels (the caller owns it), with its hover tips; null when
  // there is nothing to show.
  virtual QChart *MakeChart(const QSize &size, CHART_TIPS *tips) = 0;

  void OnInitialUpdate() override;
  // Builds the chart again at the view's size (the derived views call it after a change).
  void RedrawChart();
  // The chart as drawn by the viewer, whatever covers the window.
  void CopyChartToClipboard();
  // Print dialog, then PrintTo the printer chosen.
  void Print();
  // Landscape on the given job (copies and other choices kept): the chart made at the view's
  // size, stretched over 90 % of the printable area moved by the extra margins.
  bool PrintTo(QPrinter &printer);

  bool OnCommand(int id) override;
  bool OnUpdateCommand(COMMAND_UI &ui) override;
  QChartView *GetViewer() const { return m_Viewer; }
  const CHART_TIPS &GetTips() const { return m_Tips; }

 protected:
  void resizeEvent(QResizeEvent *event) override;
  void contextMenuEvent(QContextMenuEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  QChartView *m_Viewer = nullptr;
  CHART_TIPS m_Tips;
};
