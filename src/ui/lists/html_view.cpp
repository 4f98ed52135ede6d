/*
 * Hosts a generated page in a view, keeps its temporary file and prints it. OnInitialUpdate
 * creates the file name, so it has to run before WritePage or NavigateToFile can use it. From then
 * on Refresh rewrites the page and loads it again, whether it comes from the command or from a
 * link that was taken. Printing works on a copy of the loaded document and does not read the file
 * again.
 */
#include "ui/lists/html_view.h"

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QFile>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPrinter>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

#include "foundation/clock.h"
#include "foundation/file_utils.h"
#include "ui/controls/coloured_dialogs.h"
#include "ui/lists/general_view_services.h"
#include "ui/lists/html_browser.h"
#include "ui/lists/winprint.h"

namespace {
// 0.75 inch in millimetres, 19.05; an extra left margin of 5 makes 24.05 mm.
constexpr double BROWSER_MARGIN_MM = 0.75 * 25.4;
}

GENERAL_HTML_VIEW::GENERAL_HTML_VIEW(UI_DOCUMENT *document, QWidget *parent) : UI_VIEW(document, parent) {
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  m_Browser = new HTML_BROWSER(this);
  layout->addWidget(m_Browser);
  m_Browser->installEventFilter(this);
  // Key presses go to the browser itself, but context menu events arrive at its viewport, so both
  // are filtered.
  m_Browser->viewport()->installEventFilter(this);
  setFocusProxy(m_Browser);
  connect(m_Browser, &HTML_BROWSER::LinkClicked, this, [this](const QString &url) { OnBeforeNavigate(url); });
}

GENERAL_HTML_VIEW::~GENERAL_HTML_VIEW() {
  if (!m_PageFileName.isEmpty()) QFile::remove(m_PageFileName);
}

void GENERAL_HTML_VIEW::OnInitialUpdate() {
  UI_VIEW::OnInitialUpdate();
  if (m_PageFileName.isEmpty()) m_PageFileName = CreateTempFile(QStringLiteral("VEW"));
  if (auto *frame = qobject_cast<QMdiSubWindow *>(GetParentFrame())) {
    // Keeps a repeated initial update from connecting a second time, which would run
    // OnActivateView twice for each activation.
    if (!m_ActivationConnected) {
      m_ActivationConnected = true;
      connect(frame, &QMdiSubWindow::aboutToActivate, this, [this] { OnActivateView(true); });
    }
    frame->showMaximized();
  }
  Touch();
}

void GENERAL_HTML_VIEW::Touch() {
  if (UI_DOCUMENT *document = GetDocument()) document->LoadTime = CLOCK::Now();
  GENERAL_VIEW_SERVICES::Get().UpdateStatusText(1);
}

void GENERAL_HTML_VIEW::OnActivateView(bool activate) {
  if (!activate) return;
  m_Browser->setFocus(Qt::ActiveWindowFocusReason);
  GENERAL_VIEW_SERVICES::Get().UpdateStatusText(1);
}

void GENERAL_HTML_VIEW::Refresh() {
  WritePage();
  m_Browser->NavigateToFile(m_PageFileName);
  Touch();
}

int GENERAL_HTML_VIEW::GetPopupMenuId() const { return 0; }
bool GENERAL_HTML_VIEW::HandleLink(const QString &) { return false; }

void GENERAL_HTML_VIEW::NavigateToFile() {
  m_Browser->NavigateToFile(m_PageFileName);
  // The focus is set from the event loop, after the current call has finished; with the browser as
  // context the timer lapses if the browser is gone by then.
  QTimer::singleShot(0, m_Browser, [browser = m_Browser] { browser->setFocus(Qt::OtherFocusReason); });
}

bool GENERAL_HTML_VIEW::OnBeforeNavigate(const QString &url) {
  bool isTemplate = false;
  if (!HandleLink(url) && !HTML_LINKS::HandleAppUrl(url, this, &isTemplate)) return false;
  Refresh();
  return true;
}

void GENERAL_HTML_VIEW::Print() {
  COLOURED_PRINT_DIALOG dialog(false, this);
  if (dialog.DoModal() != QDialog::Accepted || !dialog.Printer()) return;
  PrintTo(*dialog.Printer());
}

bool GENERAL_HTML_VIEW::PrintTo(QPrinter &printer) {
  int16_t left = 0, right = 0, top = 0, bottom = 0;
  GetPrinterExtraMargins(&left, &right, &top, &bottom);
  printer.setFullPage(false);
  printer.setPageMargins(QMarginsF(left + BROWSER_MARGIN_MM, top + BROWSER_MARGIN_MM,
                                   right + BROWSER_MARGIN_MM, bottom + BROWSER_MARGIN_MM),
                         QPageLayout::Millimeter);
  // The copy takes the printer's layout, so the page on the screen keeps its own.
  std::unique_ptr<QTextDocument> document(m_Browser->document()->clone());
  // Device and page size both decide where lines and pages break, so they are set before the pages
  // are counted.
  document->documentLayout()->setPaintDevice(&printer);
  const QSizeF page = printer.pageLayout().paintRectPixels(printer.resolution()).size();
  document->setPageSize(page);
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  const int pages = document->pageCount();
  for (int i = 0; i < pages; ++i) {
    if (i > 0) printer.newPage();
    painter.save();
    // With pages 1000 high, the third one (i = 2) is moved up by 2000 and the strip from 2000 to
    // 3000 is drawn at the top of the paper.
    painter.translate(0, -i * page.height());
    document->drawContents(&painter, QRectF(0, i * page.height(), page.width(), page.height()));
    painter.restore();
  }
  return painter.end();
}

bool GENERAL_HTML_VIEW::OnCommand(int id) {
  if (id == ID_VIEW_REFRESH)
    Refresh();
  else if (id == ID_FILE_PRINT)
    Print();
  else
    return UI_VIEW::OnCommand(id);
  return true;
}

bool GENERAL_HTML_VIEW::OnUpdateCommand(COMMAND_UI &ui) {
  if (ui.Id != ID_VIEW_REFRESH && ui.Id != ID_FILE_PRINT) return UI_VIEW::OnUpdateCommand(ui);
  ui.Enable(true);
  return true;
}

bool GENERAL_HTML_VIEW::eventFilter(QObject *watched, QEvent *event) {
  // With the default menu id 0 the event passes on to the browser. With a positive id it is
  // consumed even if no menu hook is installed.
  if (event->type() == QEvent::ContextMenu && GetPopupMenuId() > 0) {
    VIEW_MENUS::TrackPopupMenu(GetPopupMenuId(), static_cast<QContextMenuEvent *>(event)->globalPos(), this);
    return true;
  }
  if (event->type() == QEvent::KeyPress) {
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() == Qt::Key_Escape && !(key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier))) {
      // Closing is put off to the event loop because it may destroy this view while its filter is
      // still running.
      if (QWidget *frame = GetParentFrame()) QTimer::singleShot(0, frame, [frame] { frame->close(); });
      return true;
    }
  }
  return UI_VIEW::eventFilter(watched, event);
}
