// The calibration options dialog driven as a user would, on SQLite and PostgreSQL, with what it
// stored read back by sqlite3 or psql: the defaults of an empty database, every option written by
// OK, the port test on a pseudo-terminal, a missing device and a file that is no terminal, the
// models saved as differences in one transaction, the logo copied or removed, and the one-line
// entry dialog.
#include <pty.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QTabWidget>

#include "cal_options_test_support.h"
#include "cert_fault_support.h"
#include "database/app_database.h"
#include "database/system_parameters.h"
#include "foundation/com_ports.h"
#include "foundation/locale_numbers.h"
#include "ui/controls/combo_box.h"
#include "ui/lists/list_control.h"

namespace {

using D = CALIBRATION_OPTIONS_DIALOG;

class CalOptions : public CAL_OPTIONS_TEST {
 protected:
  void TearDown() override {
    ResetComPortDefaults();
    CAL_OPTIONS_TEST::TearDown();
  }
  QString Parameters(const QString &names) {
    return Oracle(u"select Name||'='||coalesce(Value,'<null>') from System_Parameters where Name in ("_qs +
                  names + u") order by Name"_qs);
  }
  QStringList ModelRows() {
    return Oracle(
               u"select Id||':'||Name||':'||coalesce(cast(Device_Accuracy as varchar(20)),'-') from "
               "Test_Device_Models order by Id"_qs)
        .split(u'\n', Qt::SkipEmptyParts);
  }
  static QStringList ListedModels(D &dialog) {
    QStringList names;
    for (int row = 0; row < dialog.GetModelList()->GetItemCount(); ++row)
      names << dialog.GetModelList()->GetItemText(row, 0);
    return names;
  }
  static int Row(D &dialog, const QString &name) {
    for (int row = 0; row < dialog.GetModelList()->GetItemCount(); ++row)
      if (dialog.GetModelList()->GetItemText(row, 0) == name) return row;
    return -1;
  }
  static void Select(D &dialog, const QString &name) {
    dialog.GetModelList()->ClearSelection();
    dialog.GetModelList()->SelectItem(Row(dialog, name), true);
  }
  // One change of each kind before OK: Alpha deleted, Beta renamed "Beta 2", `added` added, the
  // standard's text changed.
  static void EditModels(D &dialog, const QString &added) {
    Select(dialog, u"Alpha"_qs);
    dialog.OnDeleteModel();
    Select(dialog, u"Beta"_qs);
    AnswerEntry([](COMMENTS_DIALOG &entry) { Type(entry, u"Beta 2"_qs); });
    dialog.OnChangeModel();
    AnswerEntry([added](COMMENTS_DIALOG &entry) { Type(entry, added); });
    dialog.OnAddModel();
    Control(&dialog, D::IDC_STANDARD)->setText(u"changed"_qs);
  }
};

ZEP_BACKENDS(CalOptions);

TEST_P(CalOptions, AnEmptyDatabaseShowsTheDefaultsAndKeepsTheLogoPlace) {
  ASSERT_EQ(
      Oracle(u"select count(*) from System_Parameters where Name in ('NextCert','ImageLeft','Port')"_qs),
      u"0"_qs);
  D dialog;
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), u"Calibration Options"_qs);
  ASSERT_EQ(dialog.GetTabs()->count(), D::TAB_COUNT);
  EXPECT_EQ(dialog.GetTabs()->tabText(2), u"Models"_qs);
  EXPECT_EQ(dialog.GetTabs()->tabText(14), u"Text(10)"_qs);
  EXPECT_EQ(dialog.GetTabs()->currentIndex(), 0);

  EXPECT_EQ(Control(&dialog, D::IDC_NEXT_CERT)->text(), u"1"_qs);
  const struct {
    int Id;
    double Value;
  } decimals[] = {{D::IDC_DEVICE_ACCURACY, 0.5},     {D::IDC_TRANSDUCER_UNCERTAINTY, 0.7},
                  {D::IDC_DEVICE_UNCERTAINTY, 0.13}, {D::IDC_IMAGE_LEFT, 0.1},
                  {D::IDC_IMAGE_TOP, 0.1},           {D::IDC_IMAGE_WIDTH, 3}};
  for (const auto &d : decimals)
    EXPECT_DOUBLE_EQ(ParseLocaleDouble(Control(&dialog, d.Id)->text()), d.Value) << d.Id;
  EXPECT_TRUE(Control<QCheckBox>(&dialog, D::IDC_ACCEPT_LOW)->isChecked());
  EXPECT_FALSE(Control<QCheckBox>(&dialog, D::IDC_SIGNATURE)->isChecked());
  for (int i = 0; i < D::EXTRA_TEXTS; ++i)
    EXPECT_TRUE(Control<QCheckBox>(&dialog, D::IDC_INCLUDE_TEXT_0 + i)->isChecked()) << i;
  EXPECT_EQ(Control(&dialog, D::IDC_RECAL_MONTHS)->text(), QString());
  EXPECT_EQ(Control<COMBOBOX>(&dialog, D::IDC_PORT)->currentText(), u"None"_qs);
  EXPECT_EQ(Control<COMBOBOX>(&dialog, D::IDC_BAUD_RATE)->currentText(), u"9600"_qs);
  // Only the logo's place was written on opening.
  EXPECT_EQ(Parameters(u"'ImageLeft','ImageTop','ImageWidth','NextCert','Port'"_qs),
            u"ImageLeft=0.100000\nImageTop=0.100000\nImageWidth=3.000000"_qs);
  EXPECT_EQ(dialog.GetModelList()->GetItemCount(), 0);
  EXPECT_TRUE(Messages.isEmpty()) << Messages.join(u'\n').toStdString();
  EXPECT_TRUE(DB_TEST::TakeReports().empty());
}

