#pragma once
// Exporting a whole list for sending by mail: a snapshot of the list (columns in display order,
// every row), pure writers that turn it into CSV or HTML bytes, the attachment's file in a
// private folder, and the hand-over to the desktop's mail program. UI thread only.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

#include "foundation/win_types.h"

class LIST_CONTROL;
class QWidget;

struct LIST_EXPORT_COLUMN {
  QString title;
  int format = 0;  // 0 left, 1 right, 2 centre
  bool hidden = false;
  int index = 0;  // list-control column index: position in each row's cells
};

struct LIST_EXPORT_TABLE {
  QString title;                            // the window's title: the mail subject
  std::vector<LIST_EXPORT_COLUMN> columns;  // display order
  std::vector<QStringList> rows;            // cells by column index, every row incl. totals
  COLORREF colour1 = 0x00E6E6E6;            // used as given; the reader picks the defaults
  COLORREF colour2 = 0x00D5E2FF;
};

namespace LIST_EXPORT {

constexpr COLORREF DEFAULT_COLOUR_1 = 0x00E6E6E6;
constexpr COLORREF DEFAULT_COLOUR_2 = 0x00D5E2FF;

// The list as it stands; the colours are the list's when its coloured background is on, else
// the defaults above.
LIST_EXPORT_TABLE ReadList(const LIST_CONTROL &list, const QString &title, bool colouredBackground,
                           COLORREF colour1, COLORREF colour2);

// UTF-8 with a byte-order mark, CR LF lines, every visible cell quoted with inner quotes doubled,
// line breaks of data cells as blanks.
QByteArray WriteCsv(const LIST_EXPORT_TABLE &table);
// UTF-8 page: a table of the list's rows in alternating colours, the header row darker; every
// text escaped.
QByteArray WriteHtml(const LIST_EXPORT_TABLE &table);
// The header row's colour: colour 2 with its luminance taken down to 80 %.
COLORREF HeaderColour(COLORREF colour2);

// The window title made safe as one file name: '/', '\' and ':' become blanks, ".." a single
// '.', control characters are dropped; "list" when nothing is left.
QString FileNameFromTitle(const QString &title);
// Writes the bytes to a new file "<name>.<extension>" inside a new private folder below the
// user's temporary folder (created exclusively, nothing existing is touched). The folder goes
// when the program ends. Empty on failure.
QString WriteAttachment(const QString &name, const QString &extension, const QByteArray &bytes);

// Opens the mail program's compose window with the subject and attachment (xdg-email). Returns
// false with a message for the user when there is no mail program or it cannot be started.
bool SendMail(const QString &subject, const QString &attachmentPath, QString *error);

// The whole command: snapshot, write, send; when no mail program can take it, the user is told
// and may save the file elsewhere. False when nothing was sent.
bool ExportByMail(QWidget *parent, const LIST_EXPORT_TABLE &table, bool html);

}  // namespace LIST_EXPORT
