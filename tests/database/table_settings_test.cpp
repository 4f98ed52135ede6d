// The table settings store on SQLite and PostgreSQL, checked with sqlite3 or psql.
#include "database/table_settings.h"

#include "support/app_db_fixture.h"
#include "foundation/app_services.h"

#include <gtest/gtest.h>

using namespace DB_TEST;

namespace {

// Runs the store against the application database. A path is stored relative to the application
// key: Software\Vorn\ZEP\Settings becomes the KeyName "Settings", and the application key itself
// becomes "root".
class TableSettings : public AppDbTest {
 protected:
  void SetUp() override {
    AppDbTest::SetUp();
    APP_SERVICES::SetApplicationRegistryKey(u"Software\\Vorn\\ZEP"_qs);
  }
  QString Keys() const { return Oracle(u"select KeyName || ':' || Item from User_Settings order by KeyName, Item"_qs); }
  // The length is passed along with the bytes, so zero bytes inside or at the end of a value count
  // as data.
  bool Write(const QString &path, const QString &name, const QByteArray &bytes) {
    return Store.SetValue(HKEY_CURRENT_USER, path, name, REG_BINARY, bytes.constData(), DWORD(bytes.size()));
  }
  MY_REGKEY_INTERFACE Store;
};
ZEP_BACKENDS(TableSettings);

TEST_P(TableSettings, WriteReadAndDeleteValues) {
  const QString app = u"Software\\Vorn\\ZEP"_qs;
  // Seven bytes: the six letters and the terminating zero, which must survive the round trip. The
  // quote in the value name below would break a statement built without escaping.
  const QByteArray text("Sample\0", 7);
  EXPECT_TRUE(Write(app, u"Last'Tool"_qs, text));
  EXPECT_TRUE(Write(app + u"\\Settings"_qs, u"Width"_qs, QByteArray("\x10\x00\x00\x00", 4)));
  EXPECT_TRUE(Write(u"software\\vorn\\zep\\Settings"_qs, u"Width"_qs, QByteArray("\x20\x00\x00\x00", 4)));  // update
  EXPECT_TRUE(Write(app + u"\\Empty"_qs, u"Nothing"_qs, QByteArray()));
  // Four writes leave three rows: the lower-case path met the existing Settings row, whose KeyName
  // keeps its first spelling.
  EXPECT_EQ(Keys(), u"Empty:Nothing\nroot:Last'Tool\nSettings:Width"_qs);
  EXPECT_EQ(Oracle(u"select count(*) from User_Settings where Userid='VEXA'"_qs), u"3"_qs);

  DWORD size = 0;
  // Without a buffer the call only reports the length. The next call passes that 7 back in as the
  // capacity of the buffer.
  EXPECT_TRUE(Store.QueryValue(HKEY_CURRENT_USER, app, u"Last'Tool"_qs, nullptr, nullptr, &size));
  EXPECT_EQ(size, 7u);
  char buffer[16] = {};
  EXPECT_TRUE(Store.QueryValue(HKEY_CURRENT_USER, app, u"Last'Tool"_qs, nullptr, buffer, &size));
  EXPECT_EQ(QByteArray(buffer, int(size)), text);
  size = 3;  // a smaller buffer receives the first bytes
  // Size is the capacity going in and the number of bytes copied coming out. A short buffer still
  // returns true, unlike RegQueryValueEx, which answers ERROR_MORE_DATA.
  EXPECT_TRUE(Store.QueryValue(HKEY_CURRENT_USER, app, u"Last'Tool"_qs, nullptr, buffer, &size));
  EXPECT_EQ(size, 3u);
  DWORD width = 0;
  size = 4;
  EXPECT_TRUE(Store.QueryValue(HKEY_CURRENT_USER, app + u"\\Settings"_qs, u"Width"_qs, nullptr, &width, &size));
  // The bytes 20 00 00 00 read as a little-endian DWORD give 0x20, the second write, not the 0x10
  // of the first.
  EXPECT_EQ(width, 0x20u);
  size = 4;
  // An empty value exists and returns true with size 0; the missing one below returns false and
  // leaves size as it was.
  EXPECT_TRUE(Store.QueryValue(HKEY_CURRENT_USER, app + u"\\Empty"_qs, u"Nothing"_qs, nullptr, buffer, &size));
  EXPECT_EQ(size, 0u);
  size = 9;
  EXPECT_FALSE(Store.QueryValue(HKEY_CURRENT_USER, app, u"Missing"_qs, nullptr, buffer, &size));
  EXPECT_EQ(size, 9u);
  QString name;
  // The application key does hold Last'Tool, yet index 0 yields nothing: values in this store
  // cannot be enumerated.
  EXPECT_FALSE(Store.EnumValue(HKEY_CURRENT_USER, app, 0, name, nullptr, nullptr, nullptr));

  EXPECT_TRUE(Store.DeleteValue(HKEY_CURRENT_USER, app + u"\\Settings"_qs, u"Width"_qs));
  EXPECT_EQ(Keys(), u"Empty:Nothing\nroot:Last'Tool"_qs);
  EXPECT_TRUE(TakeReports().empty());
  // A value without a name cannot be stored (Item is required): reported, and the write says so.
  EXPECT_FALSE(Write(app, QString(), text));
  EXPECT_EQ(TakeReports().size(), 1u);
}

TEST_P(TableSettings, DeletingATreeKeepsSiblingsAndWildcardNames) {
  const QString x = u"Software\\Vorn\\ZEP\\X"_qs;
  // The names are chosen around the LIKE wildcards: taken as a pattern, A_ would also match AB and
  // AZ, and A% would also match AQQ. X\AB further shares its first letters with X\A without being
  // below it.
  for (const QString &key : {u"X"_qs, u"X\\A"_qs, u"X\\A\\B"_qs, u"X\\AB"_qs, u"X\\A_"_qs, u"X\\A_\\C"_qs, u"X\\AZ"_qs,
                             u"X\\AZ\\C"_qs, u"X\\A%"_qs, u"X\\A%\\D"_qs, u"X\\AQQ\\D"_qs})
    ASSERT_TRUE(Write(u"Software\\Vorn\\ZEP\\"_qs + key, u"v"_qs, QByteArray("1")));
  EXPECT_TRUE(Store.DeleteKeyTree(HKEY_CURRENT_USER, x, u"A"_qs));
  EXPECT_TRUE(Store.DeleteKeyTree(HKEY_CURRENT_USER, x, u"A_"_qs));
  EXPECT_TRUE(Store.DeleteKeyTree(HKEY_CURRENT_USER, x, u"A%"_qs));
  // Each call removes the key and what lies below it, two rows each time, so five of the eleven
  // keys remain.
  EXPECT_EQ(Keys(), u"X:v\nX\\AB:v\nX\\AQQ\\D:v\nX\\AZ:v\nX\\AZ\\C:v"_qs);
  // A child of the application key itself is found under its own name.
  ASSERT_TRUE(Write(u"Software\\Vorn\\ZEP\\Top\\Sub"_qs, u"v"_qs, QByteArray("1")));
  // No row exists for Top itself, only for Top\Sub; the tree is deleted all the same.
  EXPECT_TRUE(Store.DeleteKeyTree(HKEY_CURRENT_USER, u"Software\\Vorn\\ZEP"_qs, u"Top"_qs));
  EXPECT_EQ(Oracle(u"select count(*) from User_Settings where KeyName like 'Top%'"_qs), u"0"_qs);
  EXPECT_TRUE(TakeReports().empty());
}

}  // namespace