TEST_P(CalOptions, OkWritesEveryOptionAndTellsWhetherTheRecalibrationChanged) {
  D dialog;
  dialog.show();
  Control(&dialog, D::IDC_NEXT_CERT)->setText(u"0"_qs);
  EXPECT_FALSE(PressOk(dialog));
  EXPECT_EQ(Messages.size(), 1);
  EXPECT_EQ(dialog.GetTabs()->currentIndex(), 0);
  // A wrong figure on a tab not shown brings its tab up.
  Control(&dialog, D::IDC_NEXT_CERT)->setText(u"42"_qs);
  Control(&dialog, D::IDC_DEVICE_ACCURACY)->setText(u"x"_qs);
  EXPECT_FALSE(PressOk(dialog));
  EXPECT_EQ(dialog.GetTabs()->currentIndex(), 1);
  Messages.clear();

  Control(&dialog, D::IDC_DEVICE_ACCURACY)->setText(u"0.25"_qs);
  Control(&dialog, D::IDC_STANDARD)->setText(u"  ISO 6789 "_qs);
  Control(&dialog, D::IDC_COMPANY)->setText(u"O'Brien & Sons"_qs);
  Control(&dialog, D::IDC_LAB_NUMBER)->setText(u"L-17"_qs);
  Control<QCheckBox>(&dialog, D::IDC_ACCEPT_LOW)->setChecked(false);
  Control<QCheckBox>(&dialog, D::IDC_RESTRICT)->setChecked(true);
  Control(&dialog, D::IDC_IMAGE_LEFT)->setText(u"1.5"_qs);
  Control(&dialog, D::IDC_EXTRA_TEXT_0 + 3)->setText(u"Traceable to national standards"_qs);
  Control<QCheckBox>(&dialog, D::IDC_INCLUDE_TEXT_0 + 5)->setChecked(false);
  ASSERT_TRUE(PressOk(dialog));
  EXPECT_FALSE(dialog.RecalibrationChanged);  // only texts changed
  EXPECT_EQ(
      Parameters(u"'Port','BaudRate','NextCert','Standard','CompanyName','LabNumber','DevAc','TranUn',"
                 "'AcceptLow','TestDeviceModelRestrictToList','ImageLeft','ExtraTxt3','IncTxt5','IncTxt4',"
                 "'Header1','RecalMonths'"_qs),
      u"AcceptLow=0\nBaudRate=9600\nCompanyName=O'Brien & Sons\nDevAc=0.250000\nExtraTxt3=Traceable to "
      "national standards\nHeader1=<null>\nImageLeft=1.500000\nIncTxt4=1\nIncTxt5=0\nLabNumber=L-17\n"
      "NextCert=42\nPort=None\nRecalMonths=0\nStandard=ISO 6789\nTestDeviceModelRestrictToList=1\n"
      "TranUn=0.700000"_qs);
  // Every option of the dialog is a row now.
  EXPECT_EQ(
      Oracle(u"select count(*) from System_Parameters where Name in ('Port','BaudRate','NextCert','Standard',"
             "'CompanyName','Header1','Header2','Header3','QualityManager','LabNumber','DevAc','TranUn',"
             "'DevUn','AcceptLow','RecalMonths','RecalWarningWeeks','AddSignature',"
             "'TestDeviceModelRestrictToList','ImageLeft','ImageTop','ImageWidth') or Name like 'ExtraTxt_' "
             "or Name like 'IncTxt_'"_qs),
      u"41"_qs);

  // The months changed: the caller refreshes the tree and the recalibration lists.
  D again;
  again.show();
  EXPECT_EQ(Control(&again, D::IDC_NEXT_CERT)->text(), u"42"_qs);
  EXPECT_FALSE(Control<QCheckBox>(&again, D::IDC_INCLUDE_TEXT_0 + 5)->isChecked());
  Control(&again, D::IDC_RECAL_WEEKS)->setText(u"3"_qs);
  ASSERT_TRUE(PressOk(again));
  EXPECT_TRUE(again.RecalibrationChanged);
  EXPECT_EQ(Parameters(u"'RecalWarningWeeks'"_qs), u"RecalWarningWeeks=3"_qs);
  EXPECT_TRUE(Messages.isEmpty()) << Messages.join(u'\n').toStdString();
}

