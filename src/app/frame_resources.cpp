/*
 * Answers the main window's questions about toolbars, accelerators and command tips. The table
 * lookups return references to vectors that live as long as the program, with an empty vector for
 * an unknown id, so callers need no null check. A key is resolved by passing such a table to
 * FindAccelerator, which reduces the modifiers to those that matter and returns a command id or 0.
 */
#include "app/frame_resources.h"

#include "app/app_helpers.h"
#include "foundation/edition.h"

namespace {

// These vectors are filled during static initialisation, so static initialisers in other source
// files must not depend on them.
const std::vector<int> kMainToolbar = {33981, 33975, 0,     33994, 33997, 0,     32873, 32932, 32933, 33113,
                                       33114, 0,     57650, 57651, 57652, 57649, 33107, 0,     57664, 57665};
const std::vector<int> kMiscToolbar = {33975, 33976, 33977, 34002, 34003, 34005, 34019, 34021, 34022,
                                       34023, 34027, 34016, 34030, 34013, 34032, 34035, 34018, 34033,
                                       34037, 34036, 34038, 117,   33388, 34028, 34040, 34044, 34051,
                                       34047, 34059, 34062, 34063, 34064, 34010, 34020, 34066};
const std::vector<int> kMisc2Toolbar = {34031};

constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;
constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers kShift = Qt::ShiftModifier;

const std::vector<ACCELERATOR> kMainAccelerators = {
    {Qt::Key_O, kCtrl, 33997},  // calibration options
    {Qt::Key_E, kCtrl, 33981},  // tool templates
    {Qt::Key_T, kCtrl, 33994},  // calibrate
    {Qt::Key_F5, kNone, ID_VIEW_REFRESH},
    {Qt::Key_F, kCtrl, 117},     // find in the active list
    {Qt::Key_F3, kNone, 33622},  // find next
    {Qt::Key_F6, kNone, ID_NEXT_PANE},
    {Qt::Key_F6, kShift, ID_PREV_PANE},
    {Qt::Key_Return, kNone, ID_LIST_MODIFY},
    {Qt::Key_Enter, Qt::KeypadModifier, ID_LIST_MODIFY},
    {Qt::Key_Insert, kNone, ID_LIST_ADD},
    {Qt::Key_Delete, kNone, ID_LIST_DELETE},
    {Qt::Key_Escape, kNone, ID_VIEW_CLOSE},
};
// Synchronize Now, Find by Work Id, and Receive Results of the serial tools.
const std::vector<ACCELERATOR> kVexaAccelerators = {
    {Qt::Key_F9, kNone, 33982},
    {Qt::Key_F, kCtrl | kShift, 34027},
};
const std::vector<ACCELERATOR> kWevAccelerators = {
    {Qt::Key_F9, kNone, 33982},
    {Qt::Key_F, kCtrl | kShift, 34027},
    {Qt::Key_R, kCtrl, 34052},
};
const std::vector<ACCELERATOR> kListTemplateAccelerators = {
    {Qt::Key_Delete, kNone, ID_LIST_DELETE},
    {Qt::Key_Insert, kNone, ID_LIST_ADD},
};

}  // namespace

const std::vector<int> &ToolbarButtons(int resourceId) {
  static const std::vector<int> none;
  switch (resourceId) {
    case IDR_MAIN_TOOLBAR:
      return kMainToolbar;
    case IDR_MISC_TOOLBAR:
      return kMiscToolbar;
    case IDR_MISC2_TOOLBAR:
      return kMisc2Toolbar;
    default:
      return none;
  }
}

const std::vector<ACCELERATOR> &AcceleratorTable(int resourceId) {
  static const std::vector<ACCELERATOR> none;
  switch (resourceId) {
    case 1001:
      return kMainAccelerators;
    case 1017:
    case 1020:
    case 1023:
      return kListTemplateAccelerators;
    default:
      return none;
  }
}

const std::vector<ACCELERATOR> &ProductAccelerators() {
  static const std::vector<ACCELERATOR> none;
  if (EDITION::IsVexa()) return kVexaAccelerators;
  if (EDITION::IsWev()) return kWevAccelerators;
  return none;
}

int FindAccelerator(const std::vector<ACCELERATOR> &table, int key, Qt::KeyboardModifiers modifiers) {
  // The keypad bit tells the keypad's Enter from the main one; elsewhere it plays no part.
  const Qt::KeyboardModifiers keypad = key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
  // Delete on the keypad arrives with the keypad bit, loses it here and still matches the plain
  // Delete entry. For Key_Enter the bit is added even if the caller left it out, as its table
  // entry carries it.
  const Qt::KeyboardModifiers wanted =
      (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) | keypad;
  // The modifiers must be equal, not merely included: Ctrl+Shift+F does not match the main table's
  // Ctrl+F, which leaves it free for 34027 in the product tables. The first match wins.
  for (const ACCELERATOR &a : table) {
    if (a.Key == key && a.Modifiers == wanted) return a.Command;
  }
  return 0;
}

QString CommandTip(int id) {
  const QString text = LoadDeptString(id);
  // Only the first break counts, so "A\nB\nC" gives "B\nC". A text without a break has no tip and
  // gives an empty string, not the whole text.
  const qsizetype cut = text.indexOf(u'\n');
  return cut < 0 ? QString() : text.mid(cut + 1);
}
