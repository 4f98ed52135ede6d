#include "app/mainframe.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTextEdit>
#include <QTimerEvent>
#include <QToolBar>
#include <algorithm>

#include "app/app.h"
#include "app/app_images.h"
#include "app/command_router.h"
#include "app/frame_notifications.h"
#include "app/frame_serial_tools.h"
#include "app/frame_resources.h"
#include "app/info_wnd.h"
#include "app/mdi_background.h"
#include "app/tree_bar.h"
#include "app/tree_holder.h"
#include "app/ui_doctemplate.h"
#include "database/app_database.h"
#include "database/connection_pool.h"
#include "foundation/app_services.h"
#include "foundation/regkey.h"
#include "foundation/string_table.h"
#include "instruments/zrig_list_interface.h"
#include "ui/controls/msgbox_styles.h"
#include "ui/controls/resizable_dialog.h"

class MY_TOOLBAR : public QToolBar {
 public:
  using QToolBar::QToolBar;

 protected:
  // No context menu on the toolbars.
  void contextMenuEvent(QContextMenuEvent *event) override { event->accept(); }
};

namespace {

constexpr int IDS_PLEASE_WAIT = 140;
constexpr int IDS_LINK_NOT_PRESENT = 207;
constexpr int IDS_LINK_PORT_ERROR = 208;
constexpr int IDS_LINK_DETECTED = 206;
constexpr int IDS_LINK_CONNECTED = 210;
constexpr int IDS_LINK_DATA_ERROR = 214;
constexpr int STATUS_PANE_ID = 108;

bool IsTextEditor(const QWidget *w) {
  if (!w) return false;
  if (qobject_cast<const QLineEdit *>(w) || qobject_cast<const QTextEdit *>(w) ||
      qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QAbstractSpinBox *>(w))
    return true;
  const auto *combo = qobject_cast<const QComboBox *>(w);
  return combo && combo->isEditable();
}

// Keys an editor needs for itself: they never become commands while one has the focus.
bool IsEditingKey(int key) {
  return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape || key == Qt::Key_Insert ||
         key == Qt::Key_Delete;
}

}  // namespace

MAINFRAME::MAINFRAME() {
  CommandRouter = std::make_unique<COMMAND_ROUTER>(this, [this] { return CommandTargets(); });
  NotifierObject = new FRAME_NOTIFIER(this);
  setAttribute(Qt::WA_DeleteOnClose, false);
}

MAINFRAME::~MAINFRAME() { OnDestroy(); }

// ---- creation ----

bool MAINFRAME::LoadFrame() {
  APP *app = APP::Get();
  setWindowTitle(app ? app->AppName : QString());
  setWindowIcon(ResourceIcon(IDR_MAINFRAME_ICON));
  MdiArea = new MDI_BACKGROUND(this);
  setCentralWidget(MdiArea);
  UI_DOCTEMPLATE::SetMdiArea(MdiArea);
  BuildCommands();
  MENU menu;
  if (app) menu = app->GetMainMenu();
  SetFrameMenu(menu);
  if (!CreateBars()) return false;
  CreateTreeBar();
  // The start's integrity check ran beside the tree's fill: what it found shows now, before the
  // links start and before the recalibration check is queued.
  if (app) app->FinishStartCheck();
  // A data source named on the command line shows in the title.
  const QString defaultDsn = DefaultDsnName();
  if (app && app->DataSourceName.compare(defaultDsn, Qt::CaseInsensitive) != 0)
    setWindowTitle(windowTitle() + QStringLiteral(" - ") + app->DataSourceName);
  // Without a stored placement the window takes a usual size on the screen it starts on.
  const QSize screen = CResizableDialog::ScreenSize();
  resize(qMin(1024, screen.width()), qMin(720, screen.height()));
  RestorePlacement();
  {
    const HOURGLASS wait;
    LastCommandLetter = 0;
    StartDeviceLinks();
  }
  LoadStandardTemplatesIfNone();
  LastLinkStateShown = -1;
  QMetaObject::invokeMethod(
      this,
      [this] {
        CheckRecalibration();
        StartDueTools = -1;  // the start's count serves the start's check only
      },
      Qt::QueuedConnection);
  Timer1.start(60000, this);
  Timer2.start(1000, this);
  ToolbarTimer.start(250, this);
  qApp->installEventFilter(this);
  return true;
}

