#pragma once
// GENERAL_VIEW_SERVICES: what the list windows ask of the application object and the main
// frame: the popup menus, the list font, the colour-depth flag, the status pane, whether a
// progress window is open, a child frame's suppress-activation flag and activation, and the
// edition's short title. The application installs its own at start-up; until then (and in tests
// that install none) the defaults below serve a program without a main frame. UI thread only.
#include <QFont>
#include <QPoint>
#include <QString>
#include <cstdint>

class QWidget;

class GENERAL_VIEW_SERVICES {
 public:
  virtual ~GENERAL_VIEW_SERVICES() = default;

  // APP::TrackPopupMenu: the first popup of the menu resource at the screen point, for the window;
  // the chosen command is routed as the main window's commands are (to the active view first).
  // Returns the command chosen; 0 for none. Default: no menu, 0.
  virtual int TrackPopupMenu(int menuId, const QPoint &point, QWidget *window, uint8_t menuData,
                             int defaultCommand);
  // APP::NormalFont, the font of every list. Default: the application's font.
  virtual QFont ListFont() const;
  // APP::MoreThan256Colours: the row colours and the colour commands need it. Default: true.
  virtual bool MoreThan256Colours() const;
  // MAINFRAME::UpdateStatusText. Default: nothing.
  virtual void UpdateStatusText(int flag);
  // MAINFRAME::IsInfoWindowOpen: a synchronisation or download progress window is open.
  // Default: false.
  virtual bool IsInfoWindowOpen() const;
  // The child frame's suppress-activation flag: set, the frame neither activates nor shows itself
  // when its template finishes opening it. Default: nothing.
  virtual void SetFrameNoActivate(QWidget *frame, bool noActivate);
  // The main frame's active child frame; null when there is none. Default: null.
  virtual QWidget *GetActiveChildFrame() const;
  // Activates the child frame (default show state) and gives it the focus. Default: nothing.
  virtual void ActivateChildFrame(QWidget *frame);
  // The edition's short title from the string table (heading printed lists). Default: the
  // current edition's string.
  virtual QString ShortTitle() const;

  // The installed services, or the defaults.
  static GENERAL_VIEW_SERVICES &Get();
  // Installs the application's services (the caller keeps them alive); null: the defaults again.
  static void Install(GENERAL_VIEW_SERVICES *services);
};
