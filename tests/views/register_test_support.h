#pragma once
// Shared pieces of the register window tests: the application database on both backends, every
// message box and field error recorded as text, the register services watched, and small helpers
// to reach a dialog's controls by id.
#include <QCoreApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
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
#include "ui/lists/general_view.h"
#include "ui/lists/general_view_services.h"
#include "ui/lists/ui_document.h"
#include "views/register_view_services.h"

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

// The list windows' questions to the application: a progress window that a test opens.
class REGISTER_FAKE_SERVICES : public GENERAL_VIEW_SERVICES {
 public:
  REGISTER_FAKE_SERVICES() { Install(this); }
  ~REGISTER_FAKE_SERVICES() override { Install(nullptr); }
  bool IsInfoWindowOpen() const override { return InfoWindowOpen; }
  QWidget *GetActiveChildFrame() const override { return Area ? Area->activeSubWindow() : nullptr; }
  bool InfoWindowOpen = false;
  QMdiArea *Area = nullptr;
};

// Lets the queued calls, closes and deletions run.
inline void Settle() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// A list window opened as its document template opens it: the document takes the key, the view
// goes into a child frame of the area and runs its initial update. Null view when the document
// refused the key.
template <typename DOC, typename VIEW>
struct LIST_WINDOW {
  LIST_WINDOW(QMdiArea &area, const DOCUMENT_KEY *key) {
    auto *doc = new DOC;
    if (!doc->OpenDocument(key)) {
      delete doc;
      return;
    }
    auto *view = new VIEW(doc);
    auto *frame = new QMdiSubWindow;
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->setWidget(view);
    frame->setWindowTitle(doc->GetTitle());
    area.addSubWindow(frame);
    Frame = frame;
    View = view;
    Doc = doc;
    view->OnInitialUpdate();
  }
  GENERAL_LIST *List() const { return View ? View->GetList() : nullptr; }
  QStringList Rows() const {
    QStringList rows;
    for (int row = 0; List() && row < List()->GetItemCount(); ++row) {
      QString text;
      List()->GetRowText(row, text);
      rows << text;
    }
    return rows;
  }
  bool Enabled(int command) const {
    COMMAND_UI ui(command);
    View->OnUpdateCommand(ui);
    return ui.Enabled;
  }
  QPointer<QMdiSubWindow> Frame;
  QPointer<VIEW> View;
  QPointer<DOC> Doc;
};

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
    s.RefreshTree = [this] { ++TreeRefreshes; };
    Area.resize(900, 600);
    Area.show();
    Services.Area = &Area;
  }
  void TearDown() override {
    Area.closeAllSubWindows();
    Settle();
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
  int TreeRefreshes = 0;
  REGISTER_FAKE_SERVICES Services;
  QMdiArea Area;
};
