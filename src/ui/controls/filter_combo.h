#pragma once
// COMBOBOX_WITH_FILTER: a column combo box with an edit field that keeps its complete list apart
// and lists only the rows whose filter cell matches the words typed (WORD_MATCHER); on long
// lists it waits for a pause in typing. Member of its dialog; UI thread.
#include <QString>
#include <QTimer>

#include "foundation/arrays.h"
#include "ui/controls/combo_box.h"

class COMBOBOX_WITH_FILTER : public COMBOBOX_WITH_COLUMNS {
 public:
  // Lists longer than this wait for a pause in typing; longer than WAIT_CURSOR_ROWS show the
  // wait cursor while refilled.
  static constexpr int IMMEDIATE_ROWS = 100;
  static constexpr int WAIT_CURSOR_ROWS = 1000;
  static constexpr int PAUSE_MS = 500;

  // An editable combo filtering on the first cell, filter on, no drop-down on change.
  explicit COMBOBOX_WITH_FILTER(QWidget *parent = nullptr);
  ~COMBOBOX_WITH_FILTER() override;

  // The complete list (TAB-separated rows); every row is listed again.
  void SetItems(const STRING_ARRAY &rows);
  const STRING_ARRAY &GetItems() const { return m_Items; }
  void SetFilterColumn(int column) { m_FilterColumn = column; }
  int GetFilterColumn() const { return m_FilterColumn; }
  void SetDropOnChange(bool drop) { m_DropOnChange = drop; }

  void EnableFilter(bool on);
  void UpdateFilter(bool dropDown, bool immediate);
  void ApplyFilter();
  void ApplyFilter(const QString &text);
  void ClearFilter() { ApplyFilter(QString()); }
  // Index in the complete list of the first row whose whole text (negative column) or trimmed
  // cell equals the text, ignoring case; -1 when none.
  int FindItem(const QString &text, int column) const;
  // A refill is waiting for the pause in typing.
  bool IsFilterPending() const { return m_Timer.isActive(); }
  const QString &GetCurrentText() const { return m_CurrentText; }

  void OnEditChange();
  void OnCloseUp();
  void OnSelChange();
  void OnKillFocus();
  void OnTimer();

  void hidePopup() override;

 protected:
  void OnDropDown() override;
  // Keys typed while the list is dropped go on into the edit field.
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void FillAll();
  bool IsOwnWidget(const QWidget *widget) const;
  QString EditText() const { return currentText(); }

  STRING_ARRAY m_Items;
  int m_FilterColumn = 0;
  bool m_FilterOn = true;
  bool m_DropOnChange = false;
  QString m_CurrentText;
  QString m_LastFilterText;
  QTimer m_Timer;
  QMetaObject::Connection m_FocusWatch;
};
