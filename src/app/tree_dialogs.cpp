/*
 * Builds five small modal dialogs in code and moves their values between the fields and the
 * database, the system parameters, the registry or a plain member. A constructor only lays out
 * controls, because the caller sets the input members after it; what depends on them waits for
 * DoDataExchange(false). DoDataExchange(true) checks the fields, stores them and calls the base
 * class last, so a false return on a wrong value or a failed write leaves the dialog open with
 * what was typed. The helpers at the top give the dialogs the same rows, buttons and messages.
 */
#include "app/tree_dialogs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/app.h"
#include "app/app_helpers.h"
#include "database/bulk_reads.h"
#include "database/connection_pool.h"
#include "database/query_ostrstream.h"
#include "database/recordset.h"
#include "database/sql_dialect.h"
#include "database/system_parameters.h"
#include "foundation/edition.h"
#include "foundation/field_split.h"
#include "foundation/regkey.h"
#include "foundation/string_table.h"
#include "foundation/strutil.h"
#include "foundation/widgets/control_id.h"
#include "ui/controls/app_message_box.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/edit_with_overtype.h"

namespace {

// String table ids, shown through Message or, for the two titles, loaded directly with
// LoadDeptString.
enum : int {
  IDS_PLEASE_ENTER_A_VALUE = 201,
  IDS_DUPLICATE_SERIAL = 202,
  IDS_NO_TOOL_TEMPLATES = 204,
  IDS_CHANGE_TOOL_TEMPLATE = 269,
  IDS_SERIAL_BACKSLASH = 372,
  IDS_RENAME_TOOL = 394,
};

// The view looks into the temporary that text() returns, so toString must copy it within the same
// expression, before that temporary is destroyed.
QString Trimmed(const QLineEdit *edit) { return TrimSpaceView(edit->text()).toString(); }

// A label and its field on the next row of the grid.
template <typename FIELD>
FIELD *AddRow(QGridLayout *grid, QWidget *dialog, const QString &label, FIELD *field, int id) {
  // An empty QGridLayout already counts one row, so the first field lands in row 1 and the next in
  // row 2, while row 0 stays empty. The number is read once, before the label goes in, so that
  // label and field share a row.
  const int row = grid->rowCount();
  auto *text = new QLabel(label, dialog);
  text->setBuddy(field);
  SetControlId(field, id);
  grid->addWidget(text, row, 0);
  grid->addWidget(field, row, 1);
  // Returned with its own type, so a caller can create, place and store a field in one expression
  // and still use what only a combo box offers.
  return field;
}

// OK (1) and, when asked, Cancel (2) at the bottom right.
void AddButtons(DIALOG_WITH_CLEAR *dialog, QVBoxLayout *top, bool withCancel) {
  auto *row = new QHBoxLayout;
  row->addStretch(1);
  auto *ok = new QPushButton(QStringLiteral("OK"), dialog);
  SetControlId(ok, 1);
  // As the default button, OK is also what Enter presses while the focus is in a text field.
  ok->setDefault(true);
  row->addWidget(ok);
  QObject::connect(ok, &QPushButton::clicked, dialog, &DIALOG_WITH_CLEAR::OnOK);
  if (withCancel) {
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    SetControlId(cancel, 2);
    row->addWidget(cancel);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &DIALOG_WITH_CLEAR::OnCancel);
  }
  top->addLayout(row);
}

// Gives back two layouts: the grid as the result and the outer column through top. The grid is
// added to the column first, so whatever a constructor adds to top later, a note or the buttons,
// appears below the fields.
QGridLayout *StartLayout(QWidget *dialog, QVBoxLayout *&top) {
  top = new QVBoxLayout(dialog);
  auto *grid = new QGridLayout;
  grid->setColumnStretch(1, 1);
  top->addLayout(grid);
  return grid;
}

// Shows a message of the string table (department words replaced).
void Message(int id, uint32_t style = MB_OK) { APP_MESSAGE_BOX::Show(LoadDeptString(id), style); }

}  // namespace

// ---- ADD_TOOL_DIALOG ----

