/*
 * Paints one job into a PDF through a QSaveFile, which keeps the target path untouched until
 * commit. StartDoc opens the file and lends the painter to the base class; EndDoc and AbortDoc
 * take it back before ending it, then commit or drop the file. Destroying a started device aborts
 * its job.
 */
#include "certificates/widgets/form_pdf_device.h"

#include <QPageSize>

QPageLayout FORM_PDF_DEVICE::DefaultLayout() {
  return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                     QPageLayout::Millimeter);
}

FORM_PDF_DEVICE::FORM_PDF_DEVICE(const QString &path, const QPageLayout &layout, int resolution)
    : File(path), Writer(&File) {
  Writer.setResolution(resolution);
  Writer.setPageLayout(layout);
  // The resolution must be set by now, because the base class computes its scale from the writer's
  // dpi here.
  SetMetricsDevice(&Writer);
}

FORM_PDF_DEVICE::~FORM_PDF_DEVICE() {
  if (Started) AbortDoc();
}

bool FORM_PDF_DEVICE::StartDoc(const QString &title) {
  if (Started || !File.open(QIODevice::WriteOnly)) return false;
  Writer.setTitle(title);
  if (!PdfPainter.begin(&Writer)) {
    File.cancelWriting();
    return false;
  }
  PdfPainter.setRenderHint(QPainter::Antialiasing, true);
  Started = true;
  Pages = 0;
  SetPainter(&PdfPainter);
  return true;
}

// The writer opens the first page itself.
void FORM_PDF_DEVICE::StartPage() {
  // The first call finds 0 and adds no page; the second finds 1 and does.
  if (Started && Pages++ > 0) Writer.newPage();
}

bool FORM_PDF_DEVICE::EndDoc() {
  if (!Started) return false;
  Started = false;
  SetPainter(nullptr);
  const bool painted = PdfPainter.end();
  if (!painted) {
    // After cancelWriting, commit just discards the temporary file.
    File.cancelWriting();
    File.commit();
    return false;
  }
  return File.commit();
}

void FORM_PDF_DEVICE::AbortDoc() {
  if (!Started) return;
  Started = false;
  SetPainter(nullptr);
  PdfPainter.end();
  // Nothing of the job reaches the file's path.
  File.cancelWriting();
  File.commit();
}
