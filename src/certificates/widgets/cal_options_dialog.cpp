/*
 * Moves the calibration options between the system parameters and the dialog's controls.
 * DoDataExchange drives both directions. Loading fills Values and the port, model and logo
 * controls first, and only then copies Values into the fields through the table. Saving reads and
 * checks the fields, tries the port, and then stores models, values and logo in that order, so a
 * wrong field or a port that cannot be opened stops it before the first of these writes. The
 * months and weeks noted on loading show afterwards whether recalibration changed.
 */
#include "certificates/widgets/cal_options_dialog.h"

#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QTimer>

#include "certificates/cal_line_assembler.h"
#include "database/system_parameters.h"
#include "foundation/com_ports.h"
#include "foundation/cruntime.h"
#include "foundation/edition.h"
#include "foundation/field_split.h"
#include "foundation/serial.h"
#include "foundation/string_table.h"
#include "foundation/strutil.h"
#include "foundation/wformat.h"
#include "foundation/widgets/control_id.h"
#include "ui/controls/app_message_box.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/msgbox_styles.h"

namespace {

constexpr int IDS_UNABLE_TO_OPEN_PORT = 273;
constexpr int IDS_NONE = 390;
// Change and Delete follow the model selection by polling, so after a click they may lag by about
// half a second.
constexpr int BUTTON_TIMER_MS = 500;

// The hook lives inside a function, so it is built on first use and does not depend on static
// initialisation order.
std::function<void(const QString &)> &PortHook() {
  static std::function<void(const QString &)> hook;
  return hook;
}

QString NoneText() {
  const QString none = LoadString(IDS_NONE);
  return none.isEmpty() ? QStringLiteral("None") : none;
}

}  // namespace

void CALIBRATION_OPTIONS_DIALOG::SetPortHook(std::function<void(const QString &)> hook) {
  PortHook() = std::move(hook);
}

// The controls must exist before anything is exchanged, and the table stores addresses inside
// Values. The timer is only set up here; DoDataExchange starts it once the models are in the list.
CALIBRATION_OPTIONS_DIALOG::CALIBRATION_OPTIONS_DIALOG(QWidget *parent) : DIALOG_WITH_CLEAR(parent, IDD) {
  BuildTabs();
  BuildFieldTable();
  ButtonTimer = new QTimer(this);
  ButtonTimer->setInterval(BUTTON_TIMER_MS);
  connect(ButtonTimer, &QTimer::timeout, this, &CALIBRATION_OPTIONS_DIALOG::UpdateModelButtons);
}

CALIBRATION_OPTIONS_DIALOG::~CALIBRATION_OPTIONS_DIALOG() = default;

bool CALIBRATION_OPTIONS_DIALOG::OnInitDialog() {
  const bool ok = DIALOG_WITH_CLEAR::OnInitDialog();
  Tabs->setCurrentIndex(0);
  return ok;
}

bool CALIBRATION_OPTIONS_DIALOG::DoDataExchange(bool saving) {
  if (!saving) {
    LoadPort();
    LoadValues();
    LoadModels();
    LoadLogo();
    Preview.LoadSettings();
    // Values must be loaded by now, because the table's rows point into it and this call copies
    // what they hold to the controls.
    Fields.WriteFieldsTo(this, Table.data(), true);
    Fields.SubclassEdits();
    const bool ok = DIALOG_WITH_CLEAR::DoDataExchange(false);
    UpdateModelButtons();
    ButtonTimer->start();
    return ok;
  }
  if (!DIALOG_WITH_CLEAR::DoDataExchange(true)) return false;
  if (!Fields.ReadFields(true, true, true, true)) {
    ShowFieldTab();
    return false;
  }
  QString port;
  if (!SavePort(port)) return false;
  // The models go first: they are the one write that can fail as a whole, and a failure then
  // leaves every option as it was, with the dialog open.
  if (!SaveModels()) return false;
  SaveValues(port);
  SaveLogo();
  // Compared with what was loaded: from 12 months and 4 weeks, a change to 6 weeks gives true,
  // while going back to 4 before OK gives false.
  RecalibrationChanged =
      Values.RecalMonths != LoadedRecalMonths || Values.RecalWarningWeeks != LoadedRecalWarningWeeks;
  // Called last, when the port is already stored, so a save that was refused never reaches the
  // hook.
  if (PortHook()) PortHook()(port.isEmpty() ? QStringLiteral("None") : port);
  return true;
}

// QDialog's accept and reject both end in done, so the timer and the preview stop on either way
// out, before the base class ends the dialog.
void CALIBRATION_OPTIONS_DIALOG::done(int result) {
  ButtonTimer->stop();
  Preview.Destroy();
  DIALOG_WITH_CLEAR::done(result);
}

