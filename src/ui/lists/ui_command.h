#pragma once
// What the main frame's command router asks of a view or a document: run a command by its id,
// and the state of a menu item or toolbar button of that id. UI thread only.
#include <QString>

// The state of one command's menu item or button, filled by the target that handles it.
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
  bool TextSet = false;  // Text replaces the item's text
  QString Text;
};

class COMMAND_TARGET {
 public:
  virtual ~COMMAND_TARGET() = default;
  // True when the command was handled here; the router stops at the first that handles it.
  virtual bool OnCommand(int id) {
    (void)id;
    return false;
  }
  // True when this target decided the state; otherwise the router asks the next one.
  virtual bool OnUpdateCommand(COMMAND_UI &ui) {
    (void)ui;
    return false;
  }
};
