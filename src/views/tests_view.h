#pragma once
// The tests window: TESTS_DOC holds a TESTS_KEY and the tool's serial number (its title says
// which tests), TESTS_VIEW runs the query, formats each test with FormatTestRow and keeps the
// flags of what the rows hold, which its TESTS_LIST reads to hide the empty columns. Ordinary
// lists group their tests into runs of rising Work_Test_Id, with a blank row between runs.
// OpenTestsView brings an open window of an equal key forward (reloaded) or opens a new one.
// Made by the tests document template; UI thread only.
#include <QString>
#include <cstdint>
#include <functional>

#include "ui/lists/general_view.h"
#include "ui/lists/ui_document.h"
#include "views/tests_key.h"

class TESTS_LIST;

class TESTS_DOC : public GENERAL_DOC {
  Q_OBJECT
 public:
  // The document's own copy of its key (an empty key before it opened).
  const TESTS_KEY &Key() const;
  // The tool's serial number, read when the title is set; empty when the read failed.
  QString SerialNumber;

 protected:
  // Takes the key (none, or another kind: no document) and sets the title.
  bool OnOpenDocument(const DOCUMENT_KEY *key) override;

 private:
  void SetTitleFromKey();
};

class TESTS_VIEW : public GENERAL_VIEW {
  Q_OBJECT
 public:
  // The context menu "Tests Popup".
  static constexpr int POPUP_MENU_ID = 1014;
  // The layouts of ordinary and calibration lists are kept apart.
  static constexpr const char *VIEW_NAME = "TestsView4";
  static constexpr const char *CALIBRATION_VIEW_NAME = "TestsViewC4";

  explicit TESTS_VIEW(UI_DOCUMENT *document, QWidget *parent = nullptr);
  ~TESTS_VIEW() override;

  TESTS_DOC *GetTestsDocument() const;
  // The document's key (an empty key without a tests document).
  const TESTS_KEY &GetKey() const;
  TESTS_LIST *GetTestsList() const { return m_List; }

  // ---- GENERAL_VIEW ----
  // Checks the runs first, so the list starts with the right header, then builds the columns
  // (string 272, 405 in the Wev edition) and fills.
  void OnInitialUpdate() override;
  QString GetViewName() const override;
  void Fill() override;
  int GetPopupMenuId() const override { return POPUP_MENU_ID; }
  GENERAL_LIST *GetList() const override;
  // No sorting by the header while the rows are grouped by runs.
  int GetListStyle() const override;
  // Every column is always there (the commands address cells by column number); the list hides a
  // column by giving it width 0.
  bool AllowColumnChoice() const override { return false; }
  // An empty tests list stays open.
  bool CloseWhenEmpty() const override { return false; }
  // A double-click opens nothing (nor the row information window).
  bool OnOpenItem() override { return true; }

  // ---- the commands (tests_commands.cpp) ----
  bool OnCommand(int id) override;
  bool OnUpdateCommand(COMMAND_UI &ui) override;
  void OnViewStatistics();
  void OnViewTorqueHistogram();
  void OnViewAngleHistogram();
  void OnViewGraph();
  void OnCreateCalibrationCertificate();
  void OnViewCalibrationCertificate();
  // Asks string 278 (No the default); on Yes deletes the selected tests (the Wev edition marks
  // them deleted) and reloads.
  void DeleteSelected() override;
  void OnCopyTests();
  void OnCutTests();
  void OnPasteTests();
  // tests.Setting_Value of a test; empty when the read fails.
  QString GetSettingValue(int32_t testId) const;

  // Sets SeveralSequences from the Work_Test_Id values of the key's ordinary tests (deleted ones
  // included), and the list's header style to match.
  void CheckSequences();

  // What the last fill found (the list and the commands read them).
  bool SeveralSequences = false;
  bool HasAngle = false;
  bool HasSpeed = false;
  bool HasPower = false;
  bool HasTurns = false;
  bool HasAngleTarget = false;
  bool SetPointsInPercent = false;

 private:
  void SetSetPointTitle();

  TESTS_LIST *m_List = nullptr;
};

// How OpenTestsView reaches the tests document template; the application installs it at
// start-up (tests install their own).
struct TESTS_VIEW_OPENER {
  // The open documents of the tests template, in opening order.
  std::function<QList<UI_DOCUMENT *>()> Documents;
  // Opens a new window through the template with the key; null when none opened.
  std::function<UI_DOCUMENT *(const DOCUMENT_KEY &key)> OpenNew;
};
void SetTestsViewOpener(TESTS_VIEW_OPENER opener);

// Shows the tests of the key: the first open tests window with an equal key is reloaded and its
// frame activated; otherwise a new window opens. False when nothing could be shown.
bool OpenTestsView(const TESTS_KEY &key);

// The run rule of the tests lists: a test whose Work_Test_Id is `current` starts a new run after
// one whose id is `previous` (-1 before the first test) when previous is 0 and current above 0,
// or previous above 0 and current not above it.
bool StartsNewRun(int previous, int current);
