// APP's start-up and shut-down, and its command line.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QSysInfo>
#include <QThread>

#include "app/about_dialog.h"
#include "app/app.h"
#include "app/app_helpers.h"
#include "app/app_register_views.h"
#include "app/backup_restore.h"
#include "app/data_view_templates.h"
#include "app/frame_serial_tools.h"
#include "app/mainframe.h"
#include "app/app_view_services.h"
#include "app/frame_entry_points.h"
#include "app/frame_notifications.h"
#include "app/mainframe.h"
#include "app/single_instance.h"
#include "app/ui_doctemplate.h"
#include "app/tree_bar.h"
#include "app/serialtool_dialogs.h"
#include "certificates/widgets/cal_cert_printing.h"
#include "certificates/widgets/calibrate_dialog.h"
#include "certificates/widgets/cal_options_dialog.h"
#include "certificates/widgets/form_qt_printer_setup.h"
#include "certificates/widgets/calibrate_completion.h"
#include "certificates/widgets/recal_views.h"
#include "database/app_database.h"
#include "database/connection_pool.h"
#include "database/database_file_lock.h"
#include "database/query_ostrstream.h"
#include "database/recordset.h"
#include "database/system_parameters.h"
#include "foundation/app_services.h"
#include "foundation/file_iter.h"
#include "foundation/file_utils.h"
#include "foundation/regkey.h"
#include "foundation/string_table.h"
#include "foundation/version_info.h"
#include "foundation/wformat.h"
#include "foundation/widgets/window_tools.h"
#include "instruments/list_processor.h"
#include "instruments/zrig_test_receiver.h"
#include "ui/controls/app_message_box.h"
#include "ui/controls/buttonst.h"
#include "ui/controls/dlgfield.h"
#include "ui/controls/flat_button.h"
#include "ui/controls/new_messagebox.h"
#include "ui/lists/html_browser.h"

namespace {

constexpr int IDS_UNABLE_TO_SETUP_DATABASE = 134;
constexpr int IDS_NO_DATABASE_CONNECTION = 199;
constexpr int IDC_HAND_CURSOR = 7306;

bool OnUiThread() { return qApp && QThread::currentThread() == qApp->thread(); }

// The database set-up's own messages (no common data folder, a damaged or read-only file).
void OnDatabaseSetUpMessage(int, const QString &text) {
  if (APP *app = APP::Get()) {
    app->MainLog.Write(text, LOG_PLAIN);
    app->DoMessageBox(text, MB_ICONERROR);
  }
}

void OnDatabaseSetUpLog(const QString &line) {
  if (APP *app = APP::Get()) app->MainLog.Write(line, LOG_PLAIN);
}

// A database the program cannot write (the set-up has said so): the start only reads it.
bool DatabaseIsReadOnly() { return SetUpDatabaseAccess() == DATABASE_ACCESS::READ_ONLY; }

// Received bench-tester tests log to the main log and make every tester take the tool list
// again when they add a tool; the stored-test notice waits for the main frame.
void InstallTestReceiverServices() {
  ZRIG_RECEIVER_SERVICES services;
  services.Log = [](const QString &line) {
    if (APP *app = APP::Get()) app->MainLog.Write(line, LOG_PLAIN);
  };
  services.ClearReceivedTools = [] { APP::ClearZRigReceivedTools(); };
  // Each test taken shows in the synchronisation window; the link's thread hands the notice to
  // the UI thread, where the main frame (if it is still there) takes it in order.
  services.StoredTestTaken = [](TIME64 testTime) {
    QMetaObject::invokeMethod(
        qApp,
        [testTime] {
          MAINFRAME *frame = APP::Get() ? APP::Get()->GetMainFrame() : nullptr;
          if (frame) frame->OnNotification({WM_STORED_TEST_TAKEN, uint64_t(testTime.Seconds), 0, QString()});
        },
        Qt::QueuedConnection);
  };
  SetZRigReceiverServices(services);
  // Merged tester lists clear the received marks of every tester, in the merge's transaction.
  SetListReceivedMarks({[](DATABASE &db) { return APP::ClearZRigReceivedTemplates(&db); },
                        [](DATABASE &db) { return APP::ClearZRigReceivedTargets(&db); },
                        [](DATABASE &db) { return APP::ClearZRigReceivedTools(&db); },
                        [](DATABASE &db) { return APP::ClearZRigReceivedTransducers(&db); }});
}

// The processor architecture as the platform's codes number it (0 x86, 5 ARM, 6 Itanium, 9 x64,
// 12 ARM64; 0xFFFF unknown).
uint16_t ArchitectureCode() {
  const QString cpu = QSysInfo::currentCpuArchitecture();
  if (cpu == u"x86_64") return 9;
  if (cpu == u"i386") return 0;
  if (cpu == u"arm64") return 12;
  if (cpu.startsWith(u"arm")) return 5;
  if (cpu == u"ia64") return 6;
  return 0xFFFF;
}

// /Uninstall: deletes the program's own database file, but never while another instance holds
// the database (it would write on into a deleted file and lose everything at its exit). False
// when refused (the message has been shown); what happened goes to the main log.
bool UninstallDatabase(const QString &dsn) {
  APP *app = APP::Get();
  QString report;
  bool refused = false;
  if (!DATABASE_FILE_LOCK::HoldForDataSource(dsn) || !DATABASE_FILE_LOCK::TryExclusive()) {
    refused = true;
    report = QStringLiteral("the database is in use by another copy of the program; nothing was deleted.");
  } else if (DeleteDatabaseFile(dsn, &report)) {
    QFile::remove(DATABASE_FILE_LOCK::LockPathFor(DATABASE_FILE_LOCK::HeldFile()));
  }
  DATABASE_FILE_LOCK::Release();
  if (app) {
    app->MainLog.Printf("Uninstall: %s", report);
    if (refused)
      app->DoMessageBox(QStringLiteral("Another copy of the program is using the database, so it was not "
                                       "deleted. Please close every copy of the program and try again."),
                        MB_ICONSTOP);
  }
  return !refused;
}

}  // namespace

