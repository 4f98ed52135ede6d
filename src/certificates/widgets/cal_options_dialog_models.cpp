// The test device models of the calibration options: listed with their ids, added, renamed and
// deleted in the list, and saved as the differences in one transaction.
#include <QPushButton>
#include <QSet>

#include "certificates/widgets/cal_options_dialog.h"
#include "certificates/widgets/comments_dialog.h"
#include "database/connection_pool.h"
#include "database/query_ostrstream.h"
#include "database/recordset.h"
#include "database/transaction_scope.h"
#include "foundation/cruntime.h"
#include "foundation/string_table.h"
#include "foundation/wformat.h"
#include "ui/controls/app_message_box.h"
#include "ui/controls/msgbox_styles.h"
#include "ui/lists/list_control.h"

namespace {

constexpr int IDS_DUPLICATE_MODEL = 343;

}  // namespace

// Refills the list and LoadedModelIds together, since WriteModels later compares the one with the
// other. SaveModels calls it again after a successful save.
void CALIBRATION_OPTIONS_DIALOG::LoadModels() {
  Models->ResetList();
  // The column and the selection mode are set up only while the list has no column, so a reload
  // does not add a second one.
  if (Models->GetColumnCount() == 0) {
    Models->InsertColumn(0, QStringLiteral("Model"));
    Models->SetFullRowSelect();
    Models->SetSingleSelection(true);
  }
  LoadedModelIds.clear();
  {
    POOLED_CONNECTION db;
    RECORDSET rs(*db, true);
    // When the query does not open, the list and LoadedModelIds both stay empty, so a later save
    // finds no Id to delete.
    if (rs.OpenForwardOnly(QStringLiteral("select Id,Name from Test_Device_Models order by Name"),
                           QStringLiteral("CALIBRATE-1"))) {
      for (; !rs.IsEOF(); rs.MoveNext()) {
        int32_t id = 0;
        QString name;
        rs.ReadRow(0, &id, &name);
        const int row = Models->AddRow(name);
        // The Id stays with the row as its item data, so a rename changes the text without losing
        // which record the row stands for.
        Models->SetItemData(row, id);
        LoadedModelIds << id;
      }
    }
  }
  FitModelColumn();
}

void CALIBRATION_OPTIONS_DIALOG::FitModelColumn() { Models->AutoSizeColumns(true, false, false); }

void CALIBRATION_OPTIONS_DIALOG::UpdateModelButtons() {
  const bool selected = Models->GetFirstSelected() >= 0;
  ChangeModel->setEnabled(selected);
  DeleteModel->setEnabled(selected);
}

// Asks again until the name is new to the list or the user cancels. Only the list changes here;
// the database is written by SaveModels.
void CALIBRATION_OPTIONS_DIALOG::OnAddModel() {
  QString name;
  for (;;) {
    COMMENTS_DIALOG entry(this, QStringLiteral("Add Test Device Model"), false, MODEL_NAME_LENGTH,
                          QStringLiteral("Model :"));
    // After a duplicate the refused name is offered again, so the user can correct it instead of
    // typing it anew.
    entry.Text = name;
    if (entry.exec() != QDialog::Accepted) break;
    name = entry.Text;
    bool duplicate = false;
    // Names are compared without regard to case, so "ABC" is refused while "abc" is listed.
    for (int row = 0; row < Models->GetItemCount() && !duplicate; ++row)
      duplicate = CRT::EqualsNoCase(Models->GetItemText(row, 0), name);
    if (duplicate) {
      APP_MESSAGE_BOX::Show(LoadString(IDS_DUPLICATE_MODEL));
      continue;
    }
    const int row = Models->AddRow(name);
    // Item data 0 marks a row with no record yet; WriteModels inserts such rows and updates those
    // with a positive Id.
    Models->SetItemData(row, 0);
    Models->ClearSelection();
    Models->SelectItem(row, true);
    Models->SetFocusedRow(row);
    Models->EnsureVisible(row);
    FitModelColumn();
    break;
  }
  Models->setFocus(Qt::OtherFocusReason);
}

