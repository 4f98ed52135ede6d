/*
 * Passes the requests of the list windows on to APP and its main frame. Nothing is cached: each
 * call reads App again, so a changed font or main frame shows at the next call. Without a main
 * frame, the methods that need one do nothing or return false or null.
 */
#include "app/app_view_services.h"

#include <QMdiSubWindow>

#include "app/app.h"
#include "app/childframe.h"
#include "app/mainframe.h"
#include "app/mdi_background.h"
#include "foundation/string_table.h"

int APP_VIEW_SERVICES::TrackPopupMenu(int menuId, const QPoint &point, QWidget *window, uint8_t menuData,
                                      int defaultCommand) {
  // No owner: the main window routes the command, to the active view first.
  return App.TrackPopupMenu(menuId, point, window, menuData, nullptr, defaultCommand);
}

QFont APP_VIEW_SERVICES::ListFont() const { return App.NormalFont; }

bool APP_VIEW_SERVICES::MoreThan256Colours() const { return App.MoreThan256Colours; }

void APP_VIEW_SERVICES::UpdateStatusText(int flag) {
  if (MAINFRAME *frame = App.GetMainFrame()) frame->UpdateStatusText(flag);
}

bool APP_VIEW_SERVICES::IsInfoWindowOpen() const {
  MAINFRAME *frame = App.GetMainFrame();
  return frame && frame->IsInfoWindowOpen();
}

void APP_VIEW_SERVICES::SetFrameNoActivate(QWidget *frame, bool noActivate) {
  // A null pointer or a widget of another class fails the cast and is ignored.
  if (auto *child = dynamic_cast<CHILDFRAME *>(frame)) child->SetNoActivate(noActivate);
}

QWidget *APP_VIEW_SERVICES::GetActiveChildFrame() const {
  MAINFRAME *frame = App.GetMainFrame();
  // Also null when no child is active; ActivateChildFrame accepts that result and ignores it.
  return frame && frame->MdiClient() ? frame->MdiClient()->activeSubWindow() : nullptr;
}

void APP_VIEW_SERVICES::ActivateChildFrame(QWidget *frame) {
  auto *child = qobject_cast<QMdiSubWindow *>(frame);
  MAINFRAME *main = App.GetMainFrame();
  if (!child || !main || !main->MdiClient()) return;
  child->show();
  main->MdiClient()->setActiveSubWindow(child);
  // Focus goes to the widget inside the child window, or to the window itself when it holds none.
  child->widget() ? child->widget()->setFocus() : child->setFocus();
}

QString APP_VIEW_SERVICES::ShortTitle() const { return LoadString(App.ShortTitleId); }
