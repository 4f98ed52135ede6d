/*
 * Opens the serial-tool dialogs for three main-frame commands and connects the dialog libraries to
 * the application's serial tools. InstallSerialToolDialogs registers the link, the value entry and
 * the manager access; RunSerialToolDialog later fetches that access and hands it to the dialog it
 * opens. The link looks the access up on each call, so it follows whatever is installed at that
 * moment and reports no tools when nothing is.
 */
#include "app/serialtool_dialogs.h"

#include "app/app.h"
#include "app/mainframe.h"
#include "certificates/widgets/comments_dialog.h"
#include "instruments/serialtool_manager.h"
#include "instruments/serialtool_manager_access.h"
#include "instruments/serialtool_reply_relay.h"
#include "instruments/serialtool_tool_access.h"
#include "instruments/widgets/config_dialog.h"
#include "instruments/widgets/password_dialog.h"
#include "instruments/widgets/show_torque_angle_dialog.h"
#include "instruments/widgets/tool_options_dialog.h"
#include "views/target_send_dialog.h"

namespace {

// The target send dialog's view of the installed serial-tool access.
class TARGET_SEND_LINK : public TARGET_SEND_TOOLS {
 public:
  int GetToolCount() override { return Access() ? Access()->GetToolCount() : 0; }
  void GetTools(STRING_ARRAY &s, STRING_ARRAY &m) override {
    if (Access()) Access()->GetTools(s, m);
  }
  // The outputs are written only after the lookup succeeded; on false the caller's units and
  // capacity keep their values.
  bool GetToolDetails(const QString &serial, uint8_t &units, uint16_t &capacity) override {
    SERIALTOOL_TOOL_DETAILS d;
    if (!Access() || !Access()->GetToolDetails(serial, d)) return false;
    units = d.Units, capacity = d.Capacity;
    return true;
  }
  bool ToolHasAngle(const QString &serial) override { return Access() && Access()->ToolHasAngle(serial); }
  bool RequestToolOptions(const QString &serial, QObject *guard, REPLY_SINK sink) override {
    return Access() && Access()->RequestToolOptions(serial, MakeSerialToolReplyRelay(guard, std::move(sink)));
  }
  bool SendTarget(const QString &serial, const QString &workId, const TARGET_SEND_DIALOG::TARGET_DATA &t,
                  int position, int count, QObject *guard, REPLY_SINK sink) override {
    if (!Access()) return false;
    // Copied field by field because the dialog and the instrument library have separate target
    // types. Position and count come from the caller, not from the dialog's data.
    SERIALTOOL_TARGET target;
    target.WorkId = workId;
    target.TargetTorque = t.Target;
    target.UnitName = t.Units;
    target.UpperPercent = t.UpperPercent, target.LowerPercent = t.LowerPercent;
    target.SnugTorque = t.SnugTorque;
    target.AngleTarget = t.AngleTarget, target.AngleUpper = t.AngleUpper, target.AngleLower = t.AngleLower;
    target.Position = position, target.Count = count;
    target.ResultsPerTest = t.ResultsPerTest;
    return Access()->SendTarget(serial, target, MakeSerialToolReplyRelay(guard, std::move(sink)));
  }

 private:
  static SERIALTOOL_TOOL_ACCESS *Access() { return SerialToolAccess(); }
};

}  // namespace

bool RunSerialToolDialog(int commandId, QWidget *parent) {
  // False tells the caller to try the command elsewhere. From here on the command counts as
  // handled, even when no access is installed or the user cancels the password.
  if (commandId != 34048 && commandId != 34050 && commandId != 34067) return false;
  SERIALTOOL_TOOL_ACCESS *tools = SerialToolAccess();
  if (!tools) return true;
  APP *app = APP::Get();
  if (commandId == 34048) {
    PASSWORD_DIALOG password(parent, true);
    if (password.exec() != QDialog::Accepted) return true;
    // The password dialog also decides the level of access, which is passed on to the
    // configuration dialog.
    CONFIG_DIALOG dialog(parent, *tools, password.ServiceAccess);
    dialog.exec();
  } else if (commandId == 34050) {
    // Without an application object the dialog opens with configuration not allowed.
    TOOL_OPTIONS_DIALOG dialog(parent, *tools, app && app->ConfigurationAllowed);
    dialog.exec();
  } else {
    SHOW_TORQUE_ANGLE_DIALOG dialog(parent, *tools);
    dialog.exec();
  }
  return true;
}

void InstallSerialToolDialogs() {
  // Static because its address is handed over and used long after this function has returned.
  static TARGET_SEND_LINK link;
  SetTargetSendTools(&link);
  CONFIG_DIALOG::SetValueEntry(
      [](QWidget *parent, const QString &caption, const QString &label, int maxLength, QString &text) {
        COMMENTS_DIALOG entry(parent, caption, false, maxLength, label, COMMENTS_DIALOG::IDD);
        // The text goes in as the initial value and comes back changed only on acceptance; a
        // cancel leaves the caller's string as it was.
        entry.Text = text;
        if (entry.exec() != QDialog::Accepted) return false;
        text = entry.Text;
        return true;
      });
  // The dialogs reach whichever manager the main frame runs (none outside the Wev product).
  static SERIALTOOL_MANAGER_ACCESS<SERIALTOOL_MANAGER> access([]() -> SERIALTOOL_MANAGER * {
    MAINFRAME *frame = APP::Get() ? APP::Get()->GetMainFrame() : nullptr;
    return frame ? frame->SerialToolManager() : nullptr;
  });
  SetSerialToolAccess(&access);
}
