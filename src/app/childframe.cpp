#include "app/childframe.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMdiArea>
#include <QPainter>

#include "app/app.h"
#include "app/mainframe.h"
#include "ui/lists/ui_document.h"
#include "ui/lists/ui_view.h"

CHILDFRAME::CHILDFRAME(UI_DOCTEMPLATE *docTemplate) : DocTemplate(docTemplate) {
  setAttribute(Qt::WA_DeleteOnClose);
}

CHILDFRAME::~CHILDFRAME() {
  // The main frame hears of it once this frame has gone.
  if (const APP *app = APP::Get(); app && app->MainFrame)
    QCoreApplication::postEvent(app->MainFrame, new QEvent(CHILD_FRAME_CLOSED_EVENT::EventType()));
}

void CHILDFRAME::SetView(UI_VIEW *view) {
  setWidget(view);
  if (UI_DOCUMENT *document = view ? view->GetDocument() : nullptr) {
    setWindowTitle(document->GetTitle());
    connect(document, &UI_DOCUMENT::TitleChanged, this, &QWidget::setWindowTitle);
  }
}

UI_VIEW *CHILDFRAME::GetView() const { return qobject_cast<UI_VIEW *>(widget()); }

UI_DOCUMENT *CHILDFRAME::GetDocument() const {
  const UI_VIEW *view = GetView();
  return view ? view->GetDocument() : nullptr;
}

bool CHILDFRAME::IsNoActivate() const { return NoActivate || property("noActivate").toBool(); }

void CHILDFRAME::ActivateFrame() {
  if (IsNoActivate()) return;
  if (!isVisible()) {
    showMaximized();  // list, chart and page windows open maximised
  } else if (isMinimized()) {
    showNormal();
  }
  if (QMdiArea *area = mdiArea()) area->setActiveSubWindow(this);
  if (UI_VIEW *view = GetView()) view->setFocus();
  if (Callback) Callback();
}

void CHILDFRAME::CloseWithoutAsking() {
  ClosingWithoutAsking = true;
  close();
}

void CHILDFRAME::closeEvent(QCloseEvent *event) {
  UI_DOCUMENT *document = GetDocument();
  if (!ClosingWithoutAsking && document && !document->CanCloseFrame(this)) {
    event->ignore();
    return;
  }
  QMdiSubWindow::closeEvent(event);
}

void CHILDFRAME::resizeEvent(QResizeEvent *event) {
  QMdiSubWindow::resizeEvent(event);
  if (Callback) Callback();
}

void CHILDFRAME_WITH_ERASE::paintEvent(QPaintEvent *event) {
  // The ground in the program's colour, then the title and border as the style draws them,
  // then a sunken edge along the client area.
  const APP *app = APP::Get();
  const COLORREF c = app ? app->BackgroundColour : 0xEAEAEAu;
  const QRect client = contentsRect();
  {
    QPainter p(this);
    p.fillRect(client, QColor(int(RgbRed(c)), int(RgbGreen(c)), int(RgbBlue(c))));
  }
  QMdiSubWindow::paintEvent(event);
  if (isMinimized() || client.width() < 4 || client.height() < 4) return;
  QPainter p(this);
  const QPalette &pal = palette();
  const int l = client.left(), t = client.top(), r = client.right(), b = client.bottom();
  p.setPen(pal.color(QPalette::Dark));  // shadow: up the left, across the top
  p.drawLine(l, b, l, t);
  p.drawLine(l, t, r - 1, t);
  p.setPen(Qt::white);  // highlight: down the right, back along the bottom
  p.drawLine(r, t, r, b);
  p.drawLine(r, b, l - 1, b);
  p.setPen(pal.color(QPalette::Light));  // inner light line
  p.drawLine(r - 1, t + 1, r - 1, b - 1);
  p.drawLine(r - 1, b - 1, l, b - 1);
}
