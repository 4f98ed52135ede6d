/*
 * Shows the chart that a derived view makes in MakeChart, and handles resizing, copying, printing,
 * hover tips and Esc around it. A redraw asks for a chart and its tips together and takes over
 * both, so the tips belong to the chart on screen; printing asks for another chart without tips.
 * The viewer exists only from OnInitialUpdate on, and redrawing or copying before that does
 * nothing. The fallback menu and both Esc routes end in OnCommand.
 */
#include "ui/lists/chart_view.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGraphicsScene>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPrinter>
#include <QTimer>
#include <QToolTip>

#include "foundation/app_services.h"
#include "ui/controls/coloured_dialogs.h"
#include "ui/lists/html_browser.h"
#include "ui/lists/winprint.h"

GENERAL_GRAPH_VIEW2::GENERAL_GRAPH_VIEW2(UI_DOCUMENT *document, QWidget *parent) : UI_VIEW(document, parent) {
  setFocusPolicy(Qt::StrongFocus);
}

GENERAL_GRAPH_VIEW2::~GENERAL_GRAPH_VIEW2() = default;

int GENERAL_GRAPH_VIEW2::GetPopupMenuId() const { return IDR_GRAPH_POPUP; }
QString GENERAL_GRAPH_VIEW2::GetViewName() const { return QStringLiteral("Graph"); }
bool GENERAL_GRAPH_VIEW2::CloseOnEscape() const { return true; }

void GENERAL_GRAPH_VIEW2::OnInitialUpdate() {
  HOURGLASS hourglass;
  UI_VIEW::OnInitialUpdate();
  // A repeated initial update keeps the viewer, so the event filters are installed once.
  if (!m_Viewer) {
    m_Viewer = new QChartView(this);
    m_Viewer->setRenderHint(QPainter::Antialiasing);
    m_Viewer->setFrameShape(QFrame::NoFrame);
    m_Viewer->setGeometry(rect());
    // Tool tip events arrive at the viewport but key presses at the viewer itself, so this object
    // has to filter both.
    m_Viewer->viewport()->installEventFilter(this);
    m_Viewer->installEventFilter(this);
    m_Viewer->show();
    setFocusProxy(m_Viewer);
  }
  // Maximises the frame only when it sits inside another window, not when it is the top-level
  // window itself.
  if (auto *frame = qobject_cast<QWidget *>(GetParentFrame()); frame && frame != window())
    frame->showMaximized();
  RedrawChart();
}

void GENERAL_GRAPH_VIEW2::RedrawChart() {
  if (!m_Viewer) return;
  CHART_TIPS tips;
  QChart *chart = MakeChart(size(), &tips);
  // MakeChart may return null when there is nothing to show; an empty chart then takes the place
  // of the old one.
  if (!chart) chart = new QChart;  // an empty viewer
  m_Viewer->setChart(chart);       // the viewer owns it and drops the previous one
  m_Tips = std::move(tips);
}

void GENERAL_GRAPH_VIEW2::CopyChartToClipboard() {
  if (!m_Viewer) return;
  HOURGLASS hourglass;
  QApplication::clipboard()->setImage(m_Viewer->grab().toImage());
}

void GENERAL_GRAPH_VIEW2::Print() {
  COLOURED_PRINT_DIALOG dialog(false, this);
  if (dialog.DoModal() != QDialog::Accepted || !dialog.Printer()) return;
  PrintTo(*dialog.Printer());
}

