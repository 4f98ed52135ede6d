// The commands the main frame answers itself: exit, the window arrangement, the panes and the
// printer margins. The commands of the menus that change data come with their own handlers.
#include <QMdiSubWindow>

#include "app/app.h"
#include "app/frame_dialogs.h"
#include "app/frame_resources.h"
#include "app/mainframe.h"
#include "app/mdi_background.h"
#include "app/tree_bar.h"
#include "foundation/string_table.h"
#include "ui/controls/msgbox_styles.h"

namespace {

constexpr int IDS_PLEASE_WAIT = 140;

QList<QMdiSubWindow *> ShownChildren(QMdiArea *area, bool minimised) {
  QList<QMdiSubWindow *> list;
  for (QMdiSubWindow *w : area->subWindowList(QMdiArea::StackingOrder)) {
    if (w->isVisible() && w->isMinimized() == minimised) list << w;
  }
  return list;
}

// Horizontal tiles are rows across the whole width, vertical tiles columns down the whole height.
void Tile(QMdiArea *area, bool horizontal) {
  const QList<QMdiSubWindow *> children = ShownChildren(area, false);
  if (children.isEmpty()) return;
  const QRect client = area->viewport()->rect();
  const int n = int(children.size());
  for (int i = 0; i < n; ++i) {
    QMdiSubWindow *w = children[i];
    if (w->isMaximized()) w->showNormal();
    if (horizontal) {
      const int top = client.height() * i / n, bottom = client.height() * (i + 1) / n;
      w->setGeometry(0, top, client.width(), bottom - top);
    } else {
      const int left = client.width() * i / n, right = client.width() * (i + 1) / n;
      w->setGeometry(left, 0, right - left, client.height());
    }
  }
}

void ArrangeIcons(QMdiArea *area) {
  int x = 0;
  const int bottom = area->viewport()->height();
  for (QMdiSubWindow *w : ShownChildren(area, true)) {
    w->move(x, bottom - w->height());
    x += w->width();
  }
}

}  // namespace

void MAINFRAME::BuildCommands() {
  COMMAND_MAP &map = FrameCommands;
  map.On(ID_APP_EXIT, [this] {
    if (IsInfoWindowOpen()) {
      if (APP *app = APP::Get()) app->DoMessageBox(LoadString(IDS_PLEASE_WAIT), MB_OK);
      return;
    }
    close();
  });
  const auto someChild = [this](COMMAND_UI &ui) {
    ui.Enable(MdiArea && !MdiArea->subWindowList().isEmpty());
  };
  map.On(ID_WINDOW_CASCADE, [this] { MdiArea->cascadeSubWindows(); });
  map.On(ID_WINDOW_TILE_HORZ, [this] { Tile(MdiArea, true); });
  map.On(ID_WINDOW_TILE_VERT, [this] { Tile(MdiArea, false); });
  map.On(ID_WINDOW_ARRANGE, [this] { ArrangeIcons(MdiArea); });
  for (int id : {ID_WINDOW_CASCADE, ID_WINDOW_TILE_HORZ, ID_WINDOW_TILE_VERT, ID_WINDOW_ARRANGE})
    map.OnUpdate(id, someChild);
  map.On(ID_NEXT_PANE, [this] { FocusNextPane(true); });
  map.On(ID_PREV_PANE, [this] { FocusNextPane(false); });
  BuildDocumentCommands();
  BuildDataCommands();
  // The tree's commands go to the tree bar, none while a progress window is open.
  for (const int id : TREE_BAR::CommandIds()) {
    map.On(id, [this, id] {
      auto *bar = qobject_cast<TREE_BAR *>(TreeBar.data());
      if (bar && !IsInfoWindowOpen()) bar->OnTreeCommand(id);
    });
    map.OnUpdate(id, [this](COMMAND_UI &ui) {
      auto *bar = qobject_cast<TREE_BAR *>(TreeBar.data());
      if (bar && !IsInfoWindowOpen()) {
        bar->OnUpdateTreeCommand(ui);
      } else {
        ui.Enable(false);
      }
    });
  }
  map.On(ID_SET_PRINTER_MARGINS, [this] {
    SET_PRINTER_MARGINS_DIALOG dialog(this);
    dialog.exec();
  });
}
