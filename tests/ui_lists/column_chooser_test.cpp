// The column chooser: renumbering, the stored default (read back from the settings store), its
// restore and what OK hands back to the list.
#include "ui/lists/column_chooser.h"

#include <gtest/gtest.h>

#include <set>

#include "foundation/regkey.h"
#include "foundation/simple_linked_list.h"
#include "ui/controls/app_message_box.h"
#include "ui/lists/list_drag.h"

namespace {

const QString KEY = QStringLiteral("Software\\Vorn\\ZEP\\Tools");

// Every test starts with no stored default and a dialog over the same four columns. The default is
// deleted first because REGKEY values outlast the test that wrote them. Message boxes are answered
// with 1 and their texts kept, so nothing waits for a user.
struct CHOOSER_FIXTURE : ::testing::Test {
  CHOOSER_FIXTURE() {
    REGKEY(HKEY_CURRENT_USER, KEY).DeleteKeyTree(QStringLiteral("Default"));
    APP_MESSAGE_BOX::InstallHandler([this](const QString &text, uint32_t, uint32_t) {
      Messages << text;
      return 1;
    });
    dialog.Titles = {"Serial", "Model", "Torque", "Due"};
    dialog.Shown = {1, 1, 0, 1};
    // One entry per column in the order of Titles, counted from 1, with 0 for a hidden column.
    // Serial 1, Due 2 and Model 3 therefore give the rows Serial, Due, Model, and Torque follows
    // them.
    dialog.Positions = {1, 3, 0, 2};
    dialog.ReorderAllowed = true;
    // Loads the members into the list control; UpdateData(true) is the way back. A fatal ASSERT
    // cannot be used in a constructor, hence EXPECT.
    EXPECT_TRUE(dialog.UpdateData(false));
  }
  // The handler holds a pointer to this fixture, so it has to go before Messages does.
  ~CHOOSER_FIXTURE() override { APP_MESSAGE_BOX::InstallHandler({}); }
  // Gives each row as title, number and tick: "Due|2|x" is ticked in second place, "Torque||" is
  // unticked without a number.
  QStringList Rows() const {
    QStringList rows;
    LIST_CONTROL *list = dialog.GetList();
    for (int row = 0; row < list->GetItemCount(); ++row)
      rows << list->GetItemText(row, 0) + QLatin1Char('|') + list->GetItemText(row, 1) +
                  QLatin1String(list->GetCheck(row) ? "|x" : "|");
    return rows;
  }
  QStringList Messages;
  CHOOSE_COLUMNS_DIALOG dialog{nullptr, KEY};
};

TEST(ColumnSort, PositivePositionsAscendTheRestFollowInOrder) {
  SIMPLE_SORTED_LIST<CHOOSE_COLUMNS_DIALOG::COLUMN_SORT> list;
  for (const auto &[title, position] :
       std::vector<std::pair<const char *, int>>{{"a", 0}, {"b", 3}, {"c", 1}, {"d", -1}, {"e", 3}, {"f", 2}})
    list.AddInOrder({QString::fromLatin1(title), position});
  QString order;
  for (int i = 0; i < list.GetCount(); ++i) order += list.GetAt(i)->Title;
  // c, f, b and e carry 1, 2, 3 and 3; equal positions keep the order they were added in, so b
  // precedes e. Zero and -1 both count as no position, and a and d stay in their order at the end.
  EXPECT_EQ(order, QStringLiteral("cfbead"));
}

TEST_F(CHOOSER_FIXTURE, RowsInPositionOrderAndRenumberReticksTheFirstColumn) {
  EXPECT_EQ(Rows(), (QStringList{"Serial|1|x", "Due|2|x", "Model|3|x", "Torque||"}));
  dialog.GetList()->SetCheck(0, false);  // Serial
  dialog.GetList()->SetCheck(2, false);  // Model
  dialog.GetList()->SetCheck(3, true);   // Torque
  dialog.Renumber();
  // Ticks are numbered from the top without moving a row. With Serial unticked the first row would
  // have no number, so Renumber ticks it again: Serial 1, Due 2, Torque 3, and Model loses its 3.
  EXPECT_EQ(Rows(), (QStringList{"Serial|1|x", "Due|2|x", "Model||", "Torque|3|x"}));
  ASSERT_TRUE(dialog.UpdateData(true));
  // The results come back in the order of Titles and not in row order: the last row, Torque, fills
  // index 2 with its 3.
  EXPECT_EQ(dialog.Shown, (std::vector<int32_t>{1, 0, 1, 1}));
  EXPECT_EQ(dialog.Positions, (std::vector<int32_t>{1, 0, 3, 2}));
}

TEST_F(CHOOSER_FIXTURE, OkWithoutRenumberKeepsPositionsAndInconsistentRowsDropThem) {
  dialog.GetList()->SetCheck(3, true);  // Torque ticked without a number
  dialog.Renumber();
  // Renumber has just given Torque a 4, and unticking alone leaves that number standing. A number
  // without a tick makes the row inconsistent, so OK leaves the old Positions as they were, while
  // Shown still follows the ticks.
  dialog.GetList()->SetCheck(3, false);  // but unticked with its number again
  ASSERT_TRUE(dialog.UpdateData(true));
  EXPECT_FALSE(dialog.PositionsChanged);
  EXPECT_EQ(dialog.Positions, (std::vector<int32_t>{1, 3, 0, 2}));
  EXPECT_EQ(dialog.Shown, (std::vector<int32_t>{1, 1, 0, 1}));
}

TEST_F(CHOOSER_FIXTURE, SaveDefaultReplacesTheWholeOldDefault) {
  {
    REGKEY old(HKEY_CURRENT_USER, KEY + QStringLiteral("\\Default"));
    old.Create();
    // Six old entries against three new ones: if saving only overwrote, Which3 to Which5 would
    // survive and turn up in the read loop below.
    for (int i = 0; i < 6; ++i) old.WriteString(QStringLiteral("Which%1").arg(i), QStringLiteral("Old"));
  }
  dialog.SaveDefault();
  REGKEY key(HKEY_CURRENT_USER, KEY + QStringLiteral("\\Default"));
  DWORD count = 0;
  ASSERT_TRUE(key.ReadDword(QStringLiteral("Count"), count));
  EXPECT_EQ(count, 3u);
  QStringList which;
  for (int i = 0; i < 6; ++i) {
    QString title;
    if (key.ReadString(QStringLiteral("Which%1").arg(i), title)) which << title;
  }
  // Titles are stored in the order of their places, with the unticked Torque left out.
  EXPECT_EQ(which, (QStringList{"Serial", "Due", "Model"}));
  EXPECT_EQ(Messages.last(), "The layout has been saved.");
  // With nothing ticked the save is refused before anything is written, so the earlier default
  // keeps its count of 3.
  dialog.CheckAll(false);
  dialog.SaveDefault();
  EXPECT_EQ(Messages.last(), "You haven't selected anything to display!");
  ASSERT_TRUE(key.ReadDword(QStringLiteral("Count"), count));
  EXPECT_EQ(count, 3u);
}

TEST_F(CHOOSER_FIXTURE, RestoreSkipsUnknownTitles) {
  dialog.RestoreDefault();
  EXPECT_EQ(Messages.last(), "No default has been stored.");
  // Without a stored default the rows stay untouched.
  EXPECT_EQ(Rows(), (QStringList{"Serial|1|x", "Due|2|x", "Model|3|x", "Torque||"}));
  REGKEY key(HKEY_CURRENT_USER, KEY + QStringLiteral("\\Default"));
  key.Create();
  key.WriteDword(QStringLiteral("Count"), 3);
  key.WriteString(QStringLiteral("Which0"), QStringLiteral("Torque"));
  key.WriteString(QStringLiteral("Which1"), QStringLiteral("Gone"));
  key.WriteString(QStringLiteral("Which2"), QStringLiteral("Serial"));
  dialog.RestoreDefault();
  EXPECT_EQ(Messages.last(), "The layout has been restored.");
  // The unknown "Gone" is skipped but uses up its place: Torque is entry 0 and gets 1, Serial is
  // entry 2 and gets 3. The unticked rows follow in the order they had in the list, Due before
  // Model.
  EXPECT_EQ(Rows(), (QStringList{"Torque|1|x", "Serial|3|x", "Due||", "Model||"}));
}

// Passes every call on to the store underneath and notes the "Which%d" entries read.
class COUNTING_STORE : public REGKEY_INTERFACE {
 public:
  bool EnumValue(HKEY root, const QString &path, DWORD index, QString &name, DWORD *type, void *data,
                 DWORD *size) override {
    return Under->EnumValue(root, path, index, name, type, data, size);
  }
  bool QueryValue(HKEY root, const QString &path, const QString &name, DWORD *type, void *data,
                  DWORD *size) override {
    // A set counts a name once even if reading one string queries it several times.
    if (name.startsWith(QLatin1String("Which"))) Entries.insert(name);
    return Under->QueryValue(root, path, name, type, data, size);
  }
  bool SetValue(HKEY root, const QString &path, const QString &name, DWORD type, const void *data,
                DWORD size) override {
    return Under->SetValue(root, path, name, type, data, size);
  }
  bool DeleteKeyTree(HKEY root, const QString &parent, const QString &child) override {
    return Under->DeleteKeyTree(root, parent, child);
  }
  bool DeleteValue(HKEY root, const QString &path, const QString &name) override {
    return Under->DeleteValue(root, path, name);
  }
  // Picked up at construction, so the object has to be built before it is pushed; built afterwards
  // with itself on top, it would forward to itself.
  REGKEY_INTERFACE *Under = GetRegkeyInterface();
  std::set<QString> Entries;
};

TEST_F(CHOOSER_FIXTURE, DamagedCountReadsNoMoreEntriesThanTheListHasColumns) {
  {
    REGKEY key(HKEY_CURRENT_USER, KEY + QStringLiteral("\\Default"));
    key.Create();
    key.WriteDword(QStringLiteral("Count"), 100000);
    key.WriteString(QStringLiteral("Which0"), QStringLiteral("Due"));
    key.WriteString(QStringLiteral("Which1"), QStringLiteral("Serial"));
  }
  COUNTING_STORE store;
  PushRegkeyInterface(&store);
  dialog.RestoreDefault();
  // Popped while the local store still exists, and before the checks, so later reads go to the
  // usual store.
  PopRegkeyInterface();
  // Four columns allow at most four entries, whatever Count claims; the two that exist are still
  // applied.
  EXPECT_LE(store.Entries.size(), 4u);
  EXPECT_EQ(Rows(), (QStringList{"Due|1|x", "Serial|2|x", "Model||", "Torque||"}));
}

TEST_F(CHOOSER_FIXTURE, ColumnsOfTheSameTitleStayApart) {
  CHOOSE_COLUMNS_DIALOG twins(nullptr, KEY);
  // Both Torque columns share a title, so matching rows to columns by title alone would mix up
  // indexes 1 and 2.
  twins.Titles = {"Serial", "Torque", "Torque", "Due"};
  twins.Shown = {1, 1, 0, 1};
  twins.Positions = {1, 2, 0, 3};
  twins.ReorderAllowed = true;
  ASSERT_TRUE(twins.UpdateData(false));
  LIST_CONTROL *list = twins.GetList();
  const auto rows = [list] {
    QStringList texts;
    for (int row = 0; row < list->GetItemCount(); ++row)
      texts << list->GetItemText(row, 0) + QLatin1Char('|') + list->GetItemText(row, 1) +
                   QLatin1String(list->GetCheck(row) ? "|x" : "|");
    return texts;
  };
  EXPECT_EQ(rows(), (QStringList{"Serial|1|x", "Torque|2|x", "Due|3|x", "Torque||"}));
  list->SetCheck(1, false);  // the first Torque column
  list->SetCheck(3, true);   // the second
  twins.Renumber();
  ASSERT_TRUE(twins.UpdateData(true));
  EXPECT_EQ(twins.Shown, (std::vector<int32_t>{1, 0, 1, 1}));
  // Serial keeps 1, Due is now 2 and the second Torque 3, which lands at index 2; the first Torque
  // at index 1 gets 0.
  EXPECT_EQ(twins.Positions, (std::vector<int32_t>{1, 0, 3, 2}));
  // A stored default naming the title twice ticks both columns, each with its own place.
  {
    REGKEY key(HKEY_CURRENT_USER, KEY + QStringLiteral("\\Default"));
    key.Create();
    key.WriteDword(QStringLiteral("Count"), 2);
    key.WriteString(QStringLiteral("Which0"), QStringLiteral("Torque"));
    key.WriteString(QStringLiteral("Which1"), QStringLiteral("Torque"));
  }
  twins.RestoreDefault();
  EXPECT_EQ(rows(), (QStringList{"Torque|1|x", "Torque|2|x", "Serial||", "Due||"}));
}

}  // namespace
