// The calibration options dialog laid out in code: the 15 tabs with their controls, each
// registered under its dialog id, and the field table that exchanges them.
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "certificates/widgets/cal_options_dialog.h"
#include "foundation/wformat.h"
#include "foundation/widgets/control_id.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/edit_with_overtype.h"
#include "ui/controls/picture_ctrl.h"
#include "ui/controls/shade_buttonst.h"
#include "ui/lists/list_control.h"

namespace {

constexpr int IDS_REMOVE_LOGO = 163;
// One size for the logo's frame, its picture and the Not Set label, which lie on top of each
// other; the remove button is placed from its width.
constexpr QSize LOGO_BOX(180, 110);

// Gives back the control in its own type, so creation, registration and assignment fit in one
// expression. The field table knows the controls only by these ids.
template <typename CONTROL>
CONTROL *Registered(CONTROL *control, int id) {
  SetControlId(control, id);
  return control;
}

// A plain text edit or a decimal one, sized for about `characters` characters.
QLineEdit *Edit(QWidget *parent, int id, int characters, bool decimal = false) {
  QLineEdit *edit = decimal ? new EDIT_WITH_OVERTYPE_FOR_DECIMALS(parent) : new EDIT_WITH_OVERTYPE(parent);
  SetControlId(edit, id);
  // With an average width of 7 pixels, 3 characters give a minimum of 7 x 6 + 12 = 54 and a
  // maximum of 7 x 7 + 12 = 61. For 60 characters the minimum stops at 7 x 40 + 12 = 292 and no
  // maximum is set.
  const int average = edit->fontMetrics().averageCharWidth();
  edit->setMinimumWidth(average * qBound(6, characters, 40) + 12);
  if (characters <= 8) edit->setMaximumWidth(average * (characters + 4) + 12);
  return edit;
}

// "label  field  [after]" on the next row of the grid.
QLineEdit *AddRow(QGridLayout *grid, QWidget *parent, const QString &label, QLineEdit *edit,
                  const QString &after = QString()) {
  // A new QGridLayout already counts one row, so the first call fills row 1 and leaves row 0
  // empty; later calls go below the last row.
  const int row = grid->rowCount();
  auto *text = new QLabel(label, parent);
  text->setBuddy(edit);
  grid->addWidget(text, row, 0);
  grid->addWidget(edit, row, 1, Qt::AlignLeft);
  if (!after.isEmpty()) grid->addWidget(new QLabel(after, parent), row, 2);
  return edit;
}

// Column 2 takes the spare width and the stretch below the grid the spare height, which keeps
// labels and fields together at the top left. The outer layout takes over the grid, so the page
// frees both.
QGridLayout *TabGrid(QWidget *page) {
  auto *grid = new QGridLayout;
  grid->setColumnStretch(2, 1);
  auto *outer = new QVBoxLayout(page);
  outer->addLayout(grid);
  outer->addStretch(1);
  return grid;
}

}  // namespace

// Builds the pages first and the buttons below them. The pages are made without a parent and pass
// to the tab widget in addTab. Members that later methods use, such as Port and Models, are set on
// the way, so this must run before any exchange.
void CALIBRATION_OPTIONS_DIALOG::BuildTabs() {
  setWindowTitle(QStringLiteral("Calibration Options"));
  auto *top = new QVBoxLayout(this);
  Tabs = Registered(new QTabWidget(this), IDC_TABS);
  Tabs->setUsesScrollButtons(true);
  Tabs->addTab(BuildCompanyTab(), QStringLiteral("Company"));
  Tabs->addTab(BuildAccuracyTab(), QStringLiteral("Accuracy"));
  Tabs->addTab(BuildModelsTab(), QStringLiteral("Models"));
  Tabs->addTab(BuildSerialTab(), QStringLiteral("Serial"));
  Tabs->addTab(BuildRecalibrationTab(), QStringLiteral("Recalibration"));
  // The tabs count from 1 and the indexes from 0: Text(1) edits ExtraTxt0 and Text(10) edits
  // ExtraTxt9. With the five above this makes 15 tabs.
  for (int i = 0; i < EXTRA_TEXTS; ++i) Tabs->addTab(BuildTextTab(i), WFormat("Text(%d)", i + 1));
  top->addWidget(Tabs, 1);

  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  // 1 and 2 are the Windows ids for OK and Cancel, not numbers from this dialog's own list.
  auto *ok = Registered(new QPushButton(QStringLiteral("OK"), this), 1);
  ok->setDefault(true);
  auto *cancel = Registered(new QPushButton(QStringLiteral("Cancel"), this), 2);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  top->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &DIALOG_WITH_CLEAR::OnOK);
  connect(cancel, &QPushButton::clicked, this, &DIALOG_WITH_CLEAR::OnCancel);
}

