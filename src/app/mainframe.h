#pragma once
// MAINFRAME: the application's main window. It owns the menu bar, the three toolbars (only the
// main one may show), the one-pane status bar, the docked tree bar, the MDI client with the
// logo, the two progress windows and the command router; it keeps its placement, runs the
// idle-connection and status timers and refuses to close while work is in progress. Made and
// deleted by APP on the UI thread; everything here runs on the UI thread.
#include <QBasicTimer>
#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <functional>
#include <memory>
#include <optional>

#include "app/app_menus.h"
#include "app/command_map.h"
#include "app/info_wnd.h"

class COMMAND_ROUTER;
class CHILDFRAME;
class FRAME_NOTIFIER;
class FRAME_SERIAL_TOOLS;
struct SERIALTOOL_NOTIFICATION;
class MDI_BACKGROUND;
class QDockWidget;
class QLabel;
class QMdiSubWindow;
class QToolBar;
class ZRIG_INTERFACE;
class SERIALTOOL_MANAGER;

// Posted to the main frame by a child frame that has gone.
struct CHILD_FRAME_CLOSED_EVENT {
  static QEvent::Type EventType();
};

// MY_TOOLBAR: a toolbar without a context menu whose buttons take their tips from the string
// table. Owned by the main frame.
class MY_TOOLBAR;

class MAINFRAME : public QMainWindow {
  Q_OBJECT
 public:
  // Window placement as stored: the normal rectangle (left, top, right, bottom) and the show
  // command (3 maximised, 1 normal) with the placement flags.
  struct PLACEMENT {
    uint32_t Flags = 0;
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    uint32_t ShowCmd = 1;
  };
  static constexpr uint32_t SW_SHOWNORMAL_CMD = 1;
  static constexpr uint32_t SW_SHOWMAXIMIZED_CMD = 3;
  static constexpr int MENUBAR_ID = 0xE81A, MAIN_TOOLBAR_ID = 0xE820, MISC_TOOLBAR_ID = 0xE821,
                       MISC2_TOOLBAR_ID = 0xE822, STATUS_BAR_ID = 0xE801, TREE_BAR_ID = 0xE825;

  MAINFRAME();
  ~MAINFRAME() override;
  MAINFRAME(const MAINFRAME &) = delete;
  MAINFRAME &operator=(const MAINFRAME &) = delete;

  // The frame's creation (menus, bars, placement, device links, standard templates, timers);
  // false when a bar could not be made (its message has been shown).
  bool LoadFrame();

  // Timers: 1 drops idle pooled connections (every minute), 2 updates the status (every second).
  void OnTimer(int timerId);
  bool IsTimerRunning(int timerId) const;
  // Status pane 0: the link state of the product (nothing in Zep); rewritten only on a change.
  void UpdateStatusText(int flag);
  QString GetStatusPaneText() const;

  // Entry points of the device links, the standard-template reload and the recalibration check
  // (their own issues fill them in); virtual so that tests can watch them.
  virtual void StartDeviceLinks();
  virtual void StopDeviceLinks();
  // The bench-tester link (made by the first StartDeviceLinks) and its state, -1 without one; the
  // frame's link entry points (installed at start-up) reach the application frame's link.
  ZRIG_INTERFACE *GetZRigInterface() const { return ZRigLink.get(); }
  int LinkState() const;
  static void InstallLinkEntryPoints();
  // The standard catalogue merged into tool_templates (nothing in Wev).
  virtual void ReloadStandardTemplates();
  virtual void CheckRecalibration();
  // Whether every device-link thread (the serial-tool manager, the bench-tester link and its
  // merges) has ended after StopDeviceLinks: backup and restore touch the database file only then.
  virtual bool AreDeviceLinksStopped() const;
  // Backup and restore (mainframe_database.cpp): timers 1 and 2 stopped, then started again
  // with the status shown afresh; status pane 0's text.
  void StopFrameTimers();
  void RestartFrameTimers();
  void SetStatusPaneText(const QString &text);

  // Notifications from worker threads, child frames and dialogs: any thread posts through the
  // notifier; the handlers run on the UI thread.
  FRAME_NOTIFIER *Notifier() const { return NotifierObject; }
  void OnNotification(const SERIALTOOL_NOTIFICATION &notification);
  void OnDeviceCommandSent(uint8_t letter);
  void OnDeviceStateChanged(const QString &path);
  // The synchronisation window's lines, set under the text lock (a state change that arrives
  // meanwhile is done afterwards); nothing without the window.
  void SetSyncWindowTexts(const QString &text, const std::optional<QString> &subText = std::nullopt);
  void OnResultsSaved(const QString &path);
  // Every GENERAL_VIEW of every template reloads.
  void RefreshGeneralViews();
  // The Wev product's serial-tool manager answers whether it is downloading stored tests.
  std::function<bool()> IsSerialToolDownloading;
  // The serial-tool manager while it runs (Wev product), else null.
  SERIALTOOL_MANAGER *SerialToolManager() const;
  // The tree bar's refill and selection (virtual so that tests can count them).
  virtual void RefreshTree();
  virtual bool SelectTreePath(const QString &path);

  // The certificate language: stored in LANGUAGE and reloaded when it changes.
  void SetCertificateLanguage(const QString &code);

