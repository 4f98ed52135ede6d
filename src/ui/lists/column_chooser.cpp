/*
 * Shows one row per column with a check box and, where allowed, a position, and turns the rows
 * back into flags and positions for the list that opened the dialog. DoDataExchange fills the rows
 * on its first load and reads them back on saving; ShowRows and ReadRows convert between the
 * control and plain ROW values. A row carries its column index as item data, so it still knows its
 * column after sorting or dragging, even where titles repeat. Renumber turns the present row order
 * into positions, and defaults are stored by title in the registry.
 */
#include "ui/lists/column_chooser.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "foundation/regkey.h"
#include "foundation/simple_linked_list.h"
#include "foundation/widgets/control_id.h"
#include "ui/controls/app_message_box.h"
#include "ui/lists/list_drag.h"

// True only when this element has a position and the other has none or a larger one. Ties answer
// false, which keeps the order of adding: positions 2, 0, 1, 0 added in turn come out as 1, 2, 0,
// 0.
bool CHOOSE_COLUMNS_DIALOG::COLUMN_SORT::operator<(const COLUMN_SORT &other) const {
  // `other` (already in the list) stays ahead of this new element when it comes first.
  const bool otherFirst = (other.Position > 0 && Position <= 0) || (other.Position <= 0 && Position <= 0) ||
                          (other.Position > 0 && Position > 0 && other.Position <= Position);
  return !otherFirst;
}

CHOOSE_COLUMNS_DIALOG::CHOOSE_COLUMNS_DIALOG(QWidget *parent, const QString &settingsKey)
    : DIALOG_WITH_CLEAR(parent, IDD_CHOOSE_COLUMNS), m_SettingsKey(settingsKey) {
  setWindowTitle(QStringLiteral("Choose Columns"));
  auto *layout = new QVBoxLayout(this);
  m_List = new LIST_CONTROL_WITH_DRAG(this);
  SetControlId(m_List, IDC_LIST);
  layout->addWidget(m_List, 1);
  auto *note = new QLabel(QStringLiteral("Columns may not be re-ordered for this type of data."), this);
  SetControlId(note, IDC_CHOOSE_NOTE);
  m_Note = note;
  layout->addWidget(note);
  auto *buttons = new QHBoxLayout;
  const auto button = [&](const QString &text, int id, auto slot) {
    auto *b = new QPushButton(text, this);
    // An id of 0 leaves the button without a control id, as for Restore Default.
    if (id) SetControlId(b, id);
    buttons->addWidget(b);
    connect(b, &QPushButton::clicked, this, slot);
    return b;
  };
  button(QStringLiteral("&All"), IDC_CHOOSE_CHECK_ALL, [this] { CheckAll(true); });
  button(QStringLiteral("&None"), IDC_CHOOSE_UNCHECK_ALL, [this] { CheckAll(false); });
  m_RenumberButton = button(QStringLiteral("&Renumber"), IDC_CHOOSE_RENUMBER, [this] { Renumber(); });
  button(QStringLiteral("&Save Default"), IDC_CHOOSE_SAVE_DEFAULT, [this] { SaveDefault(); });
  button(QStringLiteral("Restore &Default"), 0, [this] { RestoreDefault(); });
  buttons->addStretch(1);
  button(QStringLiteral("OK"), 1, [this] { OnOK(); })->setDefault(true);
  button(QStringLiteral("Cancel"), 2, [this] { OnCancel(); });
  layout->addLayout(buttons);
  resize(460, 420);
}

CHOOSE_COLUMNS_DIALOG::~CHOOSE_COLUMNS_DIALOG() = default;

