#include "app/app.h"

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QThread>
#include <QWidget>
#include <algorithm>
#include <span>

#include "app/about_dialog.h"
#include "app/app_view_services.h"
#include "app/command_router.h"
#include "app/frame_resources.h"
#include "app/mainframe.h"
#include "app/single_instance.h"
#include "app/ui_doctemplate.h"
#include "database/app_database.h"
#include "database/connection_pool.h"
#include "database/schema_upgrade.h"
#include "database/system_parameters.h"
#include "foundation/app_services.h"
#include "foundation/locale_numbers.h"
#include "foundation/regkey.h"
#include "foundation/string_table.h"
#include "foundation/wformat.h"
#include "ui/controls/app_message_box.h"
#include "ui/controls/app_ui_services.h"
#include "ui/controls/new_messagebox.h"

APP *APP::Instance = nullptr;

namespace {

APP::DATABASE_ERROR_BOX_HOOK &DatabaseErrorBoxHook() {
  static APP::DATABASE_ERROR_BOX_HOOK hook;
  return hook;
}

APP::MESSAGE_BOX_HOOK &MessageBoxHook() {
  static APP::MESSAGE_BOX_HOOK hook;
  return hook;
}

// The "DATABASE ERROR" box: the platform's box, modal for the whole program and kept in front,
// with no owner window (it may come before the main window exists or after it has gone).
void ShowDatabaseErrorBox(const QString &text) {
  if (const APP *app = APP::Get(); app && app->Stopping) return;
  if (DatabaseErrorBoxHook()) {
    DatabaseErrorBoxHook()(text);
    return;
  }
  QMessageBox box(QMessageBox::Critical, QStringLiteral("DATABASE ERROR"), text, QMessageBox::Ok);
  box.setWindowModality(Qt::ApplicationModal);
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  box.show();
  box.raise();
  box.activateWindow();
  box.exec();
}

// Runs the box on the UI thread: a worker waits for the user's answer, as it would for a box of
// its own. The database layer reports only after releasing the connection's lock, and the pool
// reports outside its lock, so the UI thread can still reach the database meanwhile.
void ShowDatabaseErrorBoxOnUiThread(const QString &text) {
  auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
  if (!app) return;
  if (QThread::currentThread() == app->thread()) {
    ShowDatabaseErrorBox(text);
    return;
  }
  QMetaObject::invokeMethod(
      app, [text] { ShowDatabaseErrorBox(text); }, Qt::BlockingQueuedConnection);
}

// The three command lists of the products (the Quorin, Zentu and Vorn brands share them).
constexpr int kVexaCommands[] = {33991, 34018, 33993, 33996, 34034, 34041, 34019, 34010, 34013};
constexpr int kWevCommands[] = {33991, 34013, 34010, 34064};
constexpr int kZepCommands[] = {34068, 34034, 34041, 34019, 34069};

bool Contains(std::span<const int> list, int id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

std::span<const int> EditionCommands() {
  if (EDITION::IsVexa()) return kVexaCommands;
  if (EDITION::IsWev()) return kWevCommands;
  return kZepCommands;
}

constexpr int IDS_DEPARTMENTS = 132;
constexpr int IDS_DEPARTMENT = 139;
constexpr int IDS_DONT_SHOW_AGAIN = 234;
constexpr int ID_SERIALTOOL_CONFIGURATION = 34048;
constexpr int ID_LIVE_TORQUE_ANGLE = 34067;

bool ClearReceived(const char *column, const char *tag, DATABASE *on) {
  const QString statement =
      QStringLiteral("update test_devices set %1=null where model='Z-Rig' or model='Z-RigXL'").arg(QLatin1String(column));
  if (on) return on->Execute(statement, QLatin1String(tag));
  POOLED_CONNECTION connection;
  return connection->Execute(statement, QLatin1String(tag));
}

}  // namespace

APP::APP() {
  Instance = this;
  DeptSingular = LoadString(IDS_DEPARTMENT);
  DeptPlural = LoadString(IDS_DEPARTMENTS);
  AppCommands.On(ID_APP_ABOUT, [this] { OnAppAbout(); });
}

void APP::OnAppAbout() {
  MY_ABOUT_DIALOG dialog(MY_ABOUT_DIALOG::BrandTemplateId(), nullptr);
  dialog.exec();
}

APP::~APP() {
  if (!Exited && MainLog.IsOpen()) ExitInstance();
  if (ViewServices) GENERAL_VIEW_SERVICES::Install(nullptr);
  if (Instance == this) Instance = nullptr;
}

APP *APP::Get() { return Instance; }

QString APP::GetSettingsUserId() { return APP_SERVICES::GetSettingsUserId(); }

void APP::SetDatabaseErrorBoxHook(DATABASE_ERROR_BOX_HOOK hook) { DatabaseErrorBoxHook() = std::move(hook); }
void APP::SetMessageBoxHook(MESSAGE_BOX_HOOK hook) { MessageBoxHook() = std::move(hook); }

void APP::ChooseEdition() {
  const EDITION::SETTINGS settings = EDITION::Settings();
  APP_SERVICES::SetApplicationRegistryKey(settings.RegistryRoot);
  ShortName = settings.ShortName;
  TitleId = settings.TitleId;
  ShortTitleId = settings.ShortTitleId;
  AppName = LoadString(TitleId);
  // An edition without a title string of its own (Vorn's Vexa and Wev) is called by its names.
  if (AppName.isEmpty())
    AppName = EDITION::BrandName(EDITION::CurrentBrand()) + u' ' + EDITION::ProductName(EDITION::CurrentProduct());
}

// ---- message boxes and department words ----

QString APP::ReplaceDeptWords(const QString &text) const {
  // The plural first, so that "Departments" never becomes the singular word plus "s".
  QString out = text;
  const QString plural = LoadString(IDS_DEPARTMENTS);
  const QString singular = LoadString(IDS_DEPARTMENT);
  if (!DeptPlural.isEmpty() && DeptPlural != plural) out.replace(plural, DeptPlural);
  if (!DeptSingular.isEmpty() && DeptSingular != singular) out.replace(singular, DeptSingular);
  return out;
}

int APP::DoMessageBox(const QString &prompt, uint32_t style, uint32_t helpId) {
  const QString text = ReplaceDeptWords(prompt);
  if (Stopping) return IDCANCEL;
  if (MessageBoxHook()) return MessageBoxHook()(text, AppName, style);
  QWidget *owner = MainFrame && MainFrame->isVisible() ? MainFrame.data() : QApplication::activeWindow();
  NEW_MESSAGEBOX box(owner, text, AppName, style, 0);
  return box.DoModal();
}

int APP::MessageBoxWithMemory(const QString &text, uint32_t style, const QString &keyName,
                              const QString &valueName) {
  const QString key = APP_SERVICES::ApplicationRegistryKey() + u'\\' + keyName;
  return APP_MESSAGE_BOX::ShowWithMemory(ReplaceDeptWords(text), style, key, valueName,
                                         LoadString(IDS_DONT_SHOW_AGAIN), AppName);
}

void APP::ShowStartupMessage(const QString &text) {
  MainLog.Write(text, LOG_PLAIN);
  if (SplashWnd) SplashWnd->hide();  // the message must not sit behind the splash window
  DoMessageBox(text, MB_ICONSTOP);
}

void APP::ShowDatabaseError(const QString &text, VEXA_DATABASE *database) {
  // While the start's integrity check still runs, its finding comes first: a statement that
  // failed on a damaged file is explained by the corrupt-file message, which must not follow it.
  if (const QCoreApplication *core = QCoreApplication::instance();
      core && QThread::currentThread() == core->thread())
    FinishStartCheck();
  MainLog.Write(text, LOG_PLAIN);
  if (database) MainLog.Write(database->LastStatement, LOG_PLAIN);
  // A fault of the database as a whole during a unit of work that tells the user itself, or a
  // failure that only follows from an earlier one: the log has it, one message says it.
  if (database && database->IsReportForLogOnly()) return;
  ShowDatabaseErrorBoxOnUiThread(text);
}

void OnGlobalDatabaseError(const QString &text) {
  if (APP *app = APP::Get()) app->ShowDatabaseError(text, nullptr);
}

void OnPooledDatabaseError(const QString &text, VEXA_DATABASE *database) {
  if (APP *app = APP::Get()) app->ShowDatabaseError(text, database);
}

int ShowFieldErrorBox(QWidget *, uint32_t, const QString &text) {
  return APP_MESSAGE_BOX::Show(text, MB_ICONEXCLAMATION);
}

// ---- menus ----

bool APP::IsCommandInEdition(int commandId) {
  const bool listed = Contains(kVexaCommands, commandId) || Contains(kWevCommands, commandId) ||
                      Contains(kZepCommands, commandId);
  return !listed || Contains(EditionCommands(), commandId);
}

void APP::PruneMenuForEdition(MENU &menu) const {
  for (std::span<const int> list : {std::span<const int>(kVexaCommands), std::span<const int>(kWevCommands),
                                    std::span<const int>(kZepCommands)}) {
    for (int id : list) {
      if (!IsCommandInEdition(id)) menu.DeleteCommand(id);
    }
  }
  if (!ConfigurationAllowed) menu.DeleteCommand(ID_SERIALTOOL_CONFIGURATION);
  if (!LiveTorqueAngleAllowed) menu.DeleteCommand(ID_LIVE_TORQUE_ANGLE);
  TidyMenu(menu);
}

namespace {

// Separators at the start or after another separator, popups left empty, and a separator at the
// end go; what remains has its texts in the configured department words.
void TidyItems(std::vector<MENU_ITEM> &items, const APP &app) {
  for (size_t i = 0; i < items.size();) {
    MENU_ITEM &item = items[i];
    if (item.IsSeparator() && (i == 0 || items[i - 1].IsSeparator())) {
      items.erase(items.begin() + i);
      continue;
    }
    if (item.IsPopup()) {
      TidyItems(item.Items, app);
      if (item.Items.empty()) {
        items.erase(items.begin() + i);
        continue;
      }
    }
    if (!item.Text.isEmpty()) item.Text = app.ReplaceDeptWords(item.Text);
    ++i;
  }
  if (!items.empty() && items.back().IsSeparator()) items.pop_back();
}

void RemoveDisabled(std::vector<MENU_ITEM> &items) {
  for (size_t i = 0; i < items.size();) {
    MENU_ITEM &item = items[i];
    if (item.IsPopup()) {
      RemoveDisabled(item.Items);
      if (item.Items.empty()) {
        items.erase(items.begin() + i);
        continue;
      }
    } else if (!item.IsSeparator() && (item.Disabled || item.Greyed)) {
      items.erase(items.begin() + i);
      continue;
    }
    ++i;
  }
}

}  // namespace

void APP::TidyMenu(MENU &menu) const { TidyItems(menu.Items, *this); }

void APP::RemoveDisabledMenuItems(MENU &menu) { RemoveDisabled(menu.Items); }

int APP::TrackPopupMenu(int menuId, QPoint point, QWidget *window, uint8_t menuData, QWidget *owner,
                        int defaultCommand) {
  MENU resource;
  MENU popup;
  if (!LoadMenuResource(menuId, resource) || !GetSubMenu(resource, 0, popup)) return 0;
  PruneMenuForEdition(popup);
  popup.MenuData = menuData;
  popup.DefaultCommand = defaultCommand;
  if (point == QPoint(-1, -1) && window) point = window->mapToGlobal(QPoint(10, 10));
  QMenu menu(window);
  BuildQMenu(popup, &menu);
  // The items' state comes from the command chain, as the main frame's own menus get it (a
  // popup with menu data then loses its disabled items).
  MAINFRAME *frame = GetMainFrame();
  if (frame && (!owner || owner == frame)) frame->Router().PrepareMenu(&menu);
  const int command = CommandIdOf(menu.exec(point));
  QWidget *target = owner ? owner : MainFrame.data();
  if (command != 0 && target) QCoreApplication::postEvent(target, new COMMAND_EVENT(command));
  return command;
}

// ---- system parameters and theme ----

void APP::LoadSystemParameters() {
  GetSystemParameter(QStringLiteral("PICTURE_DIRECTORY"), PictureDirectory);
  QString text;
  DeptSingular = GetSystemParameter(QStringLiteral("DEPT_SINGULAR"), text) && !text.isEmpty()
                     ? text
                     : LoadString(IDS_DEPARTMENT);
  text.clear();
  DeptPlural = GetSystemParameter(QStringLiteral("DEPT_PLURAL"), text) && !text.isEmpty()
                   ? text
                   : LoadString(IDS_DEPARTMENTS);
  bool automaticSync = false;
  GetSystemParameterFlag(QStringLiteral("AUTOMATIC_SYNC"), automaticSync);
  AutomaticSync = automaticSync;
  text.clear();
  CalibrationTesterPort =
      GetSystemParameter(QStringLiteral("Port"), text) && !text.isEmpty() ? text : QStringLiteral("None");
  LoadLanguage();
  SetDecimalSeparator(0);
  SetThousandsSeparator(0);
}

void APP::LoadLanguage() {
  QString language;
  GetSystemParameter(QStringLiteral("LANGUAGE"), language);
  CertificateLanguage = language.isEmpty() ? QStringLiteral("ENG") : language;
}

void APP::SetThemeYear(int year) {
  ThemeYear = year;
  APP_UI::SetThemeYear(year);
  REGKEY(HKEY_CURRENT_USER, APP_SERVICES::ApplicationRegistryKey())
      .WriteDword(QStringLiteral("ThemeYear"), DWORD(year));
  int shade = -1;
  switch (year) {
    case 1995:
    case 2002:
      BackgroundColour = APP_UI::BackgroundColour();  // the system button face
      shade = 0;
      break;
    case 2001:
    case 2003:
      BackgroundColour = 0xEAEAEAu;
      shade = 5;
      break;
    default:
      break;  // any other year changes only the stored year
  }
  if (shade >= 0) {
    COLOURED_PRINT_DIALOG::SetButtonShade(shade);
    NEW_MESSAGEBOX::SetButtonShade(shade);
  }
  BackgroundBrush = QBrush(
      QColor(int(RgbRed(BackgroundColour)), int(RgbGreen(BackgroundColour)), int(RgbBlue(BackgroundColour))));
  COLOURED_PRINT_DIALOG::SetBackgroundColour(BackgroundColour);
  NEW_MESSAGEBOX::SetDefaultBackgroundColour(BackgroundColour);
}

bool APP::UpgradeDatabase() {
  DB_FAULT fault = DB_FAULT::NONE;
  if (!::UpgradeDatabase(&fault)) {
    ShowStartupMessage(fault == DB_FAULT::NONE
                           ? QStringLiteral("The database could not be brought up to date; the main log has the details.")
                           : WFormat("The database could not be brought up to date: %s. Nothing of the upgrade "
                                     "was kept.\n\n%s",
                                     DescribeDatabaseFault(fault), DatabaseFaultAdvice(fault)));
    return false;
  }
  // Stored certificates that share a number keep the database from refusing the next one: the
  // program numbers safely all the same, and the log names them until they are resolved.
  const QStringList duplicates = DuplicateCertificateNumbers();
  if (!duplicates.isEmpty())
    MainLog.Printf("Certificate numbers held by more than one row (number/extra result): %s",
                   duplicates.join(QStringLiteral(", ")));
  return true;
}

bool APP::EnableDialogTexture(QWidget *window) const {
  if (IsShadedTheme()) return true;
  return ThemeLibrary.EnableThemeDialogTexture(window);
}

bool APP::ClearZRigReceivedTools(DATABASE *on) { return ClearReceived("received_tools", "APP-26", on); }
bool APP::ClearZRigReceivedTargets(DATABASE *on) { return ClearReceived("received_targets", "APP-28", on); }
bool APP::ClearZRigReceivedTemplates(DATABASE *on) { return ClearReceived("received_templates", "APP-30", on); }
bool APP::ClearZRigReceivedTransducers(DATABASE *on) {
  return ClearReceived("received_transducers", "APP-32", on);
}
