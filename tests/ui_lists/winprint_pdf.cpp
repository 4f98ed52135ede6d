/*
 * Creates PDF printers that write into new temporary folders, then runs command line tools on the
 * finished files and parses what they print. A test takes a path from NewPdfPath, prints through
 * PdfPrinter and passes the same path to the reading functions once the file is complete. Words
 * builds the pages that Lines and Find work on, and PageCount rests on InfoField. Margins written
 * by StoreMargins stay in the registry until ClearMargins removes them, so they carry over from
 * one test to the next unless cleared.
 */
#include "winprint_pdf.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <map>

#include "foundation/regkey.h"
#include "support/test_env.h"

namespace WINPRINT_PDF {

QStringList PDF_PAGE::Lines() const {
  std::map<long, std::vector<const PDF_WORD *>> rows;
  for (const PDF_WORD &w : Words) {
    // A row's key is the rounded yMin of its first word, and words whose rounded value is at most
    // 1 away join it. After a word at 100.4 (key 100), one at 101.3 (101) joins the row, while one
    // at 101.6 (102) starts a new one. The map keeps the rows from top to bottom.
    long key = std::lround(w.YMin);
    auto near =
        std::find_if(rows.begin(), rows.end(), [&](const auto &r) { return std::abs(r.first - key) <= 1; });
    if (near != rows.end()) key = near->first;
    rows[key].push_back(&w);
  }
  QStringList lines;
  for (auto &[y, words] : rows) {
    std::sort(words.begin(), words.end(),
              [](const PDF_WORD *a, const PDF_WORD *b) { return a->XMin < b->XMin; });
    QStringList texts;
    for (const PDF_WORD *w : words) texts << w->Text;
    lines << texts.join(u' ');
  }
  return lines;
}

// The result points into Words, so it is valid only while the page and its word list stay
// unchanged.
const PDF_WORD *PDF_PAGE::Find(const QString &text) const {
  for (const PDF_WORD &w : Words)
    if (w.Text == text) return &w;
  return nullptr;
}

QString NewPdfPath(const QString &name) {
  // Counts through the whole process, so using the same name twice still gives two folders, pdf1
  // and pdf2.
  static int counter = 0;
  return TEST_ENV::MakeTempDir(QStringLiteral("pdf%1").arg(++counter)) + u'/' + name + QStringLiteral(".pdf");
}

std::unique_ptr<QPrinter> PdfPrinter(const QString &path, int orientation) {
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  printer->setOutputFormat(QPrinter::PdfFormat);
  printer->setOutputFileName(path);
  printer->setPageSize(QPageSize(QPageSize::A4));
  printer->setPageOrientation(orientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
  return printer;
}

// The colon is part of the match, so "Pages" does not pick up a "Page size:" line. A field that is
// not listed gives an empty string.
QString InfoField(const QString &path, const QString &field) {
  const QString info = QString::fromUtf8(TEST_ENV::RunTool(QStringLiteral("pdfinfo"), {path}));
  for (const QString &line : info.split(u'\n'))
    if (line.startsWith(field + u':')) return line.mid(field.size() + 1).trimmed();
  return {};
}

int PageCount(const QString &path) {
  const QString pages = InfoField(path, QStringLiteral("Pages"));
  // -1 tells a missing "Pages" line apart from a real count.
  return pages.isEmpty() ? -1 : pages.toInt();
}

std::vector<PDF_PAGE> Words(const QString &path) {
  const QString html = QString::fromUtf8(
      TEST_ENV::RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")}));
  static const QRegularExpression pageRe(QStringLiteral("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\">"));
  static const QRegularExpression wordRe(QStringLiteral(
      "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
  std::vector<PDF_PAGE> pages;
  // Each chunk holds at most one page. The text after the last closing tag has no page element and
  // is skipped below.
  for (const QString &chunk : html.split(QStringLiteral("</page>"))) {
    const auto pm = pageRe.match(chunk);
    if (!pm.hasMatch()) continue;
    PDF_PAGE page;
    page.Width = pm.captured(1).toDouble();
    page.Height = pm.captured(2).toDouble();
    for (auto it = wordRe.globalMatch(chunk); it.hasNext();) {
      const auto m = it.next();
      QString text = m.captured(5);
      text.replace(QStringLiteral("&amp;"), QStringLiteral("&"))
          .replace(QStringLiteral("&lt;"), QStringLiteral("<"));
      text.replace(QStringLiteral("&gt;"), QStringLiteral(">"))
          .replace(QStringLiteral("&quot;"), QStringLiteral("\""));
      page.Words.push_back({text, m.captured(1).toDouble(), m.captured(2).toDouble(),
                            m.captured(3).toDouble(), m.captured(4).toDouble()});
    }
    pages.push_back(page);
  }
  return pages;
}

QString Fonts(const QString &path, int firstPage, int lastPage) {
  QStringList args;
  // A page number of 0 leaves its option out, so by default the fonts of the whole document are
  // listed.
  if (firstPage > 0) args << QStringLiteral("-f") << QString::number(firstPage);
  if (lastPage > 0) args << QStringLiteral("-l") << QString::number(lastPage);
  args << path;
  return QString::fromUtf8(TEST_ENV::RunTool(QStringLiteral("pdffonts"), args));
}

QImage Render(const QString &path, int page, int dpi) {
  // The page number is in the name so that renderings of several pages do not overwrite each
  // other. With -singlefile the tool adds only ".png" to this base.
  const QString base = path + QStringLiteral("-p%1").arg(page);
  TEST_ENV::RunTool(QStringLiteral("pdftoppm"),
                    {QStringLiteral("-gray"), QStringLiteral("-r"), QString::number(dpi),
                     QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page),
                     QStringLiteral("-singlefile"), QStringLiteral("-png"), path, base});
  return QImage(base + QStringLiteral(".png")).convertToFormat(QImage::Format_Grayscale8);
}

void StoreMargins(bool currentUser, int left, int right, int top, int bottom) {
  REGKEY key(currentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE,
             QStringLiteral("Software\\Pemberlyx\\Winprint"));
  key.WriteInt(QStringLiteral("Extra X Left"), left);
  key.WriteInt(QStringLiteral("Extra X Right"), right);
  key.WriteInt(QStringLiteral("Extra Y Top"), top);
  key.WriteInt(QStringLiteral("Extra Y Bottom"), bottom);
}

void ClearMargins() {
  // Both roots are cleared because StoreMargins can write to either.
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
    REGKEY(root, QStringLiteral("Software\\Pemberlyx")).DeleteKeyTree(QStringLiteral("Winprint"));
}

}  // namespace WINPRINT_PDF
