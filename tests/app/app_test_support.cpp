/*
 * Diverts the program's message and database error boxes into lists that a test can inspect, and
 * reads its logs and database files through python3 and sqlite3 instead of its own code. A failed
 * tool run marks the test as failed but still returns whatever output came.
 */
#include "app_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QThread>

#include "foundation/file_utils.h"
#include "support/test_env.h"

RECORDED_BOXES::RECORDED_BOXES(int answer) {
  // The hooks capture this object, so it must stay in place until its destructor clears them.
  APP::SetMessageBoxHook([this, answer](const QString &text, const QString &caption, uint32_t) {
    Messages << caption + u'|' + text;
    return answer;
  });
  APP::SetDatabaseErrorBoxHook([this](const QString &text) {
    DatabaseErrors << text;
    // Added together with the text, so both lists share indexes.
    DatabaseErrorsOnUiThread << (QThread::currentThread() == qApp->thread());
  });
}

RECORDED_BOXES::~RECORDED_BOXES() {
  // Clears the hook without putting back an earlier one, so recorders must not overlap.
  APP::SetMessageBoxHook(nullptr);
  APP::SetDatabaseErrorBoxHook(nullptr);
}

QStringList MainLogFiles() {
  QStringList files;
  const QDir folder(GetTempFolder());
  for (const QString &name : folder.entryList({QStringLiteral("vexa-??.log")}, QDir::Files))
    files << folder.filePath(name);
  return files;
}

QStringList ReadLogWithPython(const QString &path) {
  int rc = -1;
  const QByteArray out =
      TEST_ENV::RunTool(QStringLiteral("python3"),
                        {QStringLiteral("-c"),
                         QStringLiteral("import sys\n"
                                        "data = open(sys.argv[1], 'rb').read()\n"
                                        "assert not data.startswith(b'\\xff\\xfe'), 'byte-order mark'\n"
                                        "sys.stdout.write(data.decode('utf-16-le'))\n"),
                         path},
                        &rc);
  EXPECT_EQ(rc, 0) << path.toStdString();
  QStringList lines = QString::fromUtf8(out).split(QStringLiteral("\r\n"));
  // "a\r\nb\r\n" splits into "a", "b" and an empty piece, which is dropped; an empty log gives an
  // empty list.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

QByteArray Sqlite(const QString &file, const QString &sql) {
  int rc = -1;
  // The program may hold the write lock for a moment (a test that polls while it works): wait.
  const QByteArray out = TEST_ENV::RunTool(
      QStringLiteral("sqlite3"), {QStringLiteral("-cmd"), QStringLiteral(".timeout 10000"), file, sql}, &rc);
  EXPECT_EQ(rc, 0) << sql.toStdString();
  // Strips whitespace at both ends; line breaks between rows stay, as in "101\n104".
  return out.trimmed();
}
