#pragma once
// FORM_PDF_DEVICE writes a form's document as a PDF file: one job, pages as the form starts
// them, the origin at the page's top-left corner (no margins unless the layout has some). The
// file appears whole when the job ends and never when it is abandoned. Owned by the form that
// prints with it (or its caller); user-interface thread.
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include "certificates/widgets/form_qt_device.h"

class FORM_PDF_DEVICE : public FORM_QT_DEVICE {
 public:
  static constexpr int DEFAULT_RESOLUTION = 1200;
  // An A4 portrait page without margins.
  static QPageLayout DefaultLayout();

  explicit FORM_PDF_DEVICE(const QString &path, const QPageLayout &layout = DefaultLayout(),
                           int resolution = DEFAULT_RESOLUTION);
  ~FORM_PDF_DEVICE() override;

  bool StartDoc(const QString &title) override;
  bool EndDoc() override;
  void AbortDoc() override;
  void StartPage() override;

 private:
  QSaveFile File;
  QPdfWriter Writer;
  QPainter PdfPainter;
  bool Started = false;
  int Pages = 0;
};