ADD_TOOL_DIALOG::ADD_TOOL_DIALOG(QWidget *parent) : DIALOG_WITH_CLEAR(parent, 2018), Wev(EDITION::IsWev()) {
  // The title for adding; Load replaces it when ToolId names an existing tool, which is not yet
  // known here.
  setWindowTitle(QStringLiteral("Add Tool"));
  QVBoxLayout *top = nullptr;
  QGridLayout *grid = StartLayout(this, top);
  SerialEdit = AddRow(grid, this, QStringLiteral("Serial Number :"), new EDIT_WITH_OVERTYPE(this),
                      IDC_SERIAL_OR_SINGULAR);
  // Just one of ModelEdit and TemplateList is made and the other stays null. Later code must test
  // Wev or the pointer before using either.
  if (Wev) {
    ModelEdit = AddRow(grid, this, QStringLiteral("Model :"), new EDIT_WITH_OVERTYPE(this), IDC_TOOL_MODEL);
  } else {
    TemplateList = AddRow(grid, this, QStringLiteral("Tool Template :"), new COMBOBOX_WITH_COLUMNS(this),
                          IDC_TEMPLATE_LIST);
    // Room for both columns (model number and description).
    TemplateList->setMinimumWidth(320);
  }
  AddButtons(this, top, true);
}

ADD_TOOL_DIALOG::~ADD_TOOL_DIALOG() = default;

bool ADD_TOOL_DIALOG::DoDataExchange(bool saving) {
  if (!saving) {
    // The base class's load step runs even when Load fails; the failure is only passed on as the
    // result.
    const bool ok = Load();
    DIALOG_WITH_CLEAR::DoDataExchange(false);
    return ok;
  }
  // The base class's save step is reached only after Save has written the tool, so a refusal ends
  // the exchange here.
  return Save() && DIALOG_WITH_CLEAR::DoDataExchange(true);
}

bool ADD_TOOL_DIALOG::Load() {
  // The limits are set before the text, and depend on the product: 12 characters for a serial
  // number in Wev, 60 otherwise.
  SerialEdit->setMaxLength(Wev ? 12 : 60);
  if (ModelEdit) ModelEdit->setMaxLength(8);
  // Stays 0 when a tool is being added, which makes LoadTemplates fall back to the first template
  // unless a row has that id.
  int32_t templateId = 0;
  if (ToolId > 0) {
    POOLED_CONNECTION db;
    QUERY_OSTRSTREAM q(db->Dialect());
    q << "select Serial_Number,Tool_Template_Id,Model_Number from tools where id=" << ToolId;
    QueryRow(*db, q, QStringLiteral("TOOLTREE-45"), &SerialNumber, &templateId, &Model);
    SerialEdit->setText(SerialNumber);
    if (ModelEdit) ModelEdit->setText(Model);
    setWindowTitle(LoadDeptString(Wev ? IDS_RENAME_TOOL : IDS_CHANGE_TOOL_TEMPLATE));
    // Only the template changes here; a serial number is renamed in the tree.
    if (!Wev) SerialEdit->setEnabled(false);
  }
  // The test of Wev comes first because TemplateList is null in that product and LoadTemplates
  // uses it unchecked.
  return Wev || LoadTemplates(templateId);
}

bool ADD_TOOL_DIALOG::LoadTemplates(int32_t templateId) {
  TemplateList->SetColumns(2, 100, 'L', 200, 'L');
  TemplateList->ResetContent();
  {
    // The inner block destroys the recordset and then the connection before the message box below
    // can open, so neither is held while the user reads it.
    POOLED_CONNECTION db;
    RECORDSET rs(*db, true);
    if (rs.OpenForwardOnly(QStringLiteral("select id,model_number,description from tool_templates order by "
                                          "model_number"),
                           QStringLiteral("TOOLTREE-47"))) {
      for (; !rs.IsEOF(); rs.MoveNext()) {
        int32_t id = 0;
        QString model, description;
        rs.ReadRow(0, &id, &model, &description);
        // The tab separates the two columns, and Save depends on this form: it takes the model
        // number back out as the part before the first tab. The template id travels as the entry's
        // item data.
        const int index = TemplateList->AddString(model + QLatin1Char('\t') + description);
        TemplateList->SetItemData(index, quintptr(id));
      }
    }
  }
  TemplateList->AutoSizeColumns();
  if (TemplateList->count() == 0) {
    Message(IDS_NO_TOOL_TEMPLATES);
    // Ends once the dialog's own loop runs; the load itself runs while the dialog is shown.
    QMetaObject::invokeMethod(this, &DIALOG_WITH_CLEAR::OnCancel, Qt::QueuedConnection);
    return false;
  }
  // Finds the entry of the tool's present template. With ids 4, 9 and 12 in the list, a templateId
  // of 9 selects index 1; an id that is not listed leaves index 0, the first model number in
  // order.
  int select = 0;
  for (int i = 0; i < TemplateList->count(); ++i) {
    if (int32_t(TemplateList->GetItemData(i)) == templateId) {
      select = i;
      break;
    }
  }
  TemplateList->SetCurSel(select);
  return true;
}

