/*
 * Builds three small modal dialogs and moves their values between widgets, public members and the
 * current user's registry. Each constructor just creates the widgets; DoDataExchange does the rest
 * in two directions. With saving false it fills the widgets from members or stored values, and
 * with saving true it reads them back into the members, where the caller finds the result, and
 * stores them for the next time. Inputs such as DisableSerial must therefore be set before the
 * loading pass.
 */
#include "app/frame_dialogs.h"

#include <algorithm>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/app_helpers.h"
#include "foundation/regkey.h"
#include "foundation/strutil.h"
#include "foundation/widgets/control_id.h"
#include "ui/lists/winprint.h"

namespace {

constexpr int IDS_NONE = 317;
const QString kWinprintKey = QStringLiteral("Software\\Pemberlyx\\Winprint");

// Cuts blanks at the end only: "  A12  " becomes "  A12". The emptiness test comes first because
// back() needs at least one character, and a text of blanks shrinks to nothing.
QString TrimTrailing(QString text) {
  while (!text.isEmpty() && IsTrimSpace(text.back())) text.chop(1);
  return text;
}

}  // namespace

void AddOkCancelButtons(DIALOG_WITH_CLEAR *dialog, QBoxLayout *layout) {
  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  // 1 and 2 are the values of IDOK and IDCANCEL on Windows.
  SetControlId(buttons->button(QDialogButtonBox::Ok), 1);
  SetControlId(buttons->button(QDialogButtonBox::Cancel), 2);
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &DIALOG_WITH_CLEAR::OnOK);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &DIALOG_WITH_CLEAR::OnCancel);
  layout->addWidget(buttons);
}

// ---- serial number ----

SERIAL_NUMBER_DIALOG::SERIAL_NUMBER_DIALOG(QWidget *parent) : DIALOG_WITH_CLEAR(parent, IDD_SERIAL_NUMBER) {
  setWindowTitle(QStringLiteral("ZRig Serial Number"));
  auto *layout = new QVBoxLayout(this);
  auto *form = new QFormLayout;
  Serial = new QLineEdit(this);
  SetControlId(Serial, IDC_SERIAL_NUMBER);
  form->addRow(QStringLiteral("Serial Number :"), Serial);
  layout->addLayout(form);
  FromStart = new QCheckBox(QStringLiteral("Process File from the Start :"), this);
  FromStart->setLayoutDirection(Qt::RightToLeft);  // the text stands left of the box
  SetControlId(FromStart, IDC_READ_FROM_START);
  layout->addWidget(FromStart);
  AddOkCancelButtons(this, layout);
}

bool SERIAL_NUMBER_DIALOG::DoDataExchange(bool saving) {
  REGKEY key(HKEY_CURRENT_USER, GetRegistryKey());
  if (!saving) {
    // A serial the user types is at most 10 characters; a fixed one (from the file name, or
    // Load All Files' list of them) is shown whole.
    Serial->setMaxLength(DisableSerial ? 32767 : 10);
    // The remembered serial stands in for an empty preset, even when the field is disabled.
    if (SerialNumber.isEmpty()) key.ReadString(QStringLiteral("LastLoadSerialNumber"), SerialNumber);
    // The length limit has to be in place before this call, because QLineEdit cuts a longer text:
    // under the limit of 10, a preset of 12 characters loses its last two.
    Serial->setText(SerialNumber);
    Serial->selectAll();
    // The minimum width is the text's width plus 16 pixels, capped at 600: a text 300 pixels wide
    // asks for 316, one of 700 pixels for 600.
    if (DisableSerial) {
      // The whole list shows from its start; the field (and the dialog with it) widens to it.
      Serial->setMinimumWidth(std::min(Serial->fontMetrics().horizontalAdvance(SerialNumber) + 16, 600));
      Serial->setCursorPosition(0);
      adjustSize();
    }
    Serial->setEnabled(!DisableSerial);
    FromStart->setChecked(ReadFromStart);
    // Only the loading pass goes on to the base class; the saving pass returns true without
    // calling it. The other two dialogs follow the same pattern.
    return DIALOG_WITH_CLEAR::DoDataExchange(saving);
  }
  SerialNumber = TrimTrailing(Serial->text());
  // Only a typed serial is offered again next time.
  if (!DisableSerial) key.WriteString(QStringLiteral("LastLoadSerialNumber"), SerialNumber);
  // This comes after the registry write, so an empty entry is remembered as empty and the
  // placeholder is not offered next time. The caller never receives an empty serial from a saving
  // pass.
  if (SerialNumber.isEmpty()) SerialNumber = QStringLiteral("DUMMY");
  ReadFromStart = FromStart->isChecked();
  return true;
}