void APP::BuildFonts() {
  NormalFont = QFont(QStringLiteral("Tahoma"));
  NormalFont.setPixelSize(11);
  NormalFont.setWeight(QFont::Normal);
  BoldFont = NormalFont;
  BoldFont.setWeight(QFont::Bold);
  LargeTextFont = QFont(QStringLiteral("Lucida Sans Unicode"));
  LargeTextFont.setPointSize(12);
  LargeTextFont.setStyleStrategy(QFont::PreferAntialias);
  SmallTextFont = QFont(QStringLiteral("Lucida Sans Unicode"));
  SmallTextFont.setPixelSize(11);
  SmallTextFont.setStyleStrategy(QFont::PreferAntialias);
  FLAT_BUTTON::CreateFonts(&NormalFont);
}

void APP::SetUpDialogLibrary() {
  BackgroundColour = 0xEAEAEAu;
  BackgroundBrush = QBrush(QColor(0xEA, 0xEA, 0xEA));
  COLOURED_PRINT_DIALOG::SetBackgroundColour(BackgroundColour);
  COLOURED_PRINT_DIALOG::SetButtonShade(5);
  NEW_MESSAGEBOX::SetButtonShade(5);
  NEW_MESSAGEBOX::SetDefaultBackgroundColour(BackgroundColour);
  NEW_MESSAGEBOX::SetDefaultFont(&NormalFont);
  DLGFIELD::SetErrorCallback(ShowFieldErrorBox);
  APP_MESSAGE_BOX::InstallHandler([](const QString &text, uint32_t style, uint32_t helpId) {
    if (APP *app = APP::Get()) return app->DoMessageBox(text, style, helpId);
    NEW_MESSAGEBOX box(QApplication::activeWindow(), text, QString(), style, helpId);
    return box.DoModal();
  });
  BUTTONST::SetStringLoader([](int id) { return LoadDeptString(id); });
  APP_SERVICES::SetWaitCursorHooks(
      [] {
        if (OnUiThread()) QApplication::setOverrideCursor(Qt::WaitCursor);
      },
      [] {
        if (OnUiThread()) QApplication::restoreOverrideCursor();
      });
  if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
    gui->setApplicationDisplayName(AppName);
  DLGFIELD::SetErrorTextIds(238, 239, 240, 241, 242);
  // Forms print on real printers and PDF through the Qt devices.
  FORM_QT_PRINTER_SETUP::Install();
  ViewServices = std::make_unique<APP_VIEW_SERVICES>(*this);
  GENERAL_VIEW_SERVICES::Install(ViewServices.get());
  // The HTML and chart views' context menus: the main window routes the chosen command.
  VIEW_MENUS::SetTrackPopupMenuHook([](int menuId, QPoint screenPos, QWidget *owner) {
    if (APP *app = APP::Get()) app->TrackPopupMenu(menuId, screenPos, owner, 0, nullptr, 0);
  });
  CAL_CERT_PRINTING::Install([] { return APP::Get() ? APP::Get()->CertificateLanguage : QString(); });
  InstallRegisterViews();
  // A calibration dialog that saved a certificate refills the tool tree as it closes.
  CALIBRATE_DIALOG::SetTreeRefreshHook([] {
    MAINFRAME *frame = APP::Get() ? APP::Get()->GetMainFrame() : nullptr;
    if (auto *bar = frame ? qobject_cast<TREE_BAR *>(frame->GetTreeBar()) : nullptr) bar->RefreshTree();
  });
  CALIBRATION_OPTIONS_DIALOG::SetPortHook([](const QString &port) {
    if (APP *app = APP::Get()) app->CalibrationTesterPort = port;
  });
  FrameEntryPoints().CalibrationOptions = [](QWidget *parent) {
    bool recalibrationChanged = false;
    return ShowCalibrationOptions(parent, recalibrationChanged) && recalibrationChanged;
  };
  MAINFRAME::InstallLinkEntryPoints();
  InstallRecalViewServices();
  CALIBRATE_COMPLETION::Install();
  InstallSerialToolDialogs();
}