// Returns false in every case, so a check can leave Save with a single return statement. Without a
// messageId only the focus moves, which is how an empty serial number is refused; a duplicate gets
// the exclamation icon.
bool ADD_TOOL_DIALOG::Refuse(QWidget *focus, int messageId) {
  if (messageId) Message(messageId, messageId == IDS_DUPLICATE_SERIAL ? MB_OK | MB_ICONEXCLAMATION : MB_OK);
  if (focus) focus->setFocus();
  return false;
}

bool ADD_TOOL_DIALOG::Save() {
  const QString serial = Trimmed(SerialEdit);
  if (serial.isEmpty()) return Refuse(SerialEdit);
  // Tree paths join their labels with a backslash, as FindPathItem compares them, so a serial
  // number holding one would read as two levels.
  if (serial.contains(QLatin1Char('\\'))) return Refuse(SerialEdit, IDS_SERIAL_BACKSLASH);
  int32_t templateId = 0;
  QString model;
  if (Wev) {
    model = Trimmed(ModelEdit);
  } else {
    const int index = TemplateList->GetCurSel();
    // For an entry "M10", tab, "Wrench" this yields "M10". With nothing selected the index is
    // negative, the text is empty and the template id becomes 0.
    model = GetNthToken(TemplateList->itemText(index), QLatin1Char('\t'), 0);
    templateId = index >= 0 ? int32_t(TemplateList->GetItemData(index)) : 0;
  }

  POOLED_CONNECTION db;
  const SQL_DIALECT dialect = db->Dialect();
  // Serial numbers are compared as the column compares them: without regard to case.
  QUERY_OSTRSTREAM exists(dialect);
  exists << "select 1 where exists(select * from tools where serial_number=" << Quote << serial;
  // Leaves the tool itself out of the search; otherwise saving it with an unchanged serial number
  // would count as a duplicate.
  if (ToolId > 0) exists << " and id<>" << ToolId;
  exists << ")";
  int32_t found = 0;
  if (db->QueryLong(exists, found, QString::fromLatin1(ToolId > 0 ? "TOOLTREE-54" : "TOOLTREE-51")) && found)
    return Refuse(SerialEdit, IDS_DUPLICATE_SERIAL);

  QUERY_OSTRSTREAM q(dialect);
  if (ToolId > 0) {
    // In Wev templateId is still 0 and is written as such, next to the serial and model numbers.
    // In the other product only the template is written, matching the disabled serial field.
    q << "update tools set tool_template_id=" << templateId;
    if (Wev) q << ",Serial_Number=" << Quote << serial << ",Model_Number=" << Quote << model;
    q << " where id=" << ToolId;
    // A change that did not reach the database keeps the dialog open.
    if (!db->Execute(q, QStringLiteral("TOOLTREE-55"))) return false;
  } else {
    q << "insert into Tools (Serial_Number,Tool_Template_Id,Department_Id";
    if (Wev) q << ",Model_Number";
    q << ") values(" << Quote << serial << "," << templateId << "," << DepartmentId;
    if (Wev) q << "," << Quote << model;
    q << ")";
    if (!db->Execute(q, QStringLiteral("TOOLTREE-52"))) return false;
    // The new id must be asked for on the connection that did the insert, since a database keeps
    // the last inserted id per connection. An id of 0 or less counts as a failure.
    int32_t id = 0;
    if (!db->QueryLong(DIALECT::LastInsertId(dialect), id, QStringLiteral("TOOLTREE-52A")) || id <= 0)
      return false;
    ToolId = id;
  }
  // The results are set only after the write succeeded, for an added and a changed tool alike, so
  // the caller can take them over once the dialog ends with OK.
  SerialNumber = serial;
  Model = model;
  APP::ClearZRigReceivedTools();
  return true;
}

// ---- RENAME_DIALOG ----

RENAME_DIALOG::RENAME_DIALOG(QWidget *parent) : DIALOG_WITH_CLEAR(parent, 2024) {
  setWindowTitle(QStringLiteral("Rename"));
  QVBoxLayout *top = nullptr;
  QGridLayout *grid = StartLayout(this, top);
  SingularEdit =
      AddRow(grid, this, QStringLiteral("Singular :"), new EDIT_WITH_OVERTYPE(this), IDC_SERIAL_OR_SINGULAR);
  PluralEdit = AddRow(grid, this, QStringLiteral("Plural :"), new EDIT_WITH_OVERTYPE(this), IDC_PLURAL);
  AddButtons(this, top, true);
}

