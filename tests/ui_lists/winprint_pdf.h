#pragma once
// Test helpers for the printing engine: PDF printers in the test's folder, and what poppler's
// tools (pdfinfo, pdftotext -bbox, pdffonts, pdftoppm) read from the files our engine wrote.
#include <QImage>
#include <QPrinter>
#include <QString>
#include <memory>
#include <vector>

namespace WINPRINT_PDF {

struct PDF_WORD {
  QString Text;
  double XMin, YMin, XMax, YMax;  // points from the page's top-left corner
};
struct PDF_PAGE {
  double Width = 0, Height = 0;  // points
  std::vector<PDF_WORD> Words;
  // The words of one line (same yMin within 1 pt), left to right, joined by blanks.
  QStringList Lines() const;
  // The first word equal to the text, or null.
  const PDF_WORD *Find(const QString &text) const;
};

// A fresh path in the test's folder.
QString NewPdfPath(const QString &name);
// An A4 PDF printer writing to the path, with the given orientation (0 portrait, 1 landscape).
std::unique_ptr<QPrinter> PdfPrinter(const QString &path, int orientation = 0);
int PageCount(const QString &path);
QString InfoField(const QString &path, const QString &field);
std::vector<PDF_PAGE> Words(const QString &path);
QString Fonts(const QString &path, int firstPage = 0, int lastPage = 0);
// One page (from 1) rendered in grey at the resolution, dots per inch.
QImage Render(const QString &path, int page, int dpi);
// Millimetres from points.
inline double Mm(double points) { return points * 25.4 / 72.0; }
// Stores the extra margins (millimetres) under a root's printing key.
void StoreMargins(bool currentUser, int left, int right, int top, int bottom);
// Removes the printing key from both roots.
void ClearMargins();

}  // namespace WINPRINT_PDF