QWidget *CALIBRATION_OPTIONS_DIALOG::BuildCompanyTab() {
  auto *page = new QWidget;
  auto *columns = new QHBoxLayout(page);
  auto *grid = new QGridLayout;
  AddRow(grid, page, QStringLiteral("Next Certificate Number :"), Edit(page, IDC_NEXT_CERT, 8));
  AddRow(grid, page, QStringLiteral("Standard :"), Edit(page, IDC_STANDARD, 30));
  AddRow(grid, page, QStringLiteral("Company Name :"), Edit(page, IDC_COMPANY, 40));
  AddRow(grid, page, QStringLiteral("Header Line 1 :"), Edit(page, IDC_HEADER1, 40));
  AddRow(grid, page, QStringLiteral("Header Line 2 :"), Edit(page, IDC_HEADER2, 40));
  AddRow(grid, page, QStringLiteral("Header Line 3 :"), Edit(page, IDC_HEADER3, 40));
  AddRow(grid, page, QStringLiteral("Quality Manager :"), Edit(page, IDC_QUALITY_MANAGER, 30));
  grid->addWidget(Registered(new QCheckBox(QStringLiteral("Always show signature text on Certificate"), page),
                             IDC_SIGNATURE),
                  grid->rowCount(), 1, 1, 2);
  AddRow(grid, page, QStringLiteral("Laboratory Number :"), Edit(page, IDC_LAB_NUMBER, 20));
  // An empty row after the last one takes the spare height and holds the others at the top.
  grid->setRowStretch(grid->rowCount(), 1);
  columns->addLayout(grid, 1);

  auto *logo = new QGroupBox(QStringLiteral("Certificate Logo :"), page);
  auto *box = new QGridLayout(logo);
  // The picture, or "Not Set" in its place, with the remove button at its top right.
  auto *place = Registered(new QWidget(logo), IDC_LOGO_PLACE);
  place->setFixedSize(LOGO_BOX);
  Picture = Registered(new PICTURE_WND(place), IDC_LOGO_PICTURE);
  Picture->setGeometry(QRect(QPoint(0, 0), LOGO_BOX));
  // Taken right after the geometry is set, so it keeps the whole box, 180 by 110 from the corner.
  LogoRect = Picture->rect();
  NotSet = Registered(new QLabel(QStringLiteral("Not Set"), place), IDC_NOT_SET);
  NotSet->setAlignment(Qt::AlignCenter);
  NotSet->setGeometry(QRect(QPoint(0, 0), LOGO_BOX));
  // Made last of the three children, so it lies above the picture and the label and gets the
  // clicks. Its left edge is at 180 - 22 = 158, which puts it flush with the right side.
  RemoveLogo = Registered(new SHADE_BUTTONST(place), IDC_REMOVE_LOGO);
  RemoveLogo->setText(QStringLiteral("X"));
  RemoveLogo->setGeometry(LOGO_BOX.width() - 22, 0, 22, 22);
  RemoveLogo->SetTooltipTextId(IDS_REMOVE_LOGO);
  RemoveLogo->SetShade(SHADE_BUTTONST::SHS_HBUMP, 8, 10, 0, 0);
  box->addWidget(place, 0, 0, 1, 2, Qt::AlignHCenter);
  auto *change = Registered(new QPushButton(QStringLiteral("&Change"), logo), IDC_CHANGE_LOGO);
  auto *preview = Registered(new QPushButton(QStringLiteral("&Preview"), logo), IDC_PREVIEW);
  box->addWidget(change, 1, 0);
  box->addWidget(preview, 1, 1);
  auto *position = new QLabel(QStringLiteral("Position from top left of box (in centimetres) :"), logo);
  position->setWordWrap(true);
  box->addWidget(position, 2, 0, 1, 2);
  auto *place2 = new QGridLayout;
  // These three edits are kept as members because changes in them are watched; the other text
  // fields are reached by id.
  ImageLeftEdit = AddRow(place2, logo, QStringLiteral("From Left :"), Edit(logo, IDC_IMAGE_LEFT, 6, true));
  ImageTopEdit = AddRow(place2, logo, QStringLiteral("From Top :"), Edit(logo, IDC_IMAGE_TOP, 6, true));
  ImageWidthEdit = AddRow(place2, logo, QStringLiteral("Width :"), Edit(logo, IDC_IMAGE_WIDTH, 6, true));
  box->addLayout(place2, 3, 0, 1, 2);
  box->setRowStretch(4, 1);
  columns->addWidget(logo);

  connect(RemoveLogo, &QPushButton::clicked, this, &CALIBRATION_OPTIONS_DIALOG::OnRemoveLogo);
  connect(change, &QPushButton::clicked, this, &CALIBRATION_OPTIONS_DIALOG::OnChangeLogo);
  connect(preview, &QPushButton::clicked, this, &CALIBRATION_OPTIONS_DIALOG::OnPreview);
  // textChanged also fires when the program sets the text, so OnImagePlaceEdited can run while the
  // fields are being filled, not just when the user types.
  for (QLineEdit *edit : {ImageLeftEdit, ImageTopEdit, ImageWidthEdit})
    connect(edit, &QLineEdit::textChanged, this, &CALIBRATION_OPTIONS_DIALOG::OnImagePlaceEdited);
  return page;
}