bool CHOOSE_COLUMNS_DIALOG::DoDataExchange(bool saving) {
  if (!DIALOG_WITH_CLEAR::DoDataExchange(saving)) return false;
  if (!saving) {
    // Loading a second time would insert the columns again and throw away the user's ticks.
    if (m_Loaded) return true;
    m_Loaded = true;
    EnableSaveRestore(QStringLiteral("Choose Columns"), QStringLiteral("Window Size"), false, false);
    m_List->SetCheckBoxes(true);
    m_List->SetFullRowSelect();
    m_List->InsertColumns(ReorderAllowed ? QStringLiteral("Column\t\rPosition") : QStringLiteral("Column\t"));
    m_Note->setVisible(!ReorderAllowed);
    m_RenumberButton->setVisible(ReorderAllowed);
    std::vector<ROW> rows;
    // Shown and Positions may be shorter than Titles: a column without an entry counts as hidden
    // and without a position.
    for (qsizetype i = 0; i < Titles.size(); ++i)
      rows.push_back({Titles[i], size_t(i) < Shown.size() && Shown[size_t(i)] != 0,
                      size_t(i) < Positions.size() ? Positions[size_t(i)] : 0, int32_t(i)});
    ShowRows(rows);
    return true;
  }
  // Every row knows its column: two columns of the same title stay apart.
  const std::vector<ROW> rows = ReadRows();
  for (const ROW &row : rows) {
    if (row.Column < 0) continue;
    if (size_t(row.Column) < Shown.size()) Shown[size_t(row.Column)] = row.Checked ? 1 : 0;
    // A ticked row without a number, or a number on an unticked row, means the ticks were changed
    // after the numbering. The numbers no longer fit, so Positions is left as it came in while
    // Shown is still updated. Ticking one more column after Renumber is such a case.
    if ((!row.Checked && row.Position > 0) || (row.Checked && row.Position == 0)) PositionsChanged = false;
  }
  if (ReorderAllowed && PositionsChanged) {
    // Cleared first so that columns now hidden end up with 0.
    std::fill(Positions.begin(), Positions.end(), 0);
    for (const ROW &row : rows)
      if (row.Checked && row.Column >= 0 && size_t(row.Column) < Positions.size())
        Positions[size_t(row.Column)] = row.Position;
  }
  return true;
}

// Rows come in display order, which is what Renumber and ties in sorting go by. An empty position
// cell reads as 0, and without reordering there is no position cell to read.
std::vector<CHOOSE_COLUMNS_DIALOG::ROW> CHOOSE_COLUMNS_DIALOG::ReadRows() const {
  std::vector<ROW> rows;
  for (int row = 0; row < m_List->GetItemCount(); ++row)
    rows.push_back({m_List->GetItemText(row, 0), m_List->GetCheck(row),
                    ReorderAllowed ? m_List->GetItemText(row, 1).toInt() : 0, int32_t(m_List->GetItemData(row))});
  return rows;
}

void CHOOSE_COLUMNS_DIALOG::ShowRows(const std::vector<ROW> &rows) {
  SIMPLE_SORTED_LIST<COLUMN_SORT> order;
  // Column here holds the index into rows, not the caller's column, so that the sorted entry leads
  // back to its row. The caller's column goes into the item data further down.
  for (size_t i = 0; i < rows.size(); ++i) order.AddInOrder({rows[i].Title, rows[i].Position, int32_t(i)});
  while (m_List->GetItemCount() > 0) m_List->DeleteItem(m_List->GetItemCount() - 1);
  for (int i = 0; i < order.GetCount(); ++i) {
    const COLUMN_SORT &entry = *order.GetAt(i);
    const ROW &row = rows[size_t(entry.Column)];
    const bool numbered = ReorderAllowed && entry.Position > 0;
    const int item = m_List->AddRow(numbered ? QStringLiteral("%1\t%2").arg(entry.Title).arg(entry.Position)
                                             : entry.Title);
    m_List->SetItemData(item, row.Column);
    m_List->SetCheck(item, row.Checked);
  }
  m_List->AutoSizeColumns(true, false, false);
}

void CHOOSE_COLUMNS_DIALOG::CheckAll(bool checked) {
  for (int row = 0; row < m_List->GetItemCount(); ++row) m_List->SetCheck(row, checked);
  m_List->setFocus();
}

