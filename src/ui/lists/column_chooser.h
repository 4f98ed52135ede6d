#pragma once
// CHOOSE_COLUMNS_DIALOG: lets the user pick the shown columns of a generic list and, where the
// list allows it, their order (drag the rows, then Renumber), and keep one layout per list kind
// as a named default under the list's settings key. Made and run modally by the list, which
// fills the titles, flags and positions and applies them on OK. UI thread only.
#include <QString>
#include <QStringList>
#include <vector>

#include "ui/controls/dialog_with_clear.h"

class LIST_CONTROL_WITH_DRAG;

enum : int {
  IDD_CHOOSE_COLUMNS = 2062,
  IDC_CHOOSE_CHECK_ALL = 7815,
  IDC_CHOOSE_UNCHECK_ALL = 7550,
  IDC_CHOOSE_RENUMBER = 8399,
  IDC_CHOOSE_SAVE_DEFAULT = 8400,
  IDC_CHOOSE_NOTE = 7043,
};

class CHOOSE_COLUMNS_DIALOG : public DIALOG_WITH_CLEAR {
  Q_OBJECT
 public:
  // A column title and its 1-based position (0 or less: none); positive positions ascend, equal
  // ones and the rest keep the order they were added in. Column: which of the caller's entries
  // it stands for, so that entries of the same title stay apart.
  struct COLUMN_SORT {
    QString Title;
    int32_t Position = 0;
    int32_t Column = -1;
    bool operator<(const COLUMN_SORT &other) const;
  };

  CHOOSE_COLUMNS_DIALOG(QWidget *parent, const QString &settingsKey);
  ~CHOOSE_COLUMNS_DIALOG() override;

  QStringList Titles;
  std::vector<int32_t> Shown;      // in: current; out: chosen
  std::vector<int32_t> Positions;  // 1-based display positions, 0 = none
  bool KeepFirstColumn = true;
  bool ReorderAllowed = false;
  bool PositionsChanged = false;

  LIST_CONTROL_WITH_DRAG *GetList() const { return m_List; }

 public slots:
  void CheckAll(bool checked);
  void Renumber();
  void SaveDefault();
  void RestoreDefault();

 protected:
  bool DoDataExchange(bool saving) override;

 private:
  // One row of the dialog's list; Column is the index into Titles (the row's item data).
  struct ROW {
    QString Title;
    bool Checked = false;
    int32_t Position = 0;
    int32_t Column = -1;
  };
  std::vector<ROW> ReadRows() const;
  // Fills the list with the rows, ordered by position.
  void ShowRows(const std::vector<ROW> &rows);

  QString m_SettingsKey;
  LIST_CONTROL_WITH_DRAG *m_List = nullptr;
  QWidget *m_Note = nullptr;
  QWidget *m_RenumberButton = nullptr;
  bool m_Loaded = false;
};
