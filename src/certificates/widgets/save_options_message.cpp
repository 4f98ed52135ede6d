/*
 * Supplies the buttons of the question that ends a calibration run. The constructor picks a three-
 * or four-button box, and GetUserButton then describes each button by its index, from the same
 * AllowReenter flag, so the count and the descriptions must change together.
 */
#include "certificates/widgets/save_options_message.h"

#include "foundation/string_table.h"

namespace {

constexpr int IDS_SAVE = 285;
constexpr int IDS_SAVE_AND_PRINT = 286;
constexpr int IDS_DONT_SAVE = 287;
constexpr int IDS_REENTER_LAST = 145;

}  // namespace

SAVE_OPTIONS_MESSAGE::SAVE_OPTIONS_MESSAGE(QWidget *parent, const QString &text, bool allowReenter)
    : NEW_MESSAGEBOX(parent, text, QString(), (allowReenter ? MB_USERBUTTONS4 : MB_USERBUTTONS3) | MB_DEFBUTTON2),
      AllowReenter(allowReenter) {}

void SAVE_OPTIONS_MESSAGE::GetUserButton(int index, int &id, QString &text, bool &isDefault, bool &isEscape) {
  isDefault = isEscape = false;
  switch (index) {
    case 1:
      id = ID_SAVE;
      text = LoadString(IDS_SAVE);
      break;
    case 2:
      id = ID_SAVE_AND_PRINT;
      text = LoadString(IDS_SAVE_AND_PRINT);
      isDefault = true;
      break;
    case 3:
      id = AllowReenter ? ID_REENTER_LAST : ID_DONT_SAVE;
      text = LoadString(AllowReenter ? IDS_REENTER_LAST : IDS_DONT_SAVE);
      isEscape = true;
      break;
    // Index 4 exists only with re-entry allowed; without it, index 3 is already Don't Save.
    default:
      id = ID_DONT_SAVE;
      text = LoadString(IDS_DONT_SAVE);
      break;
  }
}