RENAME_DIALOG::~RENAME_DIALOG() = default;

bool RENAME_DIALOG::DoDataExchange(bool saving) {
  APP *app = APP::Get();
  if (!saving) {
    // Without an APP object the words come from the string table instead of the current setting.
    const QString plural = app ? app->DeptPlural : LoadString(132);
    SingularEdit->setText(app ? app->DeptSingular : LoadString(139));
    PluralEdit->setText(plural);
    // Appends to the title set by the constructor, giving for example Rename "Departments". It
    // relies on the load running once per dialog object, as a second load would append the word
    // again.
    setWindowTitle(windowTitle() + QStringLiteral(" \"") + plural + QLatin1Char('"'));
    return DIALOG_WITH_CLEAR::DoDataExchange(false);
  }
  const QString singular = Trimmed(SingularEdit), plural = Trimmed(PluralEdit);
  // Checks in the order shown on screen, so with both fields empty the focus goes to the singular.
  for (QLineEdit *edit : {SingularEdit, PluralEdit}) {
    if (Trimmed(edit).isEmpty()) {
      Message(IDS_PLEASE_ENTER_A_VALUE);
      edit->setFocus();
      return false;
    }
  }
  if (!SetSystemParameter(QStringLiteral("DEPT_SINGULAR"), singular) ||
      !SetSystemParameter(QStringLiteral("DEPT_PLURAL"), plural))
    return false;
  // The words held by APP change only after both parameters were stored, so a failed write leaves
  // the running program with the old ones.
  if (app) {
    app->DeptSingular = singular;
    app->DeptPlural = plural;
  }
  return DIALOG_WITH_CLEAR::DoDataExchange(true);
}

// ---- NAME_AND_ADDRESS_DIALOG ----

NAME_AND_ADDRESS_DIALOG::NAME_AND_ADDRESS_DIALOG(QWidget *parent) : DIALOG_WITH_CLEAR(parent, 2025) {
  setWindowTitle(QStringLiteral("Set Name & Address for "));
  QVBoxLayout *top = nullptr;
  QGridLayout *grid = StartLayout(this, top);
  NameEdit = AddRow(grid, this, QStringLiteral("Name :"), new EDIT_WITH_OVERTYPE(this), IDC_DEPARTMENT_NAME);
  AddressEdit =
      AddRow(grid, this, QStringLiteral("Address :"), new EDIT_WITH_OVERTYPE(this), IDC_DEPARTMENT_ADDRESS);
  auto *note = new QLabel(
      QStringLiteral("If these values are set, they will appear on the Calibration Certificate"), this);
  note->setWordWrap(true);
  top->addWidget(note);
  AddButtons(this, top, true);
}

NAME_AND_ADDRESS_DIALOG::~NAME_AND_ADDRESS_DIALOG() = default;

bool NAME_AND_ADDRESS_DIALOG::DoDataExchange(bool saving) {
  if (!saving) {
    QString name, address;
    {
      POOLED_CONNECTION db;
      QUERY_OSTRSTREAM q(db->Dialect());
      q << "select name,address from departments where id=" << DepartmentId;
      QueryRow(*db, q, QStringLiteral("TOOLTREE-77"), &name, &address);
    }
    // A department without a stored name is offered its tree label as a starting value; it reaches
    // the database only if the user presses OK.
    NameEdit->setText(name.isEmpty() ? DepartmentLabel : name);
    AddressEdit->setText(address);
    NameEdit->setMaxLength(100);
    AddressEdit->setMaxLength(255);
    // The constructor's title ends in a space so that the label can follow directly; the label is
    // not known until the caller has set it.
    setWindowTitle(windowTitle() + DepartmentLabel);
    return DIALOG_WITH_CLEAR::DoDataExchange(false);
  }
  const QString name = Trimmed(NameEdit), address = Trimmed(AddressEdit);
  if (name.isEmpty()) {
    Message(IDS_PLEASE_ENTER_A_VALUE);
    NameEdit->setFocus();
    return false;
  }
  POOLED_CONNECTION db;
  QUERY_OSTRSTREAM q(db->Dialect());
  // An empty address is written as NULL.
  q << "update departments set name=" << Quote << name << ",Address=" << Quote << address
    << " where id=" << DepartmentId;
  if (!db->Execute(q, QStringLiteral("TOOLTREE-79"))) return false;
  return DIALOG_WITH_CLEAR::DoDataExchange(true);
}

// ---- FIND_TOOL_DIALOG ----