void APP::InstallRecalViewServices() {
  RECAL_VIEW_SERVICES services;
  services.SelectPath = [](const QString &path) {
    MAINFRAME *frame = APP::Get() ? APP::Get()->GetMainFrame() : nullptr;
    return frame && frame->SelectTreePath(path);
  };
  services.LoadDeptString = [](int id) { return LoadDeptString(id); };
  services.DeptPlural = [] { return APP::Get() ? APP::Get()->DeptPlural : QString(); };
  services.RefreshViews = [] {
    if (APP *app = APP::Get()) {
      app->RefreshTemplateViews(app->GetDocTemplate(DOC_TEMPLATE::RECALIBRATION_LIST), false);
      app->RefreshTemplateViews(app->GetDocTemplate(DOC_TEMPLATE::TOOLS_NO_CERTIFICATE), false);
    }
  };
  RECAL_VIEW_SERVICES::Install(std::move(services));
}

void APP::OpenLogs() {
  const QString folder = GetTempFolder();  // empty when it cannot be had: the current folder
  MainLog.Open(folder + QStringLiteral("vexa-%s.log"), LOG_OPEN_COUNT);
  if (CommunicationsLog && !IsWev())
    CommsLog.Open(folder + QStringLiteral("vexa-comms-%s.log"), LOG_OPEN_COUNT);
}

bool APP::StartDatabase() {
  VEXA_DATABASE &database = GetAppDatabase();
  database.SetErrorCallback(OnGlobalDatabaseError);
  QUERY_OSTRSTREAM::SetDefaultFormats(QStringLiteral("%Y-%m-%d %H:%M:%S"), QStringLiteral("%Y-%m-%d"),
                                      QStringLiteral("%H:%M:%S"));
  RECORDSET::SetUseDefaultFetchTypes(false);
  database.SetUtf8(true);
  SetDatabaseMessageCallback(OnDatabaseSetUpMessage);
  SetDatabaseLogCallback(OnDatabaseSetUpLog);
  // The integrity check of the file runs on beside the start until FinishStartCheck.
  StartCheck = std::make_unique<START_INTEGRITY_CHECK>();
  if (!SetUpDatabase(DataSourceName, OnGlobalDatabaseError, StartCheck.get())) {
    // A file that cannot even be read was named in the set-up's own message, which says what to do.
    const DB_FAULT fault = SetUpDatabaseFault();
    if (SetUpDatabaseAccess() == DATABASE_ACCESS::UNREADABLE)
      MainLog.Write(LoadDeptString(IDS_UNABLE_TO_SETUP_DATABASE), LOG_PLAIN);
    else if (fault != DB_FAULT::NONE)
      ShowStartupMessage(LoadDeptString(IDS_UNABLE_TO_SETUP_DATABASE) + QStringLiteral("\n\n") +
                         WFormat("It stopped because %s. %s", DescribeDatabaseFault(fault), DatabaseFaultAdvice(fault)));
    else
      ShowStartupMessage(LoadDeptString(IDS_UNABLE_TO_SETUP_DATABASE));
    return false;
  }
  database.ErrorCallbackWithDatabase = OnPooledDatabaseError;
  if (!database.OpenDsn(DataSourceName)) {
    FinishStartCheck();
    ShowStartupMessage(LoadDeptString(IDS_NO_DATABASE_CONNECTION));
    return false;
  }
  // Statements written from here on speak the dialect of the database just opened.
  QUERY_OSTRSTREAM::SetDefaultDialect(database.Dialect());
  // Running instances hold a shared lock beside the file, so a restore knows they are there.
  DATABASE_FILE_LOCK::HoldForDataSource(DataSourceName);
  ReleasePooledConnection(GetPooledConnection());
  database.Disconnect();
  return true;
}