QWidget *CALIBRATION_OPTIONS_DIALOG::BuildAccuracyTab() {
  auto *page = new QWidget;
  QGridLayout *grid = TabGrid(page);
  AddRow(grid, page, QStringLiteral("Device Accuracy :"), Edit(page, IDC_DEVICE_ACCURACY, 8, true));
  AddRow(grid, page, QStringLiteral("Transducer Uncertainty :"),
         Edit(page, IDC_TRANSDUCER_UNCERTAINTY, 8, true));
  AddRow(grid, page, QStringLiteral("Device Uncertainty :"), Edit(page, IDC_DEVICE_UNCERTAINTY, 8, true));
  grid->addWidget(
      Registered(new QCheckBox(QStringLiteral("Accept Low Results as valid"), page), IDC_ACCEPT_LOW),
      grid->rowCount(), 0, 1, 3);
  return page;
}

QWidget *CALIBRATION_OPTIONS_DIALOG::BuildModelsTab() {
  auto *page = new QWidget;
  auto *grid = new QGridLayout(page);
  grid->addWidget(new QLabel(QStringLiteral("Test Device Models :"), page), 0, 0);
  Models = Registered(new LIST_CONTROL(page), IDC_MODELS);
  // The list spans rows 1 to 4 beside three buttons; row 4 has no button and takes the spare
  // height, so the list grows while the buttons stay at the top.
  grid->addWidget(Models, 1, 0, 4, 1);
  auto *add = Registered(new QPushButton(QStringLiteral("&Add"), page), IDC_ADD_MODEL);
  // Change and Delete are members so that they can be switched with the selection; Add needs no
  // selection and stays local.
  ChangeModel = Registered(new QPushButton(QStringLiteral("C&hange"), page), IDC_CHANGE_MODEL);
  DeleteModel = Registered(new QPushButton(QStringLiteral("&Delete"), page), IDC_DELETE_MODEL);
  grid->addWidget(add, 1, 1);
  grid->addWidget(ChangeModel, 2, 1);
  grid->addWidget(DeleteModel, 3, 1);
  grid->setRowStretch(4, 1);
  grid->addWidget(Registered(new QCheckBox(QStringLiteral("Restrict to this list"), page), IDC_RESTRICT), 5,
                  0, 1, 2);
  connect(add, &QPushButton::clicked, this, &CALIBRATION_OPTIONS_DIALOG::OnAddModel);
  connect(ChangeModel, &QPushButton::clicked, this, &CALIBRATION_OPTIONS_DIALOG::OnChangeModel);
  connect(DeleteModel, &QPushButton::clicked, this, &CALIBRATION_OPTIONS_DIALOG::OnDeleteModel);
  return page;
}

