#pragma once
// The demo list kind of the generic list tests: a tools table in an SQLite file made by the
// sqlite3 tool, a document, a list and a view that fills from it through a prepared RECORDSET,
// the view in a child window of an MDI area, fake application services, a message-box spy and
// the settings file read back by python3.
#include <QJsonObject>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "database/database.h"
#include "database/recordset.h"
#include "ui/lists/general_view.h"
#include "ui/lists/general_view_services.h"
#include "ui/lists/ui_document.h"

namespace GENERAL_TEST {

// The five titles of the demo list; Torque is right-aligned by its numbers.
extern const QString TITLES;
extern const QString VIEW_NAME;  // "Demo Tools"
// "Software\Vorn\ZEP", the application key the tests run under.
extern const QString APP_KEY;

// What the list views ask of the application, answered and recorded here.
class FAKE_SERVICES : public GENERAL_VIEW_SERVICES {
 public:
  FAKE_SERVICES() { Install(this); }
  ~FAKE_SERVICES() override { Install(nullptr); }
  int TrackPopupMenu(int menuId, const QPoint &point, QWidget *window, uint8_t menuData,
                     int defaultCommand) override;
  bool MoreThan256Colours() const override { return DeepColour; }
  void UpdateStatusText(int flag) override { StatusUpdates.push_back(flag); }
  bool IsInfoWindowOpen() const override { return InfoWindowOpen; }
  void SetFrameNoActivate(QWidget *frame, bool noActivate) override;
  QWidget *GetActiveChildFrame() const override;
  void ActivateChildFrame(QWidget *frame) override;
  QString ShortTitle() const override { return QStringLiteral("Vorn ZEP"); }

  bool DeepColour = true;
  bool InfoWindowOpen = false;
  QMdiArea *Area = nullptr;
  std::vector<int> StatusUpdates;
  std::vector<QPointer<QWidget>> NoActivateFrames;
  std::vector<QPointer<QWidget>> Activated;
  struct POPUP {
    int MenuId, MenuData, DefaultCommand;
    QWidget *Window;
  };
  std::vector<POPUP> Popups;
};

// Every message box text, answered OK.
class MESSAGE_SPY {
 public:
  MESSAGE_SPY();
  ~MESSAGE_SPY();
  QStringList Texts;
};

// The tools table: Serial, Model, Torque, Due, Note and Position (the fill's order).
class DEMO_DATABASE {
 public:
  DEMO_DATABASE();
  // Runs SQL through the sqlite3 tool (as another program would change the data).
  void Sql(const QString &sql) const;
  // Rows "S-1" ... "S-<count>", filled in an order that no column sorts them in.
  void AddTools(int count) const;
  QString File;
  DATABASE Db;
};

class DEMO_DOC : public GENERAL_DOC {};

class DEMO_LIST : public GENERAL_LIST {
 public:
  void AdjustColumns() override { ++Adjusted; }
  void OnCheckChanged() override { CheckRows.push_back(GetCheckRow()); }
  int Adjusted = 0;
  std::vector<int> CheckRows;
};

class DEMO_VIEW : public GENERAL_VIEW {
 public:
  DEMO_VIEW(UI_DOCUMENT *document, DATABASE &db);
  QString GetViewName() const override { return ViewName; }
  void Fill() override;
  GENERAL_LIST *GetList() const override { return List; }
  bool CloseWhenEmpty() const override { return CloseEmpty; }
  bool GetDefaultColumnOrder(std::vector<int32_t> &order, int count) const override;
  bool OnOpenItem() override {
    ++Opened;
    return true;
  }
  int GetPopupMenuId() const override { return PopupMenuId; }
  int GetListStyle() const override { return ListStyle; }
  bool GetPopupMenuData() const override { return true; }
  int GetPopupDefaultCommand() const override { return ID_OPEN_ITEM; }

  DATABASE &Db;
  DEMO_LIST *List;
  QString ViewName;
  bool CloseEmpty = true;
  bool WithTotals = false;
  bool TotalsOnly = false;
  std::vector<int32_t> DefaultOrder;  // empty: none
  int PopupMenuId = 0;
  int ListStyle = 0;
  int Opened = 0;
  int Fills = 0;
  std::function<void()> DuringFill;

 private:
  RECORDSET Tools;
};

// A demo list window in its own child frame of the area, opened as the template opens it.
struct DEMO_WINDOW {
  DEMO_WINDOW(QMdiArea &area, DATABASE &db, const std::function<void(DEMO_VIEW &)> &before = {},
              const QString &titles = TITLES);
  QPointer<QMdiSubWindow> Frame;
  QPointer<DEMO_VIEW> View;
  QPointer<DEMO_DOC> Doc;
  DEMO_LIST *List() const { return View ? View->List : nullptr; }
  // Closes the frame as the user does and lets it go.
  void Close();
};

// The values of a key of the settings file, read by python3: name -> text for strings, number
// for 32-bit values, list of bytes for binary values; empty when the key is missing.
QJsonObject StoredValues(const QString &keyPath);
// The key path of a list kind.
QString KindKey(const QString &viewName = VIEW_NAME);
QStringList ColumnTexts(const GENERAL_LIST &list, int column);
std::vector<int> Widths(const GENERAL_LIST &list);
// Lets the queued calls, closes and deletions run.
void Settle();

}  // namespace GENERAL_TEST
