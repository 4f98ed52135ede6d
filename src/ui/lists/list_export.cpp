/*
 * Turns a list into a mail attachment in steps that each need only the result of the one before:
 * ReadList copies the list into a table, WriteCsv or WriteHtml makes bytes of it, WriteAttachment
 * stores them and SendMail passes the path on. ExportByMail runs the steps after the snapshot and
 * talks to the user when one fails. The writers work on the table alone and never touch the list.
 * The folders of written attachments are the only state kept between calls.
 */
#include "ui/lists/list_export.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>

#include "foundation/app_services.h"
#include "foundation/colours.h"
#include "foundation/file_utils.h"
#include "foundation/strutil.h"
#include "ui/controls/app_message_box.h"
#include "ui/lists/list_control.h"

namespace LIST_EXPORT {

namespace {

// Applies to column titles in both formats; data cells are not cut.
constexpr int HEADER_TEXT_LIMIT = 511;

// A row with fewer cells than the column index gives an empty text. The pair CR LF is replaced
// before the single characters, so "a\r\nb" becomes "a b" with one blank and not two.
QString DataCell(const LIST_EXPORT_TABLE &table, size_t row, int column) {
  const QStringList &cells = table.rows[row];
  QString text = column < cells.size() ? cells[column] : QString();
  text.replace(QLatin1String("\r\n"), QLatin1String(" "));
  text.replace(QLatin1Char('\n'), QLatin1Char(' '));
  text.replace(QLatin1Char('\r'), QLatin1Char(' '));
  return text;
}

// Row -1 stands for the header, which is why both writers count from -1 with a signed type.
QString CellText(const LIST_EXPORT_TABLE &table, long row, const LIST_EXPORT_COLUMN &column) {
  if (row < 0) return column.title.left(HEADER_TEXT_LIMIT);
  return DataCell(table, size_t(row), column.index);
}

// For example, 5" pipe becomes "5"" pipe". As each cell is quoted, commas in it need no care.
QString CsvQuoted(QString text) {
  text.replace(QLatin1Char('"'), QLatin1String("\"\""));
  return QLatin1Char('"') + text + QLatin1Char('"');
}

// A COLORREF keeps red in its lowest byte, HTML writes red first: 0x00D5E2FF becomes #FFE2D5.
QString HtmlColour(COLORREF colour) {
  return QString::asprintf("#%02X%02X%02X", unsigned(colour & 0xFF), unsigned((colour >> 8) & 0xFF),
                           unsigned((colour >> 16) & 0xFF));
}

// Only the two lowest bits count; 0 and 3 both give left.
const char *AlignmentName(int format) {
  switch (format & 3) {
    case 1:
      return "right";
    case 2:
      return "center";
    default:
      return "left";
  }
}

// Folders of attachments, removed when the program ends (the mail program may read late).
std::vector<std::unique_ptr<QTemporaryDir>> &AttachmentFolders() {
  static std::vector<std::unique_ptr<QTemporaryDir>> folders;
  return folders;
}

}  // namespace

// Columns are stored in display order but cells by column index, and the index field joins the
// two: with display order 2, 0, 1 the first column written reads cells[2]. A column of width 0 or
// less is marked hidden; its cells are still read, and the writers leave it out.
LIST_EXPORT_TABLE ReadList(const LIST_CONTROL &list, const QString &title, bool colouredBackground,
                           COLORREF colour1, COLORREF colour2) {
  LIST_EXPORT_TABLE table;
  table.title = title;
  table.colour1 = colouredBackground ? colour1 : DEFAULT_COLOUR_1;
  table.colour2 = colouredBackground ? colour2 : DEFAULT_COLOUR_2;
  for (const int column : list.GetColumnOrder())
    table.columns.push_back({list.GetColumnTitle(column), list.GetColumnFormat(column),
                             list.GetColumnWidth(column) <= 0, column});
  const int columnCount = list.GetColumnCount();
  for (int row = 0; row < list.GetItemCount(); ++row) {
    QStringList cells;
    for (int column = 0; column < columnCount; ++column) cells << list.GetItemText(row, column);
    table.rows.push_back(cells);
  }
  return table;
}

QByteArray WriteCsv(const LIST_EXPORT_TABLE &table) {
  QString text;
  for (long row = -1; row < long(table.rows.size()); ++row) {
    // A flag rather than the column's place decides on the comma, because the first column may be
    // hidden.
    bool first = true;
    for (const LIST_EXPORT_COLUMN &column : table.columns) {
      if (column.hidden) continue;
      if (!first) text += QLatin1Char(',');
      first = false;
      text += CsvQuoted(CellText(table, row, column));
    }
    text += QLatin1String("\r\n");
  }
  return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

// Hue and saturation stay as they are and the luminance is cut to a whole number: 233 becomes 186.
COLORREF HeaderColour(COLORREF colour2) {
  BYTE hue = 0, luminance = 0, saturation = 0;
  RgbToHls(colour2, hue, luminance, saturation);
  return HlsToRgb(hue, int(luminance * 0.8), saturation);
}

QByteArray WriteHtml(const LIST_EXPORT_TABLE &table) {
  QString text = QStringLiteral(
      "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\"/>"
      "<style>\nth {font-weight:bold;font-size:10px;color:white;font-family:verdana,arial,helvetica}\n"
      "td {font-size:10px;color:#666666;font-family:verdana,arial,helvetica}\n"
      "</style></head><body><table border=0>\n");
  const COLORREF header = HeaderColour(table.colour2);
  for (long row = -1; row < long(table.rows.size()); ++row) {
    const QString tag = row < 0 ? QStringLiteral("th") : QStringLiteral("td");
    // The header test comes first, so the remainder is taken only of data rows: row 0 gets colour
    // 1, row 1 colour 2.
    const COLORREF colour = row < 0 ? header : (row % 2 == 0 ? table.colour1 : table.colour2);
    text += QLatin1String("<tr>");
    for (const LIST_EXPORT_COLUMN &column : table.columns) {
      if (column.hidden) continue;
      // All four values go into one arg call, which fills the places in a single pass; with
      // chained calls a "%1" inside a cell's text could be taken for a place.
      text += QStringLiteral("<%1 align=%2 style=\"background-color:%3\">%4</%1>\n")
                  .arg(tag, QLatin1String(AlignmentName(column.format)), HtmlColour(colour),
                       EscapeHtml(CellText(table, row, column)));
    }
    text += QLatin1String("</tr>");
  }
  text += QLatin1String("</table></body></html>");
  return text.toUtf8();
}

// Control characters go before the dots are reduced, since dropping one can bring two dots
// together. The dots need a loop: one pass turns "..." into "..", the next into ".". A title of
// "/" becomes a blank, is trimmed to nothing and ends as "list".
QString FileNameFromTitle(const QString &title) {
  QString name;
  for (const QChar c : title) {
    if (c == u'/' || c == u'\\' || c == u':')
      name += QLatin1Char(' ');
    else if (c.unicode() >= 0x20 && c.unicode() != 0x7F)
      name += c;
  }
  while (name.contains(QLatin1String(".."))) name.replace(QLatin1String(".."), QLatin1String("."));
  name = name.trimmed();
  if (name.isEmpty() || name == QLatin1String(".")) name = QStringLiteral("list");
  return name;
}

// Until the folder is handed to AttachmentFolders it belongs to this function, so each early
// return removes it together with a half-written file.
QString WriteAttachment(const QString &name, const QString &extension, const QByteArray &bytes) {
  const QString base = GetTempFolder();
  if (base.isEmpty()) return {};
  auto folder = std::make_unique<QTemporaryDir>(base + QStringLiteral("mail-XXXXXX"));
  if (!folder->isValid()) return {};
  const QString path = folder->filePath(FileNameFromTitle(name) + QLatin1Char('.') + extension);
  QFile file(path);
  // The flush is part of the test because write may only fill a buffer; a full disk can show up as
  // late as here.
  if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(bytes) != bytes.size() ||
      !file.flush())
    return {};
  file.close();
  AttachmentFolders().push_back(std::move(folder));
  return path;
}

// Subject and path go as separate arguments without a shell, so blanks and quotes in them need no
// escaping. True means that xdg-email was started, not that a mail was sent. The error pointer may
// be null.
bool SendMail(const QString &subject, const QString &attachmentPath, QString *error) {
  const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
  if (program.isEmpty()) {
    if (error) *error = QStringLiteral("No mail program was found (xdg-email is not installed).");
    return false;
  }
  const QStringList arguments{QStringLiteral("--subject"), subject, QStringLiteral("--attach"),
                              attachmentPath};
  if (!QProcess::startDetached(program, arguments)) {
    if (error) *error = QStringLiteral("The mail program could not be started.");
    return false;
  }
  return true;
}

bool ExportByMail(QWidget *parent, const LIST_EXPORT_TABLE &table, bool html) {
  QString path;
  {
    HOURGLASS hourglass;  // not over the messages below
    // The HTML file has a fixed name; only the CSV file is named after the title.
    path = html ? WriteAttachment(QStringLiteral("mal"), QStringLiteral("htm"), WriteHtml(table))
                : WriteAttachment(table.title, QStringLiteral("csv"), WriteCsv(table));
  }
  if (path.isEmpty()) {
    APP_MESSAGE_BOX::Show(QStringLiteral("The list could not be written to a temporary file."),
                          MB_OK | MB_ICONERROR);
    return false;
  }
  QString error;
  if (SendMail(table.title, path, &error)) return true;
  const int answer = APP_MESSAGE_BOX::Show(
      error + QStringLiteral("\nDo you want to save the list as a file instead?"), MB_YESNO | MB_ICONERROR);
  if (answer != IDYES) return false;
  const QString target = QFileDialog::getSaveFileName(parent, QStringLiteral("Save as"),
                                                      QDir::home().filePath(GetPathFileName(path)));
  if (target.isEmpty()) return false;
  // QFile::copy does not overwrite, so a file the user chose to replace has to go first.
  QFile::remove(target);
  if (!QFile::copy(path, target))
    APP_MESSAGE_BOX::Show(QStringLiteral("The file could not be saved."), MB_OK | MB_ICONERROR);
  // False even when the copy was saved, because nothing was mailed.
  return false;
}

}  // namespace LIST_EXPORT