bool GENERAL_GRAPH_VIEW2::PrintTo(QPrinter &printer) {
  // The orientation has to be set before the painter begins, otherwise it would not apply to the
  // first page.
  printer.setPageOrientation(QPageLayout::Landscape);
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  QChart *chart = MakeChart(size(), nullptr);
  // The job has begun by now, so it is ended properly even though nothing is drawn.
  if (!chart) return painter.end();
  QGraphicsScene scene;  // owns the chart from here
  scene.addItem(chart);
  chart->setGeometry(QRectF(QPointF(0, 0), QSizeF(size())));
  int16_t left = 0, right = 0, top = 0, bottom = 0;
  GetPrinterExtraMargins(&left, &right, &top, &bottom);
  const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
  const double w = page.width(), h = page.height();
  const double px = printer.logicalDpiX(), py = printer.logicalDpiY();
  // The extra margins are in millimetres, hence the division by 25.4. For a page 6000 pixels wide
  // at 600 dpi with 10 mm left and right, the target starts at 300 + 236 = 536 and is 5400 - 472 =
  // 4927 wide after truncation.
  const QRect target(int(w * 0.05 + left * px / 25.4), int(h * 0.05 + top * py / 25.4),
                     int(w * 0.9 - (left + right) * px / 25.4), int(h * 0.9 - (top + bottom) * py / 25.4));
  // Margins that leave no room give a blank page, and the job still ends normally.
  if (target.width() > 0 && target.height() > 0)
    scene.render(&painter, target, QRectF(QPointF(0, 0), QSizeF(size())), Qt::IgnoreAspectRatio);
  return painter.end();
}

bool GENERAL_GRAPH_VIEW2::OnCommand(int id) {
  switch (id) {
    case ID_VIEW_ESCAPE:
      // The close waits for the event loop, so the key handling that led here has returned before
      // the frame and this view go away. With the frame as context, the call is dropped if the
      // frame is destroyed first. The command counts as handled even when closing is not allowed.
      if (CloseOnEscape())
        if (QWidget *frame = GetParentFrame()) QTimer::singleShot(0, frame, [frame] { frame->close(); });
      return true;
    case ID_GRAPH_PRINT:
      Print();
      return true;
    case ID_GRAPH_COPY:
      CopyChartToClipboard();
      return true;
    default:
      return UI_VIEW::OnCommand(id);
  }
}

bool GENERAL_GRAPH_VIEW2::OnUpdateCommand(COMMAND_UI &ui) {
  if (ui.Id != ID_GRAPH_PRINT && ui.Id != ID_GRAPH_COPY) return UI_VIEW::OnUpdateCommand(ui);
  ui.Enable(true);
  return true;
}

void GENERAL_GRAPH_VIEW2::resizeEvent(QResizeEvent *event) {
  UI_VIEW::resizeEvent(event);
  if (!m_Viewer) return;
  m_Viewer->setGeometry(rect());
  RedrawChart();
}

void GENERAL_GRAPH_VIEW2::contextMenuEvent(QContextMenuEvent *event) {
  const int menuId = GetPopupMenuId();
  if (menuId == 0) return;
  if (VIEW_MENUS::TrackPopupMenu(menuId, event->globalPos(), this)) return;
  // Only the base menu has a fallback; a view with a menu id of its own shows nothing when the
  // application did not show that menu.
  if (menuId != IDR_GRAPH_POPUP) return;
  QMenu menu(this);  // the base menu, while the application has no menu hook
  menu.addAction(QStringLiteral("&Print"), this, [this] { OnCommand(ID_GRAPH_PRINT); });
  menu.addAction(QStringLiteral("&Copy to Clipboard"), this, [this] { OnCommand(ID_GRAPH_COPY); });
  menu.exec(event->globalPos());
}

// Serves Esc when the view itself gets the key; eventFilter does the same for the viewer, which
// normally has the focus as focus proxy.
void GENERAL_GRAPH_VIEW2::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    OnCommand(ID_VIEW_ESCAPE);
    return;
  }
  UI_VIEW::keyPressEvent(event);
}

bool GENERAL_GRAPH_VIEW2::eventFilter(QObject *watched, QEvent *event) {
  if (m_Viewer && watched == m_Viewer->viewport() && event->type() == QEvent::ToolTip) {
    const auto *help = static_cast<QHelpEvent *>(event);
    for (const CHART_TIP &tip : m_Tips)
      if (tip.Area.contains(help->pos())) {
        // Passing the area lets Qt hide the tip once the mouse leaves it. Where areas overlap, the
        // first tip in the list wins.
        QToolTip::showText(help->globalPos(), tip.Text, m_Viewer, tip.Area);
        return true;
      }
    QToolTip::hideText();
    return true;
  }
  if (m_Viewer && watched == m_Viewer && event->type() == QEvent::KeyPress) {
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
      OnCommand(ID_VIEW_ESCAPE);
      return true;
    }
  }
  return UI_VIEW::eventFilter(watched, event);
}
