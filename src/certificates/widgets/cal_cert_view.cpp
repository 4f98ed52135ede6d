/*
 * Shows one stored certificate page by page and prints it, using the same form for both.
 * OnInitialUpdate loads the certificate that the document names. The page number is held in the
 * view and in the form, so a page change here sets both. Without a loaded certificate, drawing
 * gives a short notice and printing is refused.
 */
#include "certificates/widgets/cal_cert_view.h"

#include <QKeyEvent>

#include "certificates/widgets/cal_cert_doc.h"
#include "certificates/widgets/cal_cert_paint.h"

CAL_CERT_VIEW::CAL_CERT_VIEW(UI_DOCUMENT *document, QWidget *parent) : FORM_VIEW(document, parent) {}

void CAL_CERT_VIEW::OnInitialUpdate() {
  FORM_VIEW::OnInitialUpdate();
  const auto *document = qobject_cast<CAL_CERT_DOC *>(GetDocument());
  Form.LoadCertificate(document ? document->GetCertificateNumber() : 0);
  // This is only a ceiling; ClampPage holds Page Down at the form's own last page.
  SetPageCount(PAGE_LIMIT);
  Printing = false;
  SetPage(1);
  Form.SetPageToShow(1);
}

bool CAL_CERT_VIEW::HasCertificate() const {
  return const_cast<CAL_CERT_FORM &>(Form).GetMainRecord().GetLoadResult() == CERT_TEST_DATA::LOADED;
}

void CAL_CERT_VIEW::OnDraw(QPainter &painter) {
  // Printing uses the same form, so a repaint in the middle of it would enter Output a second
  // time.
  if (Printing) return;
  if (!HasCertificate()) {
    painter.drawText(QRect(0, 0, width(), 200), Qt::AlignCenter, u"not found"_qs);
    return;
  }
  painter.save();
  SetTransform(painter);
  PaintCertificatePage(Form, painter, this);
  painter.restore();
}

bool CAL_CERT_VIEW::Print() {
  if (!HasCertificate()) return false;
  Printing = true;
  QString printer;
  const bool printed = Form.Output(true, printer, nullptr);
  Printing = false;
  // Makes up for the repaints that OnDraw skipped while printing.
  update();
  return printed;
}

void CAL_CERT_VIEW::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_PageUp) {
    if (GetPage() > 1) {
      SetPage(GetPage() - 1);
      Form.SetPageToShow(GetPage());
      update();
    }
    return;
  }
  if (event->key() == Qt::Key_PageDown) {
    const int page = Form.ClampPage(GetPage() + 1);
    if (page != GetPage()) {
      SetPage(page);
      Form.SetPageToShow(page);
      update();
    }
    return;
  }
  FORM_VIEW::keyPressEvent(event);
}

bool CAL_CERT_VIEW::OnCommand(int id) {
  if (id == ID_FILE_PRINT) {
    Print();
    return true;
  }
  if (id == ID_HIDE_SET_MIN_MAX) {
    if (HasCertificate()) Form.GetMainRecord().ToggleSetMinMax();
    update();
    return true;
  }
  return FORM_VIEW::OnCommand(id);
}

bool CAL_CERT_VIEW::OnUpdateCommand(COMMAND_UI &ui) {
  if (ui.Id == ID_FILE_PRINT) {
    ui.Enable(HasCertificate());
    return true;
  }
  if (ui.Id == ID_HIDE_SET_MIN_MAX) {
    CERT_TEST_DATA &record = Form.GetMainRecord();
    const bool enabled = HasCertificate() && !record.SettingUnits.isEmpty();
    ui.Enable(enabled);
    // The tick means that the columns are hidden, hence the negation.
    ui.SetCheck(enabled && !record.ShowSetMinMax);
    return true;
  }
  return FORM_VIEW::OnUpdateCommand(ui);
}
