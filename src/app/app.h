#pragma once
// APP, the application object: it fixes the edition, owns what every part of the program reads
// through it (fonts, colours and brush, logs, data-source name, certificate language, department
// words, start-up flags, the main window), starts and ends the program and reports database
// errors. One object, made by AppMain (or a test) after the QApplication; built, started and
// ended on the UI thread. Worker threads only read it, and report database errors through it.
#include <QBrush>
#include <QFont>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "app/app_menus.h"
#include "app/command_map.h"
#include "foundation/edition.h"
#include "foundation/log.h"
#include "foundation/win_types.h"
#include "ui/controls/coloured_dialogs.h"
#include "views/tests_clipboard.h"

class MAINFRAME;
class UI_DOCTEMPLATE;
enum class DOC_TEMPLATE;
class QWidget;
class SINGLE_INSTANCE;
class SPLASH_WND;
class START_INTEGRITY_CHECK;
class VEXA_DATABASE;
class DATABASE;


class APP_VIEW_SERVICES;
class APP : public QObject {
  Q_OBJECT

 public:
  APP();
  ~APP() override;
  APP(const APP &) = delete;
  APP &operator=(const APP &) = delete;

  // The application object, or null before it is made and after it is gone.
  static APP *Get();

  // The edition (set once at start; tests set others through EDITION::Set).
  static bool IsQuorin() { return EDITION::IsQuorin(); }
  static bool IsZentu() { return EDITION::IsZentu(); }
  static bool IsVorn() { return EDITION::IsVorn(); }
  static bool IsVexa() { return EDITION::IsVexa(); }
  static bool IsZep() { return EDITION::IsZep(); }
  static bool IsWev() { return EDITION::IsWev(); }
  static QString GetSettingsUserId();
  // Takes the edition's settings (registry root, names, title strings) from the current edition.
  void ChooseEdition();

  // Start-up (arguments: the command line after the program's name) and shut-down. When the
  // start-up answers false the program ends with StartExitCode (0 when it ended on purpose:
  // /Uninstall, another instance running; 1 when it failed).
  bool InitInstance(const QStringList &arguments);
  int ExitInstance();
  int StartExitCode() const { return ExitCode; }

  // The command line (each argument one token).
  void ParseCommandLine(const QStringList &tokens);
  virtual void ApplyCommandLineSwitch(QChar letter, const QString &rest);
  virtual bool CanSetDataSourceFromCommandLine() { return true; }

  // Message boxes: every framework box (department words, owner, the application's name as
  // caption) and the question that can be silenced under the edition root + "\" + key name.
  int DoMessageBox(const QString &prompt, uint32_t style, uint32_t helpId = 0);
  int MessageBoxWithMemory(const QString &text, uint32_t style, const QString &keyName,
                           const QString &valueName = QString());
  // A start-up failure: the message (stop icon) to the user and the main log.
  void ShowStartupMessage(const QString &text);
  QString ReplaceDeptWords(const QString &text) const;

  // Database errors from any thread: both log lines, then the box on the UI thread (on the UI
  // thread, after the start check's finding).
  void ShowDatabaseError(const QString &text, VEXA_DATABASE *database);
  // Tests: called on the UI thread in place of the "DATABASE ERROR" box / the message boxes.
  using DATABASE_ERROR_BOX_HOOK = std::function<void(const QString &text)>;
  using MESSAGE_BOX_HOOK = std::function<int(const QString &text, const QString &caption, uint32_t style)>;
  static void SetDatabaseErrorBoxHook(DATABASE_ERROR_BOX_HOOK hook);
  static void SetMessageBoxHook(MESSAGE_BOX_HOOK hook);

  // Menus of the edition.
  static bool IsCommandInEdition(int commandId);
  void PruneMenuForEdition(MENU &menu) const;
  void TidyMenu(MENU &menu) const;
  static void RemoveDisabledMenuItems(MENU &menu);
  // Shows the first popup of the menu at the screen point ((-1, -1): the window's top-left
  // corner plus 10); the chosen command goes to the owner (or the main window) as a
  // COMMAND_EVENT. Answers the command chosen, 0 for none or a menu that cannot be loaded.
  int TrackPopupMenu(int menuId, QPoint point, QWidget *window, uint8_t menuData, QWidget *owner,
                     int defaultCommand);
  const MENU &GetMainMenu() const { return MainMenu; }

  // System parameters, theme, schema.
  void LoadSystemParameters();
  void LoadLanguage();
  void SetThemeYear(int year);
  bool IsShadedTheme() const { return ThemeYear == 2001 || ThemeYear == 2003; }
  // Brings the stored data up to date; false (told in one message: the program cannot go on with
  // data of two versions) when a step could not be done.
  bool UpgradeDatabase();
  bool EnableDialogTexture(QWidget *window) const;