// Numbers the ticked rows from 1, top to bottom, and clears the others: ticked, unticked, ticked
// gives 1, blank, 2. Clearing matters because a number left on an unticked row would make
// DoDataExchange discard the new order.
void CHOOSE_COLUMNS_DIALOG::Renumber() {
  int number = 0;
  for (int row = 0; row < m_List->GetItemCount(); ++row) {
    // Column 0 is ticked wherever its row has been dragged, as it may not be hidden while
    // KeepFirstColumn is set.
    if (KeepFirstColumn && m_List->GetItemData(row) == 0) m_List->SetCheck(row, true);
    m_List->SetItemText(row, 1, m_List->GetCheck(row) ? QString::number(++number) : QString());
  }
  PositionsChanged = true;
}

void CHOOSE_COLUMNS_DIALOG::SaveDefault() {
  SIMPLE_SORTED_LIST<COLUMN_SORT> chosen;
  for (const ROW &row : ReadRows())
    if (row.Checked) chosen.AddInOrder({row.Title, row.Position});
  // Refused before anything is deleted, so the previous default survives.
  if (chosen.GetCount() == 0) {
    APP_MESSAGE_BOX::Show(QStringLiteral("You haven't selected anything to display!"), MB_OK | MB_ICONERROR);
    return;
  }
  // Without this a shorter default would leave old entries behind: three titles saved over five
  // would keep Which3 and Which4.
  REGKEY(HKEY_CURRENT_USER, m_SettingsKey).DeleteKeyTree(QStringLiteral("Default"));
  REGKEY key(HKEY_CURRENT_USER, m_SettingsKey + QStringLiteral("\\Default"));
  key.Create();
  key.WriteDword(QStringLiteral("Count"), DWORD(chosen.GetCount()));
  for (int i = 0; i < chosen.GetCount(); ++i)
    key.WriteString(QStringLiteral("Which%1").arg(i), chosen.GetAt(i)->Title);
  APP_MESSAGE_BOX::Show(QStringLiteral("The layout has been saved."), MB_OK | MB_ICONINFORMATION);
}

void CHOOSE_COLUMNS_DIALOG::RestoreDefault() {
  REGKEY key(HKEY_CURRENT_USER, m_SettingsKey + QStringLiteral("\\Default"));
  DWORD count = 0;
  if (!key.ReadDword(QStringLiteral("Count"), count)) {
    APP_MESSAGE_BOX::Show(QStringLiteral("No default has been stored."), MB_OK | MB_ICONINFORMATION);
    return;
  }
  std::vector<ROW> rows = ReadRows();
  // Starts from nothing chosen; each row keeps its title and its column index.
  for (ROW &row : rows) row = {row.Title, false, 0, row.Column};
  // A default holds at most one entry per column: a larger count is damage, and reading it
  // through would take for ever.
  const DWORD entries = std::min<DWORD>(count, DWORD(rows.size()));
  for (DWORD k = 0; k < entries; ++k) {
    QString title;
    // A missing entry is skipped and leaves a gap in the positions, which does no harm as ShowRows
    // only sorts by them.
    if (!key.ReadString(QStringLiteral("Which%1").arg(k), title)) continue;
    // A stored title takes the first column of that title not taken by an earlier entry.
    const auto free = std::find_if(rows.begin(), rows.end(),
                                   [&title](const ROW &row) { return !row.Checked && row.Title == title; });
    // With two columns called "Name", the stored titles "Name", "Date", "Name" give the first one
    // position 1 and the second one position 3. Stored titles that no longer exist are ignored.
    if (free != rows.end()) *free = {free->Title, true, int32_t(k + 1), free->Column};
  }
  ShowRows(rows);
  APP_MESSAGE_BOX::Show(QStringLiteral("The layout has been restored."), MB_OK | MB_ICONINFORMATION);
}