bool MAINFRAME::CreateBars() {
  const bool shaded = APP::Get() && APP::Get()->IsShadedTheme();
  bool showMain = true;
  REGKEY(HKEY_CURRENT_USER, APP_SERVICES::ApplicationRegistryKey())
      .ReadBool(QStringLiteral("Show Main Toolbar"), showMain);
  const int resources[3] = {IDR_MAIN_TOOLBAR, IDR_MISC_TOOLBAR, IDR_MISC2_TOOLBAR};
  const int ids[3] = {MAIN_TOOLBAR_ID, MISC_TOOLBAR_ID, MISC2_TOOLBAR_ID};
  const char *titles[3] = {"Main Toolbar", "Misc Toolbar", "Misc2 Toolbar"};
  for (int i = 0; i < 3; ++i) {
    auto *bar = new MY_TOOLBAR(QString::fromLatin1(titles[i]), this);
    bar->setObjectName(QStringLiteral("Toolbar%1").arg(ids[i], 0, 16));
    bar->setProperty("controlId", ids[i]);
    bar->setAllowedAreas(Qt::TopToolBarArea);
    bar->setIconSize(QSize(16, 16));
    for (int id : ToolbarButtons(resources[i])) {
      if (id == 0) {
        bar->addSeparator();
      } else {
        bar->addAction(Router().Action(id));
      }
    }
    addToolBar(Qt::TopToolBarArea, bar);
    bar->setVisible(i == 0 && showMain);
    Toolbars[i] = bar;
  }
  RemoveDoubleSeparators(Toolbars[0]);
  // The status bar: one stretching pane for the link status; menu prompts never replace it.
  StatusPane = new QLabel(this);
  StatusPane->setProperty("controlId", STATUS_PANE_ID);
  StatusPane->setMinimumWidth(100);
  if (APP::Get()) StatusPane->setFont(APP::Get()->NormalFont);
  StatusPane->setFrameShape(shaded ? QFrame::NoFrame : QFrame::StyledPanel);
  statusBar()->setProperty("controlId", STATUS_BAR_ID);
  statusBar()->addWidget(StatusPane, 1);
  return true;
}

void MAINFRAME::CreateTreeBar() {
  TreeBarDock = new QDockWidget(this);
  TreeBarDock->setObjectName(QStringLiteral("TreeBar"));
  TreeBarDock->setProperty("controlId", TREE_BAR_ID);
  TreeBarDock->setAllowedAreas(Qt::LeftDockWidgetArea);
  TreeBarDock->setFeatures(QDockWidget::NoDockWidgetFeatures);
  auto *noTitle = new QWidget(TreeBarDock);  // a bar, not a floating window
  noTitle->setFixedHeight(0);
  TreeBarDock->setTitleBarWidget(noTitle);
  auto *bar = new TREE_BAR(TreeBarDock);
  TreeBarDock->setWidget(bar);
  TreeBar = bar;
  // The tree has just read the recalibration list to mark its tools: the start's check uses that.
  if (bar->GetHolder()) StartDueTools = bar->GetHolder()->DueToolsAtLastFill();
  addDockWidget(Qt::LeftDockWidgetArea, TreeBarDock);
}

void MAINFRAME::SetTreeBar(QWidget *treeBar) {
  if (!TreeBarDock || !treeBar) return;
  QWidget *old = TreeBarDock->widget();
  TreeBarDock->setWidget(treeBar);
  if (old && old != treeBar) old->deleteLater();
  TreeBar = treeBar;
}

void MAINFRAME::SetFrameMenu(const MENU &menu) {
  menuBar()->clear();
  menuBar()->setProperty("controlId", MENUBAR_ID);
  Router().BuildMenuBar(menu, menuBar());
  if (MainToolBar() && MainToolBar()->isVisible()) MainToolBar()->update();
  if (MdiArea) MdiArea->viewport()->update();
}