// A tester port outside /dev (a link of the user's own, ':' and ',' in its name as in the
// stable /dev/serial links) shows as typed when the options open again, opens, and stays the port.
TEST_P(CalOptions, ATypedPortOutsideDevIsKeptAndOpened) {
  int master = -1, slave = -1;
  char name[256] = {};
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  ::close(slave);
  const QString link = TEST_ENV::MakeTempDir(u"ports"_qs) + u"/usb-Tester_1:2,3-if00-port0"_qs;
  ASSERT_TRUE(QFile::link(QString::fromLocal8Bit(name), link));
  ASSERT_TRUE(SetSystemParameter(u"Port"_qs, link));
  D dialog;
  dialog.show();
  EXPECT_EQ(Control<COMBOBOX>(&dialog, D::IDC_PORT)->currentText(), link);
  ASSERT_TRUE(PressOk(dialog)) << Messages.join(u'\n').toStdString();
  EXPECT_EQ(Parameters(u"'Port'"_qs), u"Port="_qs + link);
  ::close(master);
}

TEST_P(CalOptions, APortMustOpenAsATerminalOrTheDialogStaysOpen) {
  int master = -1, slave = -1;
  char name[256] = {};
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  const QString pty = QString::fromLocal8Bit(name);
  ::close(slave);
  // COM1 is the pseudo-terminal.
  SetSerialDeviceSource([pty] { return QList<SERIAL_DEVICE>{{pty, pty, u"Test UART"_qs}}; });
  std::map<unsigned, QString> table;
  SetComPortStore({[&table] { return table; }, [&table](unsigned n, const QString &p) { table[n] = p; }});
  const QString notTerminal = TEST_ENV::MakeTempDir(u"ports"_qs) + u"/plain-file"_qs;
  QFile(notTerminal).open(QIODevice::WriteOnly);

  D dialog;
  dialog.show();
  auto *port = Control<COMBOBOX_WITH_COLUMNS>(&dialog, D::IDC_PORT);
  ASSERT_EQ(port->count(), 2);
  EXPECT_TRUE(port->itemText(1).startsWith(u"COM1\tTest UART"_qs)) << port->itemText(1).toStdString();
  for (const QString &bad : {u"/dev/ttyZEP404"_qs, notTerminal}) {
    Messages.clear();
    Styles.clear();
    dialog.GetTabs()->setCurrentIndex(0);
    port->setEditText(bad);
    EXPECT_FALSE(PressOk(dialog)) << bad.toStdString();
    ASSERT_EQ(Messages, QStringList{u"Unable to open serial port "_qs + bad + u"."_qs});
    EXPECT_EQ(Styles[0] & 0xF0u, 0x30u);
    EXPECT_EQ(dialog.GetTabs()->currentIndex(), 3);
  }
  EXPECT_EQ(Oracle(u"select count(*) from System_Parameters where Name='Port'"_qs), u"0"_qs);

  port->setCurrentIndex(1);
  Control<COMBOBOX>(&dialog, D::IDC_BAUD_RATE)->setCurrentIndex(0);
  ASSERT_TRUE(PressOk(dialog));
  EXPECT_EQ(Parameters(u"'Port','BaudRate'"_qs), u"BaudRate=38400\nPort=COM1"_qs);

  // A device path typed in stays as it is, and shows so next time.
  D typed;
  typed.show();
  EXPECT_EQ(Control<COMBOBOX>(&typed, D::IDC_PORT)->currentText().section(u'\t', 0, 0), u"COM1"_qs);
  Control<COMBOBOX>(&typed, D::IDC_PORT)->setEditText(pty);
  ASSERT_TRUE(PressOk(typed));
  D shown;
  shown.show();
  EXPECT_EQ(Control<COMBOBOX>(&shown, D::IDC_PORT)->currentText(), pty);
  // "None" saves without touching a port.
  Control<COMBOBOX>(&shown, D::IDC_PORT)->setCurrentIndex(0);
  ::close(master);
  ASSERT_TRUE(PressOk(shown));
  EXPECT_EQ(Parameters(u"'Port'"_qs), u"Port=None"_qs);
  EXPECT_EQ(Messages.size(), 1);  // the last refusal only
}

