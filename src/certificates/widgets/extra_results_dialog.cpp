/*
 * Lets the user mark list rows Yes or No, asks a text for each row marked by double-click, and
 * turns the marks into one string list. The first load copies Rows into the list; from then on the
 * cells hold the state. OnDblClk switches the first cell of the selected row and runs
 * CERT_DESC_DIALOG for its text, through the shared runner if one is set. Saving goes through
 * ReadChoices, which replaces Rows only when the number of marked rows is within the limit.
 */
#include "certificates/widgets/extra_results_dialog.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "certificates/cal_cert_form.h"
#include "certificates/calibration_plan.h"
#include "foundation/string_table.h"
#include "foundation/widgets/control_id.h"
#include "ui/controls/app_message_box.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/msgbox_styles.h"
#include "ui/lists/list_control.h"

namespace {

constexpr int IDS_EXTRA_COLUMNS = 448;
constexpr int IDS_TOO_MANY = 449;
constexpr int COLUMN_ADD = 0;
// A candidate "date\tid" behind "No\t" fills columns 0 to 2, so this one starts empty until a text
// is given.
constexpr int COLUMN_TEXT = 3;

// One runner for the whole program, made at first use; while it is empty, OnDblClk falls back to
// exec.
std::function<int(QDialog *)> &Runner() {
  static std::function<int(QDialog *)> runner;
  return runner;
}

QPushButton *AddButton(QWidget *dialog, QHBoxLayout *row, const QString &text, int id) {
  auto *button = new QPushButton(text, dialog);
  SetControlId(button, id);
  row->addWidget(button);
  return button;
}

}  // namespace

// ---- CERT_DESC_DIALOG ----

CERT_DESC_DIALOG::CERT_DESC_DIALOG(QWidget *parent)
    : DIALOG_WITH_CLEAR(parent, 2030),
      Table{{0, 0, 0, nullptr, 0, nullptr, nullptr, DLGFIELD_SKIP},
            {uint32_t(IDC_TEXT), 30, uint16_t(DLGFIELD_TEXT | DLGFIELD_BLANK_OK), nullptr, DLGFIELD_STRING,
             &Text, nullptr, nullptr},
            {}} {
  setWindowTitle(QStringLiteral("Certificate Text"));
  auto *top = new QVBoxLayout(this);
  auto *row = new QHBoxLayout;
  TextCombo = new COMBOBOX(this);
  TextCombo->setEditable(true);
  TextCombo->setMinimumContentsLength(30);
  SetControlId(TextCombo, IDC_TEXT);
  auto *label = new QLabel(QStringLiteral("Certificate &Text :"), this);
  label->setBuddy(TextCombo);
  row->addWidget(label);
  row->addWidget(TextCombo, 1);
  top->addLayout(row);
  // No Cancel button here: OnCancel and reject do nothing in this dialog, so OK is the way out.
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  QPushButton *ok = AddButton(this, buttons, QStringLiteral("OK"), 1);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
  top->addLayout(buttons);
}

CERT_DESC_DIALOG::~CERT_DESC_DIALOG() = default;

// On load the combo box offers the as-found and as-left texts in the certificate's language. The
// fields are written after that, because clearing and refilling an editable combo box changes its
// edit text and would overwrite the value from Text.
bool CERT_DESC_DIALOG::DoDataExchange(bool saving) {
  if (!saving) {
    QString asFound, asLeft;
    GetCertificateTexts(CAL_CERT_FORM::GetLanguage(), asFound, asLeft);
    TextCombo->clear();
    TextCombo->addItems({asFound, asLeft});
    Fields.WriteFieldsTo(this, Table, false);
    return DIALOG_WITH_CLEAR::DoDataExchange(false);
  }
  // When the field cannot be read, the base class is not asked to save.
  if (!Fields.ReadFields(true, true, true, false)) return false;
  return DIALOG_WITH_CLEAR::DoDataExchange(true);
}

// ---- EXTRA_RESULTS_DIALOG ----

void EXTRA_RESULTS_DIALOG::SetDialogRunner(std::function<int(QDialog *)> runner) {
  Runner() = std::move(runner);
}

// The base class needs the list in its constructor, so the list is made first, without a parent,
// and passed on to the private constructor.
EXTRA_RESULTS_DIALOG::EXTRA_RESULTS_DIALOG(QWidget *parent)
    : EXTRA_RESULTS_DIALOG(parent, new LIST_CONTROL) {}

