#pragma once
// The small modal dialogs of the tree's commands: adding a tool or changing its template
// (ADD_TOOL_DIALOG), renaming the department words (RENAME_DIALOG), a department's name and
// address for certificates (NAME_AND_ADDRESS_DIALOG), the text to find in the tree
// (FIND_TOOL_DIALOG) and a tool's recalibration period (RECALIB_PERIOD_DIALOG). Each loads and
// stores its data in its exchange and stays open on a wrong value. Made on the stack by the
// tree's commands with the tree's bar as parent; UI thread only.
#include <QString>
#include <cstdint>

#include "app/app_control_ids.h"
#include "ui/controls/dialog_with_clear.h"
#include "ui/controls/dlgfield.h"

class QCheckBox;
class QLineEdit;
class COMBOBOX_WITH_COLUMNS;

// Control ids of the tree dialogs.
enum : int {
  IDC_SERIAL_OR_SINGULAR = 8401,
  IDC_TOOL_MODEL = 8648,
  IDC_TEMPLATE_LIST = 7093,
  IDC_PLURAL = 8725,
  IDC_DEPARTMENT_NAME = 7045,
  IDC_DEPARTMENT_ADDRESS = 7101,
  IDC_RECAL_MONTHS = 8701,
};

class ADD_TOOL_DIALOG : public DIALOG_WITH_CLEAR {
  Q_OBJECT
 public:
  explicit ADD_TOOL_DIALOG(QWidget *parent = nullptr);
  ~ADD_TOOL_DIALOG() override;
  QString GetDialogName() const override { return QStringLiteral("AddToolDialog"); }

  int32_t DepartmentId = 0;  // in: the department of a new tool
  QString SerialNumber;      // out
  QString Model;             // out: the template's model number (the tool's own in the Wev product)
  int32_t ToolId = 0;        // in: the tool to change, 0 to add one; out: the new tool's id

 protected:
  bool DoDataExchange(bool saving) override;

 private:
  bool Load();
  bool Save();
  bool LoadTemplates(int32_t templateId);
  bool Refuse(QWidget *focus, int messageId = 0);

  bool Wev = false;
  QLineEdit *SerialEdit = nullptr;
  QLineEdit *ModelEdit = nullptr;
  COMBOBOX_WITH_COLUMNS *TemplateList = nullptr;
};

class RENAME_DIALOG : public DIALOG_WITH_CLEAR {
  Q_OBJECT
 public:
  explicit RENAME_DIALOG(QWidget *parent = nullptr);
  ~RENAME_DIALOG() override;
  QString GetDialogName() const override { return QStringLiteral("RenameDialog"); }

 protected:
  bool DoDataExchange(bool saving) override;

 private:
  QLineEdit *SingularEdit = nullptr;
  QLineEdit *PluralEdit = nullptr;
};

class NAME_AND_ADDRESS_DIALOG : public DIALOG_WITH_CLEAR {
  Q_OBJECT
 public:
  explicit NAME_AND_ADDRESS_DIALOG(QWidget *parent = nullptr);
  ~NAME_AND_ADDRESS_DIALOG() override;
  QString GetDialogName() const override { return QStringLiteral("NameAddrDialog"); }

  int32_t DepartmentId = 0;  // in
  QString DepartmentLabel;   // in: the department's label in the tree

 protected:
  bool DoDataExchange(bool saving) override;

 private:
  QLineEdit *NameEdit = nullptr;
  QLineEdit *AddressEdit = nullptr;
};

class FIND_TOOL_DIALOG : public DIALOG_WITH_CLEAR {
  Q_OBJECT
 public:
  explicit FIND_TOOL_DIALOG(QWidget *parent = nullptr);
  ~FIND_TOOL_DIALOG() override;
  QString GetDialogName() const override { return QStringLiteral("FindToolDialog"); }

  QString FindText;   // out
  uint8_t Exact = 1;  // out

 protected:
  bool DoDataExchange(bool saving) override;

 private:
  QLineEdit *TextEdit = nullptr;
  QCheckBox *ExactBox = nullptr;
};

class RECALIB_PERIOD_DIALOG : public DIALOG_WITH_CLEAR {
  Q_OBJECT
 public:
  explicit RECALIB_PERIOD_DIALOG(QWidget *parent = nullptr);
  ~RECALIB_PERIOD_DIALOG() override;
  QString GetDialogName() const override { return QStringLiteral("RecalPeriodDialog"); }

  int32_t Months = 0;  // in and out; blank or 0: no period of its own

  // Only OK ends the dialog: Escape and the window's close box do nothing.
  void OnCancel() override;
  void reject() override;

 protected:
  bool DoDataExchange(bool saving) override;

 private:
  DLGFIELD Fields;
  DLGFIELD_ROW Table[3];
};
