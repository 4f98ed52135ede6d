// The tool template dialog's layout and its type rules: what a tool type enables and fills in,
// the default set points and the switch between percentages and torques.
#include "views/tool_template_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/locale_numbers.h"
#include "foundation/string_table.h"
#include "foundation/torque_units.h"
#include "foundation/widgets/control_id.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/edit_with_overtype.h"
#include "views/register_view_services.h"
#include "views/target_dialog.h"
#include "views/tool_types.h"

namespace {

constexpr int IDC_8634 = 8634;  // a control of older layouts: only enabled and disabled

// The mode boxes in column order (Allow_Dial_ ... Allow_Graph_Measurement_Mode); the clutch
// column is the screwdriver mode and the screwdriver column the hydraulic one.
const char *const kModeNames[TOOL_TEMPLATE_DIALOG::MODES] = {"Dial",  "Screwdriver", "Hydraulic", "Click",
                                                             "Stall", "Pulse",       "Graph"};

// A null buddy is accepted: BuildSettings passes one and sets it later, when the first setting
// edit exists.
QLabel *Label(const QString &text, QWidget *buddy, QWidget *parent) {
  auto *label = new QLabel(text, parent);
  label->setBuddy(buddy);
  return label;
}

// An edit as wide as the sample text.
void FitWidth(QLineEdit *edit, const QString &sample) {
  // The 14 extra pixels leave room around the text for the frame and margins; the width is fixed,
  // so the layout can't stretch these edits.
  edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(sample) + 14);
}

}  // namespace

// The ids are not one run, so a set point's id must come from here and not from adding to
// IDC_SET_POINT_1: index 4 gives 8629, index 5 gives 8697 and index 7 gives 8701. An index outside
// 0-9 gives 0.
int TOOL_TEMPLATE_DIALOG::SetPointId(int i) {
  static const int ids[SET_POINTS] = {
      IDC_SET_POINT_1, IDC_SET_POINT_1 + 1, IDC_SET_POINT_1 + 2, IDC_SET_POINT_1 + 3, IDC_SET_POINT_1 + 4,
      IDC_SET_POINT_6, IDC_SET_POINT_7,     IDC_SET_POINT_8,     IDC_SET_POINT_9,     IDC_SET_POINT_10};
  return i >= 0 && i < SET_POINTS ? ids[i] : 0;
}

// Only widgets and the field table are made here; the row is read later, in DoDataExchange(false).
// The title set here stays for a new template, and Load replaces it once it has found a row.
TOOL_TEMPLATE_DIALOG::TOOL_TEMPLATE_DIALOG(QWidget *parent, int32_t id, bool modelEditable)
    : DIALOG_WITH_CLEAR(parent, IDD), Id(id), ModelEditable(modelEditable) {
  setWindowTitle(QStringLiteral("Add Tool Template"));
  BuildLayout();
  BuildTable();
}

TOOL_TEMPLATE_DIALOG::~TOOL_TEMPLATE_DIALOG() = default;

