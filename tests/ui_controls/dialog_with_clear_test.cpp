/*
 * Exercises the dialog base class through small dialogs built on it: clearing with F2, moving with
 * the arrow keys, F7 and the list keys, theme colours, and keeping positions and column layouts
 * between runs. Keys go to the focused child and the outcome is read from the widgets, from the
 * calls a list double has recorded, or from the settings. The order in which a dialog creates its
 * controls matters, because "next" and "previous" follow it. The tests set the registry key before
 * using a dialog that stores something, and a dialog has to be closed through OnOK or OnCancel for
 * its position to be written.
 */
#include "ui/controls/dialog_with_clear.h"

#include "foundation/app_services.h"
#include "foundation/regkey.h"
#include "foundation/widgets/control_id.h"
#include "ui/controls/app_ui_services.h"
#include "ui/controls/blank_field.h"
#include "ui/controls/buttonst.h"
#include "ui/controls/list_services.h"

#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// A list double that records what the dialog asks of the list control.
class FAKE_LIST : public QTreeView, public LIST_CONTROL_SERVICES {
 public:
  explicit FAKE_LIST(QWidget *parent) : QTreeView(parent) {
    setModel(&Model);
    // GetFirstSelected reads selectedRows(), which reports rows that are selected as a whole.
    setSelectionBehavior(QAbstractItemView::SelectRows);
  }
  // The recorded overrides append a short text with their arguments, so a test can compare both
  // the calls and their order.
  void SetupStyles() override { Calls << QStringLiteral("styles"); }
  void SetHeaderImageList(int id, int w) override { Calls << QStringLiteral("header %1 %2").arg(id).arg(w); }
  bool LoadColumnLayout(const QString &k) override {
    Calls << QStringLiteral("load ") + k;
    return true;
  }
  void SaveColumnLayout(const QString &k) override { Calls << QStringLiteral("save ") + k; }
  void CopyToClipboard(bool, bool) override { Calls << QStringLiteral("copy"); }
  void Print(const QString &t, int, int, bool, bool, const QString &) override { Calls << QStringLiteral("print ") + t; }
  // Reports no match, as FindNext does; the tests look only at which search was asked for.
  bool FindText(const QString &t) override {
    Calls << QStringLiteral("find ") + t;
    return false;
  }
  bool FindNext() override {
    Calls << QStringLiteral("next");
    return false;
  }
  int GetItemCount() const override { return Model.rowCount(); }
  int GetFirstSelected() const override {
    const auto rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
  }
  // Left out of Calls, so switching the redraw on or off does not disturb the exact comparisons.
  void SetRedraw(bool) override {}
  void AddRows(int n) {
    for (int i = 0; i < n; ++i) Model.appendRow(new QStandardItem(QStringLiteral("row %1").arg(i)));
  }
  QStandardItemModel Model;
  QStringList Calls;
};

class BLANKING_EDIT : public QLineEdit, public BLANK_FIELD {
 public:
  using QLineEdit::QLineEdit;
  // The mask differs from an empty text, so a test can tell this call from a plain clearing of the
  // edit.
  void ClearToBlank() override { setText(QStringLiteral("__/__/__")); }
};

