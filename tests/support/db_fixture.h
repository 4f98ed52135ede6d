#pragma once
// A fresh SQLite database file per test, reached through the SQLite3 ODBC driver with a
// connection string (no data source), a collecting error callback, and the sqlite3 tool as the
// independent oracle of what was stored.
#include "database/database.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QStringList>

#include <mutex>
#include <vector>

namespace DB_TEST {

// Every report delivered through CollectReport, in order (any thread).
inline std::mutex ReportsMutex;
inline std::vector<QString> Reports;
inline void CollectReport(const QString &text) {
  std::lock_guard<std::mutex> l(ReportsMutex);
  Reports.push_back(text);
}
inline std::vector<QString> TakeReports() {
  std::lock_guard<std::mutex> l(ReportsMutex);
  std::vector<QString> out;
  out.swap(Reports);
  return out;
}

inline QString SqliteConnectString(const QString &file) {
  return QStringLiteral("DRIVER=SQLite3;Database=") + file + QLatin1Char(';');
}

// The sqlite3 command-line tool's output for one statement, trimmed.
inline QString Sqlite3(const QString &file, const QString &sql) {
  int code = 0;
  const QByteArray out = TEST_ENV::RunTool(QStringLiteral("sqlite3"), {file, sql}, &code);
  EXPECT_EQ(code, 0) << qPrintable(sql);
  return QString::fromUtf8(out).trimmed();
}

class SqliteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TakeReports();
    File = QDir(TEST_ENV::MakeTempDir(QStringLiteral("db"))).filePath(QStringLiteral("test.sqlite"));
    Db.SetErrorCallback(CollectReport);
    Db.SetUtf8(true);
    ASSERT_TRUE(Db.OpenConnection(SqliteConnectString(File))) << qPrintable(Db.GetErrorText());
  }
  QString File;
  DATABASE Db;
};

}  // namespace DB_TEST