TEST_P(CalOptions, ModelsAreSavedAsTheirDifferencesInOneTransaction) {
  Oracle(u"insert into Test_Device_Models(Name,Device_Accuracy) values('Alpha',0.25)"_qs);
  Oracle(u"insert into Test_Device_Models(Name,Device_Accuracy) values('Beta',0.5)"_qs);
  Oracle(u"insert into Test_Device_Models(Name,Device_Accuracy) values('Gamma',1)"_qs);
  const QStringList before = ModelRows();
  ASSERT_EQ(before.size(), 3);

  D dialog;
  dialog.show();
  ASSERT_EQ(ListedModels(dialog), QStringList({u"Alpha"_qs, u"Beta"_qs, u"Gamma"_qs}));
  dialog.GetModelList()->ClearSelection();
  dialog.UpdateModelButtons();
  EXPECT_FALSE(Control<QPushButton>(&dialog, D::IDC_CHANGE_MODEL)->isEnabled());
  EXPECT_FALSE(Control<QPushButton>(&dialog, D::IDC_DELETE_MODEL)->isEnabled());

  // A name equal but for case is refused and asked again; Cancel ends the loop.
  QString caption, label;
  int limit = 0;
  AnswerEntry([&](COMMENTS_DIALOG &entry) {
    caption = entry.windowTitle();
    label = Control<QLabel>(&entry, COMMENTS_DIALOG::IDC_LABEL)->text();
    limit = Control(&entry, COMMENTS_DIALOG::IDC_TEXT)->maxLength();
    AnswerEntry([](COMMENTS_DIALOG &second) {
      EXPECT_EQ(Control(&second, COMMENTS_DIALOG::IDC_TEXT)->text(), u"bETA"_qs);
      second.OnCancel();
    });
    Type(entry, u"bETA"_qs);
  });
  dialog.OnAddModel();
  EXPECT_EQ(caption, u"Add Test Device Model"_qs);
  EXPECT_EQ(label, u"Model :"_qs);
  EXPECT_EQ(limit, 30);
  EXPECT_EQ(Messages, QStringList{u"That Test Device Model is already in the list."_qs});
  EXPECT_EQ(dialog.GetModelList()->GetItemCount(), 3);

  AnswerEntry([](COMMENTS_DIALOG &entry) { Type(entry, u"  Delta  "_qs); });
  dialog.OnAddModel();
  EXPECT_EQ(dialog.GetModelList()->GetFirstSelected(), Row(dialog, u"Delta"_qs));
  dialog.UpdateModelButtons();
  EXPECT_TRUE(Control<QPushButton>(&dialog, D::IDC_CHANGE_MODEL)->isEnabled());
  Select(dialog, u"Beta"_qs);
  AnswerEntry([](COMMENTS_DIALOG &entry) {
    EXPECT_EQ(entry.windowTitle(), u"Change Test Device Model"_qs);
    Type(entry, u"BETA"_qs);  // a change of case only is a rename too
  });
  dialog.OnChangeModel();
  Select(dialog, u"Gamma"_qs);
  dialog.OnDeleteModel();
  ASSERT_EQ(ListedModels(dialog), QStringList({u"Alpha"_qs, u"BETA"_qs, u"Delta"_qs}));
  Messages.clear();
  ASSERT_TRUE(PressOk(dialog));

  // Alpha and Beta keep their ids and accuracy figures; Gamma went, Delta is new.
  const QStringList after = ModelRows();
  ASSERT_EQ(after.size(), 3);
  EXPECT_EQ(after[0], before[0]);
  EXPECT_EQ(after[1], QString(before[1]).replace(u"Beta"_qs, u"BETA"_qs));
  EXPECT_TRUE(after[2].endsWith(u":Delta:-"_qs)) << after[2].toStdString();
  EXPECT_TRUE(Messages.isEmpty());
}

