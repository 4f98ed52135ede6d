#pragma once
// COMMAND_MAP: a command target made of a table of handlers by command id (the main frame's and
// the application's commands), each with an optional update rule. Built by its owner at
// creation; UI thread only.
#include <QHash>
#include <functional>

#if __has_include("ui/lists/ui_command.h")
#include "ui/lists/ui_command.h"
#define ZEP_HAVE_VIEW_BASE 1
#else
// Until the view base is here: the same two types it declares for the router.
#include <QString>
struct COMMAND_UI {
  explicit COMMAND_UI(int id) : Id(id) {}
  void Enable(bool enabled = true) { Enabled = enabled; }
  void SetCheck(bool checked = true) { Checked = checked; }
  void SetText(const QString &text) {
    Text = text;
    TextSet = true;
  }
  int Id;
  bool Enabled = true;
  bool Checked = false;
  bool TextSet = false;
  QString Text;
};
class COMMAND_TARGET {
 public:
  virtual ~COMMAND_TARGET() = default;
  virtual bool OnCommand(int) { return false; }
  virtual bool OnUpdateCommand(COMMAND_UI &) { return false; }
};
#endif

class COMMAND_MAP : public COMMAND_TARGET {
 public:
  using HANDLER = std::function<void()>;
  using UPDATE = std::function<void(COMMAND_UI &)>;

  // The command's handler; a command without an update rule is enabled while it has a handler.
  void On(int id, HANDLER handler) { Handlers[id] = std::move(handler); }
  void OnRange(int first, int last, const std::function<void(int)> &handler) {
    for (int id = first; id <= last; ++id) On(id, [handler, id] { handler(id); });
  }
  void OnUpdate(int id, UPDATE update) { Updates[id] = std::move(update); }
  void OnUpdateRange(int first, int last, const UPDATE &update) {
    for (int id = first; id <= last; ++id) OnUpdate(id, update);
  }
  bool HasHandler(int id) const { return Handlers.contains(id); }

  bool OnCommand(int id) override {
    const auto it = Handlers.constFind(id);
    if (it == Handlers.constEnd()) return false;
    // A copy: the handler may change the map (or end the owner's life) while it runs.
    const HANDLER handler = it.value();
    handler();
    return true;
  }
  bool OnUpdateCommand(COMMAND_UI &ui) override {
    const auto it = Updates.constFind(ui.Id);
    if (it != Updates.constEnd()) {
      it.value()(ui);
      return true;
    }
    if (!Handlers.contains(ui.Id)) return false;
    ui.Enable(true);
    return true;
  }

 private:
  QHash<int, HANDLER> Handlers;
  QHash<int, UPDATE> Updates;
};
