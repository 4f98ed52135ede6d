#pragma once
// Shared pieces of the register window tests: the application database on both backends, every
// message box and field error recorded as text, the register services watched, and small helpers
// to reach a dialog's controls by id.
#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <memory>
#include <ostream>

#include "database/connection_pool.h"
#include "foundation/edition.h"
#include "foundation/widgets/control_id.h"
#include "support/app_db_fixture.h"
#include "support/tool_fixture.h"
#include "ui/controls/app_message_box.h"
#include "ui/controls/dialog_with_clear.h"
#include "ui/controls/dlgfield.h"
#include "views/register_view_services.h"

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

class RegisterDbTest : public DB_TEST::AppDbTest {
 protected:
  void SetUp() override {
    AppDbTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Db = std::make_unique<POOLED_CONNECTION>();
    APP_MESSAGE_BOX::InstallHandler([this](const QString &text, uint32_t, uint32_t) {
      Messages << text;
      return Answer;
    });
    DLGFIELD::SetErrorCallback([this](QWidget *, uint32_t id, const QString &text) {
      Messages << QStringLiteral("field %1: ").arg(id) + text;
      return 0;
    });
    REGISTER_VIEW_SERVICES &s = RegisterViewServices();
    s.ClearReceivedTemplates = [this] { ++TemplatesCleared; };
    s.ClearReceivedTransducers = [this] { ++TransducersCleared; };
  }
  void TearDown() override {
    APP_MESSAGE_BOX::InstallHandler(nullptr);
    DLGFIELD::SetErrorCallback(nullptr);
    ResetRegisterViewServices();
    EDITION::Reset();
    Db.reset();
    AppDbTest::TearDown();
  }
  DATABASE &D() { return **Db; }
  template <typename T = QLineEdit>
  static T *Control(QWidget *dialog, int id) {
    return dynamic_cast<T *>(FindControl(dialog, id));
  }
  static void Type(QWidget *dialog, int id, const QString &text) {
    if (auto *edit = Control(dialog, id)) edit->setText(text);
  }
  static QString Text(QWidget *dialog, int id) {
    auto *edit = Control(dialog, id);
    return edit ? edit->text() : QStringLiteral("<no control>");
  }
  // Presses OK: true when the dialog closed accepted.
  static bool PressOk(DIALOG_WITH_CLEAR &dialog) {
    dialog.OnOK();
    return !dialog.isVisible() && dialog.result() == QDialog::Accepted;
  }
  // The database reports since the last call (each "(tag) SQL Error ...").
  static QStringList TakeDbReports() {
    QStringList out;
    for (const QString &r : DB_TEST::TakeReports()) out << r;
    return out;
  }

  std::unique_ptr<POOLED_CONNECTION> Db;
  QStringList Messages;
  int Answer = 1;  // IDOK
  int TemplatesCleared = 0;
  int TransducersCleared = 0;
};