TEST_P(CalOptions, AFailedSaveOfTheModelsLeavesTheTableAndKeepsTheDialogOpen) {
  Oracle(u"insert into Test_Device_Models(Name,Device_Accuracy) values('Alpha',0.25)"_qs);
  Oracle(u"insert into Test_Device_Models(Name,Device_Accuracy) values('Beta',0.5)"_qs);
  const QStringList before = ModelRows();
  // The database refuses one name.
  if (IsPostgres())
    Oracle(u"alter table Test_Device_Models add constraint no_fail check (Name <> 'FAIL')"_qs);
  else
    Oracle(
        u"create trigger no_fail before insert on Test_Device_Models when new.Name='FAIL' "
        "begin select raise(abort,'refused'); end"_qs);
  D dialog;
  dialog.show();
  EditModels(dialog, u"FAIL"_qs);
  DB_TEST::TakeReports();
  EXPECT_FALSE(PressOk(dialog));
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_FALSE(DB_TEST::TakeReports().empty());
  EXPECT_EQ(ModelRows(), before);
  // Nothing else was written either.
  EXPECT_EQ(Oracle(u"select count(*) from System_Parameters where Name='Standard'"_qs), u"0"_qs);
  // The list is kept: once the name is put right, OK saves it.
  Select(dialog, u"FAIL"_qs);
  AnswerEntry([](COMMENTS_DIALOG &entry) { Type(entry, u"Fine"_qs); });
  dialog.OnChangeModel();
  ASSERT_TRUE(PressOk(dialog));
  EXPECT_EQ(Oracle(u"select Name from Test_Device_Models order by Name"_qs), u"Beta 2\nFine"_qs);
}