// The example dialog: how a dialog of the program is written on the base.
class EXAMPLE_DIALOG : public DIALOG_WITH_CLEAR {
 public:
  // The controls are created in the order the arrow keys walk through them: Name, Date, Pick, the
  // disabled edit, the two groups, Check, Combo, List, OK. Pick has to stay directly after Date,
  // because the F7 test needs it to be the next window there and not after Name.
  explicit EXAMPLE_DIALOG(QWidget *parent = nullptr) : DIALOG_WITH_CLEAR(parent, 4000) {
    auto *layout = new QVBoxLayout(this);
    Name = add<QLineEdit>(layout, 1001);
    Date = add<BLANKING_EDIT>(layout, 1002);
    Pick = new QPushButton(QStringLiteral("Pick"), this);
    SetControlId(Pick, 1003);
    layout->addWidget(Pick);
    Disabled = add<QLineEdit>(layout, 1004);
    Disabled->setText(QStringLiteral("kept"));
    Disabled->setEnabled(false);
    // Qt makes radio buttons exclusive among those with the same parent, so a box for each set
    // lets A and B hold a choice of their own.
    auto *g1 = new QGroupBox(this);
    auto *g1l = new QVBoxLayout(g1);
    for (int i = 0; i < 3; ++i) {
      A[i] = new QRadioButton(QStringLiteral("a%1").arg(i), g1);
      SetControlId(A[i], 1010 + i);
      g1l->addWidget(A[i]);
    }
    layout->addWidget(g1);
    auto *g2 = new QGroupBox(this);
    auto *g2l = new QVBoxLayout(g2);
    for (int i = 0; i < 2; ++i) {
      B[i] = new QRadioButton(QStringLiteral("b%1").arg(i), g2);
      SetControlId(B[i], 1020 + i);
      g2l->addWidget(B[i]);
    }
    layout->addWidget(g2);
    Check = add<QCheckBox>(layout, 1030);
    Combo = add<QComboBox>(layout, 1031);
    Combo->addItems({QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")});
    List = new FAKE_LIST(this);
    SetControlId(List, IDC_LIST);
    layout->addWidget(List);
    Ok = new QPushButton(QStringLiteral("OK"), this);
    Ok->setDefault(true);
    layout->addWidget(Ok);
  }
  // This name becomes the last part of the settings key under which the position is stored.
  QString GetDialogName() const override { return QStringLiteral("ExampleDialog"); }
  void Refresh() override { ++Refreshes; }
  template <typename T>
  T *add(QVBoxLayout *layout, int id) {
    auto *w = new T(this);
    SetControlId(w, id);
    layout->addWidget(w);
    return w;
  }
  QLineEdit *Name, *Date, *Disabled;
  QPushButton *Pick, *Ok;
  QRadioButton *A[3], *B[2];
  QCheckBox *Check;
  QComboBox *Combo;
  FAKE_LIST *List;
  int Refreshes = 0;
};

// Sends the key to the child with the focus, as the keyboard would, so the child's own handling is
// part of the test; the dialog gets it when no child has the focus.
void Press(QWidget *dlg, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QWidget *target = dlg->focusWidget() ? dlg->focusWidget() : dlg;
  QTest::keyClick(target, Qt::Key(key), mods);
}

TEST(DialogWithClear, F2ClearsByKindAndFocusesTheFirstCandidate) {
  EXAMPLE_DIALOG dlg;
  dlg.show();
  QApplication::setActiveWindow(&dlg);
  dlg.Name->setText(QStringLiteral("torque"));
  dlg.A[2]->setChecked(true);
  dlg.B[1]->setChecked(true);
  dlg.B[1]->setEnabled(false);  // a disabled choice keeps its group
  dlg.A[0]->setEnabled(false);  // the first enabled button of group A is a1
  dlg.Check->setChecked(true);
  dlg.Combo->setCurrentIndex(2);
  // OK is not a field to be cleared, so the focus seen on Name afterwards must have been moved
  // there by F2.
  dlg.Ok->setFocus();
  Press(&dlg, Qt::Key_F2);
  EXPECT_TRUE(dlg.Name->text().isEmpty());
  // The date edit is cleared through its BLANK_FIELD side and shows its mask, where the plain edit
  // above becomes empty.
  EXPECT_EQ(dlg.Date->text(), QStringLiteral("__/__/__"));
  EXPECT_EQ(dlg.Disabled->text(), QStringLiteral("kept"));
  EXPECT_FALSE(dlg.A[0]->isChecked());
  // A group is not left without a choice: a2 gives way to the first enabled button, a1, since a0
  // is disabled.
  EXPECT_TRUE(dlg.A[1]->isChecked());
  EXPECT_FALSE(dlg.A[2]->isChecked());
  EXPECT_TRUE(dlg.B[1]->isChecked());
  EXPECT_FALSE(dlg.Check->isChecked());
  EXPECT_EQ(dlg.Combo->currentIndex(), 0);
  EXPECT_EQ(dlg.focusWidget(), dlg.Name);
  // Button a1 has the id 1010 + 1 = 1011, and it is the one now checked.
  EXPECT_EQ(dlg.GetRadioGroup(1011), 1011);

  Press(&dlg, Qt::Key_F5);
  EXPECT_EQ(dlg.Refreshes, 1);
}

TEST(DialogWithClear, AllDisabledKeepsTheFocus) {
  EXAMPLE_DIALOG dlg;
  dlg.show();
  QApplication::setActiveWindow(&dlg);
  // Disables the children at every depth, the radio buttons inside the boxes too; OK is then
  // enabled again because a disabled widget cannot hold the focus.
  for (QWidget *w : dlg.findChildren<QWidget *>()) w->setEnabled(false);
  dlg.Ok->setEnabled(true);
  dlg.Ok->setFocus();
  // With no enabled field to go to, clearing must leave the focus where it was.
  dlg.ClearFields();
  EXPECT_EQ(dlg.focusWidget(), dlg.Ok);
}

TEST(DialogWithClear, ArrowsF7AndListSearch) {
  APP_SERVICES::SetApplicationRegistryKey(QStringLiteral("Software\\Zentu\\ZEP"));
  EXAMPLE_DIALOG dlg;
  dlg.show();
  QApplication::setActiveWindow(&dlg);
  dlg.Name->setFocus();
  Press(&dlg, Qt::Key_Down);
  EXPECT_EQ(dlg.focusWidget(), dlg.Date);
  Press(&dlg, Qt::Key_Up);
  EXPECT_EQ(dlg.focusWidget(), dlg.Name);

  // Combo: Up with the second item selected stays; with the first it moves on.
  dlg.Combo->setCurrentIndex(1);
  dlg.Combo->setFocus();
  // The combo uses this key itself and goes from item 1 to item 0. At item 0 it has nowhere to go,
  // so the next Up moves the focus to Check.
  Press(&dlg, Qt::Key_Up);
  EXPECT_EQ(dlg.focusWidget(), dlg.Combo);
  EXPECT_EQ(dlg.Combo->currentIndex(), 0);
  Press(&dlg, Qt::Key_Up);
  EXPECT_EQ(dlg.focusWidget(), dlg.Check);

  // Down from the combo's last item skips the empty list and lands on OK.
  dlg.Combo->setCurrentIndex(2);
  dlg.Combo->setFocus();
  Press(&dlg, Qt::Key_Down);
  EXPECT_EQ(dlg.focusWidget(), dlg.Ok);

  // F7 presses the "Pick" button after the focused field.
  int picks = 0;
  QObject::connect(dlg.Pick, &QPushButton::clicked, [&] { ++picks; });
  dlg.Date->setFocus();
  Press(&dlg, Qt::Key_F7);
  // Pending events are run before counting, so a press that was queued is included, and in the
  // second try a late one would be noticed.
  QCoreApplication::processEvents();
  EXPECT_EQ(picks, 1);
  dlg.Name->setFocus();
  Press(&dlg, Qt::Key_F7);  // the next window is not "Pick": only a beep
  QCoreApplication::processEvents();
  EXPECT_EQ(picks, 1);

  // F3 on an edit is consumed and reaches no list; on the list it continues the search.
  Press(&dlg, Qt::Key_F3);
  // The list is still empty and the focus is on Name, so a recorded "next" would mean that F3 had
  // leaked through.
  EXPECT_TRUE(dlg.List->Calls.isEmpty());
  dlg.List->AddRows(3);
  dlg.List->setFocus();
  Press(&dlg, Qt::Key_F3);
  EXPECT_EQ(dlg.List->Calls, QStringList{QStringLiteral("next")});

  // Ctrl+F: the search dialog starts from "FindStr", and Find writes it back.
  REGKEY(HKEY_CURRENT_USER, QStringLiteral("Software\\Zentu\\ZEP")).WriteString(QStringLiteral("FindStr"), QStringLiteral("M6"));
  // Ctrl+F opens a modal dialog and Press does not return until it closes. The timer therefore has
  // to be started first; it fires inside the dialog's own event loop and operates it from there.
  QTimer::singleShot(0, [] {
    auto *find = qobject_cast<FIND_DIALOG *>(QApplication::activeModalWidget());
    ASSERT_NE(find, nullptr);
    auto *edit = qobject_cast<QLineEdit *>(FindControl(find, IDC_FIND_TEXT));
    EXPECT_EQ(edit->text(), QStringLiteral("M6"));
    // The trailing blank checks the trimming: both the search and the stored value below are "M8".
    edit->setText(QStringLiteral("M8 "));
    find->OnOK();
  });
  // Drops the earlier "next" so that the list compared below holds this search alone.
  dlg.List->Calls.clear();
  Press(&dlg, Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(dlg.List->Calls, QStringList{QStringLiteral("find M8")});
  QString stored;
  REGKEY(HKEY_CURRENT_USER, QStringLiteral("Software\\Zentu\\ZEP")).ReadString(QStringLiteral("FindStr"), stored);
  EXPECT_EQ(stored, QStringLiteral("M8"));
  EXPECT_EQ(dlg.focusWidget(), dlg.List);

  // Cancel leaves "FindStr" alone; an empty text keeps the search dialog open.
  QApplication::setActiveWindow(&dlg);
  dlg.List->setFocus();
  // The checks inside the timer's function prove nothing if it does not run; this flag shows that
  // the search dialog did open.
  bool searched = false;
  QTimer::singleShot(0, [&searched] {
    searched = true;
    auto *find = qobject_cast<FIND_DIALOG *>(QApplication::activeModalWidget());
    ASSERT_NE(find, nullptr);
    auto *edit = qobject_cast<QLineEdit *>(FindControl(find, IDC_FIND_TEXT));
    edit->setText(QStringLiteral("   "));
    // Three blanks are trimmed to nothing, so OK does not close the dialog. It is then cancelled
    // with "other" in the edit, and the stored text is still "M8" afterwards.
    find->OnOK();
    EXPECT_TRUE(find->isVisible());
    edit->setText(QStringLiteral("other"));
    find->OnCancel();
  });
  Press(&dlg, Qt::Key_F, Qt::ControlModifier);
  EXPECT_TRUE(searched);
  REGKEY(HKEY_CURRENT_USER, QStringLiteral("Software\\Zentu\\ZEP")).ReadString(QStringLiteral("FindStr"), stored);
  EXPECT_EQ(stored, QStringLiteral("M8"));
}

TEST(DialogWithClear, ShadedThemeColours) {
  APP_UI::SetThemeYear(2003);
  EXAMPLE_DIALOG dlg;
  // Excluded before the dialog is shown, so the check box still has the application's palette when
  // the colours are read.
  dlg.ExcludeFromColouring(dlg.Check);
  dlg.show();
  EXPECT_EQ(dlg.palette().color(QPalette::Window), QColor(0xEA, 0xEA, 0xEA));
  EXPECT_EQ(dlg.Name->palette().color(QPalette::Base), QColor(Qt::white));
  EXPECT_EQ(dlg.Check->palette().color(QPalette::Window), QApplication::palette().color(QPalette::Window));
  EXPECT_TRUE(BUTTONST::IsServed(dlg.Ok));  // push buttons are shaded
  // The year is changed before the second dialog is created. That dialog keeps the application's
  // window colour, and its button is not taken over for shading.
  APP_UI::SetThemeYear(1995);
  EXAMPLE_DIALOG plain;
  plain.show();
  EXPECT_EQ(plain.palette().color(QPalette::Window), QApplication::palette().color(QPalette::Window));
  EXPECT_FALSE(BUTTONST::IsServed(plain.Ok));
}

TEST(DialogWithClear, FixedDialogKeepsItsPositionBetweenRuns) {
  APP_SERVICES::SetFrameworkRegistryKey(QStringLiteral("Vorn"), QStringLiteral("ZEP"));
  // A fixed screen size makes the corrected position below independent of the machine. The
  // provider is taken out at the end so that other tests see the real screen.
  CResizableDialog::SetScreenSizeProvider([] { return QSize(1024, 768); });
  {
    EXAMPLE_DIALOG dlg;
    dlg.setFixedSize(300, 400);
    dlg.show();
    dlg.move(120, 90);
    // Closing writes the position; the inner block then destroys the dialog, so the next one can
    // get it from the settings alone.
    dlg.OnCancel();
  }
  QString text;
  REGKEY(HKEY_CURRENT_USER, QStringLiteral("software\\Vorn\\ZEP\\ExampleDialog")).ReadString(QStringLiteral("Position"), text);
  // The text begins with left, top, right and bottom: 120 + 300 = 420 and 90 + 400 = 490.
  EXPECT_EQ(text, QStringLiteral("120,90,420,490,1,0"));
  {
    EXAMPLE_DIALOG again;
    again.setFixedSize(300, 400);
    again.show();
    EXPECT_EQ(again.pos(), QPoint(120, 90));
    EXPECT_FALSE(again.IsSizeGripShown());
  }
  // A stored position off every screen comes back onto the screen.
  REGKEY(HKEY_CURRENT_USER, QStringLiteral("software\\Vorn\\ZEP\\ExampleDialog"))
      .WriteString(QStringLiteral("Position"), QStringLiteral("5000,5000,5300,5400,1,0"));
  EXAMPLE_DIALOG lost;
  lost.setFixedSize(300, 400);
  lost.show();
  // The dialog is centred on the screen: (1024 - 300) / 2 = 362 and (768 - 400) / 2 = 184.
  EXPECT_EQ(lost.pos(), QPoint(362, 184));
  CResizableDialog::SetScreenSizeProvider(nullptr);
}

TEST(DialogWithClear, OwnerOffsetIsSavedUnderTheOwnersName) {
  APP_SERVICES::SetFrameworkRegistryKey(QStringLiteral("Vorn"), QStringLiteral("ZEP"));
  QDialog owner;
  owner.setWindowTitle(QStringLiteral("Tools"));
  owner.setGeometry(100, 100, 600, 500);
  owner.show();
  {
    EXAMPLE_DIALOG dlg(&owner);
    dlg.setFixedSize(200, 100);
    dlg.show();
    dlg.move(150, 170);
    dlg.OnCancel();
  }
  QString offset;
  REGKEY(HKEY_CURRENT_USER, QStringLiteral("software\\Vorn\\ZEP\\ExampleDialog"))
      .ReadString(QStringLiteral("Position:2:Tools"), offset);
  // With an owner the distance from its corner is stored, 150 - 100 = 50 and 170 - 100 = 70, under
  // a value name that ends in the owner's title.
  EXPECT_EQ(offset, QStringLiteral("50 70"));
  // Moving the owner shows that the offset is applied to its present place: 300 + 50 = 350 and 200
  // + 70 = 270.
  owner.move(300, 200);
  EXAMPLE_DIALOG again(&owner);
  again.setFixedSize(200, 100);
  again.show();
  EXPECT_EQ(again.pos(), QPoint(350, 270));
}

class LIST_DIALOG : public SIZEABLE_DIALOG_WITH_LIST_CONTROL {
 public:
  explicit LIST_DIALOG(FAKE_LIST *list) : SIZEABLE_DIALOG_WITH_LIST_CONTROL(4100, nullptr, list) {
    // The list exists before the dialog, because the base constructor takes it as an argument.
    // Making it a child here hands it over, so the dialog deletes it.
    list->setParent(this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(list);
  }
  QString GetDialogName() const override { return QStringLiteral("ListDialog"); }
};

TEST(SizeableDialogWithListControl, BindsTheListAndKeepsItsLayout) {
  APP_SERVICES::SetApplicationRegistryKey(QStringLiteral("Software\\Zentu\\ZEP"));
  auto *list = new FAKE_LIST(nullptr);
  LIST_DIALOG dlg(list);
  dlg.show();
  EXPECT_EQ(FindControl(&dlg, IDC_LIST), list);
  // The base has prepared the list by itself, styles first and then the header; the test has
  // called nothing but show().
  EXPECT_EQ(list->Calls, (QStringList{QStringLiteral("styles"), QStringLiteral("header 800 7")}));
  EXPECT_TRUE(dlg.LoadColumnLayout());
  // The layout key is the application's registry key with the dialog's name added. The true
  // returned above is the list's own answer.
  EXPECT_EQ(list->Calls.last(), QStringLiteral("load Software\\Zentu\\ZEP\\ListDialog"));
  dlg.setWindowTitle(QStringLiteral("Tools due"));
  dlg.PrintList();
  EXPECT_EQ(list->Calls.last(), QStringLiteral("print Tools due"));
  // The rows have to be there before the dialog closes, since the save expected below is made for
  // a list with rows.
  list->AddRows(2);
  // A double click in the list is OK; closing saves the column layout of a list with rows.
  QTest::mouseDClick(list->viewport(), Qt::LeftButton);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(list->Calls.last(), QStringLiteral("save Software\\Zentu\\ZEP\\ListDialog"));
}

}  // namespace
