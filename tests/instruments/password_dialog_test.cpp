// The configuration password: the installation's default, master and service passwords from
// their settings file, the site password stored as a salted hash (read back with sqlite3 or
// psql), a legacy plain value, the typed text's blanks and case, and the database failing.
#include "instruments/widgets/password_dialog.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>

#include "instruments/config_password.h"
#include "support/app_db_fixture.h"
#include "support/test_env.h"
#include "ui/controls/app_message_box.h"

namespace {

using ACCESS = CONFIG_PASSWORD::ACCESS;

class ConfigPassword : public DB_TEST::AppDbTest {
 protected:
  void SetUp() override {
    DB_TEST::AppDbTest::SetUp();
    if (IsSkipped()) return;
    const QString path = QDir(TEST_ENV::MakeTempDir(u"install"_qs)).filePath(u"installation.conf"_qs);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "# installation settings\nDefaultPassword=Torque1\r\nMasterPassword=M@ster 2\n"
        "ServicePassword=" +
        CONFIG_PASSWORD::HashPassword(u"Serv1ce"_qs).toLatin1() + "\n");
    file.close();
    CONFIG_PASSWORD::SetInstallationSettingsPath(path);
    APP_MESSAGE_BOX::InstallHandler([this](const QString &text, uint32_t, uint32_t) {
      Boxes << text;
      return 1;
    });
  }
  void TearDown() override {
    APP_MESSAGE_BOX::InstallHandler({});
    CONFIG_PASSWORD::SetInstallationSettingsPath(QString());
    DB_TEST::AppDbTest::TearDown();
  }
  // Types the text into a dialog of the mode and presses OK: 1 accepted, 0 still open.
  int Type(bool checkMode, const QString &text, bool *service = nullptr) {
    PASSWORD_DIALOG dialog(nullptr, checkMode);
    dialog.UpdateData(false);
    dialog.Edit()->setText(text);
    dialog.OnOK();
    if (service) *service = dialog.ServiceAccess;
    return dialog.result();
  }
  QStringList Boxes;
};

TEST_P(ConfigPassword, TheTableOfPasswords) {
  struct CASE {
    const char16_t *Typed;
    ACCESS Access;
  };
  const CASE beforeChange[] = {
      {u"Torque1", ACCESS::NORMAL},  {u"Torque1  \t", ACCESS::NORMAL}, {u" Torque1", ACCESS::REFUSED},
      {u"torque1", ACCESS::REFUSED}, {u"M@ster 2", ACCESS::NORMAL},    {u"Serv1ce", ACCESS::SERVICE},
      {u"", ACCESS::REFUSED},        {u"Torque", ACCESS::REFUSED},
  };
  for (const CASE &c : beforeChange) {
    const QString typed = CONFIG_PASSWORD::TrimTrailing(QString::fromUtf16(c.Typed));
    EXPECT_EQ(CONFIG_PASSWORD::Check(typed), c.Access) << QString::fromUtf16(c.Typed).toStdString();
  }

  // A plain value left by an earlier installation is the password itself.
  Oracle(u"INSERT INTO System_Parameters (Name, Value) VALUES ('PASSWORD', 'OldSite');"_qs);
  EXPECT_EQ(CONFIG_PASSWORD::Check(u"OldSite"_qs), ACCESS::NORMAL);
  EXPECT_EQ(CONFIG_PASSWORD::Check(u"Torque1"_qs), ACCESS::REFUSED);

  // An empty stored value matches nothing; master and service still open.
  Oracle(u"UPDATE System_Parameters SET Value=NULL WHERE Name='PASSWORD';"_qs);
  EXPECT_EQ(CONFIG_PASSWORD::Check(u"Torque1"_qs), ACCESS::REFUSED);
  EXPECT_EQ(CONFIG_PASSWORD::Check(u"M@ster 2"_qs), ACCESS::NORMAL);
}

TEST_P(ConfigPassword, DialogChecksSetsAndStoresOnlyAHash) {
  bool service = true;
  EXPECT_EQ(Type(true, u"Torque1 "_qs, &service), 1);
  EXPECT_FALSE(service);
  EXPECT_EQ(Type(true, u"Serv1ce"_qs, &service), 1);
  EXPECT_TRUE(service);
  EXPECT_TRUE(Boxes.isEmpty());
  EXPECT_EQ(Type(true, u"TORQUE1"_qs), 0);
  EXPECT_EQ(Boxes, QStringList{u"Hey! That's not the right password!"_qs});
  Boxes.clear();
  EXPECT_EQ(Type(true, u"   "_qs), 0);  // a blank entry is ignored without a word
  EXPECT_EQ(Type(false, u"  "_qs), 0);
  EXPECT_EQ(Oracle(u"SELECT COUNT(*) FROM System_Parameters WHERE Name='PASSWORD';"_qs), u"0"_qs);
  EXPECT_TRUE(Boxes.isEmpty());

  EXPECT_EQ(Type(false, u"N3w Site  "_qs), 1);
  const QString stored = Oracle(u"SELECT Value FROM System_Parameters WHERE Name='PASSWORD';"_qs);
  EXPECT_TRUE(stored.startsWith(u"pbkdf2-sha256$"_qs)) << stored.toStdString();
  EXPECT_FALSE(stored.contains(u"N3w"_qs));
  EXPECT_EQ(Type(true, u"N3w Site"_qs), 1);
  EXPECT_EQ(Type(true, u"Torque1"_qs), 0);  // the default no longer opens
  EXPECT_EQ(Type(true, u"M@ster 2"_qs), 1);
  EXPECT_EQ(Type(true, u"Serv1ce"_qs, &service), 1);
  EXPECT_TRUE(service);
  // Two hashes of one password differ (salted).
  EXPECT_NE(CONFIG_PASSWORD::HashPassword(u"x"_qs), CONFIG_PASSWORD::HashPassword(u"x"_qs));
}

TEST_P(ConfigPassword, DatabaseFailures) {
  Oracle(u"DROP TABLE System_Parameters;"_qs);
  DB_TEST::TakeReports();
  // A failed write keeps the dialog open, so its caller never says the password was set.
  EXPECT_EQ(Type(false, u"Another"_qs), 0);
  EXPECT_FALSE(DB_TEST::TakeReports().empty());
  // A failed read refuses the site password rather than fall back on the default.
  EXPECT_EQ(Type(true, u"Torque1"_qs), 0);
  EXPECT_EQ(Type(true, u"M@ster 2"_qs), 1);
  EXPECT_EQ(CONFIG_PASSWORD::Check(u"Serv1ce"_qs), ACCESS::SERVICE);
  DB_TEST::TakeReports();
}

TEST(ConfigPasswordFile, MissingSettingsMatchNothing) {
  CONFIG_PASSWORD::SetInstallationSettingsPath(u"/nonexistent/installation.conf"_qs);
  const auto p = CONFIG_PASSWORD::LoadInstallationPasswords();
  EXPECT_TRUE(p.Default.isEmpty() && p.Master.isEmpty() && p.Service.isEmpty());
  EXPECT_FALSE(CONFIG_PASSWORD::Matches(QString(), QString()));
  EXPECT_FALSE(CONFIG_PASSWORD::Matches(u"a"_qs, u"pbkdf2-sha256$99999999999$AA==$AA=="_qs));
  CONFIG_PASSWORD::SetInstallationSettingsPath(QString());
}

ZEP_BACKENDS(ConfigPassword);

}  // namespace
