#pragma once
// The certificate tests' database: the application database with its schema (SQLite, or the
// PostgreSQL test server for the suites instantiated on both backends), fixture scripts from
// tests/fixtures/certificates run by sqlite3 or psql, the form's messages collected, and a
// certificate template of the test's own in a fresh user data folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>

#include "certificates/cal_cert_form.h"
#include "certificates/form_recording_device.h"
#include "support/app_db_fixture.h"
#include "form_test_support.h"
#include "support/test_env.h"

class CERT_DB_TEST : public DB_TEST::AppDbTest {
 protected:
  void SetUp() override {
    DataDir = qgetenv("ZEP_DATA_DIR");
    DB_TEST::AppDbTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    CAL_CERT_FORM::SetMessageHandler([this](const QString &text) { Messages << text; });
    CAL_CERT_FORM::SetLanguageSource([this] { return Language; });
    Load(u"tools.sql"_qs);
  }
  void TearDown() override {
    CAL_CERT_FORM::SetMessageHandler({});
    CAL_CERT_FORM::SetLanguageSource({});
    qputenv("ZEP_DATA_DIR", DataDir);
    DB_TEST::AppDbTest::TearDown();
  }

  // Runs a fixture script with the backend's own tool.
  void Load(const QString &name) {
    QFile file(TEST_ENV::FixturesDir() + u"/certificates/"_qs + name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    const QByteArray sql = file.readAll();
    int code = -1;
    if (IsPostgres())
      Pg->Psql(QString::fromUtf8(sql), &code);
    else
      TEST_ENV::RunTool(u"sqlite3"_qs, {File}, &code, sql);
    ASSERT_EQ(code, 0) << name.toStdString();
  }

  // Makes the user's data folder a fresh one holding this template (code page 1252), so the form
  // runs it in place of the program's own.
  static void UseTemplate(const QString &text) {
    // A new folder each time: the form reads a template path once per process.
    static int folders = 0;
    const QString base = TEST_ENV::MakeTempDir(u"data"_qs + QString::number(++folders));
    qputenv("ZEP_DATA_DIR", base.toUtf8());
    QDir(base).mkpath(u"Vorn"_qs);
    QFile file(base + u"/Vorn/calcert2.txt"_qs);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QString(text).replace(u"\n"_qs, u"\r\n"_qs).toLatin1());
  }

  // The texts a certificate draws on page `page` of a recording device.
  static QStringList DrawnTexts(CAL_CERT_FORM &form, int page = 1) {
    FORM_RECORDING_DEVICE device;
    form.SetPageToShow(page);
    QString printer;
    EXPECT_TRUE(form.Output(false, printer, &device)) << form.GetLastError().toStdString();
    QStringList texts;
    for (const QString &line : device.Filter({u"text"_qs, u"drawtext"_qs})) {
      const QStringList parts = line.split(u' ');
      texts << parts.mid(parts[0] == u"text" ? 3 : 6).join(u' ');
    }
    return texts;
  }

  QStringList Messages;
  QString Language = u"ENG"_qs;
  QByteArray DataDir;
};
