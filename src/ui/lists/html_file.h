#pragma once
// HTML_FILE: writes one UTF-8 HTML page with the program's style sheet (the row information
// window, the statistics page). Lives for the writing of one page; UI thread (it reads the
// application's colours).
#include <QByteArrayView>
#include <QString>
#include <initializer_list>
#include <memory>
#include <utility>

#include "foundation/win_types.h"

class QFile;

class HTML_FILE {
 public:
  // (width, alignment letter 'l' or other = right) of one column.
  using COLUMN = std::pair<int, char>;

  HTML_FILE();
  HTML_FILE(const QString &path, const QString &title, bool outerTable);
  // Closes an open file without writing the closing tags.
  ~HTML_FILE();
  HTML_FILE(const HTML_FILE &) = delete;
  HTML_FILE &operator=(const HTML_FILE &) = delete;

  // Background 0: the application's background colour; otherwise 0xRRGGBB. The title is
  // escaped. False when the file cannot be opened.
  bool Open(const QString &path, const QString &title, bool outerTable, COLORREF background = 0);
  bool IsOpen() const { return m_File != nullptr; }
  void BeginTable(std::initializer_list<COLUMN> columns);
  void BeginTablePercent(std::initializer_list<COLUMN> columns);
  // Ends the table begun last ("</tbody></table>"), so that Close does not end it again.
  void EndTable();
  // A label and a value row; both are escaped.
  void AddRow(const QString &label, const QString &value);
  // Raw page text (the caller escapes what it takes from data); each "\n" is written "\r\n".
  void Write(const QString &text);
  // The same for text already in UTF-8 (long pages built as bytes).
  void WriteUtf8(QByteArrayView text);
  void Close();
  const QString &GetFileName() const { return m_FileName; }

 private:
  void WriteColumns(std::initializer_list<COLUMN> columns, bool percent);

  std::unique_ptr<QFile> m_File;
  QString m_FileName;
  bool m_OuterTable = false;
  bool m_InnerTable = false;
};
