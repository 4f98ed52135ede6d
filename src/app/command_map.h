#pragma once
// COMMAND_MAP: a command target made of a table of handlers by command id (the main frame's and
// the application's commands), each with an optional update rule. Built by its owner at
// creation; UI thread only.
#include <QHash>
#include <functional>

#include "ui/lists/ui_command.h"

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