  // The statements that make the bench testers take a list again: on a pooled connection of their
  // own, or on `on` (inside a merge's transaction, so that they commit with its rows). False when
  // the statement failed.
  static bool ClearZRigReceivedTools(DATABASE *on = nullptr);
  static bool ClearZRigReceivedTargets(DATABASE *on = nullptr);
  static bool ClearZRigReceivedTemplates(DATABASE *on = nullptr);
  static bool ClearZRigReceivedTransducers(DATABASE *on = nullptr);

  // The main frame (null before it is made and after it is gone).
  MAINFRAME *GetMainFrame() const;
  // Makes the main frame (a test makes one that watches the entry points).
  virtual MAINFRAME *CreateMainFrame();
  // The About command.
  void OnAppAbout();
  // The document templates (made at start-up from the template table, in its order).
  UI_DOCTEMPLATE *GetDocTemplate(DOC_TEMPLATE which) const;
  QList<UI_DOCTEMPLATE *> GetDocTemplates() const;
  // Reloads the first view of the template's documents and brings its window forward; false
  // when the template has no open view.
  bool RefreshAndActivateFirstView(UI_DOCTEMPLATE *docTemplate);
  // Reloads every view of the template; with closeEmpty, a view whose list has no rows now has
  // its window closed after the walk.
  void RefreshTemplateViews(UI_DOCTEMPLATE *docTemplate, bool closeEmpty);
  // Open-or-activate of a template's full list.
  void OpenFullList(DOC_TEMPLATE which);

  // The commands the application answers (the end of the command chain).
  COMMAND_MAP AppCommands;
  // Waits for the start's integrity check, which runs beside the start, and shows what it found
  // (the corrupt-file message); the main frame calls it as soon as its tree is filled, before
  // anything else of the window is started, and a database error on the UI thread before its own
  // box. Later calls do nothing.
  void FinishStartCheck();
  // The splash window while the program starts (null otherwise).
  SPLASH_WND *GetSplashWnd() const { return SplashWnd.get(); }

  // Members every part reads (written on the UI thread during start-up and by the setters).
  QString DataSourceName;
  QString PictureDirectory;
  QString CertificateLanguage = QStringLiteral("ENG");
  QString CalibrationTesterPort = QStringLiteral("None");
  QPointer<QWidget> MainFrame;
  bool ShowBackgroundPicture = true;
  bool SecondInstanceAllowed = false;
  bool LiveTorqueAngleAllowed = false;
  bool CommunicationsLog = false;
  LOG_DAY_OF_MONTH MainLog;
  LOG_DAY_OF_MONTH CommsLog;
  QFont NormalFont;
  QFont BoldFont;
  QFont LargeTextFont;
  QFont SmallTextFont;
  bool MoreThan256Colours = true;
  bool Uninstall = false;
  bool HideDeviceCenter = false;
  bool ConfigurationAllowed = false;
  QBrush BackgroundBrush;
  COLORREF BackgroundColour = 0xEAEAEAu;
  THEME_LIBRARY ThemeLibrary;
  QString DeptSingular;
  QString DeptPlural;
  std::atomic<bool> AutomaticSync{false};  // read by the link thread
  QString ShortName;
  TESTS_CLIPBOARD TestsClipboard;
  int TitleId = 0;
  int ShortTitleId = 0;
  int ThemeYear = 2003;
  // The title string: the application's name in window and message-box titles.
  QString AppName;
  // A stop was asked for (SIGTERM and the like): no further boxes are shown, the program ends.
  bool Stopping = false;

 private:
  void BuildFonts();
  void SetUpDialogLibrary();
  // The tree, department words and reloads the recalibration windows use.
  void InstallRecalViewServices();
  void OpenLogs();
  bool StartDatabase();
  bool RecordProgramInfo();
  void LoadShippedFonts();
  void RaiseMainWindow();

  static QString AccessCode();
  static APP *Instance;
  MENU MainMenu;
  std::unique_ptr<SINGLE_INSTANCE> Instances;
  std::unique_ptr<SPLASH_WND> SplashWnd;
  std::unique_ptr<START_INTEGRITY_CHECK> StartCheck;
  std::unique_ptr<APP_VIEW_SERVICES> ViewServices;
  std::vector<std::unique_ptr<UI_DOCTEMPLATE>> DocTemplates;
  void CreateDocTemplates();
  int ExitCode = 1;
  bool Exited = false;
};

// The error callbacks the application installs on the database layer and the field exchange.
void OnGlobalDatabaseError(const QString &text);
void OnPooledDatabaseError(const QString &text, VEXA_DATABASE *database);
int ShowFieldErrorBox(QWidget *dialog, uint32_t controlId, const QString &text);
