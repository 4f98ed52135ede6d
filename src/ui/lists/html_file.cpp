/*
 * Builds an HTML page piece by piece in a file. Open writes the head, the styles and the start of
 * the body, the table calls and Write add the content, and Close ends what is still open. All text
 * passes through WriteUtf8, which does nothing while no file is open, and two flags remember which
 * table tags Close still owes.
 */
#include "ui/lists/html_file.h"

#include <QApplication>
#include <QFile>
#include <QPalette>

#include "foundation/strutil.h"
#include "ui/controls/app_ui_services.h"

namespace {

// A COLORREF holds red in its lowest byte, so the bytes are printed from low to high: 0x00332211
// gives #112233.
QString RgbBytes(COLORREF colour) {
  return QString::asprintf("#%02X%02X%02X", unsigned(colour & 0xFF), unsigned((colour >> 8) & 0xFF),
                           unsigned((colour >> 16) & 0xFF));
}

}  // namespace

HTML_FILE::HTML_FILE() = default;

HTML_FILE::HTML_FILE(const QString &path, const QString &title, bool outerTable) {
  Open(path, title, outerTable, 0);
}

HTML_FILE::~HTML_FILE() = default;

bool HTML_FILE::Open(const QString &path, const QString &title, bool outerTable, COLORREF background) {
  // A page still open is closed here without its closing tags; call Close first to finish it. The
  // member is set again only once the new file has opened, so after a failure IsOpen is false and
  // later writes do nothing.
  if (m_File) {
    m_File->close();
    m_File.reset();
  }
  m_FileName = path;
  auto file = std::make_unique<QFile>(path);
  if (path.isEmpty() || !file->open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  m_File = std::move(file);
  m_File->write("\xEF\xBB\xBF");
  m_InnerTable = false;
  m_OuterTable = outerTable;
  Write(QStringLiteral(
      "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\"/></head>\n"));
  Write(QStringLiteral("<title>%1</title>\n").arg(EscapeHtml(title)));
  Write(QStringLiteral(
      "<style>\n"
      "a {color:blue;text-decoration=underline}\n"
      "a:visited {color:blue;text-decoration=underline}\n"
      "a:hover {color:magenta;text-decoration=underline}\n"
      "td {font:8pt Tahoma}\n"
      "th {font:8pt Tahoma;font-weight:bold}\n"
      ".tdl {text-align:left}\n"
      ".tdr {text-align:right}\n"
      ".thl {text-align:left}\n"
      ".thr {text-align:right}\n"
      "</style>\n"
      "<body scroll=yes topmargin=3 oncontextmenu=\"return false\" style=\"background-color:"));
  // A given background already has red in the high byte and is printed unchanged, while the
  // application's colour needs RgbBytes to turn its bytes round.
  Write(background == 0 ? RgbBytes(APP_UI::BackgroundColour())
                        : QString::asprintf("#%06X", unsigned(background & 0xFFFFFF)));
  Write(QStringLiteral("\">\n"));
  if (outerTable) {
    const QColor face = QApplication::palette().color(QPalette::Button);
    Write(
        QStringLiteral("<table border=2 style=\"border-style:groove\"><tr><td bordercolor=%1>\n")
            .arg(RgbBytes(COLORREF(face.red()) | COLORREF(face.green()) << 8 | COLORREF(face.blue()) << 16)));
  }
  return true;
}

void HTML_FILE::WriteColumns(std::initializer_list<COLUMN> columns, bool percent) {
  Write(QStringLiteral("<table border=0 width=100%>\n"));
  bool first = true;
  for (const COLUMN &column : columns) {
    // A first value of 50 becomes "50%" in percent mode and plain "50" otherwise.
    const QString width = percent ? QStringLiteral("%1%").arg(column.first) : QString::number(column.first);
    const QString colour = QLatin1String(first ? "black" : "darkblue");
    Write(QStringLiteral("<COL width=%1 ALIGN=%2 valign=top style=\"color:%3%4\">\n")
              .arg(width, QLatin1String(column.second == 'l' ? "left" : "right"), colour,
                   QLatin1String(percent ? ";font:8pt Tahoma" : "")));
    first = false;
  }
  Write(QStringLiteral("<tbody>\n"));
  m_InnerTable = true;
}

void HTML_FILE::BeginTable(std::initializer_list<COLUMN> columns) {
  if (m_File) WriteColumns(columns, false);
}

void HTML_FILE::BeginTablePercent(std::initializer_list<COLUMN> columns) {
  if (m_File) WriteColumns(columns, true);
}

void HTML_FILE::EndTable() {
  if (!m_File || !m_InnerTable) return;
  Write(QStringLiteral("</tbody></table>"));
  m_InnerTable = false;
}

void HTML_FILE::AddRow(const QString &label, const QString &value) {
  // Both texts go into one arg call, so a label that contains "%2" stays as it is and is not
  // replaced by the value.
  Write(QStringLiteral("<tr><td>%1</td><td>%2</td></tr>\n").arg(EscapeHtml(label), EscapeHtml(value)));
}

void HTML_FILE::Write(const QString &text) {
  if (m_File) WriteUtf8(text.toUtf8());
}

void HTML_FILE::WriteUtf8(QByteArrayView text) {
  if (!m_File) return;
  // Each line straight to the file and "\r\n" after it: no copy of a long page is made.
  qsizetype from = 0;
  // For "a\nb" the loop writes "a" and the line end, and the rest "b" follows after it. Text
  // should carry a bare "\n", since an "\r" before it is written as well.
  for (qsizetype end = text.indexOf('\n'); end >= 0; end = text.indexOf('\n', from)) {
    m_File->write(text.data() + from, end - from);
    m_File->write("\r\n", 2);
    from = end + 1;
  }
  if (from < text.size()) m_File->write(text.data() + from, text.size() - from);
}

void HTML_FILE::Close() {
  if (!m_File) return;
  // The inner table lies within the outer table's cell, so it has to end first.
  if (m_InnerTable) Write(QStringLiteral("</tbody></table>"));
  if (m_OuterTable) Write(QStringLiteral("</td></tr></table>"));
  Write(QStringLiteral("</body></html>\n"));
  m_File->close();
  m_File.reset();
}