// A wrong field may sit on a tab that is not shown: that tab comes up with the field focused.
void CALIBRATION_OPTIONS_DIALOG::ShowFieldTab() {
  // The field still focused after the failed check is taken as the wrong one; with no focus the
  // tabs stay as they are.
  QWidget *field = focusWidget();
  if (!field) return;
  for (int i = 0; i < Tabs->count(); ++i) {
    if (Tabs->widget(i)->isAncestorOf(field)) {
      Tabs->setCurrentIndex(i);
      field->setFocus(Qt::OtherFocusReason);
      return;
    }
  }
}

void CALIBRATION_OPTIONS_DIALOG::LoadValues() {
  VALUES &v = Values;
  // Resetting in place restores the defaults that serve for parameters not stored yet, and keeps
  // the addresses in the field table valid.
  v = VALUES();
  // The width is preset by edition, to 4, 5 or 3, before the reads below; with no ImageWidth
  // stored, that preset is both shown and written back.
  v.ImageWidth = EDITION::IsQuorin() ? 4 : EDITION::IsZentu() ? 5 : 3;
  GetSystemParameterLong(QStringLiteral("NextCert"), v.NextCert);
  GetSystemParameter(QStringLiteral("Standard"), v.Standard);
  GetSystemParameter(QStringLiteral("CompanyName"), v.CompanyName);
  GetSystemParameter(QStringLiteral("Header1"), v.Header1);
  GetSystemParameter(QStringLiteral("Header2"), v.Header2);
  GetSystemParameter(QStringLiteral("Header3"), v.Header3);
  GetSystemParameter(QStringLiteral("QualityManager"), v.QualityManager);
  GetSystemParameter(QStringLiteral("LabNumber"), v.LabNumber);
  GetSystemParameterDouble(QStringLiteral("DevAc"), v.DevAc);
  GetSystemParameterDouble(QStringLiteral("TranUn"), v.TranUn);
  GetSystemParameterDouble(QStringLiteral("DevUn"), v.DevUn);
  GetSystemParameterShort(QStringLiteral("AcceptLow"), v.AcceptLow);
  GetSystemParameterLong(QStringLiteral("RecalMonths"), v.RecalMonths);
  GetSystemParameterLong(QStringLiteral("RecalWarningWeeks"), v.RecalWarningWeeks);
  GetSystemParameterShort(QStringLiteral("AddSignature"), v.AddSignature);
  GetSystemParameterShort(QStringLiteral("TestDeviceModelRestrictToList"), v.RestrictToList);
  // The logo's place is written back at once when missing, so the certificates use what is shown.
  const struct {
    const char *Name;
    double &Value;
  } place[] = {{"ImageLeft", v.ImageLeft}, {"ImageTop", v.ImageTop}, {"ImageWidth", v.ImageWidth}};
  for (const auto &p : place) {
    if (!GetSystemParameterDouble(QString::fromLatin1(p.Name), p.Value))
      SetSystemParameterDouble(QString::fromLatin1(p.Name), p.Value);
  }
  for (int i = 0; i < EXTRA_TEXTS; ++i) {
    // Set to 1 ahead of the read, so a text with no stored IncTxt value starts as included, unlike
    // the 0 that VALUES gives.
    v.IncludeTexts[size_t(i)] = 1;
    GetSystemParameter(WFormat("ExtraTxt%d", i), v.ExtraTexts[size_t(i)]);
    GetSystemParameterShort(WFormat("IncTxt%d", i), v.IncludeTexts[size_t(i)]);
  }
  LoadedRecalMonths = v.RecalMonths;
  LoadedRecalWarningWeeks = v.RecalWarningWeeks;
}

void CALIBRATION_OPTIONS_DIALOG::LoadPort() {
  Port->ResetContent();
  Port->SetColumns(2, 90, 'L', 240, 'L');
  Port->AddString(NoneText());
  QList<unsigned> numbers;
  QStringList names;
  EnumerateComPorts(numbers, names, false);
  // Port 3 becomes a row of COM3, a tab and its name; SavePort cuts the text at that tab. A name
  // missing from the second list leaves an empty column.
  for (qsizetype i = 0; i < numbers.size(); ++i)
    Port->AddString(WFormat("COM%ld", long(numbers[i])) + QLatin1Char('\t') + names.value(i));
  Port->AutoSizeColumns();

  QString port;
  GetSystemParameter(QStringLiteral("Port"), port);
  unsigned number = 0;
  // SavePort stores the fixed word None, but a stored text may also be in the program's language,
  // so both spellings select the first row.
  if (port.isEmpty() || CRT::EqualsNoCase(port, u"None") || CRT::EqualsNoCase(port, NoneText())) {
    Port->SetCurSel(0);
  } else if (!ParseComPortName(port, false, number)) {
    // Any other name is a device path the user typed (in /dev or not): shown as it was typed.
    Port->setCurrentIndex(-1);
    Port->setEditText(port);
  } else {
    // A port that is no longer present shows nothing.
    Port->setCurrentIndex(-1);
    Port->setEditText(QString());
    Port->SelectByText(port, 0);
  }

  QString baud;
  GetSystemParameter(QStringLiteral("BaudRate"), baud);
  if (baud.isEmpty()) baud = QStringLiteral("9600");
  BaudRate->SetCurSel(-1);
  BaudRate->SelectString(-1, baud);
}