void APP::FinishStartCheck() {
  // Taken out first: a database error that its finding brings about asks for it again.
  const std::unique_ptr<START_INTEGRITY_CHECK> check = std::move(StartCheck);
  if (check) check->Finish();
}

bool APP::RecordProgramInfo() {
  if (QCoreApplication::applicationFilePath().isEmpty()) return false;
  const VERSION_INFO version;
  QString fileVersion;
  version.GetString(QStringLiteral("FileVersion"), fileVersion);
  MainLog.Printf("PC name = %s", QSysInfo::machineHostName());
  MainLog.Printf("Program version = %s", fileVersion);
  // The kernel's version stands for the platform's ("6.1.0-18-amd64" gives 6.1).
  const QStringList kernel = QSysInfo::kernelVersion().split(u'.');
  const uint32_t major = kernel.value(0).toUInt();
  const uint32_t minor = kernel.value(1).toUInt();
  const uint16_t architecture = ArchitectureCode();
  const int bits =
      (architecture == 6 || architecture == 7 || architecture == 9 || architecture == 12) ? 64 : 32;
  // A read-only database keeps its record of the program that wrote it last.
  if (!DatabaseIsReadOnly())
    SetSystemParameter(QStringLiteral("PROGRAM_INFO"),
                       WFormat("Program version=%s, %s. WinVer=%lu.%lu %dbit (%hu)", fileVersion, ShortName,
                               major, minor, bits, architecture));
  VS_FIXEDFILEINFO fixed;
  version.GetFixedInfo(fixed);
  REGKEY(HKEY_CURRENT_USER, APP_SERVICES::ApplicationRegistryKey())
      .WriteBinary(QStringLiteral("Last Run Version"), &fixed, sizeof fixed);
  return true;
}

void APP::LoadShippedFonts() {
  QDir folder(QCoreApplication::applicationDirPath());
  const QString last = folder.dirName();
  if (last.compare(u"debug", Qt::CaseInsensitive) == 0 || last.compare(u"release", Qt::CaseInsensitive) == 0)
    folder.cdUp();
  for (FILEITER it(folder.path(), QStringLiteral("*.ttf"), 0); !it.IsEnd(); it.Next()) {
    if (!it.IsDirectory()) QFontDatabase::addApplicationFont(it.GetFullPath());
  }
}

void APP::RaiseMainWindow() {
  if (!MainFrame) return;
  if (MainFrame->isMinimized()) MainFrame->showNormal();
  MainFrame->raise();
  MainFrame->activateWindow();
}

