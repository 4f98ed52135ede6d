#pragma once
// APP_VIEW_SERVICES: the application's answers to what the list windows ask of it
// (GENERAL_VIEW_SERVICES): popup menus through APP, the list font, the colour depth, and the main
// frame's status pane, progress window and child frames. Installed by APP::InitInstance for the
// program's lifetime; UI thread only.
#include "ui/lists/general_view_services.h"

class APP;

class APP_VIEW_SERVICES : public GENERAL_VIEW_SERVICES {
 public:
  explicit APP_VIEW_SERVICES(APP &app) : App(app) {}

  int TrackPopupMenu(int menuId, const QPoint &point, QWidget *window, uint8_t menuData,
                     int defaultCommand) override;
  QFont ListFont() const override;
  bool MoreThan256Colours() const override;
  void UpdateStatusText(int flag) override;
  bool IsInfoWindowOpen() const override;
  void SetFrameNoActivate(QWidget *frame, bool noActivate) override;
  QWidget *GetActiveChildFrame() const override;
  void ActivateChildFrame(QWidget *frame) override;
  QString ShortTitle() const override;

 private:
  APP &App;
};
