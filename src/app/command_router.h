#pragma once
// COMMAND_ROUTER: the main window's commands by their numeric ids. It keeps one QAction per id
// (menus, toolbars and accelerators share it), hands a command to the first target of the chain
// that handles it (the active view, its document, its frame, the main frame, the application)
// and asks the same chain for each item's state before a menu shows and, on a short timer, for
// the toolbar buttons. Owned by the main frame (its actions are the frame's children); UI thread
// only.
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

#include "app/command_map.h"

class QAction;
class QMenu;
class QMenuBar;
class QWidget;
struct MENU;

class COMMAND_ROUTER : public QObject {
  Q_OBJECT
 public:
  using TARGETS = std::function<QList<COMMAND_TARGET *>()>;
  // The actions belong to `owner` (the main frame); `targets` gives the chain, in order.
  COMMAND_ROUTER(QWidget *owner, TARGETS targets);

  // The one action of the command id, made on first use with the text given then (menu text).
  QAction *Action(int id, const QString &text = QString());
  QAction *FindAction(int id) const { return Actions.value(id); }
  // Runs the command on the first target that handles it; false when none did.
  bool Route(int id);
  // The state the chain gives the command: the first target that decides it; no target at all
  // leaves it disabled.
  COMMAND_UI Query(int id);
  // Applies the chain's state to the action (enabled, check mark, text).
  void UpdateAction(QAction *action);
  void UpdateActions(const QList<QAction *> &actions);
  // Fills a Qt menu from menu data with the shared actions; each popup is brought up to date
  // as it is about to show.
  void BuildMenu(const MENU &menu, QMenu *target);
  void BuildMenuBar(const MENU &menu, QMenuBar *target);
  // The popup's items updated now; with menu data, disabled items are then taken out.
  void PrepareMenu(QMenu *menu);

 private:
  void WatchMenu(QMenu *menu);

  QWidget *Owner;
  TARGETS Targets;
  QHash<int, QAction *> Actions;
};
