/*
 * Answers the list windows' questions with neutral defaults until Install stores a pointer to
 * another object. Callers go through Get, which picks between the two at each call, so a later
 * Install takes effect at once.
 */
#include "ui/lists/general_view_services.h"

#include <QApplication>

#include "foundation/edition.h"
#include "foundation/string_table.h"

namespace {

GENERAL_VIEW_SERVICES *Installed = nullptr;

}  // namespace

int GENERAL_VIEW_SERVICES::TrackPopupMenu(int, const QPoint &, QWidget *, uint8_t, int) { return 0; }

QFont GENERAL_VIEW_SERVICES::ListFont() const { return QApplication::font(); }

bool GENERAL_VIEW_SERVICES::MoreThan256Colours() const { return true; }

void GENERAL_VIEW_SERVICES::UpdateStatusText(int) {}

bool GENERAL_VIEW_SERVICES::IsInfoWindowOpen() const { return false; }

void GENERAL_VIEW_SERVICES::SetFrameNoActivate(QWidget *, bool) {}

QWidget *GENERAL_VIEW_SERVICES::GetActiveChildFrame() const { return nullptr; }

void GENERAL_VIEW_SERVICES::ActivateChildFrame(QWidget *) {}

QString GENERAL_VIEW_SERVICES::ShortTitle() const { return LoadString(EDITION::Settings().ShortTitleId); }

GENERAL_VIEW_SERVICES &GENERAL_VIEW_SERVICES::Get() {
  static GENERAL_VIEW_SERVICES defaults;
  // The static object is built on the first call. Installed is not owned, so Install(nullptr) must
  // come before that object dies.
  return Installed ? *Installed : defaults;
}

void GENERAL_VIEW_SERVICES::Install(GENERAL_VIEW_SERVICES *services) { Installed = services; }
