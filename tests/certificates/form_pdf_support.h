/*
 * Prints a template into a PDF and turns that PDF into values a test can compare.
 * PrintTemplateToPdf answers a path, and the readers pass it to a command-line tool through
 * RunTool and parse what comes back. Page images go on to Runs and the colour tests, word lists to
 * FindWord. Failures are not raised: they arrive as a null image, an empty list or text, or a page
 * count of -1, so tests check HavePoppler first.
 */
#pragma once
// Reading printed forms back with poppler's tools: pages rasterised by pdftoppm at 254 dots per
// inch (one pixel is 0.1 mm, the templates' unit), words and their boxes from pdftotext -bbox in
// 0.1 mm from the page's top-left corner, page counts from pdfinfo. And a form printed into a PDF.
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "certificates/widgets/form_pdf_device.h"
#include "form_test_support.h"

struct PDF_WORD {
  QString Text;
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
  double CentreX() const { return (Left + Right) / 2; }
};

inline bool HavePoppler() { return !QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty(); }

// A tool that cannot start or runs longer than 60 seconds gives empty bytes. The exit code and
// error output are not looked at.
inline QByteArray RunTool(const QString &program, const QStringList &arguments) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(60000)) return {};
  return process.readAllStandardOutput();
}

// Pages count from 1. With -singlefile the tool writes prefix.png without a page number, so each
// call for the same PDF reuses that file; the image returned is already in memory.
inline QImage PdfPage(const QString &pdf, int page = 1) {
  const QString prefix = pdf + QStringLiteral(".page");
  RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("254"), QStringLiteral("-f"),
                                       QString::number(page), QStringLiteral("-l"), QString::number(page),
                                       QStringLiteral("-singlefile"), QStringLiteral("-png"), pdf, prefix});
  return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

inline QList<PDF_WORD> PdfWords(const QString &pdf, int page = 1) {
  const QString out = QString::fromUtf8(RunTool(
      QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(page),
                                    QStringLiteral("-l"), QString::number(page), pdf, QStringLiteral("-")}));
  static const QRegularExpression word(QStringLiteral(
      "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
  QList<PDF_WORD> words;
  // The tool reports points, 72 to the inch, and a unit is 1/254 inch: 72 points become 254 units.
  const double toUnits = 254.0 / 72.0;
  for (auto it = word.globalMatch(out); it.hasNext();) {
    const auto m = it.next();
    QString text = m.captured(5);
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
        .replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    // The ampersand comes last, so an escaped "&amp;lt;" ends as "&lt;" and is not decoded twice.
    text.replace(QStringLiteral("&quot;"), QStringLiteral("\""))
        .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    words.append({text, m.captured(1).toDouble() * toUnits, m.captured(2).toDouble() * toUnits,
                  m.captured(3).toDouble() * toUnits, m.captured(4).toDouble() * toUnits});
  }
  return words;
}

// Answers the first exact match. If there is none, Text is empty and the box is all zeros, so a
// test near 0 should check Text too.
inline PDF_WORD FindWord(const QList<PDF_WORD> &words, const QString &text) {
  for (const PDF_WORD &w : words)
    if (w.Text == text) return w;
  return {};
}

inline QString PdfText(const QString &pdf) {
  return QString::fromUtf8(RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}));
}

inline int PdfPages(const QString &pdf) {
  const QString info = QString::fromUtf8(RunTool(QStringLiteral("pdfinfo"), {pdf}));
  static const QRegularExpression pages(QStringLiteral("Pages:\\s+(\\d+)"));
  const auto m = pages.match(info);
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}

inline bool IsDark(QRgb pixel) { return qRed(pixel) < 100 && qGreen(pixel) < 100 && qBlue(pixel) < 100; }
inline bool IsRed(QRgb pixel) { return qRed(pixel) > 180 && qGreen(pixel) < 90 && qBlue(pixel) < 90; }
inline bool IsGreen(QRgb pixel) { return qGreen(pixel) > 180 && qRed(pixel) < 90 && qBlue(pixel) < 90; }
inline bool IsWhite(QRgb pixel) {
  return qRed(pixel) > 230 && qGreen(pixel) < 256 && qGreen(pixel) > 230 && qBlue(pixel) > 230;
}

// Centres of the runs of pixels that match along a row (horizontal) or a column.
template <typename MATCH>
QList<double> Runs(const QImage &image, int line, bool horizontal, MATCH match,
                   QList<int> *widths = nullptr) {
  QList<double> centres;
  const int length = horizontal ? image.width() : image.height();
  int start = -1;
  // Goes one step past the last pixel, where hit is false, so a run touching the edge is closed as
  // well.
  for (int i = 0; i <= length; ++i) {
    const bool hit = i < length && match(horizontal ? image.pixel(i, line) : image.pixel(line, i));
    if (hit && start < 0) start = i;
    if (!hit && start >= 0) {
      // Pixels 99 to 101 match: start is 99 and i is 102, giving centre 100 and width 3. Widths
      // are appended, so callers clear the list between calls.
      centres << (start + i - 1) / 2.0;
      if (widths) *widths << i - start;
      start = -1;
    }
  }
  return centres;
}

// Prints a template into a PDF file through a test form (one copy) and answers its path.
inline QString PrintTemplateToPdf(TEST_FORM &form, const QString &source, const QTemporaryDir &dir,
                                  const QString &name = QStringLiteral("out.pdf")) {
  TEMPLATE_FILE file(source);
  const QString pdf = dir.filePath(name);
  std::vector<std::unique_ptr<FORM_DEVICE>> devices;
  devices.push_back(std::make_unique<FORM_PDF_DEVICE>(pdf));
  form.StartPrinting(std::move(devices), file.path(), QStringLiteral("test"), QStringLiteral("PDF"));
  form.RunToEnd();
  // Closed before the path is handed out, so readers get the finished document.
  form.CloseOutput(true);
  return pdf;
}