void MAINFRAME::RemoveDoubleSeparators(QToolBar *toolbar) {
  if (!toolbar) return;
  QAction *previous = nullptr;
  for (QAction *action : toolbar->actions()) {
    if (action->isSeparator() && (!previous || previous->isSeparator())) {
      toolbar->removeAction(action);
      continue;
    }
    previous = action;
  }
  if (previous && previous->isSeparator()) toolbar->removeAction(previous);
}

QToolBar *MAINFRAME::MainToolBar() const { return Toolbars[0]; }

void MAINFRAME::LoadStandardTemplatesIfNone() {
  int32_t count = -1;
  bool counted = false;
  {
    POOLED_CONNECTION connection;
    counted = connection->QueryLong(
        QStringLiteral("select count(*) from tool_templates where model_number<>'SAMPLE'"), count,
        QStringLiteral("MAINFRM-1"));
  }
  // Only a count that succeeded and found none reloads: a failing query is no empty catalogue,
  // and a database that cannot be written (the start said so) is only viewed.
  if (!counted || count != 0 || SetUpDatabaseAccess() != DATABASE_ACCESS::WRITABLE) return;
  setEnabled(false);
  ReloadStandardTemplates();
  setEnabled(true);
}

// ---- entry points filled by the device-link, template and recalibration issues ----
// (the device links: mainframe_links.cpp)

void MAINFRAME::RefreshTree() {
  if (auto *bar = qobject_cast<TREE_BAR *>(TreeBar.data())) bar->RefreshTree();
}

bool MAINFRAME::SelectTreePath(const QString &path) {
  auto *bar = qobject_cast<TREE_BAR *>(TreeBar.data());
  return bar && bar->SelectPath(path);
}

// ---- timers and status ----

void MAINFRAME::OnTimer(int timerId) {
  switch (timerId) {
    case 1:
      DropIdlePooledConnections();
      break;
    case 2:
      // The device center's window and process belong to the system: nothing here hides or ends
      // another program's window or process.
      UpdateStatusText(0);
      break;
    default:
      break;
  }
}

bool MAINFRAME::IsTimerRunning(int timerId) const {
  return timerId == 1 ? Timer1.isActive() : timerId == 2 ? Timer2.isActive() : false;
}

void MAINFRAME::UpdateStatusText(int) {
  if (!StatusPane) return;
  if (APP::IsVexa()) {
    const int state = std::clamp(LinkState(), 0, 4);
    if (state == LastLinkStateShown) return;
    static const int texts[] = {IDS_LINK_NOT_PRESENT, IDS_LINK_PORT_ERROR, IDS_LINK_DETECTED,
                                IDS_LINK_CONNECTED, IDS_LINK_DATA_ERROR};
    StatusPane->setText(LoadString(texts[state]));
    LastLinkStateShown = state;
  } else if (APP::IsWev()) {
    const QString status = SerialTools ? SerialTools->Manager().GetStatusText() : QString();
    if (status == LastSerialStatus) return;
    StatusPane->setText(status);
    LastSerialStatus = status;
  }
}

QString MAINFRAME::GetStatusPaneText() const { return StatusPane ? StatusPane->text() : QString(); }

void MAINFRAME::timerEvent(QTimerEvent *event) {
  if (event->timerId() == Timer1.timerId()) {
    OnTimer(1);
  } else if (event->timerId() == Timer2.timerId()) {
    OnTimer(2);
  } else if (event->timerId() == ToolbarTimer.timerId()) {
    // Buttons and the menu bar's own commands follow their commands' state.
    if (MainToolBar() && MainToolBar()->isVisible()) Router().UpdateActions(MainToolBar()->actions());
    for (QAction *action : menuBar()->actions()) {
      if (!action->menu()) Router().UpdateAction(action);
    }
  } else {
    QMainWindow::timerEvent(event);
  }
}

// ---- progress windows ----

bool MAINFRAME::IsInfoWindowOpen() const { return SyncWindow || ProgressWindow; }

void MAINFRAME::OnUpdateNotWhileInfoWindowOpen(COMMAND_UI &ui) const { ui.Enable(!IsInfoWindowOpen()); }

INFO_WND *MAINFRAME::ShowProgressWindow(const QString &firstLine) {
  if (!ProgressWindow) {
    ProgressWindow = new INFO_WND;
    ProgressWindow->Show(this);
  }
  ProgressWindow->SetText(firstLine);
  return ProgressWindow;
}