bool APP::InitInstance(const QStringList &arguments) {
  ConfigurationAllowed = CommunicationsLog = LiveTorqueAngleAllowed = Uninstall = SecondInstanceAllowed =
      false;
  ShowBackgroundPicture = true;
  ThemeYear = 2003;
  TestsClipboard = TESTS_CLIPBOARD();
  ExitCode = 1;
  Exited = false;
  ChooseEdition();
  BuildFonts();
  SetUpDialogLibrary();
  ParseCommandLine(arguments);
  // The main log opens at once, so that the set-up's failures and an uninstall are logged.
  OpenLogs();
  InstallTestReceiverServices();
  InstallDatabaseFileCommands();
  InstallDataViewWindows();
  InstallSerialToolEntryPoints();
  SetRegkeyInterface(nullptr);
  if (Uninstall) {
    ExitCode = UninstallDatabase(DataSourceName) ? 0 : 1;
    return false;
  }
  if (!SecondInstanceAllowed) {
    Instances = std::make_unique<SINGLE_INSTANCE>(GetTempFolder(), [this] { RaiseMainWindow(); });
    bool raised = false;
    if (!Instances->Claim(&raised)) {
      MainLog.Write(raised ? u"Another instance is running: it was brought to the front."
                           : u"Another instance is running.");
      ExitCode = 0;
      return false;
    }
  }
  SplashWnd = std::make_unique<SPLASH_WND>();
  SplashWnd->Show();
  if (!StartDatabase()) return false;
  DATABASE_BACKUP::RemoveStaleCopies(DataSourceName);
  APP_SERVICES::SetFrameworkRegistryKey(QStringLiteral("Quorin\\VEXA"), APP_SERVICES::FrameworkProfileName());
  if (DatabaseIsReadOnly()) {
    MainLog.Write(u"The database is read-only: it is viewed as it stands, without the schema upgrade.");
  } else if (!UpgradeDatabase()) {
    FinishStartCheck();
    return false;
  }
  LoadSystemParameters();
  if (!RecordProgramInfo()) {
    FinishStartCheck();
    return false;
  }
  APP_SERVICES::SetFrameworkRegistryKey(APP_SERVICES::FrameworkRegistryKey(), QStringLiteral("Quorin VEXA"));
  MoreThan256Colours = GetScreenColourCount() > 256;
  LoadShippedFonts();
  FLAT_BUTTON::SetHandCursorId(IDC_HAND_CURSOR);
  LoadMenuResource(IDR_MAINFRAME_MENU, MainMenu);
  PruneMenuForEdition(MainMenu);
  DWORD year = 2003;
  REGKEY(HKEY_CURRENT_USER, APP_SERVICES::ApplicationRegistryKey())
      .ReadDword(QStringLiteral("ThemeYear"), year);
  SetThemeYear(int(year));
  CreateDocTemplates();
  MAINFRAME *frame = CreateMainFrame();
  MainFrame = frame;
  const bool loaded = frame->LoadFrame();
  // The frame finished the check once its tree was filled; a frame that failed before that, here.
  FinishStartCheck();
  if (!loaded) {
    delete frame;
    return false;
  }
  frame->ShowFrame();
  SplashWnd.reset();
  MainLog.Write(u"Main window shown.");
  ExitCode = 0;
  return true;
}

MAINFRAME *APP::CreateMainFrame() { return new MAINFRAME; }

MAINFRAME *APP::GetMainFrame() const { return qobject_cast<MAINFRAME *>(MainFrame.data()); }

int APP::ExitInstance() {
  if (Exited) return 0;
  Exited = true;
  SplashWnd.reset();
  StartCheck.reset();  // after a start that failed: its connection closes before anything else
  // Views still open (a stop signal, or a close the frame refused) save their layouts as they
  // close; then the main window's own shut-down.
  if (MAINFRAME *frame = GetMainFrame()) frame->CloseChildWindows();
  delete MainFrame.data();
  // Documents go with their last view, later: now, before their templates.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  DocTemplates.clear();
  CloseAllPooledConnections();
  GetAppDatabase().Disconnect();
  DATABASE_FILE_LOCK::Release();
  CommsLog.Close(CommsLog.IsOpen());
  MainLog.Close(MainLog.IsOpen());
  BackgroundBrush = QBrush();
  MainMenu = MENU();
  Instances.reset();
  return 0;
}

// ---- command line ----

QString APP::AccessCode() {
  // A setting of four letters under the edition root; without one no code is accepted.
  QString code;
  REGKEY(HKEY_CURRENT_USER, APP_SERVICES::ApplicationRegistryKey())
      .ReadString(QStringLiteral("Configuration Access Code"), code);
  if (code.size() != 4) return QString();
  for (QChar c : code) {
    if (!c.isLetter()) return QString();
  }
  return code;
}

void APP::ParseCommandLine(const QStringList &tokens) {
  for (const QString &token : tokens) {
    if (token.size() < 2 || (token[0] != u'/' && token[0] != u'-')) continue;
    const QChar letter = token[1].toUpper();
    const QString rest = token.mid(2);
    if (letter == u'O' && CanSetDataSourceFromCommandLine()) {
      if (!rest.isEmpty()) DataSourceName = rest;
    } else {
      ApplyCommandLineSwitch(letter, rest);
    }
  }
  if (DataSourceName.isEmpty()) DataSourceName = GetDsnName();
}

void APP::ApplyCommandLineSwitch(QChar letter, const QString &rest) {
  switch (letter.unicode()) {
    case u'C':
      CommunicationsLog = true;
      break;
    case u'F': {
      const QString code = AccessCode();
      if (!code.isEmpty() && rest == code) ConfigurationAllowed = true;
      break;
    }
    case u'G':
      ShowBackgroundPicture = false;
      break;
    case u'H':
      LiveTorqueAngleAllowed = true;
      break;
    case u'U':
      if (rest.compare(u"ninstall", Qt::CaseInsensitive) == 0) Uninstall = true;
      break;
    case u'W':
      SecondInstanceAllowed = true;
      break;
    default:
      break;
  }
}