EXTRA_RESULTS_DIALOG::EXTRA_RESULTS_DIALOG(QWidget *parent, LIST_CONTROL *list)
    : SIZEABLE_DIALOG_WITH_LIST_CONTROL(2029, parent, list), ListControl(list) {
  setWindowTitle(QStringLiteral("Additional Calibration Results"));
  // From here the dialog owns the list and deletes it with its other children.
  list->setParent(this);
  // The list fills the dialog; OK and Cancel stay at its bottom right.
  auto *top = new QVBoxLayout(this);
  top->addWidget(list, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  QPushButton *ok = AddButton(this, buttons, QStringLiteral("OK"), 1);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(AddButton(this, buttons, QStringLiteral("Cancel"), 2), &QPushButton::clicked, this,
          [this] { OnCancel(); });
  top->addLayout(buttons);
  resize(420, 260);
}

EXTRA_RESULTS_DIALOG::~EXTRA_RESULTS_DIALOG() = default;

bool EXTRA_RESULTS_DIALOG::DoDataExchange(bool saving) {
  // The choices are read first; too many of them stop the save before the base class takes part.
  if (saving) return ReadChoices() && SIZEABLE_DIALOG_WITH_LIST_CONTROL::DoDataExchange(true);
  if (!SIZEABLE_DIALOG_WITH_LIST_CONTROL::DoDataExchange(false)) return false;
  // A later load must not insert the columns and rows a second time or reset the user's marks.
  if (Loaded) return true;
  Loaded = true;
  DisableMinTrackSize();
  EnableSaveRestore(GetDialogName(), QStringLiteral("Window Size"), false, false);
  ListControl->SetFullRowSelect();
  ListControl->SetSingleSelection(true);
  ListControl->InsertColumns(LoadString(IDS_EXTRA_COLUMNS));
  for (const QString &candidate : Rows) ListControl->AddRow(QStringLiteral("No\t") + candidate);
  ListControl->AutoSizeColumns(true, false, false);
  // The rows keep the order given: no column shows a sort mark.
  ListControl->SetHeaderImage(0, -1);
  ListControl->SetRedraw(true);
  return true;
}

bool EXTRA_RESULTS_DIALOG::eventFilter(QObject *watched, QEvent *event) {
  // A double-click chooses a row here rather than ending the dialog.
  const bool fromList = watched == ListControl || watched == ListControl->viewport();
  if (fromList && event->type() == QEvent::MouseButtonDblClick) {
    OnDblClk();
    return true;
  }
  return SIZEABLE_DIALOG_WITH_LIST_CONTROL::eventFilter(watched, event);
}

void EXTRA_RESULTS_DIALOG::OnDblClk() {
  const int row = ListControl->GetFirstSelected();
  if (row < 0) return;
  const QString add = ListControl->GetItemText(row, COLUMN_ADD);
  if (add.isEmpty()) return;
  // Only the mark changes here. The text in column 3 stays and is offered again when the row is
  // chosen again.
  if (add.startsWith(u'Y')) {
    ListControl->SetItemText(row, COLUMN_ADD, QStringLiteral("No"));
    return;
  }
  // The mark is set before the text is asked and stays even if the answer is not Accepted.
  ListControl->SetItemText(row, COLUMN_ADD, QStringLiteral("Yes"));
  CERT_DESC_DIALOG dialog(this);
  dialog.Text = ListControl->GetItemText(row, COLUMN_TEXT);
  const int answer = Runner() ? Runner()(&dialog) : dialog.exec();
  if (answer != QDialog::Accepted) return;
  ListControl->SetItemText(row, COLUMN_TEXT, dialog.Text);
  ListControl->AutoSizeColumn(COLUMN_TEXT, true, true, false);
}

// Works on a copy of Rows, so a refused save leaves the candidates whole for the next try. With
// four rows, Yes on rows 0 and 2 and the text "As left" on row 2, the result is candidate 0,
// empty, "As left", empty.
bool EXTRA_RESULTS_DIALOG::ReadChoices() {
  QStringList results = Rows;
  int chosen = 0;
  for (int row = 0; row < ListControl->GetItemCount() && row < results.size(); ++row) {
    const QString add = ListControl->GetItemText(row, COLUMN_ADD);
    if (!add.isEmpty() && !add.startsWith(u'Y')) {
      results[row].clear();
      continue;
    }
    ++chosen;
    const QString text = ListControl->GetItemText(row, COLUMN_TEXT);
    // A chosen row without a text keeps its candidate text, since an empty entry would mean not
    // chosen.
    if (!text.isEmpty()) results[row] = text;
  }
  // Three marked rows pass; a fourth brings the message and leaves Rows as it was.
  if (chosen > MAX_EXTRA_RESULTS) {
    APP_MESSAGE_BOX::Show(LoadString(IDS_TOO_MANY), MB_OK | MB_ICONSTOP);
    return false;
  }
  Rows = results;
  return true;
}