// The database fails as a whole while the models are saved (a full disk, an I/O error, a
// read-only database; at the first write, the last, the commit): one message that says so, no raw
// database box, no option changed, the dialog open with the list as the user left it.
TEST_P(CalOptions, AStorageFaultDuringTheModelsIsToldOnceAndChangesNothing) {
  Oracle(u"insert into Test_Device_Models(Name,Device_Accuracy) values('Alpha',0.25)"_qs);
  Oracle(u"insert into Test_Device_Models(Name,Device_Accuracy) values('Beta',0.5)"_qs);
  const QStringList before = ModelRows();
  SORTED_REPORTS reports;
  D dialog;
  dialog.show();
  EditModels(dialog, u"Delta"_qs);
  const struct {
    const STORAGE_FAULT &Fault;
    int AtWrite;  // 0: at the commit
    bool RollsBack;
  } cases[] = {{STORAGE_FAULTS[0], 1, true}, {STORAGE_FAULTS[1], 3, false}, {STORAGE_FAULTS[2], 0, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 at %2").arg(QLatin1String(c.Fault.Name)).arg(c.AtWrite).toStdString());
    Messages.clear();
    SORTED_REPORTS::Clear();
    {
      INJECTED_FAULT fault(IsPostgres(), c.Fault, c.AtWrite, c.AtWrite == 0, c.RollsBack);
      EXPECT_FALSE(PressOk(dialog));
      EXPECT_EQ(fault.Failures(), 1);
    }
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(Messages.size(), 1) << Messages.join(u"\n---\n"_qs).toStdString();
    EXPECT_TRUE(Messages[0].startsWith(u"The test device models could not be saved: "_qs))
        << Messages[0].toStdString();
    EXPECT_TRUE(Messages[0].contains(QLatin1String(c.Fault.Cause))) << Messages[0].toStdString();
    EXPECT_TRUE(SORTED_REPORTS::Shown().isEmpty()) << qPrintable(SORTED_REPORTS::Shown().join(u'\n'));
    EXPECT_EQ(ModelRows(), before);
    EXPECT_EQ(Oracle(u"select count(*) from System_Parameters where Name='Standard'"_qs), u"0"_qs);
    EXPECT_EQ(ListedModels(dialog), QStringList({u"Beta 2"_qs, u"Delta"_qs}));
  }
  // The disk has room again: the same OK saves it all.
  Messages.clear();
  ASSERT_TRUE(PressOk(dialog));
  EXPECT_TRUE(Messages.isEmpty()) << Messages.join(u'\n').toStdString();
  EXPECT_EQ(Oracle(u"select Name from Test_Device_Models order by Name"_qs), u"Beta 2\nDelta"_qs);
  EXPECT_EQ(Oracle(u"select Value from System_Parameters where Name='Standard'"_qs), u"changed"_qs);
}

TEST_P(CalOptions, APickedLogoIsCopiedAndARemovedOneIsCleared) {
  const QString first = PickedLogo = MakeLogo(u"Mark.BMP"_qs, Qt::red);
  const QString copy = QFileInfo(DefaultDatabaseFilePath()).absoluteDir().filePath(u"logo.bmp"_qs);
  {
    D dialog;
    dialog.show();
    // The program's default logo until one is picked.
    EXPECT_TRUE(Control<QWidget>(&dialog, D::IDC_LOGO_PICTURE)->isVisible());
    dialog.OnChangeLogo();
    EXPECT_FALSE(Control<QLabel>(&dialog, D::IDC_NOT_SET)->isVisible());
    EXPECT_TRUE(Control<QWidget>(&dialog, D::IDC_LOGO_PICTURE)->isVisible());
    EXPECT_TRUE(Control<QWidget>(&dialog, D::IDC_REMOVE_LOGO)->isVisible());
    ASSERT_TRUE(PressOk(dialog));
  }
  ASSERT_TRUE(QFile::exists(copy)) << copy.toStdString();
  EXPECT_EQ(QImage(copy).pixelColor(10, 10), QColor(Qt::red));
  EXPECT_EQ(Parameters(u"'LogoFilename','OriginalLogoFilename'"_qs),
            u"LogoFilename="_qs + copy + u"\nOriginalLogoFilename="_qs + PickedLogo);
  QFile::remove(copy);

  // Picked again, then removed with "X": OK clears the logo and copies nothing.
  D dialog;
  dialog.show();
  // The copy is gone: nothing to show.
  EXPECT_TRUE(Control<QLabel>(&dialog, D::IDC_NOT_SET)->isVisible());
  EXPECT_FALSE(Control<QWidget>(&dialog, D::IDC_REMOVE_LOGO)->isVisible());
  PickedLogo = MakeLogo(u"other.jpg"_qs, Qt::blue);
  dialog.OnChangeLogo();
  EXPECT_EQ(PickerStarts.value(1), first);  // the chooser starts at the file picked last time
  dialog.OnRemoveLogo();
  EXPECT_TRUE(Control<QLabel>(&dialog, D::IDC_NOT_SET)->isVisible());
  EXPECT_FALSE(Control<QWidget>(&dialog, D::IDC_REMOVE_LOGO)->isVisible());
  ASSERT_TRUE(PressOk(dialog));
  EXPECT_FALSE(QFile::exists(copy));
  EXPECT_FALSE(QFile::exists(QFileInfo(copy).dir().filePath(u"logo.jpg"_qs)));
  EXPECT_EQ(Parameters(u"'LogoFilename'"_qs), u"LogoFilename=<null>"_qs);
  EXPECT_TRUE(Messages.isEmpty()) << Messages.join(u'\n').toStdString();
}

TEST_P(CalOptions, TheEntryDialogRefusesAnEmptyText) {
  COMMENTS_DIALOG plain(nullptr);
  plain.show();
  EXPECT_EQ(plain.windowTitle(), u"Comments"_qs);
  EXPECT_EQ(Control<QLabel>(&plain, COMMENTS_DIALOG::IDC_LABEL)->text(), u"Comments :"_qs);
  Control(&plain, COMMENTS_DIALOG::IDC_TEXT)->setText(u"  "_qs);
  ASSERT_TRUE(PressOk(plain));  // empty allowed
  EXPECT_EQ(plain.Text, QString());

  COMMENTS_DIALOG entry(nullptr, u"Value"_qs, false, 2, u"Code :"_qs);
  entry.show();
  EXPECT_EQ(entry.windowTitle(), u"Value"_qs);
  EXPECT_EQ(Control(&entry, COMMENTS_DIALOG::IDC_TEXT)->maxLength(), 2);
  Control(&entry, COMMENTS_DIALOG::IDC_TEXT)->setText(u" \t"_qs);
  EXPECT_FALSE(PressOk(entry));
  EXPECT_EQ(Messages, QStringList{u"Please enter a value."_qs});
  Control(&entry, COMMENTS_DIALOG::IDC_TEXT)->setText(u" A"_qs);
  ASSERT_TRUE(PressOk(entry));
  EXPECT_EQ(entry.Text, u"A"_qs);
}

}  // namespace
