#pragma once
// DIALOG_WITH_CLEAR: the base of every dialog. On the resizable layout it adds the common set-up
// on load (position memory, shaded buttons, tips for clipped labels, rotation arrows), colouring
// in the shaded schemes, one keyboard for all dialogs (F2 clear, F5 refresh, F7 pick, Ctrl+F/F3
// list search, Up/Down between fields) and the virtual clear, refresh and name. Also
// SIZEABLE_DIALOG_WITH_LIST_CONTROL (a dialog around one list control, id 7018) and FIND_DIALOG.
// UI thread only.
#include <QList>
#include <QPointer>

#include "ui/controls/button_shader.h"
#include "ui/controls/resizable_dialog.h"

class QAbstractButton;
class QLineEdit;
class LIST_CONTROL_SERVICES;

// Control ids the dialog base knows.
enum : int {
  IDC_CLEAR_BUTTON = 7548,
  IDC_REFRESH_BUTTON = 7046,
  IDC_LIST = 7018,
  IDC_PRINT_LIST = 7131,
  IDC_COPY_LIST = 7194,
  IDC_FIND_TEXT = 7326,
  IDC_FIND_NEXT = 7844,
  IDC_CLOCKWISE_1 = 8705,
  IDC_ANTICLOCKWISE_1 = 8706,
  IDC_CLOCKWISE_2 = 8808,
  IDC_ANTICLOCKWISE_2 = 8809,
};

class DIALOG_WITH_CLEAR : public CResizableDialog {
  Q_OBJECT
 public:
  explicit DIALOG_WITH_CLEAR(QWidget *parent = nullptr, int templateId = 0);
  ~DIALOG_WITH_CLEAR() override;

  // Resets every enabled control by its kind and focuses the first candidate.
  virtual void ClearFields();
  virtual void Refresh();
  // A constant name giving the dialog its own settings key, or empty.
  virtual QString GetDialogName() const;
  // ApplicationRegistryKey, then "\" and the dialog name when there is one.
  QString GetRegistryKey() const;
  void ExcludeFromColouring(QWidget *control);

  void SetRadioGroup(int anyButtonId, int checkId, bool firstEnabled);
  int GetRadioGroup(int anyButtonId) const;
  void ResetItemText(int controlId);
  static void PlaceWindowBelow(QWidget *anchor, QWidget *window, bool rightAligned);
  static void PlaceWindowAbove(QWidget *anchor, QWidget *window, bool rightAligned);

  // The data exchange: loading (saving false) fills the controls, saving validates and stores
  // them; false keeps the dialog open. The base runs the set-up on every load.
  bool UpdateData(bool saving);
  int GetTemplateId() const { return m_TemplateId; }

  // Handles one key the way every dialog does; true when it was consumed. Public for the
  // application-wide key filter and for tests.
  bool HandleDialogKey(QObject *target, int key, Qt::KeyboardModifiers modifiers);

 public slots:
  virtual void OnOK();
  virtual void OnCancel();

 protected:
  virtual bool DoDataExchange(bool saving);
  bool OnInitDialog() override;
  bool eventFilter(QObject *watched, QEvent *event) override;
  bool event(QEvent *event) override;
  void showEvent(QShowEvent *event) override;
  void ApplyColouring();
  // Runs the list search of Ctrl+F on the focused list.
  void SearchList(QWidget *list);

 private:
  bool MoveFocusByArrow(QWidget *focus, bool down);
  void SetUpOnLoad();
  // The first focus the dialog gives as it opens: a plain edit it lands on selects its text.
  void OnFirstFocus(QWidget *widget, Qt::FocusReason reason);

  int m_TemplateId = 0;
  BUTTON_SHADER m_ButtonShader;
  QList<QPointer<QWidget>> m_Uncoloured;
  bool m_OpeningFocus = false;
};

class SIZEABLE_DIALOG_WITH_LIST_CONTROL : public DIALOG_WITH_CLEAR {
  Q_OBJECT
 public:
  // The list widget (which implements LIST_CONTROL_SERVICES) is owned by the derived dialog.
  SIZEABLE_DIALOG_WITH_LIST_CONTROL(int templateId, QWidget *parent, QWidget *list);
  ~SIZEABLE_DIALOG_WITH_LIST_CONTROL() override;
  QString GetDialogName() const override = 0;
  bool LoadColumnLayout();
  LIST_CONTROL_SERVICES *List() const;

 public slots:
  void PrintList();
  void CopyList();

 protected:
  bool DoDataExchange(bool saving) override;
  void done(int result) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  QPointer<QWidget> m_ListWidget;
  bool m_LayoutSaved = false;
};

class FIND_DIALOG : public DIALOG_WITH_CLEAR {
  Q_OBJECT
 public:
  explicit FIND_DIALOG(QWidget *parent);
  QString FindText;

 protected:
  bool DoDataExchange(bool saving) override;

 private:
  QLineEdit *m_Edit = nullptr;
};
