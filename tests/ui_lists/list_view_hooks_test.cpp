// The generic list view's mail exports and the generic list's column chooser, driven through a
// demo list window as the user drives them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTimer>

#include "foundation/app_services.h"
#include "foundation/regkey.h"
#include "general_test_support.h"
#include "support/test_env.h"
#include "ui/lists/column_chooser.h"
#include "ui/lists/list_drag.h"

namespace {

using namespace GENERAL_TEST;

class ListViewHooks : public testing::Test {
 protected:
  void SetUp() override {
    APP_SERVICES::SetApplicationRegistryKey(APP_KEY);
    // Clears what earlier runs stored under this key, so that no test starts from another's column
    // choices.
    REGKEY(HKEY_CURRENT_USER, QStringLiteral("Software\\Vorn")).DeleteKeyTree(QStringLiteral("ZEP"));
    Services.Area = &Area;
    Area.resize(900, 600);
    Area.show();
    Data.AddTools(3);
  }
  DEMO_DATABASE Data;
  FAKE_SERVICES Services;
  MESSAGE_SPY Messages;
  QMdiArea Area;
};

TEST_F(ListViewHooks, CsvExportGoesToTheMailProgramUnderTheWindowTitle) {
  const QString bin = TEST_ENV::MakeTempDir(QStringLiteral("bin"));
  const QString log = bin + QStringLiteral("/mail.log");
  // A fake mail program: the script logs its second argument, then the contents of the file named
  // by its fourth.
  QFile script(bin + QStringLiteral("/xdg-email"));
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  // The log is written as a .part file and then renamed, so the wait loop below, which looks only
  // for the final name, cannot read it half written.
  script.write(
      QStringLiteral("#!/bin/sh\n{ printf '%s\\n' \"$2\"; cat \"$4\"; } > '%1.part'\nmv '%1.part' '%1'\n")
          .arg(log)
          .toUtf8());
  script.close();
  script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QByteArray oldPath = qgetenv("PATH");
  // The temporary directory comes first so that the fake is found before an installed xdg-email.
  // The system directories stay because the script needs cat and mv.
  qputenv("PATH", (bin + QStringLiteral(":/bin:/usr/bin")).toLocal8Bit());
  DEMO_WINDOW window(Area, Data.Db);
  window.Frame->setWindowTitle(QStringLiteral("Tools/Due"));
  window.View->OnCommand(GENERAL_VIEW::ID_EXPORT_CSV);
  QElapsedTimer timer;
  timer.start();
  while (!QFile::exists(log) && timer.elapsed() < 20000) QTest::qWait(20);
  // PATH is put back before the assertions, since a failing ASSERT leaves the test at once.
  qputenv("PATH", oldPath);
  QFile file(log);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The script ends the title with a bare line feed while the rows end in CR LF, so the title and
  // the column header share lines[0].
  const QStringList lines =
      QString::fromUtf8(file.readAll()).remove(QChar(0xFEFF)).split(QStringLiteral("\r\n"));
  ASSERT_GE(lines.size(), 4);
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Tools/Due\n\"Serial\",\"Model\"")))
      << lines[0].toStdString();
  EXPECT_EQ(lines.size(), 5);  // header, three rows, the empty end
}

TEST_F(ListViewHooks, ChooserHidesAColumnAndTheChoiceIsStored) {
  DEMO_WINDOW window(Area, Data.Db);
  GENERAL_LIST *list = window.List();
  ASSERT_TRUE(list);
  ASSERT_TRUE(list->IsShown(1));
  bool seen = false;
  // Queued before ChooseColumns because that call blocks in the modal dialog; the timer fires
  // inside the dialog's own event loop. An ASSERT in here leaves only the lambda, so seen tells
  // the test that the dialog was really found.
  QTimer::singleShot(0, [&seen] {
    auto *dialog = qobject_cast<CHOOSE_COLUMNS_DIALOG *>(QApplication::activeModalWidget());
    ASSERT_TRUE(dialog);
    seen = true;
    LIST_CONTROL *rows = dialog->GetList();
    for (int row = 0; row < rows->GetItemCount(); ++row)
      if (rows->GetItemText(row, 0) == QLatin1String("Model")) rows->SetCheck(row, false);
    dialog->OnOK();
  });
  list->ChooseColumns();
  EXPECT_TRUE(seen);
  EXPECT_FALSE(list->IsShown(1));
  EXPECT_EQ(list->GetColumnCount(), 4);
  // The stored text has one flag for each of the five columns, hidden ones included, while
  // GetColumnCount counts only the four still shown.
  EXPECT_EQ(StoredValues(KindKey())[u"Column Show"].toString(), QStringLiteral("1,0,1,1,1"));
}

}  // namespace