// Creates the widgets in reading order, which is also Qt's default tab order, so moving a creation
// moves its tab stop. The pointers kept here are used by the type rules and the data exchange
// without null checks.
void TOOL_TEMPLATE_DIALOG::BuildLayout() {
  auto *top = new QVBoxLayout(this);
  auto *grid = new QGridLayout;
  grid->setColumnStretch(1, 1);
  top->addLayout(grid);

  Model = WithControlId(new EDIT_WITH_OVERTYPE(this), IDC_MODEL);
  auto *description = WithControlId(new EDIT_WITH_OVERTYPE(this), IDC_DESCRIPTION);
  TypeList = WithControlId(new COMBOBOX(this), IDC_TOOL_TYPE);
  Rated = WithControlId(new EDIT_WITH_OVERTYPE_FOR_DECIMALS(this), IDC_RATED);
  FitWidth(Rated, QStringLiteral("000000.000"));
  UnitList = WithControlId(new COMBOBOX(this), IDC_UNITS);
  UnitList->SetEditable(true);
  auto *ratedRow = new QHBoxLayout;
  ratedRow->addWidget(Rated);
  ratedRow->addWidget(UnitList);
  ratedRow->addStretch(1);

  int row = 0;
  grid->addWidget(Label(QStringLiteral("Model # :"), Model, this), row, 0);
  grid->addWidget(Model, row++, 1);
  grid->addWidget(Label(QStringLiteral("Description :"), description, this), row, 0);
  grid->addWidget(description, row++, 1);
  grid->addWidget(Label(QStringLiteral("Tool Type :"), TypeList, this), row, 0);
  grid->addWidget(TypeList, row++, 1);
  grid->addWidget(Label(QStringLiteral("Rated Capacity :"), Rated, this), row, 0);
  grid->addLayout(ratedRow, row++, 1);
  // Must run before the label below is made: SetPoints[0], the label's buddy, is null until
  // BuildSetPoints has filled the array.
  QWidget *setPoints = BuildSetPoints();
  SetPointLabel = Label(QStringLiteral("Set Points (%) :"), SetPoints[0], this);
  grid->addWidget(SetPointLabel, row, 0, Qt::AlignTop | Qt::AlignLeft);
  grid->addWidget(setPoints, row++, 1);

  Tests = WithControlId(new EDIT_WITH_OVERTYPE(this), IDC_TESTS);
  FitWidth(Tests, QStringLiteral("0000"));
  Upper = WithControlId(new EDIT_WITH_OVERTYPE_FOR_DECIMALS(this), IDC_UPPER);
  Lower = WithControlId(new EDIT_WITH_OVERTYPE_FOR_DECIMALS(this), IDC_LOWER);
  grid->addWidget(Label(QStringLiteral("Number of Tests :"), Tests, this), row, 0);
  grid->addWidget(Tests, row++, 1, Qt::AlignLeft);
  for (auto [label, edit] : {std::pair{"Upper Limit :", Upper}, std::pair{"Lower Limit :", Lower}}) {
    FitWidth(edit, QStringLiteral("000.000"));
    auto *line = new QHBoxLayout;
    line->addWidget(edit);
    line->addWidget(new QLabel(QStringLiteral("%"), this));
    line->addStretch(1);
    grid->addWidget(Label(QString::fromLatin1(label), edit, this), row, 0);
    grid->addLayout(line, row++, 1);
  }
  top->addWidget(BuildModes());
  top->addWidget(BuildSettings());

  Buttons = new QHBoxLayout;
  auto *newTarget = WithControlId(new QPushButton(QStringLiteral("New Target..."), this), IDC_NEW_TARGET);
  Buttons->addWidget(newTarget);
  connect(newTarget, &QPushButton::clicked, this, &TOOL_TEMPLATE_DIALOG::OnNewTarget);
  Buttons->addStretch(1);
  auto *ok = WithControlId(new QPushButton(QStringLiteral("OK"), this), 1);
  ok->setDefault(true);
  auto *cancel = WithControlId(new QPushButton(QStringLiteral("Cancel"), this), 2);
  Buttons->addWidget(ok);
  Buttons->addWidget(cancel);
  top->addLayout(Buttons);
  connect(ok, &QPushButton::clicked, this, &DIALOG_WITH_CLEAR::OnOK);
  connect(cancel, &QPushButton::clicked, this, &DIALOG_WITH_CLEAR::OnCancel);

  // Filling the lists and fields in ShowMembers fires these signals too. Loaded is false during
  // that time, so the type rules don't run on half-filled fields; ShowMembers applies them once
  // itself at the end.
  connect(TypeList, &QComboBox::currentIndexChanged, this, [this] {
    if (Loaded) ApplyToolType();
  });
  // The unit matters to the rules because the tolerance is looked up by the capacity in Nm, and in
  // absolute mode the set-point label shows the unit.
  connect(UnitList, &QComboBox::currentTextChanged, this, [this] {
    if (Loaded) ApplyToolType();
  });
  // Each keystroke recomputes readings and limits of an ISO type, but leaves the set points alone,
  // since the type is still LastAppliedType.
  connect(Rated, &QLineEdit::textChanged, this, [this] {
    if (Loaded) ApplyToolType();
  });
}

// Lays the set points out in two rows of five, so index 7 lands in row 1, column 2. Column 5 holds
// the two buttons and the empty column 6 takes the spare width.
QWidget *TOOL_TEMPLATE_DIALOG::BuildSetPoints() {
  auto *box = new QWidget(this);
  auto *grid = new QGridLayout(box);
  grid->setContentsMargins(0, 0, 0, 0);
  for (int i = 0; i < SET_POINTS; ++i) {
    SetPoints[i] = WithControlId(new EDIT_WITH_OVERTYPE_FOR_DECIMALS(box), SetPointId(i));
    FitWidth(SetPoints[i], QStringLiteral("00000.000"));
    grid->addWidget(SetPoints[i], i / 5, i % 5);
  }
  auto *defaults = WithControlId(new QPushButton(QStringLiteral("Default"), box), IDC_DEFAULT);
  auto *switchMode = WithControlId(new QPushButton(QStringLiteral("% / Torque"), box), IDC_SWITCH_MODE);
  switchMode->setToolTip(QStringLiteral("Switch the set points between percentages and torques"));
  grid->addWidget(defaults, 0, 5);
  grid->addWidget(switchMode, 1, 5);
  grid->setColumnStretch(6, 1);
  connect(defaults, &QPushButton::clicked, this, &TOOL_TEMPLATE_DIALOG::OnDefault);
  connect(switchMode, &QPushButton::clicked, this, &TOOL_TEMPLATE_DIALOG::OnSwitchSetPointMode);
  return box;
}

