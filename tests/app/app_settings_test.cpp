/*
 * Checks the settings an APP reads from the database and the registry, the message boxes that
 * depend on them, and a few free helpers. The settings tests write rows or registry values first,
 * then load them through the APP and compare its fields. Tests that open a real message box queue
 * a timer beforehand, because the box blocks its caller until something presses a button.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTimer>

#include "app/app.h"
#include "app/app_helpers.h"
#include "app_test_support.h"
#include "database/app_database.h"
#include "foundation/app_services.h"
#include "foundation/regkey.h"
#include "foundation/string_table.h"
#include "ui/controls/app_ui_services.h"
#include "ui/controls/new_messagebox.h"

namespace {

TEST(AppSettings, MissingAndEmptyParametersGiveTheDefaults) {
  RECORDED_BOXES boxes;
  APP app;
  ASSERT_TRUE(app.InitInstance({}));
  const QString file = DefaultDatabaseFilePath();
  const QString names =
      QStringLiteral("('DEPT_SINGULAR', 'DEPT_PLURAL', 'Port', 'LANGUAGE', 'PICTURE_DIRECTORY')");
  // Missing rows, then empty ones.
  for (const QString &sql :
       {QStringLiteral("delete from System_Parameters where Name in ") + names,
        QStringLiteral(
            "insert into System_Parameters (Name, Value) values ('DEPT_SINGULAR', ''), ('DEPT_PLURAL', ''), "
            "('Port', ''), ('LANGUAGE', '')")}) {
    Sqlite(file, sql);
    app.LoadSystemParameters();
    EXPECT_EQ(app.DeptSingular, QStringLiteral("Department"));
    EXPECT_EQ(app.DeptPlural, QStringLiteral("Departments"));
    EXPECT_EQ(app.CalibrationTesterPort, QStringLiteral("None"));
    EXPECT_EQ(app.CertificateLanguage, QStringLiteral("ENG"));
    EXPECT_FALSE(app.AutomaticSync);
  }
  // The empty rows of the last pass are still there, so they are deleted before the real values go
  // in.
  Sqlite(file,
         QStringLiteral("delete from System_Parameters where Name in ") + names + QStringLiteral(";") +
             QStringLiteral("insert into System_Parameters (Name, Value) values ('DEPT_SINGULAR', 'Shelf'), "
                            "('DEPT_PLURAL', 'Shelves'), ('Port', 'COM3'), ('LANGUAGE', 'FRA'), "
                            "('PICTURE_DIRECTORY', '/srv/logos'), ('AUTOMATIC_SYNC', 'Y')"));
  app.LoadSystemParameters();
  EXPECT_EQ(app.CalibrationTesterPort, QStringLiteral("COM3"));
  EXPECT_EQ(app.CertificateLanguage, QStringLiteral("FRA"));
  EXPECT_EQ(app.PictureDirectory, QStringLiteral("/srv/logos"));
  EXPECT_TRUE(app.AutomaticSync);
  // The configured words now reach strings loaded by id, both inside a text and as a whole one.
  EXPECT_EQ(LoadDeptString(203), QStringLiteral("New Shelf"));
  EXPECT_EQ(LoadDeptString(132), QStringLiteral("Shelves"));

  // The bench testers are made to take their lists again; other testers keep their marks.
  const QString stamps = QStringLiteral(
      "'2024-01-02 03:04:05', '2024-01-02 03:04:05', '2024-01-02 03:04:05', '2024-01-02 03:04:05'");
  // Each %1 is replaced by the same four stamps, so every device starts with all its marks set.
  // "Z-RigXL" shows that a model that goes on after "Z-Rig" is cleared as well.
  Sqlite(file,
         QStringLiteral(
             "insert into Test_Devices (Serial_Number, Model, Received_Tools, Received_Targets, "
             "Received_Templates, Received_Transducers) values ('R1', 'Z-Rig', %1), ('R2', 'Z-RigXL', %1), "
             "('T1', 'Other', %1)")
             .arg(stamps));
  APP::ClearZRigReceivedTools();
  APP::ClearZRigReceivedTargets();
  APP::ClearZRigReceivedTemplates();
  APP::ClearZRigReceivedTransducers();
  // In SQL, count of a column skips nulls, so the sum is the number of marks left: 0 for the two
  // cleared devices and 4 for T1.
  EXPECT_EQ(
      Sqlite(file, QStringLiteral("select Serial_Number, count(Received_Tools) + count(Received_Targets) + "
                                  "count(Received_Templates) + count(Received_Transducers) from Test_Devices "
                                  "group by Serial_Number order by Serial_Number")),
      QByteArray("R1|0\nR2|0\nT1|4"));
  EXPECT_TRUE(boxes.DatabaseErrors.isEmpty()) << boxes.DatabaseErrors.join(u'\n').toStdString();
  app.ExitInstance();
  EXPECT_TRUE(boxes.Messages.isEmpty()) << boxes.Messages.join(u'\n').toStdString();
}

// The background colour of the next message box, read while it is open.
QColor NextMessageBoxColour() {
  QColor seen;
  // The timer fires inside DoModal's event loop. Its click ends the box, so DoModal returns and
  // the local colour is still alive when the lambda writes it.
  QTimer::singleShot(0, [&seen] {
    auto *box = qobject_cast<NEW_MESSAGEBOX *>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    seen = box->palette().color(QPalette::Window);
    box->ButtonById(IDOK)->click();
  });
  NEW_MESSAGEBOX box(nullptr, QStringLiteral("text"), QStringLiteral("caption"), MB_OK);
  box.DoModal();
  return seen;
}

TEST(AppSettings, ThemeYearDecidesColoursAndAnUnknownYearKeepsThem) {
  RECORDED_BOXES boxes;
  {
    APP app;  // nothing stored: 2003
    ASSERT_TRUE(app.InitInstance({}));
    EXPECT_EQ(app.ThemeYear, 2003);
    EXPECT_TRUE(app.IsShadedTheme());
    app.ExitInstance();
  }
  REGKEY(HKEY_CURRENT_USER, QStringLiteral("Software\\Zentu\\ZEP"))
      .WriteDword(QStringLiteral("ThemeYear"), 1997);
  APP app;
  ASSERT_TRUE(app.InitInstance({}));
  EXPECT_EQ(app.ThemeYear, 1997);
  EXPECT_FALSE(app.IsShadedTheme());
  // The three bytes are equal, so the value reads the same in red-green-blue and blue-green-red
  // order.
  EXPECT_EQ(app.BackgroundColour, 0xEAEAEAu);
  EXPECT_EQ(COLOURED_DIALOGS::BackgroundColour(), 0xEAEAEAu);
  EXPECT_EQ(COLOURED_DIALOGS::ButtonShade(), 5);
  EXPECT_EQ(NextMessageBoxColour(), QColor(0xEA, 0xEA, 0xEA));

  // A change while running takes effect at once, in the APP and in the dialogs, and the button
  // shade drops from 5 to 0.
  app.SetThemeYear(2002);
  EXPECT_EQ(app.BackgroundColour, APP_UI::BackgroundColour());  // the system button face
  EXPECT_EQ(COLOURED_DIALOGS::BackgroundColour(), app.BackgroundColour);
  EXPECT_EQ(COLOURED_DIALOGS::ButtonShade(), 0);
  DWORD stored = 0;
  // Read before ExitInstance, which shows that SetThemeYear itself stores the year.
  REGKEY(HKEY_CURRENT_USER, QStringLiteral("Software\\Zentu\\ZEP"))
      .ReadDword(QStringLiteral("ThemeYear"), stored);
  EXPECT_EQ(stored, 2002u);
  app.ExitInstance();
}

// Answers the next silenced question: ticks the box when asked, presses the button, and notes
// the box's title.
void AnswerNextQuestion(int button, bool tick, QString *title) {
  // The function returns before the timer fires, so the arguments are captured by copy; the string
  // that title points to has to live until the box is answered.
  QTimer::singleShot(0, [=] {
    auto *box = qobject_cast<NEW_MESSAGEBOX *>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    *title = box->windowTitle();
    // The tick comes before the click, because the click ends the box.
    box->CheckBoxControl()->setChecked(tick);
    box->ButtonById(button)->click();
  });
}

TEST(AppSettings, MessageBoxWithMemoryRemembersAllButCancel) {
  APP app;
  app.ChooseEdition();
  QString title;
  AnswerNextQuestion(IDCANCEL, true, &title);
  EXPECT_EQ(app.MessageBoxWithMemory(QStringLiteral("Go on?"), MB_OKCANCEL, QStringLiteral("Questions")),
            IDCANCEL);
  EXPECT_EQ(title, QStringLiteral("Vorn Zep"));
  // Cleared so that the next comparison proves a second box was shown and not just the first one's
  // title left over.
  title.clear();
  AnswerNextQuestion(IDOK, true, &title);  // ticked Cancel was not kept: asked again
  EXPECT_EQ(app.MessageBoxWithMemory(QStringLiteral("Go on?"), MB_OKCANCEL, QStringLiteral("Questions")),
            IDOK);
  EXPECT_EQ(title, QStringLiteral("Vorn Zep"));
  // Now silenced: the stored answer comes back without a box.
  EXPECT_EQ(app.MessageBoxWithMemory(QStringLiteral("Go on?"), MB_OKCANCEL, QStringLiteral("Questions")),
            IDOK);
  // The answer is kept in a subkey named by the third argument, so questions with different names
  // do not share it.
  DWORD stored = 0;
  EXPECT_TRUE(REGKEY(HKEY_CURRENT_USER, QStringLiteral("Software\\Zentu\\ZEP\\Questions"))
                  .ReadDword(QStringLiteral("MessageResult"), stored));
  EXPECT_EQ(stored, DWORD(IDOK));
}

TEST(AppHelpers, DecimalFormatFollowsTheSizeOfTheValue) {
  // The sign is ignored and each power of ten up to 1000 costs one decimal: 0.5 gets five, 1.0
  // four, -50 three, 1000 one. The value just under 1000 keeps two, although it prints as 1000.00,
  // because the choice goes by the value and not by its rounded text.
  const std::pair<double, const char *> cases[] = {
      {0.5, "%.5lf"},   {0.0, "%.5lf"},  {-0.99, "%.5lf"},           {1.0, "%.4lf"},
      {9.99, "%.4lf"},  {-50, "%.3lf"},  {999.99999999999, "%.2lf"}, {1000, "%.1lf"},
      {12000, "%.0lf"}, {-1e9, "%.0lf"},
  };
  for (const auto &[value, format] : cases)
    EXPECT_EQ(GetDecimalFormatForValue(value), QString::fromLatin1(format)) << value;
}

TEST(AppHelpers, SmallHelpers) {
  // The name starts after the last separator, backslash or slash, and a path without one is kept
  // whole.
  EXPECT_EQ(FormatSourceLocation(QStringLiteral("C:\\src\\app\\tree.cpp"), 12),
            QStringLiteral("tree.cpp:12"));
  EXPECT_EQ(FormatSourceLocation(QStringLiteral("/src/app/tree.cpp"), 7), QStringLiteral("tree.cpp:7"));
  EXPECT_EQ(FormatSourceLocation(QStringLiteral("tree.cpp"), 1), QStringLiteral("tree.cpp:1"));
  // Starts as true so that the false below proves the call wrote it, even though it did not handle
  // the address.
  bool isTemplate = true;
  EXPECT_FALSE(HandleAppUrl(QStringLiteral("https://example.org/"), nullptr, &isTemplate));
  EXPECT_FALSE(isTemplate);
  EXPECT_EQ(APP::GetSettingsUserId(), QStringLiteral("VEXA"));
}

}  // namespace
