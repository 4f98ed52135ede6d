#pragma once
// CALIBRATION_OPTIONS_DIALOG: the program-wide options of calibration and certificates on 15
// tabs: the next certificate number and the laboratory's texts, the logo and its place (with a
// live preview of a sample certificate), the calibration device's accuracy figures, the test
// device models, the calibration tester's serial port, the recalibration periods and ten texts
// for the foot of certificates. Everything is kept as system parameters, the models in
// Test_Device_Models. Made on the stack by the main frame's Calibration Options command; UI
// thread only.
#include <QPointer>
#include <QRect>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

#include "certificates/widgets/options_preview.h"
#include "ui/controls/dialog_with_clear.h"
#include "ui/controls/dlgfield.h"

class DATABASE;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTimer;
class COMBOBOX;
class COMBOBOX_WITH_COLUMNS;
class LIST_CONTROL;
class PICTURE_WND;
class SHADE_BUTTONST;

class CALIBRATION_OPTIONS_DIALOG : public DIALOG_WITH_CLEAR {
  Q_OBJECT
 public:
  enum : int {
    IDD = 2021,
    IDC_NEXT_CERT = 8401,
    IDC_ACCEPT_LOW = 8402,
    IDC_PORT = 8406,
    IDC_MODELS = 8407,
    IDC_STANDARD = 7586,
    IDC_COMPANY = 8689,
    IDC_HEADER1 = 8690,
    IDC_HEADER2 = 8691,
    IDC_HEADER3 = 8692,
    IDC_QUALITY_MANAGER = 8693,
    IDC_LAB_NUMBER = 8694,
    IDC_DEVICE_ACCURACY = 8695,
    IDC_TRANSDUCER_UNCERTAINTY = 8696,
    IDC_DEVICE_UNCERTAINTY = 8697,
    IDC_BAUD_RATE = 8651,
    IDC_RECAL_MONTHS = 8701,
    IDC_RECAL_WEEKS = 8702,
    IDC_SIGNATURE = 8727,
    IDC_RESTRICT = 8730,
    IDC_IMAGE_LEFT = 8735,
    IDC_IMAGE_TOP = 8734,
    IDC_IMAGE_WIDTH = 8736,
    IDC_LOGO_PLACE = 8733,
    IDC_LOGO_PICTURE = 1111,
    IDC_NOT_SET = 8737,
    IDC_REMOVE_LOGO = 8739,
    IDC_CHANGE_LOGO = 8719,
    IDC_PREVIEW = 8720,
    IDC_ADD_MODEL = 7178,
    IDC_CHANGE_MODEL = 8728,
    IDC_DELETE_MODEL = 7179,
    IDC_TABS = 8795,
    IDC_SERIAL_NOTE = 34094,
    IDC_EXTRA_TEXT_0 = 8785,
    IDC_INCLUDE_TEXT_0 = 8798,
  };
  static constexpr int TAB_COUNT = 15;
  static constexpr int EXTRA_TEXTS = 10;
  static constexpr int MODEL_NAME_LENGTH = 30;

  explicit CALIBRATION_OPTIONS_DIALOG(QWidget *parent = nullptr);
  ~CALIBRATION_OPTIONS_DIALOG() override;
  QString GetDialogName() const override { return QStringLiteral("CalibrationOptionsDialog"); }

  // Set by OK when the recalibration months or warning weeks changed: the caller then refreshes
  // the tool tree and the recalibration lists.
  bool RecalibrationChanged = false;

  // Where a saved port goes besides the database (the application's copy; installed at start-up).
  static void SetPortHook(std::function<void(const QString &port)> hook);
  // The logo file chooser (title, starting file, filter) → the chosen path or empty; tests
  // install their own.
  using LOGO_PICKER = std::function<QString(QWidget *parent, const QString &title, const QString &start)>;
  static void SetLogoPicker(LOGO_PICKER picker);

  // The commands (public so the keyboard and tests reach them as the buttons do).
  void OnAddModel();
  void OnChangeModel();
  void OnDeleteModel();
  void OnChangeLogo();
  void OnRemoveLogo();
  void OnPreview();
  // Timer 1: Change and Delete only while a model is selected.
  void UpdateModelButtons();

  OPTIONS_PREVIEW_WINDOW &GetPreview() { return Preview; }
  QTabWidget *GetTabs() const { return Tabs; }
  LIST_CONTROL *GetModelList() const { return Models; }

 protected:
  bool OnInitDialog() override;
  bool DoDataExchange(bool saving) override;
  // The preview goes with the dialog.
  void done(int result) override;

 private:
  struct VALUES {
    int32_t NextCert = 1;
    QString Standard, CompanyName, Header1, Header2, Header3, QualityManager, LabNumber;
    double DevAc = 0.5, TranUn = 0.7, DevUn = 0.13;
    int16_t AcceptLow = 1;
    int32_t RecalMonths = 0, RecalWarningWeeks = 0;
    int16_t AddSignature = 0, RestrictToList = 0;
    double ImageLeft = 0.1, ImageTop = 0.1, ImageWidth = 3;
    std::array<QString, EXTRA_TEXTS> ExtraTexts;
    std::array<int16_t, EXTRA_TEXTS> IncludeTexts{};
  };

  // cal_options_dialog_layout.cpp
  void BuildTabs();
  QWidget *BuildCompanyTab();
  QWidget *BuildAccuracyTab();
  QWidget *BuildModelsTab();
  QWidget *BuildSerialTab();
  QWidget *BuildRecalibrationTab();
  QWidget *BuildTextTab(int index);
  void BuildFieldTable();

  // cal_options_dialog.cpp
  void LoadValues();
  void LoadPort();
  bool SavePort(QString &port);
  void SaveValues(const QString &port);
  void ShowFieldTab();

  // cal_options_dialog_models.cpp
  void LoadModels();
  bool SaveModels();
  // SaveModels' transaction on `db`: false when any write or the commit failed (nothing kept).
  bool WriteModels(DATABASE &db);
  void FitModelColumn();

  // cal_options_dialog_logo.cpp
  void LoadLogo();
  bool ShowLogo(const QString &path);
  void HideLogo();
  void SaveLogo();
  void OnImagePlaceEdited();

  VALUES Values;
  DLGFIELD Fields;
  std::array<DLGFIELD_ROW, 22 + 2 * EXTRA_TEXTS> Table{};
  int32_t LoadedRecalMonths = 0;
  int32_t LoadedRecalWarningWeeks = 0;
  QString CurrentLogoFile;
  QString NewLogoFile;
  bool LogoRemoved = false;
  QRect LogoRect;
  OPTIONS_PREVIEW_WINDOW Preview;
  QList<int64_t> LoadedModelIds;

  QTabWidget *Tabs = nullptr;
  LIST_CONTROL *Models = nullptr;
  PICTURE_WND *Picture = nullptr;
  QLabel *NotSet = nullptr;
  SHADE_BUTTONST *RemoveLogo = nullptr;
  COMBOBOX_WITH_COLUMNS *Port = nullptr;
  COMBOBOX *BaudRate = nullptr;
  QPushButton *ChangeModel = nullptr;
  QPushButton *DeleteModel = nullptr;
  QLineEdit *ImageLeftEdit = nullptr;
  QLineEdit *ImageTopEdit = nullptr;
  QLineEdit *ImageWidthEdit = nullptr;
  QTimer *ButtonTimer = nullptr;
};

// The Calibration Options command: runs the dialog; true after OK, with recalibrationChanged
// telling whether the tree and the recalibration lists need a refresh.
bool ShowCalibrationOptions(QWidget *parent, bool &recalibrationChanged);
