#pragma once
// Shared pieces of the application tests: hooks that record the message boxes and the database
// error box instead of showing them, and the main log as python3 reads it (UTF-16LE).
#include <QString>
#include <QStringList>

#include "app/app.h"

class RECORDED_BOXES {
 public:
  // Every box is answered with `answer` (IDOK by default).
  explicit RECORDED_BOXES(int answer = 1);
  ~RECORDED_BOXES();
  RECORDED_BOXES(const RECORDED_BOXES &) = delete;
  RECORDED_BOXES &operator=(const RECORDED_BOXES &) = delete;

  QStringList Messages;        // "caption|text" of each message box
  QStringList DatabaseErrors;  // the text of each "DATABASE ERROR" box
  QList<bool> DatabaseErrorsOnUiThread;
};

// The main log files of this test's temporary folder.
QStringList MainLogFiles();
// The lines of a UTF-16LE log, decoded by python3 (without the CR LF line ends).
QStringList ReadLogWithPython(const QString &path);
// Runs sqlite3 on a file and answers its output without the final line end.
QByteArray Sqlite(const QString &file, const QString &sql);