// The box at index i gets id IDC_MODE_FIRST + i, and BuildTable ties that id to ModeFlags[i], so
// the order of kModeNames must stay that of the flag columns in the database.
QWidget *TOOL_TEMPLATE_DIALOG::BuildModes() {
  auto *group = new QGroupBox(QStringLiteral("Measurement Modes"), this);
  auto *grid = new QGridLayout(group);
  for (int i = 0; i < MODES; ++i) {
    Modes[i] = WithControlId(new QCheckBox(QString::fromLatin1(kModeNames[i]), group), IDC_MODE_FIRST + i);
    grid->addWidget(Modes[i], i / 4, i % 4);
  }
  auto *all = WithControlId(new QPushButton(QStringLiteral("All Modes"), group), IDC_ALL_MODES);
  // Seven boxes in rows of four leave exactly this cell free; an eighth mode would collide with
  // the button.
  grid->addWidget(all, 1, 3);
  connect(all, &QPushButton::clicked, this, &TOOL_TEMPLATE_DIALOG::OnAllModes);
  return group;
}

QWidget *TOOL_TEMPLATE_DIALOG::BuildSettings() {
  auto *group = new QGroupBox(QStringLiteral("Settings"), this);
  auto *grid = new QGridLayout(group);
  auto *add =
      WithControlId(new QCheckBox(QStringLiteral("Add Setting During Calibrate"), group), IDC_ADD_SETTING);
  auto *units = WithControlId(new EDIT_WITH_OVERTYPE(group), IDC_SETTING_UNITS);
  FitWidth(units, QStringLiteral("MMMMMMMMMM"));
  grid->addWidget(add, 0, 0, 1, 3);
  grid->addWidget(Label(QStringLiteral("Setting Units :"), units, group), 0, 3, 1, 2, Qt::AlignRight);
  grid->addWidget(units, 0, 5);
  auto *values = Label(QStringLiteral("Default Settings :"), nullptr, group);
  grid->addWidget(values, 1, 0, 1, 6);
  // The setting values start at grid row 2, below the check box and the caption: index 7 goes to
  // row 3, column 2.
  for (int i = 0; i < SETTINGS; ++i) {
    auto *edit = WithControlId(new EDIT_WITH_OVERTYPE(group), IDC_SETTING_FIRST + i);
    FitWidth(edit, QStringLiteral("00000.000"));
    if (i == 0) values->setBuddy(edit);
    grid->addWidget(edit, 2 + i / 5, i % 5);
  }
  grid->setColumnStretch(5, 1);
  return group;
}

// An id for which no control is found is skipped, so callers can pass ids that a layout doesn't
// have.
void TOOL_TEMPLATE_DIALOG::SetEnabled(int controlId, bool enabled) {
  if (QWidget *w = FindControl(this, controlId)) w->setEnabled(enabled);
}

// Reads the text as it stands now. RatedTorque won't do here, because it changes only when the
// fields are read on OK.
double TOOL_TEMPLATE_DIALOG::TypedRatedCapacity() const { return ParseLocaleDouble(Rated->text()); }

void TOOL_TEMPLATE_DIALOG::UpdateSetPointLabel() {
  SetPointLabel->setText(AbsoluteMode ? QStringLiteral("Set Points (%1) :").arg(UnitList->currentText())
                                      : QStringLiteral("Set Points (%) :"));
}