void MAINFRAME::CloseProgressWindow() { delete ProgressWindow.data(); }

INFO_WND *MAINFRAME::ShowSyncWindow() {
  if (!SyncWindow) {
    SavedFocus = QApplication::focusWidget();
    SyncWindow = new INFO_WND;
    SyncWindow->Show(this);
  }
  return SyncWindow;
}

// ---- placement ----

QString MAINFRAME::PlacementKey() {
  return APP_SERVICES::ApplicationRegistryKey() + QStringLiteral("\\Settings\\WindowPlacement");
}

MAINFRAME::PLACEMENT MAINFRAME::GetPlacement() const {
  PLACEMENT p;
  const bool maximised = windowState().testFlag(Qt::WindowMaximized);
  const bool minimised = windowState().testFlag(Qt::WindowMinimized);
  const QRect normal = (maximised || minimised) && normalGeometry().isValid() ? normalGeometry() : geometry();
  p.Left = normal.left();
  p.Top = normal.top();
  p.Right = normal.left() + normal.width();
  p.Bottom = normal.top() + normal.height();
  p.Flags = minimised && maximised ? 2u : 0u;  // restore to maximised
  p.ShowCmd = maximised && !minimised ? SW_SHOWMAXIMIZED_CMD : SW_SHOWNORMAL_CMD;
  return p;
}

bool MAINFRAME::ReadPlacement(PLACEMENT &p) const {
  REGKEY key(HKEY_CURRENT_USER, PlacementKey());
  DWORD flags = 0;
  if (!key.ReadDword(QStringLiteral("Flags"), flags)) return false;
  int32_t rect[4] = {0, 0, 0, 0};
  if (!key.ReadBinary(QStringLiteral("MainWindowRect"), rect, sizeof rect)) return false;
  DWORD showCmd = SW_SHOWNORMAL_CMD;
  key.ReadDword(QStringLiteral("ShowCmd"), showCmd);
  p.Flags = flags;
  p.Left = rect[0];
  p.Top = rect[1];
  p.Right = rect[2];
  p.Bottom = rect[3];
  p.ShowCmd = showCmd == SW_SHOWMAXIMIZED_CMD ? SW_SHOWMAXIMIZED_CMD : SW_SHOWNORMAL_CMD;
  return true;
}

void MAINFRAME::WritePlacement() const {
  const PLACEMENT p = GetPlacement();
  REGKEY key(HKEY_CURRENT_USER, PlacementKey());
  const int32_t rect[4] = {p.Left, p.Top, p.Right, p.Bottom};
  key.WriteDword(QStringLiteral("Flags"), p.Flags);
  key.WriteBinary(QStringLiteral("MainWindowRect"), rect, sizeof rect);
  key.WriteDword(QStringLiteral("ShowCmd"), p.ShowCmd);
}

void MAINFRAME::RestorePlacement() {
  PLACEMENT p;
  if (!ReadPlacement(p)) return;
  // A rectangle that cannot be a window (a damaged value) is not applied.
  if (p.Right - p.Left < 50 || p.Bottom - p.Top < 50 || p.Right - p.Left > 32000 || p.Bottom - p.Top > 32000)
    return;
  DIALOG_PLACEMENT d;
  d.Left = p.Left;
  d.Top = p.Top;
  d.Right = p.Right;
  d.Bottom = p.Bottom;
  RESIZABLE_LAYOUT::KeepOnScreen(d, CResizableDialog::ScreenSize());
  setGeometry(QRect(d.Left, d.Top, d.Width(), d.Height()));
  StartPlacement = p;
  HasStartPlacement = true;
}

void MAINFRAME::ShowFrame() {
  if (HasStartPlacement && StartPlacement.ShowCmd == SW_SHOWMAXIMIZED_CMD) {
    showMaximized();
  } else {
    show();
  }
}

// ---- closing ----

void MAINFRAME::closeEvent(QCloseEvent *event) {
  APP *app = APP::Get();
  if (IsInfoWindowOpen()) {
    if (app) app->DoMessageBox(LoadString(IDS_PLEASE_WAIT), MB_OK);
    event->ignore();
    return;
  }
  if (!CanCloseDocuments()) {
    event->ignore();
    return;
  }
  WritePlacement();
  // The child windows close with the frame, so that every open view keeps its layout.
  CloseChildWindows();
  event->accept();
  OnDestroy();
}