  // The progress windows.
  bool IsInfoWindowOpen() const;
  void OnUpdateNotWhileInfoWindowOpen(COMMAND_UI &ui) const;
  INFO_WND *ShowProgressWindow(const QString &firstLine);
  void CloseProgressWindow();
  INFO_WND *GetProgressWindow() const { return ProgressWindow; }
  INFO_WND *ShowSyncWindow();
  INFO_WND *GetSyncWindow() const { return SyncWindow; }

  // Commands.
  COMMAND_ROUTER &Router() const { return *CommandRouter; }
  COMMAND_MAP &Commands() { return FrameCommands; }
  bool RouteCommand(int id);
  // Replaces the frame's menu by another one (a child window's shared menu).
  void SetFrameMenu(const MENU &menu);
  // Deletes separators that are first, last or follow another separator.
  static void RemoveDoubleSeparators(QToolBar *toolbar);

  // The child windows of every template.
  void RefreshTestsViews();
  void OnChildFrameClosed();
  CHILDFRAME *ActiveChildFrame() const;
  // Close All: every document is asked first; one refusal closes nothing.
  void OnCloseAll();
  // Closes every child window without asking its document; each view saves its layout as it
  // closes (the program's exit, whichever way it comes).
  void CloseChildWindows();

  // Parts of the frame.
  MDI_BACKGROUND *MdiClient() const { return MdiArea; }
  QToolBar *MainToolBar() const;
  QDockWidget *TreeDock() const { return TreeBarDock; }
  // Puts the tree bar into its dock (the tree's own issue makes it).
  void SetTreeBar(QWidget *treeBar);
  QWidget *GetTreeBar() const { return TreeBar; }

  // Placement under the edition root + "\Settings\WindowPlacement".
  static QString PlacementKey();
  PLACEMENT GetPlacement() const;
  bool ReadPlacement(PLACEMENT &placement) const;
  void WritePlacement() const;
  void RestorePlacement();
  // How the frame is to be shown after LoadFrame: maximised when the stored placement said so.
  void ShowFrame();

 signals:
  void StandardTemplatesReloaded();

 protected:
  void closeEvent(QCloseEvent *event) override;
  bool event(QEvent *event) override;
  void timerEvent(QTimerEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;
  QMenu *createPopupMenu() override { return nullptr; }

  // Whether the open documents allow the frame to close (the first refusal shows the message).
  virtual bool CanCloseDocuments();
  // The command targets in routing order: the active view, its document, its frame, the main
  // frame, the application.
  virtual QList<COMMAND_TARGET *> CommandTargets();

 private:
  bool CreateBars();
  void CreateTreeBar();
  void BuildCommands();
  void BuildDocumentCommands();
  void BuildDataCommands();
  void BuildLinkCommands();
  void OnReloadStandardTemplates();
  void OnDestroy();
  bool TranslateAccelerator(QObject *watched, int key, Qt::KeyboardModifiers modifiers);
  void FocusNextPane(bool forward);
  void OnActivate();
  // Runs a state change that waited for the synchronisation window; false when none waited.
  bool RunDeferredStateChange();
  void LoadStandardTemplatesIfNone();

  std::unique_ptr<FRAME_SERIAL_TOOLS> SerialTools;
  MDI_BACKGROUND *MdiArea = nullptr;
  QPointer<QWidget> TreeBar;
  QDockWidget *TreeBarDock = nullptr;
  // The tree's count of tools due for recalibration at start, for the start's check; -1 after.
  int StartDueTools = -1;
  QLabel *StatusPane = nullptr;
  MY_TOOLBAR *Toolbars[3] = {nullptr, nullptr, nullptr};
  QPointer<INFO_WND> SyncWindow;
  QPointer<INFO_WND> ProgressWindow;
  QPointer<QWidget> SavedFocus;
  uint8_t LastCommandLetter = 0;
  bool SyncOpening = false;      // the synchronisation window is being made
  bool SyncTextLock = false;     // its texts are being set (which pumps events)
  bool RefreshDeferred = false;  // a state change came meanwhile
  QString DeferredPath;          // and the tree path it named
  FRAME_NOTIFIER *NotifierObject = nullptr;
  bool StandardTemplatesMerged = false;  // the last reload's merge went through
  QString StandardTemplatesFailure;
  // Set while the reload command runs: it tells a fault of the database itself, in one message.
  bool ReloadTellsFaults = false;
  int LastLinkStateShown = -1;
  QString LastSerialStatus;
  std::unique_ptr<COMMAND_ROUTER> CommandRouter;
  COMMAND_MAP FrameCommands;
  QBasicTimer Timer1, Timer2, ToolbarTimer;
  PLACEMENT StartPlacement;
  bool HasStartPlacement = false;
  bool Destroyed = false;
  std::unique_ptr<ZRIG_INTERFACE> ZRigLink;
  bool LinkRestartPending = false;  // StartDeviceLinks waits for a link still ending

 protected:
  // How long StopDeviceLinks waits for each thread.
  unsigned LinkStopTimeoutMs = 5000;

 private:
  static constexpr int LINK_RESTART_POLL_MS = 250;
  bool IsDeviceLinkEnding() const;
};