// The port as chosen or typed: "None" opens nothing; any other port must open (exclusively, as
// a terminal) or the dialog stays open on it.
bool CALIBRATION_OPTIONS_DIALOG::SavePort(QString &port) {
  // What the edit shows decides: a chosen row or a typed path.
  const QString text = TrimSpaceView(GetNthToken(Port->currentText(), QLatin1Char('\t'), 0)).toString();
  // A cleared edit means no port, the same as the None row. The fixed word is stored, so the
  // setting does not depend on the language.
  if (text.isEmpty() || CRT::EqualsNoCase(text, NoneText())) {
    port = QStringLiteral("None");
    return true;
  }
  SERIAL serial;
  if (!OpenTesterPort(serial, text, BaudRate->currentText())) {
    APP_MESSAGE_BOX::Show(WFormat(LoadString(IDS_UNABLE_TO_OPEN_PORT), text), MB_OK | MB_ICONEXCLAMATION);
    Tabs->setCurrentWidget(Port->parentWidget());
    Port->setFocus(Qt::OtherFocusReason);
    return false;
  }
  // The opening was only a trial; the port is released here so that it is free when the hook is
  // told of it.
  serial.Close();
  port = text;
  return true;
}

void CALIBRATION_OPTIONS_DIALOG::SaveValues(const QString &port) {
  const VALUES &v = Values;
  SetSystemParameter(QStringLiteral("Port"), port);
  SetSystemParameter(QStringLiteral("BaudRate"), BaudRate->currentText());
  SetSystemParameterLong(QStringLiteral("NextCert"), v.NextCert);
  SetSystemParameter(QStringLiteral("Standard"), v.Standard);
  SetSystemParameter(QStringLiteral("CompanyName"), v.CompanyName);
  SetSystemParameter(QStringLiteral("Header1"), v.Header1);
  SetSystemParameter(QStringLiteral("Header2"), v.Header2);
  SetSystemParameter(QStringLiteral("Header3"), v.Header3);
  SetSystemParameter(QStringLiteral("QualityManager"), v.QualityManager);
  SetSystemParameter(QStringLiteral("LabNumber"), v.LabNumber);
  SetSystemParameterDouble(QStringLiteral("DevAc"), v.DevAc);
  SetSystemParameterDouble(QStringLiteral("TranUn"), v.TranUn);
  SetSystemParameterDouble(QStringLiteral("DevUn"), v.DevUn);
  SetSystemParameterUShort(QStringLiteral("AcceptLow"), uint16_t(v.AcceptLow));
  SetSystemParameterLong(QStringLiteral("RecalMonths"), v.RecalMonths);
  SetSystemParameterLong(QStringLiteral("RecalWarningWeeks"), v.RecalWarningWeeks);
  SetSystemParameterUShort(QStringLiteral("AddSignature"), uint16_t(v.AddSignature));
  SetSystemParameterUShort(QStringLiteral("TestDeviceModelRestrictToList"), uint16_t(v.RestrictToList));
  SetSystemParameterDouble(QStringLiteral("ImageLeft"), v.ImageLeft);
  SetSystemParameterDouble(QStringLiteral("ImageTop"), v.ImageTop);
  SetSystemParameterDouble(QStringLiteral("ImageWidth"), v.ImageWidth);
  for (int i = 0; i < EXTRA_TEXTS; ++i) {
    SetSystemParameter(WFormat("ExtraTxt%d", i), v.ExtraTexts[size_t(i)]);
    SetSystemParameterUShort(WFormat("IncTxt%d", i), uint16_t(v.IncludeTexts[size_t(i)]));
  }
}

bool ShowCalibrationOptions(QWidget *parent, bool &recalibrationChanged) {
  CALIBRATION_OPTIONS_DIALOG dialog(parent);
  // Cleared before the dialog runs, so Cancel reports no change.
  recalibrationChanged = false;
  if (dialog.exec() != QDialog::Accepted) return false;
  recalibrationChanged = dialog.RecalibrationChanged;
  return true;
}
