// The list-file imports on a started program: hand-written Templates.txt, Targets.txt and
// Tools.txt in both separator forms (code page 1252 middle dot) read back with sqlite3; the name
// question, the targets' first-line check, a failing line that leaves nothing, a cancel that
// leaves the database's .dump as it was, and Load All Files' case-blind names.
#include "app/text_imports.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "app/frame_dialogs.h"
#include "app/info_wnd.h"
#include "foundation/widgets/control_id.h"
#include "started_app_fixture.h"
#include "ui/controls/msgbox_styles.h"

namespace {

// The first line uses commas, the second byte 255. In code page 1252 \xb7 is the middle dot and
// \x80 the euro sign. The literal is broken after \xff because a hex escape swallows every hex
// digit that follows: \xffDial would take the D into the escape.
const QByteArray kTemplates =
    "CW-50,Click wrench,Click,50,N\xb7m,N,5,4,4,NYNNNNY,20,60,100\r\n"
    "DL-20\xff"
    "Dial \x80 gauge\xff"
    "Dial\xff"
    "20\xff"
    "N.m\xff"
    "Y\xff"
    "3\xff"
    "5\xff"
    "5\xff"
    "YNNNNNN\xff"
    "50\xff"
    "100\r\n";
// 16 fields with byte 255, then the comma form.
const QByteArray kTargets =
    "TGT1\xffWheel nut\xff"
    "25\xffN\xb7m\xff"
    "4\xff"
    "4\xff"
    "CW\xffNO\xff"
    "0\xff"
    "0\xff"
    "0\xff"
    "0\xffOFF\xff"
    "0\xff"
    "1\xff\r\n"
    "TGT2,Hub,40,N.m,5,5,CCW,NO,0,0,0,0,OFF,0,3,\r\n";
// One line per separator form. Neither names a department, and both name models from kTemplates,
// so the templates must be imported before them.
const QByteArray kTools =
    "T-1\xff"
    "CW-50\r\nT-2,DL-20\r\n";

class TextImports : public StartedAppTest {
 protected:
  TEXT_IMPORT Import() { return TEXT_IMPORT(Frame()); }
};

// The order is templates, targets, tools: T-1 and T-2 name CW-50 and DL-20, which would be
// reported as unknown models if the tools came first.
TEST_F(TextImports, HandWrittenListsGiveTheirRows) {
  RECORDED_BOXES boxes(IDYES);
  TEXT_IMPORT import(Frame());
  EXPECT_EQ(import.ImportListFile(ZRIG_INTERFACE::TEMPLATES, WriteFile("Templates.txt", kTemplates)),
            IMPORT_OUTCOME::DONE);
  // Neither the leading word nor the capitals raise the name question, while targets.csv does in
  // RefusalsChangeNothing.
  const QString targets = WriteFile("my TARGETS.TXT", kTargets);
  EXPECT_TRUE(import.LooksLikeTargets(targets));
  EXPECT_EQ(import.ImportListFile(ZRIG_INTERFACE::TARGETS, targets), IMPORT_OUTCOME::DONE);
  EXPECT_EQ(import.ImportListFile(ZRIG_INTERFACE::TOOLS, WriteFile("tools.txt", kTools)),
            IMPORT_OUTCOME::DONE);
  // The recorder answers Yes, so a needless question would not stop an import; the empty list is
  // what shows that none was asked.
  EXPECT_TRUE(boxes.Messages.isEmpty()) << boxes.Messages.join(u'\n').toStdString();
  EXPECT_TRUE(boxes.DatabaseErrors.isEmpty()) << boxes.DatabaseErrors.join(u'\n').toStdString();

  // target_percentage2f is the second percentage of each line: 60 from 20,60,100 and 100 from
  // 50,100. The 1252 bytes come back as UTF-8, and the unit N.m stays as written beside the
  // middle-dot form.
  EXPECT_EQ(
      QString::fromUtf8(Sql(QStringLiteral("select model_number, description, rated_torque_units, "
                                           "repeat_count, target_percentage2f from tool_templates "
                                           "where model_number in ('CW-50','DL-20') order by model_number")))
          .toStdString(),
      "CW-50|Click wrench|N\u00b7m|5|60.0\nDL-20|Dial \u20ac gauge|N.m|3|100.0");
  // CW is stored as direction 0 and CCW as 1. results_per_test comes from the 15th field, 1 and 3;
  // the 16th is the empty one after the last separator.
  EXPECT_EQ(QString::fromUtf8(Sql(QStringLiteral(
                "select name, description, target, rated_torque_units, direction, results_per_test from "
                "targets order by name"))),
            QStringLiteral("TGT1|Wheel nut|25.0|N\u00b7m|0|1\nTGT2|Hub|40.0|N.m|1|3"));
  // Inner joins drop a tool whose template or department is missing, so two rows prove that both
  // links were made.
  EXPECT_EQ(Sql(QStringLiteral("select t.serial_number, tt.model_number, d.department from tools t join "
                               "tool_templates tt on tt.id=t.tool_template_id join departments d on "
                               "d.id=t.department_id where t.serial_number like 'T-%' order by 1")),
            QByteArray("T-1|CW-50|Unknown\nT-2|DL-20|Unknown"));
  // The tree shows the new tools under "Unknown".
  const QStringList labels = TreeLabels();
  EXPECT_TRUE(labels.contains(QStringLiteral("Unknown"))) << labels.join(u',').toStdString();
  EXPECT_EQ(labels.filter(QStringLiteral("T-1")).size(), 1) << labels.join(u',').toStdString();
  // One of each for the three imports, so every disable of the frame was matched by an enable.
  EXPECT_EQ(Frame().Disables, 3);
  EXPECT_EQ(Frame().Enables, 3);
  EXPECT_FALSE(Frame().IsInfoWindowOpen());
}

// A tools file naming a model that no tool template has loads its tools all the same, and says
// which lines, once in a message and line by line in the main log; a line without a model is no
// unknown model.
TEST_F(TextImports, UnknownModelsInAToolsFileAreReportedAndLogged) {
  RECORDED_BOXES boxes(IDYES);
  const QString path = WriteFile("Tools.txt", "T-7,NOPE-1\r\nT-8,\r\nT-9,NOPE-2\r\n");
  EXPECT_EQ(Import().ImportListFile(ZRIG_INTERFACE::TOOLS, path), IMPORT_OUTCOME::DONE);
  // The _ in the pattern matches exactly one character. A tool without a known template gets id 0,
  // whether its model is unknown (T-7, T-9) or left empty (T-8).
  EXPECT_EQ(Sql(QStringLiteral("select serial_number, tool_template_id from tools where serial_number like "
                               "'T-_' order by 1")),
            QByteArray("T-7|0\nT-8|0\nT-9|0"));
  ASSERT_EQ(boxes.Messages.size(), 1) << boxes.Messages.join(u'\n').toStdString();
  EXPECT_EQ(boxes.Messages[0],
            App->AppName + u"|These lines of "_qs + path +
                u" name a model that is no tool template:\nline 1: NOPE-1\nline 3: NOPE-2\n"
                "Their tools keep the template they had; a new tool has none."_qs);
  QStringList log;
  for (const QString &file : MainLogFiles()) log += ReadLogWithPython(file);
  EXPECT_EQ(log.filter(u"names the model"_qs).size(), 2) << log.join(u'\n').toStdString();
  EXPECT_EQ(log.filter(path + u": line 3 names the model NOPE-2, which is no tool template."_qs).size(), 1);
}

// Load All Files' serial dialog shows its fixed list of serials whole, and only a serial the user
// typed is offered again next time.
TEST_F(TextImports, SerialDialogShowsAFixedListWholeAndKeepsOnlyTypedSerials) {
  const auto edit = [](SERIAL_NUMBER_DIALOG &d) {
    return qobject_cast<QLineEdit *>(FindControl(&d, IDC_SERIAL_NUMBER));
  };
  {
    SERIAL_NUMBER_DIALOG typed;
    typed.show();
    edit(typed)->setText(u"ZR-77"_qs);
    typed.OnOK();
  }
  {
    SERIAL_NUMBER_DIALOG fixed;
    fixed.SerialNumber = u"12345 23456 34567"_qs;
    fixed.DisableSerial = true;
    fixed.show();
    // QLineEdit's setText leaves the cursor at the end, which scrolls the start of a long text out
    // of view; hence the check for position 0 below.
    EXPECT_EQ(edit(fixed)->text(), u"12345 23456 34567"_qs);
    // Seen whole, from its start.
    EXPECT_EQ(edit(fixed)->cursorPosition(), 0);
    EXPECT_GT(edit(fixed)->width(), edit(fixed)->fontMetrics().horizontalAdvance(edit(fixed)->text()));
    fixed.OnOK();
    // The list has 17 characters, so the limit of 10 for typed serials must not cut it.
    EXPECT_EQ(fixed.SerialNumber, u"12345 23456 34567"_qs);
  }
  SERIAL_NUMBER_DIALOG next;
  next.show();
  // The fixed dialog was also closed with OnOK, so ZR-77 here shows that its list did not replace
  // the remembered serial.
  EXPECT_EQ(edit(next)->text(), u"ZR-77"_qs);
  EXPECT_EQ(edit(next)->maxLength(), 10);
}

// Takes one dump before the first refusal and compares it after the last, so a lasting change by
// the imports or checks in between would show.
TEST_F(TextImports, RefusalsChangeNothing) {
  const QByteArray before = Sql(QStringLiteral(".dump"));
  {
    RECORDED_BOXES boxes(IDNO);
    // Another name asks first; No ends the import.
    EXPECT_EQ(Import().ImportListFile(ZRIG_INTERFACE::TARGETS, WriteFile("targets.csv", kTargets)),
              IMPORT_OUTCOME::DECLINED);
    EXPECT_EQ(boxes.Messages,
              QStringList{App->AppName + QStringLiteral("|This is WRONG filename\nAre you sure ?")});
  }
  RECORDED_BOXES boxes(IDYES);
  // A first line of 13 fields is no target list.
  EXPECT_FALSE(
      Import().LooksLikeTargets(WriteFile("Targets.txt", "TGT1,a,25,N.m,4,4,CW,NO,0,0,0,0,OFF\r\n")));
  // An empty first field neither.
  EXPECT_FALSE(
      Import().LooksLikeTargets(WriteFile("t2/Targets.txt", ",a,25,N.m,4,4,CW,NO,0,0,0,0,OFF,0,1,\r\n")));
  EXPECT_EQ(Import().ImportListFile(ZRIG_INTERFACE::TOOLS, WriteFile("empty/Tools.txt", "")),
            IMPORT_OUTCOME::EMPTY);
  EXPECT_EQ(Import().ImportListFile(ZRIG_INTERFACE::TOOLS, Folder + QStringLiteral("none/Tools.txt")),
            IMPORT_OUTCOME::NOT_OPENED);
  // In call order: two from LooksLikeTargets, one for the empty file, one for the path that was
  // never written.
  EXPECT_EQ(boxes.Messages,
            (QStringList{App->AppName + QStringLiteral("|This file does not appear to contain targets."),
                         App->AppName + QStringLiteral("|This file does not appear to contain targets."),
                         App->AppName + QStringLiteral("|The file is empty!"),
                         App->AppName + QStringLiteral("|Unable to open file ") + Folder +
                             QStringLiteral("none/Tools.txt.")}));
  EXPECT_EQ(Sql(QStringLiteral(".dump")), before);
}

TEST_F(TextImports, AFailingLineLeavesNothingAndIsNamed) {
  RECORDED_BOXES boxes(IDYES);
  ASSERT_EQ(Import().ImportListFile(ZRIG_INTERFACE::TEMPLATES, WriteFile("Templates.txt", kTemplates)),
            IMPORT_OUTCOME::DONE);
  Sql(
      QStringLiteral("create trigger refuse_t3 before insert on tools when new.serial_number='T-3' "
                     "begin select raise(abort,'refused'); end;"));
  // Dumped after the trigger is made, because .dump lists triggers too and the two dumps must
  // match.
  const QByteArray before = Sql(QStringLiteral(".dump"));
  const QString path = WriteFile("Tools.txt", "T-1,CW-50\r\nT-2,DL-20\r\nT-3,CW-50\r\nT-4,CW-50\r\n");
  EXPECT_EQ(Import().ImportListFile(ZRIG_INTERFACE::TOOLS, path), IMPORT_OUTCOME::FAILED);
  ASSERT_FALSE(boxes.Messages.isEmpty());
  EXPECT_TRUE(boxes.Messages.last().contains(
      path + QStringLiteral(" could not be loaded: line 3 could not be stored")))
      << boxes.Messages.last().toStdString();
  // T-1 and T-2 precede the refused line, so an equal dump means their inserts were undone, along
  // with anything else the merge wrote.
  EXPECT_EQ(Sql(QStringLiteral(".dump")), before);
  EXPECT_EQ(Sql(QStringLiteral("select count(*) from tools where serial_number like 'T-%'")),
            QByteArray("0"));
}

TEST_F(TextImports, CancelLeavesTheDatabaseAsItWas) {
  RECORDED_BOXES boxes(IDYES);
  QByteArray big;
  // 5000 lines keep the merge running long enough for the 5 ms timer to find the window.
  for (int i = 0; i < 5000; ++i)
    big += "M" + QByteArray::number(i) + ",D,Dial,10,N.m,Y,5,4,4,YNNNNNN,20,100\r\n";
  const QString path = WriteFile("Templates.txt", big);
  const QByteArray before = Sql(QStringLiteral(".dump"));
  // Cancel is clicked once the window offers it, while the merge runs.
  QTimer clicker;
  bool clicked = false;
  // ImportListFile blocks this test until it returns, so the click has to come from a timer that
  // fires when the import processes events. Before the window exists the tick does nothing, and
  // clicked stops later ticks.
  QObject::connect(&clicker, &QTimer::timeout, [&] {
    INFO_WND *window = Frame().GetProgressWindow();
    if (!window || clicked) return;
    for (QPushButton *button : window->findChildren<QPushButton *>()) {
      if (!button->isVisible()) continue;
      EXPECT_EQ(window->windowModality(), Qt::ApplicationModal);
      button->click();
      clicked = true;
    }
  });
  clicker.start(5);
  EXPECT_EQ(Import().ImportListFile(ZRIG_INTERFACE::TEMPLATES, path), IMPORT_OUTCOME::CANCELLED);
  EXPECT_TRUE(clicked);
  EXPECT_EQ(Sql(QStringLiteral(".dump")), before);
  EXPECT_TRUE(boxes.Messages.isEmpty()) << boxes.Messages.join(u'\n').toStdString();
  EXPECT_FALSE(Frame().IsInfoWindowOpen());
}

TEST_F(TextImports, LoadAllFilesFindsTheListsWhateverTheirCase) {
  RECORDED_BOXES boxes(IDYES);
  WriteFile("all/TEMPLATES.TXT", kTemplates);
  WriteFile("all/targets.txt", kTargets);
  // Only this path is handed over; the other two lists are found in its folder.
  const QString tools = WriteFile("all/Tools.Txt", kTools);
  WriteFile("all/notes.txt", "nothing of ours");
  Import().LoadAllFiles(tools);
  EXPECT_EQ(Sql(QStringLiteral(
                "select (select count(*) from tool_templates where model_number in ('CW-50','DL-20')), "
                "(select count(*) from targets), (select count(*) from tools where "
                "serial_number like 'T-%')")),
            QByteArray("2|2|2"));
  EXPECT_TRUE(boxes.Messages.isEmpty()) << boxes.Messages.join(u'\n').toStdString();
  // The search ignores case but returns the name as it stands on disk, Tools.Txt.
  EXPECT_EQ(FindFileInFolder(Folder + QStringLiteral("all/"), QStringLiteral("tools.txt")), tools);
  // MFC separates names and patterns with | and ends with ||; Qt takes name (pattern) joined by
  // ;;. The pattern already in the MFC name is not repeated, and *.* becomes *.
  EXPECT_EQ(MfcFilterToQt(QStringLiteral("Data Files (*.txt)|*.txt|All Files (*.*)|*.*||")),
            QStringLiteral("Data Files (*.txt);;All Files (*)"));
}

}  // namespace