QWidget *CALIBRATION_OPTIONS_DIALOG::BuildSerialTab() {
  auto *page = new QWidget;
  QGridLayout *grid = TabGrid(page);
  Port = Registered(new COMBOBOX_WITH_COLUMNS(page), IDC_PORT);
  // A device path may be typed in place of a COM port.
  Port->SetEditable(true);
  Port->setMinimumWidth(Port->fontMetrics().averageCharWidth() * 24);
  BaudRate = Registered(new COMBOBOX(page), IDC_BAUD_RATE);
  // LoadPort selects the stored rate by its text, so the order here is free, but its fallback of
  // 9600 must stay in the list.
  for (const char *rate : {"38400", "19200", "9600", "4800", "2400", "1200"})
    BaudRate->addItem(QString::fromLatin1(rate));
  auto *portLabel = new QLabel(QStringLiteral("Serial Port :"), page);
  portLabel->setBuddy(Port);
  auto *baudLabel = new QLabel(QStringLiteral("Baud Rate :"), page);
  baudLabel->setBuddy(BaudRate);
  grid->addWidget(portLabel, 0, 0);
  // The whole width: a device path (a /dev/serial/by-path link, say) is long.
  grid->addWidget(Port, 0, 1, 1, 2);
  grid->addWidget(baudLabel, 1, 0);
  grid->addWidget(BaudRate, 1, 1, Qt::AlignLeft);
  auto *note = Registered(
      new QLabel(
          QStringLiteral("The serial port must be set for no parity, 8 data bits and 1 stop bit. The "
                         "calibration tester must send the value, the units and a trailing line feed."),
          page),
      IDC_SERIAL_NOTE);
  note->setWordWrap(true);
  grid->addWidget(note, 2, 0, 1, 3);
  return page;
}

QWidget *CALIBRATION_OPTIONS_DIALOG::BuildRecalibrationTab() {
  auto *page = new QWidget;
  QGridLayout *grid = TabGrid(page);
  AddRow(grid, page, QStringLiteral("Recalibration Frequency :"), Edit(page, IDC_RECAL_MONTHS, 3),
         QStringLiteral("months (blank or zero to ignore)"));
  AddRow(grid, page, QStringLiteral("Warn on recalibration required at :"), Edit(page, IDC_RECAL_WEEKS, 3),
         QStringLiteral("weeks (blank or zero for none)"));
  return page;
}

QWidget *CALIBRATION_OPTIONS_DIALOG::BuildTextTab(int index) {
  auto *page = new QWidget;
  auto *layout = new QVBoxLayout(page);
  // The ids run on from the first: index 9 gives 8794 for the text and 8807 for the check box. An
  // eleventh text would land on 8795, the id of the tab widget, so the ids must move before
  // EXTRA_TEXTS grows.
  layout->addWidget(Edit(page, IDC_EXTRA_TEXT_0 + index, 60));
  layout->addWidget(
      Registered(new QCheckBox(QStringLiteral("Include This"), page), IDC_INCLUDE_TEXT_0 + index));
  layout->addStretch(1);
  return page;
}

