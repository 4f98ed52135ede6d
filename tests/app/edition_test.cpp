/*
 * Checks how the brand and product settings decide the registry root, names and titles, and how
 * texts are read from the built-in string table. The edition is state shared by the whole process:
 * a test sets it, lets a new APP choose its names from it, and the fixture resets it afterwards.
 * The string table tests need no application object and call the lookup and parser functions
 * directly.
 */
#include "foundation/edition.h"

#include <gtest/gtest.h>

#include "app/app.h"
#include "database/app_database.h"
#include "database/schema_upgrade.h"
#include "foundation/app_services.h"
#include "foundation/string_table.h"
#include "ui/controls/dlgfield.h"

namespace {

class Edition : public testing::Test {
 protected:
  // Without the reset, an edition set by one test would still hold in the next, and the build
  // default test would depend on the order of the tests.
  void TearDown() override { EDITION::Reset(); }
};

TEST_F(Edition, BuildDefaultIsVornZep) {
  EXPECT_TRUE(EDITION::IsVorn() && EDITION::IsZep());
  EXPECT_FALSE(EDITION::IsQuorin() || EDITION::IsZentu() || EDITION::IsVexa() || EDITION::IsWev());
  EXPECT_EQ(EDITION::Marker(), QStringLiteral("VornZEP"));
  EXPECT_TRUE(APP::IsVorn() && APP::IsZep());
}

TEST_F(Edition, EachEditionHasItsRootNamesAndTitles) {
  struct CASE {
    EDITION::BRAND Brand;
    EDITION::PRODUCT Product;
    const char *Root;
    const char *ShortName;
    const char *Title;
    const char *ShortTitle;
  };
  using B = EDITION::BRAND;
  using P = EDITION::PRODUCT;
  // The root does not always follow the brand: Vorn Zep expects the same registry root as Zentu
  // Zep, while its names and titles are its own.
  const CASE cases[] = {
      {B::QUORIN, P::VEXA, "Software\\Quorin\\VEXA", "VEXA", "Quorin Vexa", "Quorin VEXA"},
      {B::QUORIN, P::ZEP, "Software\\Quorin\\ZEP", "Quorin ZEP", "Quorin Zep", "Quorin ZEP"},
      {B::QUORIN, P::WEV, "Software\\Quorin\\WEV", "Quorin WEV", "Quorin Wev", "Quorin WEV"},
      {B::ZENTU, P::ZEP, "Software\\Zentu\\ZEP", "Zentu", "Zentu Zep", "Zentu ZEP"},
      {B::VORN, P::ZEP, "Software\\Zentu\\ZEP", "Vorn", "Vorn Zep", "Vorn ZEP"},
      {B::VORN, P::WEV, "", "", "", ""},
      {B::ZENTU, P::VEXA, "", "", "", ""},
  };
  for (const CASE &c : cases) {
    // The edition must be set before ChooseEdition reads it. Each case gets a new APP, so no name
    // or title id is carried over from the case before.
    EDITION::Set(c.Brand, c.Product);
    APP app;
    app.ChooseEdition();
    const std::string what = EDITION::Marker().toStdString();
    EXPECT_EQ(APP_SERVICES::ApplicationRegistryKey(), QString::fromLatin1(c.Root)) << what;
    EXPECT_EQ(app.ShortName, QString::fromLatin1(c.ShortName)) << what;
    EXPECT_EQ(LoadString(app.TitleId), QString::fromLatin1(c.Title)) << what;
    EXPECT_EQ(LoadString(app.ShortTitleId), QString::fromLatin1(c.ShortTitle)) << what;
  }
}

TEST_F(Edition, BrandPicksTheBuiltInTesterModels) {
  // The model tables are compared by address, so clearing the override must give back the very
  // same table.
  const TEST_DEVICE_MODEL *vorn = GetBuiltInTestDeviceModels();
  APP_SERVICES::OverrideBrandForTest(APP_SERVICES::BRAND::QUORIN);
  EXPECT_TRUE(APP::IsQuorin());
  EXPECT_NE(GetBuiltInTestDeviceModels(), vorn);
  APP_SERVICES::ClearBrandOverride();
  EXPECT_EQ(GetBuiltInTestDeviceModels(), vorn);
  EXPECT_TRUE(APP::IsZep());  // the product is untouched by a brand of its own
}

TEST(StringTable, TextsComeFromTheBuiltInTable) {
  EXPECT_EQ(LoadString(134), QStringLiteral("Unable to setup the database."));
  EXPECT_EQ(LoadString(455), QStringLiteral("This is WRONG filename\nAre you sure ?"));
  EXPECT_EQ(LoadString(372), QStringLiteral("The Serial Number may not contain the character \"\\\"."));
  EXPECT_EQ(LoadString(351), QStringLiteral("Tool Serial Number\tDepartment\tModel #\tLast Calibrated"));
  EXPECT_EQ(LoadString(33982), QStringLiteral("\nSynchronize Now"));
  // An unknown id gives an empty text and no error; HasString tells it apart from an entry whose
  // text is empty.
  EXPECT_TRUE(LoadString(1).isEmpty());
  EXPECT_FALSE(HasString(1));
  // Every layer reads the same table.
  EXPECT_EQ(LoadFieldErrorString(241), QStringLiteral("This field may not be blank!"));
  EXPECT_TRUE(DatabaseMessageText(IDS_DATABASE_CORRUPT)
                  .startsWith(QStringLiteral("The database appears to be corrupt.")));
  EXPECT_EQ(DatabaseMessageText(IDS_NO_COMMON_DATA_DIR), LoadString(30002));
}

TEST(StringTable, ParserSkipsWhatIsNotALine) {
  QList<std::pair<int, QString>> got;
  STRING_TABLE::Parse(
      "# comment\r\n7\tseven\r\n\r\nx\tno id\n\tno id\n-3\tnegative\n8\ta\\tb\\\\c\\n\n9\t\n10 no tab\n",
      [&got](int id, const QString &text) {
        got.append({id, text});
      });
  const QList<std::pair<int, QString>> expected = {
      {7, QStringLiteral("seven")}, {8, QStringLiteral("a\tb\\c\n")}, {9, QString()}};
  EXPECT_EQ(got, expected);
}

}  // namespace