void MAINFRAME::OnDestroy() {
  if (Destroyed) return;
  Destroyed = true;
  delete SyncWindow.data();
  delete ProgressWindow.data();
  StopDeviceLinks();
  Timer2.stop();
  Timer1.stop();
  ToolbarTimer.stop();
  if (qApp) qApp->removeEventFilter(this);
}

// ---- events and commands ----

bool MAINFRAME::RouteCommand(int id) { return Router().Route(id); }

bool MAINFRAME::event(QEvent *event) {
  if (event->type() == COMMAND_EVENT::EventType()) {
    RouteCommand(static_cast<COMMAND_EVENT *>(event)->CommandId);
    return true;
  }
  if (event->type() == CHILD_FRAME_CLOSED_EVENT::EventType()) {
    OnChildFrameClosed();
    return true;
  }
  if (event->type() == QEvent::StatusTip) return true;  // menu prompts leave the status pane alone
  const bool handled = QMainWindow::event(event);
  if (event->type() == QEvent::WindowActivate) OnActivate();
  return handled;
}

void MAINFRAME::OnActivate() {
  if (QMdiSubWindow *child = MdiArea ? MdiArea->activeSubWindow() : nullptr) {
    if (QWidget *content = child->widget()) content->setFocus();
  } else if (TreeBar) {
    TreeBar->setFocus();
  }
}

bool MAINFRAME::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::KeyPress && !Destroyed) {
    auto *key = static_cast<QKeyEvent *>(event);
    if (TranslateAccelerator(watched, key->key(), key->modifiers())) return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

bool MAINFRAME::TranslateAccelerator(QObject *watched, int key, Qt::KeyboardModifiers modifiers) {
  // Only the key's first delivery (to the focus widget, or the frame without one) inside this
  // window counts; dialogs and popup menus have their own keys.
  QWidget *focus = QApplication::focusWidget();
  if (watched != (focus ? static_cast<QObject *>(focus) : this)) return false;
  if ((focus && focus->window() != this) || QApplication::activePopupWidget()) return false;
  if (IsTextEditor(focus) && IsEditingKey(key)) return false;
  // The tree's own keys (F2, Enter on an entry) come before the window's, as its bar is nearer
  // the focus; the keys that work on the active list (Enter, Insert, Delete) work there only.
  const bool inTree = focus && TreeBarDock && TreeBarDock->isAncestorOf(focus);
  if (auto *bar = qobject_cast<TREE_BAR *>(TreeBar.data()); inTree && bar && bar->HandleKey(key, modifiers))
    return true;
  int command = 0;
  QMdiSubWindow *child = MdiArea ? MdiArea->activeSubWindow() : nullptr;
  if (child) {
    const int resourceId = child->property("templateResourceId").toInt();
    if (resourceId && focus && child->isAncestorOf(focus))
      command = FindAccelerator(AcceleratorTable(resourceId), key, modifiers);
  }
  if (command == 0) command = FindAccelerator(AcceleratorTable(1001), key, modifiers);
  if (command == 0) command = FindAccelerator(ProductAccelerators(), key, modifiers);
  if (command == 0) return false;
  const bool listCommand = command == ID_LIST_MODIFY || command == ID_LIST_ADD || command == ID_LIST_DELETE;
  if (listCommand && !(child && focus && child->isAncestorOf(focus))) return false;
  // A command nobody takes leaves the key to the focused control.
  if (!Router().Query(command).Enabled) return false;
  return Router().Route(command);
}

void MAINFRAME::FocusNextPane(bool forward) {
  (void)forward;  // two panes: the tree and the active child window
  QWidget *focus = QApplication::focusWidget();
  QMdiSubWindow *child = MdiArea ? MdiArea->activeSubWindow() : nullptr;
  const bool inTree = TreeBarDock && focus && TreeBarDock->isAncestorOf(focus);
  if (inTree && child && child->widget()) {
    child->widget()->setFocus();
  } else if (TreeBarDock && TreeBarDock->widget()) {
    TreeBarDock->widget()->setFocus();
  }
}
