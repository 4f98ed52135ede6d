// The transducers window and dialog on SQLite and PostgreSQL: the dialog's defaults and checks,
// the stored row read back by sqlite3 or psql, the list's rows and arrow titles, Add, Modify
// and Delete.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QPainter>

#include "register_test_support.h"
#include "views/transducer_dialog.h"
#include "views/transducers_view.h"

using namespace TOOL_FIXTURE;
using TD = TRANSDUCERS_DIALOG;
using WINDOW = LIST_WINDOW<TRANSDUCERS_DOC, TRANSDUCERS_VIEW>;

namespace {

// Rows reach the tables in two ways here: through the dialog under test, or by plain SQL through
// Oracle. Results are read back with Oracle too, so a mistake shared by the dialog's reading and
// writing cannot hide itself.
class Transducers : public RegisterDbTest {
 protected:
  void TearDown() override {
    // The symbol font check is static and would outlive the test that set it, so an empty function
    // takes its place before the base class tears down.
    TRANSDUCERS_VIEW::SetSymbolFontCheck({});
    RegisterDbTest::TearDown();
  }
  // Bypasses the dialog and its checks, which lets a test store 0 pulses. The two strings go in
  // with one arg call, leaving %3 for the number. The serial is pasted between quotes, so it must
  // not contain an apostrophe.
  void Store(const QString &serial, const QString &angle, int pulses) {
    Oracle(
        QStringLiteral("insert into transducers (Serial_Number,Model_Number,Capacity,Capacity_Units,Positive,"
                       "Negative,Supports_Angle_Measurement,Pulses_Per_Revolution,Certificate_Number) "
                       "values('%1','TM-1',1500,'N·m',2.5,1.75,'%2',%3,'C-9')")
            .arg(serial, angle)
            .arg(pulses));
  }
  // Gives 0 when no row has the serial, because toInt turns text that is not a number into 0. The
  // match is on the exact spelling stored.
  int32_t IdOf(const QString &serial) {
    return Oracle(QStringLiteral("select id from transducers where serial_number='%1'").arg(serial)).toInt();
  }
  // A dialog for a new transducer with every required field filled in.
  std::unique_ptr<TD> NewFilled(const QString &serial) {
    // An id of -1 opens the dialog for a new row; the id of a stored row opens it for modifying.
    auto dialog = std::make_unique<TD>(nullptr, -1);
    dialog->show();
    Type(dialog.get(), TD::IDC_SERIAL, serial);
    Type(dialog.get(), TD::IDC_CAPACITY, u"500"_qs);
    Type(dialog.get(), TD::IDC_PULSES, u"720"_qs);
    return dialog;
  }
};
ZEP_BACKENDS(Transducers);

TEST_P(Transducers, ANewOneStartsAtTwoMillivoltsWithAngleAndKeepsTheSensitivityInRange) {
  auto dialog = NewFilled(u"TR-1"_qs);
  QWidget *w = dialog.get();
  EXPECT_EQ(w->windowTitle(), u"Add Transducer"_qs);
  EXPECT_EQ(Text(w, TD::IDC_POSITIVE), u"2"_qs);
  EXPECT_EQ(Text(w, TD::IDC_NEGATIVE), u"2"_qs);
  EXPECT_TRUE(Control<QCheckBox>(w, TD::IDC_ANGLE)->isChecked());
  EXPECT_TRUE(FindControl(w, TD::IDC_PULSES)->isEnabled());
  EXPECT_EQ(Control<QComboBox>(w, TD::IDC_UNITS)->currentText(), u"N·m"_qs);

  // Each limit is tried from just outside, one field at a time, and then both limits are tried as
  // accepted values. The accepted pair has to come last because it stores the row that is read
  // back below.
  struct CASE {
    const char16_t *Positive, *Negative;
    bool Accepted;
  } cases[] = {{u"0.49", u"2", false},
               {u"3.16", u"2", false},
               {u"2", u"0.49", false},
               {u"2", u"3.16", false},
               {u"0.5", u"3.15", true}};
  for (const CASE &c : cases) {
    // Emptied for each case, so the comparison also proves that a refusal shows exactly one
    // message and an accepted save shows none.
    Messages.clear();
    Type(w, TD::IDC_POSITIVE, QString::fromUtf16(c.Positive));
    Type(w, TD::IDC_NEGATIVE, QString::fromUtf16(c.Negative));
    EXPECT_EQ(PressOk(*dialog), c.Accepted) << QString::fromUtf16(c.Positive).toStdString() << " "
                                            << QString::fromUtf16(c.Negative).toStdString();
    EXPECT_EQ(Messages,
              c.Accepted ? QStringList() : QStringList(u"The value must be between 0.5 and 3.15."_qs));
  }
  // Joining with null yields null, so the empty model number needs coalesce or the whole line
  // would vanish. SQLite prints a whole real number with a decimal, so 500.0| is cut to 500| to
  // match PostgreSQL.
  EXPECT_EQ(
      Oracle(u"select Serial_Number||'|'||Capacity||'|'||Capacity_Units||'|'||Positive||'|'||Negative||'|'||"
             "Supports_Angle_Measurement||'|'||Pulses_Per_Revolution||'|'||"
             "coalesce(Model_Number,'null') from transducers"_qs)
          .replace(u".0|"_qs, u"|"_qs),
      u"TR-1|500|N·m|0.5|3.15|Y|720|null"_qs);
  // After the save the dialog holds the id of its new row. The count of 1 shows that the four
  // refused attempts cleared nothing.
  EXPECT_EQ(dialog->Id, IdOf(u"TR-1"_qs));
  EXPECT_EQ(TransducersCleared, 1);

  // The same serial again, typed in lower case, is refused.
  auto second = NewFilled(u"tr-1"_qs);
  EXPECT_EQ(Text(second.get(), TD::IDC_SERIAL), u"tr-1"_qs);  // typed by the program, not the user
  Messages.clear();
  EXPECT_FALSE(PressOk(*second));
  EXPECT_EQ(Messages, QStringList(u"Transducer Serial Number already exists."_qs));
  EXPECT_EQ(TransducersCleared, 1);
}

TEST_P(Transducers, ClearingAngleKeepsThePulsesAndARenameToAnotherSerialIsReported) {
  Store(u"TR-1"_qs, u"Y"_qs, 360);
  Store(u"TR-2"_qs, u"Y"_qs, 90);
  auto dialog = std::make_unique<TD>(nullptr, IdOf(u"TR-1"_qs));
  dialog->show();
  QWidget *w = dialog.get();
  EXPECT_EQ(w->windowTitle(), u"Modify Transducer"_qs);
  EXPECT_EQ(Text(w, TD::IDC_CAPACITY), u"1500"_qs);
  EXPECT_EQ(Text(w, TD::IDC_NEGATIVE), u"1.75"_qs);
  Control<QCheckBox>(w, TD::IDC_ANGLE)->setChecked(false);
  EXPECT_FALSE(FindControl(w, TD::IDC_PULSES)->isEnabled());
  Type(w, TD::IDC_PULSES, u""_qs);  // not read while disabled
  ASSERT_TRUE(PressOk(*dialog)) << Messages.join(u'\n').toStdString();
  // The stored 360 survives although the disabled field was emptied before OK.
  EXPECT_EQ(Oracle(u"select Supports_Angle_Measurement||'|'||Pulses_Per_Revolution from transducers "
                   "where serial_number='TR-1'"_qs),
            u"N|360"_qs);

  WINDOW list(Area, nullptr);
  ASSERT_TRUE(list.View);
  EXPECT_EQ(list.Doc->GetTitle(), u"Transducers"_qs);
  // The first row shows no pulses although 360 is still stored, because its angle support is now
  // No.
  EXPECT_EQ(list.Rows(), QStringList({u"TR-1\tTM-1\t1,500\tN·m\t2.5\t1.75\tNo\t\tC-9"_qs,
                                      u"TR-2\tTM-1\t1,500\tN·m\t2.5\t1.75\tYes\t90\tC-9"_qs}));

  // Discards reports gathered so far, so the single one expected below can only come from the
  // rename.
  TakeDbReports();
  auto rename = std::make_unique<TD>(nullptr, IdOf(u"TR-2"_qs));
  rename->show();
  Type(rename.get(), TD::IDC_SERIAL, u"TR-1"_qs);
  // Unlike the duplicate serial of a new transducer, which gets a message of its own, this one
  // surfaces as a database report, and TR-2 keeps its name.
  EXPECT_FALSE(PressOk(*rename));
  const QStringList reports = TakeDbReports();
  ASSERT_EQ(reports.size(), 1);
  EXPECT_TRUE(reports[0].contains(u"TRANSDUCERS-11"_qs)) << reports[0].toStdString();
  EXPECT_EQ(Oracle(u"select serial_number from transducers order by id"_qs), u"TR-1\nTR-2"_qs);
}

TEST_P(Transducers, TitlesTakeTheArrowsOnlyWithTheSymbolFont) {
  TRANSDUCERS_VIEW::SetSymbolFontCheck([] { return false; });
  // The titles form one tab-separated string with nine parts, in the same order as the cells of a
  // list row.
  QStringList words = TRANSDUCERS_VIEW::ColumnTitles().split(u'\t');
  ASSERT_EQ(words.size(), 9);
  EXPECT_EQ(words[4], u"Clockwise"_qs);
  EXPECT_EQ(words[5], u"Counter Clockwise"_qs);

  // Set before the window is built, so that its list is created with the arrow titles.
  TRANSDUCERS_VIEW::SetSymbolFontCheck([] { return true; });
  Store(u"TR-1"_qs, u"Y"_qs, 360);
  WINDOW w(Area, nullptr);
  ASSERT_TRUE(w.View);
  const QStringList titles = w.List()->GetTitles();
  EXPECT_EQ(titles[4], u"↻ mv/V"_qs);
  EXPECT_EQ(titles[5], u"↺ mv/V"_qs);
  EXPECT_EQ(titles[6], u"Supports Angle"_qs);
  // The arrow titles are drawn by the list with the symbol font, the others by the header.
  QImage image(200, 30, QImage::Format_RGB32);
  QPainter painter(&image);
  // Columns 3 and 6 are the neighbours of the two arrow columns, so custom drawing that spreads
  // one column too far on either side is noticed.
  for (int column : {3, 4, 5, 6}) {
    LIST_HEADER_DRAW draw;
    draw.Item = w.List()->GetListColumn(column);
    draw.Painter = &painter;
    draw.Rect = QRect(0, 0, 200, 30);
    const bool arrow = column == 4 || column == 5;
    EXPECT_EQ(w.List()->OnHeaderCustomDraw(draw),
              arrow ? LIST_HEADER_DRAW::SKIP_DEFAULT : LIST_HEADER_DRAW::DO_DEFAULT)
        << column;
  }
}

TEST_P(Transducers, AddSelectsTheNewRowAndDeleteRemovesTheSelectedOnes) {
  Store(u"TR-5"_qs, u"Y"_qs, 360);
  Store(u"TR-6"_qs, u"N"_qs, 0);
  Store(u"TR-7"_qs, u"N"_qs, 0);
  WINDOW w(Area, nullptr);
  // Stands in for the user: it fills the dialog, presses OK and hands back the result without
  // waiting for input. The cast relies on the Add command being the only one here that runs a
  // dialog this way.
  RegisterViewServices().RunDialog = [](QDialog *dialog) {
    dialog->show();
    RegisterDbTest::Type(dialog, TD::IDC_SERIAL, u"TR-1"_qs);
    RegisterDbTest::Type(dialog, TD::IDC_CAPACITY, u"20"_qs);
    RegisterDbTest::Type(dialog, TD::IDC_PULSES, u"1"_qs);
    static_cast<TD *>(dialog)->OnOK();
    return dialog->result();
  };
  w.View->OnCommand(TRANSDUCERS_VIEW::ID_ADD);
  ASSERT_EQ(w.List()->GetItemCount(), 4);
  // TR-1 was added last but lands in row 0, ahead of TR-5, so the selection must follow the new
  // row and not the end of the list.
  EXPECT_EQ(w.List()->GetSelectedRows(), std::vector<int>({0}));
  EXPECT_EQ(w.List()->GetItemText(0, 0), u"TR-1"_qs);

  w.List()->ClearSelection();
  EXPECT_FALSE(w.Enabled(TRANSDUCERS_VIEW::ID_DELETE));
  // Rows 1 and 3 are TR-5 and TR-7. Leaving TR-6 unselected between them checks that a split
  // selection deletes just its own rows.
  w.List()->SelectItem(1, true);
  w.List()->SelectItem(3, true);
  // Answer is the reply to the confirmation; cancelling must leave all four rows in place.
  Answer = IDCANCEL;
  w.View->OnCommand(TRANSDUCERS_VIEW::ID_DELETE);
  EXPECT_EQ(w.List()->GetItemCount(), 4);
  Answer = IDYES;
  w.View->OnCommand(TRANSDUCERS_VIEW::ID_DELETE);
  EXPECT_EQ(Oracle(u"select serial_number from transducers order by serial_number"_qs), u"TR-1\nTR-6"_qs);
  EXPECT_EQ(w.List()->GetItemCount(), 2);
  // One clearing comes from the add and one from the confirmed delete, which counts once although
  // it removed two rows.
  EXPECT_EQ(TransducersCleared, 2);
}

}  // namespace