// ---- work id ----

FIND_WORKID_DIALOG::FIND_WORKID_DIALOG(QWidget *parent) : DIALOG_WITH_CLEAR(parent, IDD_FIND_WORKID) {
  setWindowTitle(QStringLiteral("List Tools for a Work Id"));
  auto *layout = new QVBoxLayout(this);
  auto *form = new QFormLayout;
  Edit = new QLineEdit(this);
  SetControlId(Edit, IDC_WORKID);
  form->addRow(LoadDeptString(316) + QStringLiteral(" :"), Edit);
  layout->addLayout(form);
  ExactBox = new QCheckBox(QStringLiteral("Exact Match"), this);
  SetControlId(ExactBox, IDC_EXACT_MATCH);
  layout->addWidget(ExactBox);
  AddOkCancelButtons(this, layout);
}

bool FIND_WORKID_DIALOG::DoDataExchange(bool saving) {
  REGKEY key(HKEY_CURRENT_USER, GetRegistryKey());
  if (!saving) {
    QString text;
    key.ReadString(QStringLiteral("WorkId"), text);
    bool exact = false;
    key.ReadBool(QStringLiteral("Exact"), exact);
    Edit->setText(text);
    Edit->selectAll();
    ExactBox->setChecked(exact);
    return DIALOG_WITH_CLEAR::DoDataExchange(saving);
  }
  WorkId = TrimSpaceView(Edit->text()).toString();
  // "<none>" asks for the tests that carry no work id.
  if (WorkId == LoadDeptString(IDS_NONE)) WorkId.clear();
  Exact = ExactBox->isChecked();
  key.WriteString(QStringLiteral("WorkId"), WorkId);
  key.WriteDword(QStringLiteral("Exact"), Exact ? 1u : 0u);
  return true;
}

// ---- printer margins ----

SET_PRINTER_MARGINS_DIALOG::SET_PRINTER_MARGINS_DIALOG(QWidget *parent)
    : DIALOG_WITH_CLEAR(parent, IDD_SET_PRINTER_MARGINS) {
  setWindowTitle(QStringLiteral("Printer Margins"));
  auto *layout = new QVBoxLayout(this);
  auto *note = new QLabel(
      QStringLiteral("Extra space the printer needs at each edge, in millimetres (negative values move "
                     "printing outwards)."),
      this);
  note->setWordWrap(true);
  layout->addWidget(note);
  auto *form = new QFormLayout;
  // The order left, right, top, bottom is shared by the ids, the labels, Boxes and the two arrays
  // in DoDataExchange. The index alone ties them together, so reordering one of them would mix up
  // the margins.
  const int ids[4] = {IDC_EXTRA_LEFT, IDC_EXTRA_RIGHT, IDC_EXTRA_TOP, IDC_EXTRA_BOTTOM};
  const char *labels[4] = {"Left :", "Right :", "Top :", "Bottom :"};
  for (int i = 0; i < 4; ++i) {
    Boxes[i] = new QSpinBox(this);
    // This is exactly the range of int16_t, so narrowing the box's value when saving cannot change
    // it.
    Boxes[i]->setRange(-32768, 32767);
    SetControlId(Boxes[i], ids[i]);
    form->addRow(QString::fromLatin1(labels[i]), Boxes[i]);
  }
  layout->addLayout(form);
  AddOkCancelButtons(this, layout);
}

bool SET_PRINTER_MARGINS_DIALOG::DoDataExchange(bool saving) {
  int16_t *values[4] = {&Left, &Right, &Top, &Bottom};
  if (!saving) {
    GetPrinterExtraMargins(&Left, &Right, &Top, &Bottom);
    for (int i = 0; i < 4; ++i) Boxes[i]->setValue(*values[i]);
    Boxes[0]->selectAll();
    return DIALOG_WITH_CLEAR::DoDataExchange(saving);
  }
  const char *names[4] = {"Extra X Left", "Extra X Right", "Extra Y Top", "Extra Y Bottom"};
  REGKEY key(HKEY_CURRENT_USER, kWinprintKey);
  // A margin of -5 is widened with its sign to 32 bits and stored as 0xFFFFFFFB; converting that
  // back to a signed 32-bit number gives -5 again.
  for (int i = 0; i < 4; ++i) {
    *values[i] = int16_t(Boxes[i]->value());
    // The signed number as a 32-bit value, as the printing engine reads it.
    key.WriteDword(QString::fromLatin1(names[i]), DWORD(int32_t(*values[i])));
  }
  return true;
}