FIND_TOOL_DIALOG::FIND_TOOL_DIALOG(QWidget *parent) : DIALOG_WITH_CLEAR(parent, 2011) {
  setWindowTitle(QStringLiteral("Find"));
  QVBoxLayout *top = nullptr;
  QGridLayout *grid = StartLayout(this, top);
  TextEdit =
      AddRow(grid, this, QStringLiteral("Text to find :"), new EDIT_WITH_OVERTYPE(this), IDC_FIND_TEXT);
  ExactBox = new QCheckBox(QStringLiteral("Exact Match"), this);
  SetControlId(ExactBox, IDC_EXACT_MATCH);
  grid->addWidget(ExactBox, grid->rowCount(), 1);
  AddButtons(this, top, true);
}

FIND_TOOL_DIALOG::~FIND_TOOL_DIALOG() = default;

bool FIND_TOOL_DIALOG::DoDataExchange(bool saving) {
  REGKEY key(HKEY_CURRENT_USER, GetRegistryKey());
  if (!saving) {
    QString text;
    if (key.ReadString(QStringLiteral("FindTool"), text)) TextEdit->setText(text);
    // Starts at 1 so that the box is ticked when no earlier choice is stored; a stored 0 clears
    // it.
    DWORD exact = 1;
    key.ReadDword(QStringLiteral("ExactMatch"), exact);
    ExactBox->setChecked(exact != 0);
    return DIALOG_WITH_CLEAR::DoDataExchange(false);
  }
  const QString text = Trimmed(TextEdit);
  if (text.isEmpty()) {
    Message(IDS_PLEASE_ENTER_A_VALUE);
    TextEdit->setFocus();
    return false;
  }
  // Set only once the text has passed the check, then written to the registry, so the next Find
  // opens with the same trimmed text and the same choice.
  FindText = text;
  Exact = ExactBox->isChecked() ? 1 : 0;
  key.WriteString(QStringLiteral("FindTool"), FindText);
  key.WriteDword(QStringLiteral("ExactMatch"), Exact);
  return DIALOG_WITH_CLEAR::DoDataExchange(true);
}

// ---- RECALIB_PERIOD_DIALOG ----

RECALIB_PERIOD_DIALOG::RECALIB_PERIOD_DIALOG(QWidget *parent)
    : DIALOG_WITH_CLEAR(parent, 2028),
      Table{{0, 0, 0, nullptr, 0, nullptr, nullptr, DLGFIELD_SKIP},
            // A blank or zero period means the tool follows the system-wide one.
            {uint32_t(IDC_RECAL_MONTHS), 0, uint16_t(DLGFIELD_TEXT | DLGFIELD_BLANK_OK | DLGFIELD_ZERO_EMPTY),
             nullptr, DLGFIELD_LONG, &Months, nullptr, nullptr},
            {}} {
  setWindowTitle(QStringLiteral("Setting"));
  auto *top = new QVBoxLayout(this);
  auto *row = new QHBoxLayout;
  auto *edit = new QLineEdit(this);
  SetControlId(edit, IDC_RECAL_MONTHS);
  // Wide enough for five digits in the current font, plus 16 pixels for the frame and margins.
  edit->setMaximumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 16);
  auto *label = new QLabel(QStringLiteral("Recalibration Frequency :"), this);
  label->setBuddy(edit);
  row->addWidget(label);
  row->addWidget(edit);
  row->addWidget(new QLabel(QStringLiteral("months (blank or zero to ignore)"), this));
  top->addLayout(row);
  // No Cancel button, in keeping with OnCancel and reject below, which do nothing.
  AddButtons(this, top, false);
}

RECALIB_PERIOD_DIALOG::~RECALIB_PERIOD_DIALOG() = default;

void RECALIB_PERIOD_DIALOG::OnCancel() {}

// QDialog sends both Escape and the close box through reject, so the empty body keeps the dialog
// visible. Calling the base class here would let the user leave without the period being read.
void RECALIB_PERIOD_DIALOG::reject() {}

bool RECALIB_PERIOD_DIALOG::DoDataExchange(bool saving) {
  if (!saving) {
    // Hands the table to Fields, whose row points at Months. ReadFields below is given neither
    // dialog nor table, so this load has to come before a save.
    Fields.WriteFieldsTo(this, Table, false);
    Fields.SubclassEdits();
    return DIALOG_WITH_CLEAR::DoDataExchange(false);
  }
  // Months receives its value through the table's pointer; storing it in the database is left to
  // the caller. A field that is refused keeps the dialog open.
  if (!Fields.ReadFields(false, true, true, false)) return false;
  return DIALOG_WITH_CLEAR::DoDataExchange(true);
}
