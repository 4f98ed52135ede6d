#include "app/command_router.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include "app/app_images.h"
#include "app/app_menus.h"
#include "app/frame_resources.h"

COMMAND_ROUTER::COMMAND_ROUTER(QWidget *owner, TARGETS targets) : Owner(owner), Targets(std::move(targets)) {}

QAction *COMMAND_ROUTER::Action(int id, const QString &text) {
  if (QAction *action = Actions.value(id)) {
    // A button made the action first: the menu's text is its text from now on.
    if (action->text().isEmpty() && !text.isEmpty()) action->setText(text);
    return action;
  }
  auto *action = new QAction(text, Owner);
  action->setData(id);
  const QIcon icon = CommandIcon(id);
  if (!icon.isNull()) action->setIcon(icon);
  // Tips come from the string table (at most 80 characters), never from the menu text.
  action->setToolTip(CommandTip(id).left(80));
  // Actions are triggered from menus, toolbars and the accelerator filter; none owns a shortcut.
  action->setShortcutContext(Qt::WidgetShortcut);
  connect(action, &QAction::triggered, this, [this, id] { Route(id); });
  Actions.insert(id, action);
  return action;
}

bool COMMAND_ROUTER::Route(int id) {
  if (id == 0) return false;
  // The chain is taken before the command runs: a command may close the window it came from.
  for (COMMAND_TARGET *target : Targets()) {
    if (target && target->OnCommand(id)) return true;
  }
  return false;
}

COMMAND_UI COMMAND_ROUTER::Query(int id) {
  COMMAND_UI ui(id);
  for (COMMAND_TARGET *target : Targets()) {
    if (target && target->OnUpdateCommand(ui)) return ui;
  }
  ui.Enabled = false;
  return ui;
}

void COMMAND_ROUTER::UpdateAction(QAction *action) {
  const int id = CommandIdOf(action);
  if (!action || id == 0 || action->menu()) return;
  const COMMAND_UI ui = Query(id);
  action->setEnabled(ui.Enabled);
  if (ui.Checked && !action->isCheckable()) action->setCheckable(true);
  if (action->isCheckable()) action->setChecked(ui.Checked);
  if (ui.TextSet) action->setText(ui.Text);
}

void COMMAND_ROUTER::UpdateActions(const QList<QAction *> &actions) {
  for (QAction *action : actions) UpdateAction(action);
}

void COMMAND_ROUTER::PrepareMenu(QMenu *menu) {
  if (!menu) return;
  UpdateActions(menu->actions());
  // Popups that ask for it lose their disabled items (and the separators and popups left over).
  if (menu->property("menuData").toInt() == 0) return;
  for (QAction *action : menu->actions()) {
    if (!action->isSeparator() && !action->menu() && !action->isEnabled()) menu->removeAction(action);
  }
  QAction *previous = nullptr;
  for (QAction *action : menu->actions()) {
    if (action->isSeparator() && (!previous || previous->isSeparator())) {
      menu->removeAction(action);
      continue;
    }
    previous = action;
  }
  if (previous && previous->isSeparator()) menu->removeAction(previous);
}

void COMMAND_ROUTER::WatchMenu(QMenu *menu) {
  connect(menu, &QMenu::aboutToShow, this, [this, menu] { PrepareMenu(menu); });
  for (QAction *a : menu->actions()) {
    if (a->menu()) WatchMenu(a->menu());
  }
}

void COMMAND_ROUTER::BuildMenu(const MENU &menu, QMenu *target) {
  BuildQMenu(menu, target, [this](int id, const QString &text) { return Action(id, text); });
  WatchMenu(target);
}

void COMMAND_ROUTER::BuildMenuBar(const MENU &menu, QMenuBar *target) {
  const ACTION_PROVIDER shared = [this](int id, const QString &text) { return Action(id, text); };
  for (const MENU_ITEM &item : menu.Items) {
    if (item.IsSeparator()) {
      target->addSeparator();
    } else if (item.IsPopup()) {
      QMenu *popup = target->addMenu(item.Text);
      MENU sub;
      sub.Items = item.Items;
      BuildQMenu(sub, popup, shared);
      WatchMenu(popup);
    } else {
      // A command on the bar itself has an action of its own: the bar would show the shared
      // action's image in place of its text.
      auto *action = new QAction(item.Text, target);
      action->setData(item.Id);
      const int id = item.Id;
      connect(action, &QAction::triggered, this, [this, id] { Route(id); });
      target->addAction(action);
    }
  }
}