// Runs on every change of type, unit or capacity and once after loading. It first sets the
// enabling for both kinds of type, then stops for a non-ISO type, whose values are the user's own.
// For an ISO type it overwrites readings and both limits each time, so stored values of those
// fields are replaced on opening as well.
void TOOL_TEMPLATE_DIALOG::ApplyToolType() {
  const int type = TypeList->currentIndex();
  const bool iso = IsIsoToolType(type);
  for (int id : {int(IDC_TESTS), int(IDC_UPPER), int(IDC_LOWER), int(IDC_SETTING_UNITS), IDC_8634,
                 int(IDC_NEW_TARGET)})
    SetEnabled(id, !iso);
  // Starts at 1 because the first set point stays open to the user for every type.
  for (int i = 1; i < SET_POINTS; ++i) SetPoints[i]->setEnabled(!iso);
  SetEnabled(IDC_DEFAULT, iso);
  if (AbsoluteMode) UpdateSetPointLabel();
  if (!iso) return;

  const TOOL_TYPE &t = ToolTypeTable[type];
  Tests->setText(QString::number(t.Readings));
  // ToolTypeTolerance expects Nm, so the typed capacity is converted from the selected unit first.
  const double ratedNm = ConvertUnitToNm(TypedRatedCapacity(), UnitList->currentText());
  const QString tolerance = FormatDecimalTrimmed(ToolTypeTolerance(type, ratedNm), 2, false, true);
  Upper->setText(tolerance);
  Lower->setText(tolerance);
  // Set points are filled in only when the type differs from the last one applied. ShowMembers
  // presets LastAppliedType with the stored type, so opening a template keeps its own set points.
  if (type != LastAppliedType) {
    DefaultSetPoints();
    LastAppliedType = type;
  }
  // Partly undoes the loop above, which disabled set points 2-10: a type with three set points
  // gets 2 and 3 back, a type with one keeps them disabled.
  SetPoints[1]->setEnabled(t.ThreeSetPoints);
  SetPoints[2]->setEnabled(t.ThreeSetPoints);
}

void TOOL_TEMPLATE_DIALOG::DefaultSetPoints() {
  const int type = TypeList->currentIndex();
  if (!IsIsoToolType(type)) return;
  // In absolute mode the defaults are torques of the rated capacity as it is typed now.
  const double rated = TypedRatedCapacity();
  // With a rated capacity of 50, the defaults 20, 60 and 100 become 10, 30 and 50 in absolute
  // mode; in percentage mode they are written as they are.
  const auto text = [&](double percent) {
    return FormatDecimalTrimmed(AbsoluteMode ? rated * percent / 100 : percent, 3, false, true);
  };
  if (ToolTypeTable[type].ThreeSetPoints) {
    SetPoints[0]->setText(text(20));
    SetPoints[1]->setText(text(60));
    SetPoints[2]->setText(text(100));
  } else {
    SetPoints[0]->setText(text(100));
    SetPoints[1]->clear();
    SetPoints[2]->clear();
  }
  // An ISO type disables these fields, so anything left in them from another type could not be
  // removed by the user and would still be read on OK.
  for (int i = 3; i < SET_POINTS; ++i) SetPoints[i]->clear();
}

void TOOL_TEMPLATE_DIALOG::OnDefault() {
  DefaultSetPoints();
  SetPoints[0]->setFocus(Qt::OtherFocusReason);
}

void TOOL_TEMPLATE_DIALOG::OnAllModes() {
  for (QCheckBox *box : Modes) box->setChecked(true);
}

// Nothing is taken back from the target dialog: its result is ignored and no field here is
// refreshed.
void TOOL_TEMPLATE_DIALOG::OnNewTarget() {
  TARGETS_DIALOG dialog(this, -1, false);
  RunRegisterDialog(&dialog);
}

void TOOL_TEMPLATE_DIALOG::OnSwitchSetPointMode() {
  const double rated = TypedRatedCapacity();
  // Percentages of nothing are no torques, and torques of nothing no percentages.
  if (!(rated > 0)) {
    // Returns before any text or the mode has changed, so the dialog stays consistent. The test
    // also catches a negative capacity.
    ShowFieldError(this, IDC_RATED, DLGFIELD::GetErrorText(DLGFIELD::ERROR_NOT_POSITIVE));
    return;
  }
  // The set-point fields take three decimals.
  const int decimals = qMin(GetDecimalsForValue(rated), 3);
  // The old AbsoluteMode decides the direction: with a capacity of 80, 60 % becomes 48, and 48
  // becomes 60 again. The text is rounded, so a round trip may not restore it: at three decimals,
  // 33.333 % of 7 becomes 2.333 and returns as 33.329.
  for (QLineEdit *edit : SetPoints) {
    if (!edit->isEnabled()) continue;
    const double value = ParseLocaleDouble(edit->text());
    const double converted = AbsoluteMode ? 100 * value / rated : rated * value / 100;
    edit->setText(FormatDecimalTrimmed(converted, decimals, false, false));
  }
  // Flipped only after the loop, which needs the old mode for each field, and before the label,
  // which shows the new one.
  AbsoluteMode = !AbsoluteMode;
  UpdateSetPointLabel();
}