void CALIBRATION_OPTIONS_DIALOG::OnChangeModel() {
  const int row = Models->GetFirstSelected();
  if (row >= 0) {
    COMMENTS_DIALOG entry(this, QStringLiteral("Change Test Device Model"), false, MODEL_NAME_LENGTH,
                          QStringLiteral("Model :"));
    entry.Text = Models->GetItemText(row, 0);
    if (entry.exec() == QDialog::Accepted) {
      Models->SetItemText(row, 0, entry.Text);
      FitModelColumn();
    }
  }
  Models->setFocus(Qt::OtherFocusReason);
}

// Takes the row out of the list only. Its record is deleted on saving, when its Id is found in
// LoadedModelIds but no longer in the list; a row added and removed before that leaves no trace.
void CALIBRATION_OPTIONS_DIALOG::OnDeleteModel() {
  const int row = Models->GetFirstSelected();
  if (row >= 0) Models->DeleteItem(row);
  Models->setFocus(Qt::OtherFocusReason);
}

// The list's differences from what was loaded, by Id: removed rows deleted, renamed rows updated
// (keeping their accuracy figures), new rows inserted in list order. All or nothing. The database
// failing as a whole is told here, once, after the transaction has ended.
bool CALIBRATION_OPTIONS_DIALOG::SaveModels() {
  DB_FAULT fault = DB_FAULT::NONE;
  {
    POOLED_CONNECTION db;
    DB_FAULT_SCOPE faults(*db);
    if (WriteModels(*db)) {
      // The rows saved are what the next OK compares against.
      LoadModels();
      return true;
    }
    // The fault is read while the scope that collects it still exists; the message waits until the
    // connection is given up, so no connection is held while the user reads.
    fault = faults.Fault();
  }
  if (fault != DB_FAULT::NONE)
    APP_MESSAGE_BOX::Show(WFormat("The test device models could not be saved: %s. None of the options was "
                                  "changed.\n\n%s",
                                  DescribeDatabaseFault(fault), DatabaseFaultAdvice(fault)),
                          MB_OK | MB_ICONSTOP);
  return false;
}

// With Ids 3 and 5 loaded, row 5 deleted and one row added, kept holds 3 only: 5 is deleted, 3 is
// updated and the added row, whose data is 0, is inserted.
bool CALIBRATION_OPTIONS_DIALOG::WriteModels(DATABASE &db) {
  QSet<int64_t> kept;
  for (int row = 0; row < Models->GetItemCount(); ++row) {
    if (const int64_t id = Models->GetItemData(row); id > 0) kept.insert(id);
  }
  const SQL_DIALECT dialect = db.Dialect();
  TRANSACTION_SCOPE transaction(db, QStringLiteral("CALIBRATE-4"), {QStringLiteral("Test_Device_Models")});
  if (!transaction.IsOpen()) return false;
  for (const int64_t id : LoadedModelIds) {
    if (kept.contains(id)) continue;
    QUERY_OSTRSTREAM q(dialect);
    q << "delete from Test_Device_Models where Id=" << int32_t(id);
    // Each early return leaves without reaching Commit, which is what keeps a half-written list
    // out of the table.
    if (!db.Execute(q, QStringLiteral("CALIBRATE-2"))) return false;
  }
  // Rows with an Id are updated whether or not their name changed, since the loaded names are not
  // kept for comparison.
  for (int row = 0; row < Models->GetItemCount(); ++row) {
    const int64_t id = Models->GetItemData(row);
    const QString name = Models->GetItemText(row, 0);
    QUERY_OSTRSTREAM q(dialect);
    if (id > 0)
      q << "update Test_Device_Models set Name=" << Quote << name << " where Id=" << int32_t(id);
    else
      q << "insert into Test_Device_Models(Name) values(" << Quote << name << ")";
    if (!db.Execute(q, QString::fromLatin1(id > 0 ? "CALIBRATE-3A" : "CALIBRATE-3"))) return false;
  }
  return transaction.Commit();
}