// Links control ids with the addresses of their variables in Values. The address is untyped, so
// the compiler does not check the pairing: DLGFIELD_LONG goes with int32_t, DLGFIELD_DOUBLE with
// double, DLGFIELD_STRING with QString, and the check boxes with int16_t. A dialog cannot be
// copied, so the addresses hold for its life.
void CALIBRATION_OPTIONS_DIALOG::BuildFieldTable() {
  const auto text = [](int id, int16_t length, void *variable) {
    return DLGFIELD_ROW{uint32_t(id), length, 0x0045, nullptr, DLGFIELD_STRING, variable, nullptr, nullptr};
  };
  const auto row = [](int id, int16_t length, uint16_t flags, int32_t type, void *variable) {
    return DLGFIELD_ROW{uint32_t(id), length, flags, nullptr, type, variable, nullptr, nullptr};
  };
  VALUES &v = Values;
  size_t n = 0;
  Table[n++] = DLGFIELD_ROW{0, 0, 0, nullptr, 0, nullptr, nullptr, DLGFIELD_SKIP};
  Table[n++] = row(IDC_NEXT_CERT, 8, 0x0101, DLGFIELD_LONG, &v.NextCert);
  Table[n++] = text(IDC_STANDARD, 30, &v.Standard);
  Table[n++] = text(IDC_COMPANY, 40, &v.CompanyName);
  // The header lines have a length of 50 here though their fields are sized for 40 characters; the
  // two numbers are independent.
  Table[n++] = text(IDC_HEADER1, 50, &v.Header1);
  Table[n++] = text(IDC_HEADER2, 50, &v.Header2);
  Table[n++] = text(IDC_HEADER3, 50, &v.Header3);
  Table[n++] = text(IDC_QUALITY_MANAGER, 30, &v.QualityManager);
  Table[n++] = text(IDC_LAB_NUMBER, 20, &v.LabNumber);
  Table[n++] = row(IDC_DEVICE_ACCURACY, 8, 0x0805, DLGFIELD_DOUBLE, &v.DevAc);
  Table[n++] = row(IDC_TRANSDUCER_UNCERTAINTY, 8, 0x0805, DLGFIELD_DOUBLE, &v.TranUn);
  Table[n++] = row(IDC_DEVICE_UNCERTAINTY, 8, 0x0805, DLGFIELD_DOUBLE, &v.DevUn);
  // Check boxes carry no text, hence length 0 and DLGFIELD_NONE.
  Table[n++] = row(IDC_ACCEPT_LOW, 0, 0x0002, DLGFIELD_NONE, &v.AcceptLow);
  Table[n++] = row(IDC_RECAL_MONTHS, 3, 0x0025, DLGFIELD_LONG, &v.RecalMonths);
  Table[n++] = row(IDC_RECAL_WEEKS, 3, 0x0025, DLGFIELD_LONG, &v.RecalWarningWeeks);
  Table[n++] = row(IDC_SIGNATURE, 0, 0x0002, DLGFIELD_NONE, &v.AddSignature);
  Table[n++] = row(IDC_RESTRICT, 0, 0x0002, DLGFIELD_NONE, &v.RestrictToList);
  Table[n++] = row(IDC_IMAGE_LEFT, 8, 0x0405, DLGFIELD_DOUBLE, &v.ImageLeft);
  Table[n++] = row(IDC_IMAGE_TOP, 8, 0x0405, DLGFIELD_DOUBLE, &v.ImageTop);
  Table[n++] = row(IDC_IMAGE_WIDTH, 8, 0x0405, DLGFIELD_DOUBLE, &v.ImageWidth);
  for (int i = 0; i < EXTRA_TEXTS; ++i)
    Table[n++] = row(IDC_EXTRA_TEXT_0 + i, 250, 0x0005, DLGFIELD_STRING, &v.ExtraTexts[size_t(i)]);
  for (int i = 0; i < EXTRA_TEXTS; ++i)
    Table[n++] = row(IDC_INCLUDE_TEXT_0 + i, 0, 0x0002, DLGFIELD_NONE, &v.IncludeTexts[size_t(i)]);
  // The table is passed on as a bare pointer without a count, so this empty row has to close it.
  // It lands at index 40, after 20 fixed rows and 20 for the ten texts, and Table has 42 entries;
  // more than one further field needs a larger array.
  Table[n] = DLGFIELD_ROW{};
}
