// The main frame's commands over the data: the register windows, calibration and its options,
// certificate languages, backup and restore, the standard templates, synchronisation and the
// serial tools. Each is enabled by its rule; those whose windows or links live elsewhere go
// through FrameEntryPoints() and stay disabled while their entry point is empty.
#include <QColorDialog>
#include <QFile>

#include "app/app.h"
#include "app/frame_dialogs.h"
#include "app/frame_entry_points.h"
#include "app/frame_resources.h"
#include "app/mainframe.h"
#include "app/mdi_background.h"
#include "app/tree_bar.h"
#include "app/tree_keys.h"
#include "app/ui_doctemplate.h"
#include "database/connection_pool.h"
#include "database/system_parameters.h"
#include "foundation/string_table.h"
#include "foundation/wformat.h"
#include "instruments/zrig_list_interface.h"
#include "ui/controls/msgbox_styles.h"

// Q_INIT_RESOURCE must not be used inside a namespace, so this wrapper stands at global scope.
// ReloadStandardTemplates() calls it before it opens the :/templates file.
static void InitTemplateResources() { Q_INIT_RESOURCE(templates); }

namespace {

constexpr int IDS_TEMPLATES_RELOADED = 135;
constexpr int IDS_RESET_READ_INDEX = 315;
constexpr int IDS_AUTO_SYNC_ON = 334;
constexpr int IDS_AUTO_SYNC_OFF = 335;
constexpr int IDS_RELOAD_QUESTION = 375;
constexpr int IDS_LOADING_DATA = 376;

struct LANGUAGE_COMMAND {
  int Id;
  const char *Code;
};
// The code is both what goes into the LANGUAGE parameter and what the check mark is compared with,
// so a changed code would no longer match a setting already stored.
constexpr LANGUAGE_COMMAND LANGUAGES[] = {{33978, "ENG"}, {33979, "FRA"}, {34006, "GER"}, {34007, "ITA"},
                                          {34009, "RUS"}, {34008, "SPA"}, {34108, "POL"}, {34073, "NOW"},
                                          {34074, "HUN"}, {34075, "FIN"}};

struct LIST_COMMAND {
  int Id;
  DOC_TEMPLATE Which;
};
constexpr LIST_COMMAND LISTS[] = {{33981, DOC_TEMPLATE::TOOL_TEMPLATES},
                                  {33987, DOC_TEMPLATE::TARGETS},
                                  {33988, DOC_TEMPLATE::TRANSDUCERS},
                                  {34016, DOC_TEMPLATE::RECALIBRATION_LIST},
                                  {34030, DOC_TEMPLATE::TOOLS_NO_CERTIFICATE}};

// Button two, No, is the default. Callers go on only with IDYES, so No, Cancel and the 0 given
// without an APP all refuse.
int Ask(int stringId) {
  APP *app = APP::Get();
  return app ? app->DoMessageBox(LoadString(stringId), MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) : 0;
}

// Send Updates Now replaces everything the bench tester holds: the user is told first whether the
// register holds anything of its own (a failed count ends the command; it has been reported).
bool AskToSendUpdates() {
  constexpr int IDS_REPLACE_TESTER_DATA = 136;
  constexpr int IDS_REMOVE_TESTER_DATA = 137;
  int32_t targets = 0, templates = 0, tools = 0;
  {
    // The inner block ends the life of db before the question is put, so no connection is held
    // while the box waits for the user.
    POOLED_CONNECTION db;
    // The SAMPLE rows do not count as the user's own data. The counts are joined by ||, so the
    // first one that fails skips the rest and the answer is false.
    if (!db->QueryLong(QStringLiteral("select count(*) from targets where name<>'SAMPLE'"), targets,
                       QStringLiteral("MAINFRM-3")) ||
        !db->QueryLong(QStringLiteral("select count(*) from tool_templates where model_number<>'SAMPLE'"),
                       templates, QStringLiteral("MAINFRM-5")) ||
        !db->QueryLong(QStringLiteral("select count(*) from tools where serial_number<>'SAMPLE'"), tools,
                       QStringLiteral("MAINFRM-7")))
      return false;
  }
  // One kind of record is enough: 0 targets, 2 templates and 0 tools ask the replace question,
  // three zeros the remove question. Either way only Yes goes on.
  const bool defined = targets != 0 || templates != 0 || tools != 0;
  return Ask(defined ? IDS_REPLACE_TESTER_DATA : IDS_REMOVE_TESTER_DATA) == IDYES;
}

void Tell(const QString &text, uint32_t style = MB_OK) {
  if (APP *app = APP::Get()) app->DoMessageBox(text, style);
}

}  // namespace

// The handlers test the entry points when they run, not here, so one filled in after this call
// still enables its command. Since entry is itself a reference, capturing it by reference binds
// the object behind FrameEntryPoints() and not a local that ends with this method.
void MAINFRAME::BuildDataCommands() {
  COMMAND_MAP &map = FrameCommands;
  const auto idle = [this](COMMAND_UI &ui) { ui.Enable(!IsInfoWindowOpen()); };
  // Enabled while idle and the entry point is there.
  const auto idleWith = [this](bool installed) { return !IsInfoWindowOpen() && installed; };
  FRAME_ENTRY_POINTS &entry = FrameEntryPoints();

  for (const LIST_COMMAND &c : LISTS) {
    const DOC_TEMPLATE which = c.Which;
    map.On(c.Id, [which] {
      if (APP *app = APP::Get()) app->OpenFullList(which);
    });
    map.OnUpdate(c.Id, [this, idleWith, which](COMMAND_UI &ui) {
      const APP *app = APP::Get();
      const UI_DOCTEMPLATE *t = app ? app->GetDocTemplate(which) : nullptr;
      // A list whose template is not found or has no factories stays disabled, as does every list
      // while an info window is open.
      ui.Enable(idleWith(t && t->HasFactories()));
    });
  }
  map.On(34027, [this, &entry] {
    FIND_WORKID_DIALOG dialog(this);
    // The entry point is tested again after the dialog, because calling an empty one would fail;
    // without it an accepted dialog has no effect.
    if (TreeEntryPoints().RunDialog(&dialog) == QDialog::Accepted && entry.OpenWorkIdSearch)
      entry.OpenWorkIdSearch(dialog.WorkId, dialog.Exact);
  });
  map.OnUpdate(34027,
               [idleWith, &entry](COMMAND_UI &ui) { ui.Enable(idleWith(bool(entry.OpenWorkIdSearch))); });

  // Calibration: only with a tester port.
  map.On(33994, [this] {
    if (auto *bar = qobject_cast<TREE_BAR *>(TreeBar.data())) bar->CalibrateTool(false);
  });
  map.OnUpdate(33994, [this](COMMAND_UI &ui) {
    const APP *app = APP::Get();
    // Case is ignored, so "none" and "NONE" also mean that there is no tester port.
    ui.Enable(!IsInfoWindowOpen() && app &&
              app->CalibrationTesterPort.compare(u"None", Qt::CaseInsensitive) != 0);
  });
  map.On(33997, [this, &entry] {
    // A false result ends the command here, and neither the tree nor the recalibration list is
    // refreshed.
    if (!entry.CalibrationOptions || !entry.CalibrationOptions(this)) return;
    RefreshTree();
    if (APP *app = APP::Get())
      app->RefreshTemplateViews(app->GetDocTemplate(DOC_TEMPLATE::RECALIBRATION_LIST), false);
  });
  map.OnUpdate(33997,
               [idleWith, &entry](COMMAND_UI &ui) { ui.Enable(idleWith(bool(entry.CalibrationOptions))); });

  for (const LANGUAGE_COMMAND &c : LANGUAGES) {
    const QString code = QString::fromLatin1(c.Code);
    map.On(c.Id, [this, code] { SetCertificateLanguage(code); });
    map.OnUpdate(c.Id, [code](COMMAND_UI &ui) {
      const APP *app = APP::Get();
      // The language commands do not follow the idle rule: they stay enabled while an info window
      // is open. The codes differ, so at most one of them carries the check mark.
      ui.Enable(true);
      ui.SetCheck(app && app->CertificateLanguage == code);
    });
  }

  map.On(34002, [this, &entry] {
    if (entry.Backup) entry.Backup(this);
  });
  map.OnUpdate(34002, [idleWith, &entry](COMMAND_UI &ui) { ui.Enable(idleWith(bool(entry.Backup))); });
  map.On(34003, [this, &entry] {
    if (entry.Restore) entry.Restore(this);
  });
  map.OnUpdate(34003, [idleWith, &entry](COMMAND_UI &ui) { ui.Enable(idleWith(bool(entry.Restore))); });
  // These five share one entry point, which gets the command id and picks the import by it. The
  // ids must agree with the switch in InstallDatabaseFileCommands(), where an unknown id does
  // nothing.
  for (const int id : {34021, 34040, 34022, 34023, 34072}) {
    map.On(id, [this, id, &entry] {
      if (entry.Import) entry.Import(id, this);
    });
    map.OnUpdate(id, [idleWith, &entry](COMMAND_UI &ui) { ui.Enable(idleWith(bool(entry.Import))); });
  }
  map.On(34031, [this] { OnReloadStandardTemplates(); });
  map.OnUpdate(34031, idle);
  map.On(ID_VIEW_REFRESH, [this] { RefreshTree(); });
  map.OnUpdate(ID_VIEW_REFRESH, idle);

  BuildLinkCommands();
  // Background colour: the full colour dialog on the present colour; kept until the program ends.
  map.On(33728, [this] {
    QColorDialog dialog(MdiArea->GetBackgroundQColor(), this);
    if (TreeEntryPoints().RunDialog(&dialog) == QDialog::Accepted)
      MdiArea->SetBackgroundQColor(dialog.currentColor());
  });
}

void MAINFRAME::BuildLinkCommands() {
  COMMAND_MAP &map = FrameCommands;
  FRAME_ENTRY_POINTS &entry = FrameEntryPoints();
  // Without an entry point the state reads -1 and the tool count 0, so the rules below that need
  // state 3 or a tool fail without a test of their own.
  const auto linkState = [&entry] { return entry.LinkState ? entry.LinkState() : -1; };
  const auto toolCount = [&entry] { return entry.SerialToolCount ? entry.SerialToolCount() : 0; };

  map.On(33982, [&entry] {
    if (entry.SynchronizeNow) entry.SynchronizeNow();
  });
  map.OnUpdate(33982, [this, &entry, linkState, toolCount](COMMAND_UI &ui) {
    // Wev needs at least one serial tool, Vexa a link in state 3; with neither product ok stays
    // false and the command disabled.
    bool ok = false;
    if (APP::IsWev()) ok = toolCount() > 0;
    if (APP::IsVexa()) ok = linkState() == 3;
    ui.Enable(ok && entry.SynchronizeNow && !IsInfoWindowOpen());
  });
  map.On(33995, [&entry] {
    // The entry point is tested first, so the user is not asked about an update that could not be
    // sent.
    if (entry.SendUpdates && AskToSendUpdates()) entry.SendUpdates();
  });
  map.OnUpdate(33995, [this, &entry, linkState](COMMAND_UI &ui) {
    ui.Enable(linkState() == 3 && entry.SendUpdates && !IsInfoWindowOpen());
  });
  map.On(33992, [&entry] {
    APP *app = APP::Get();
    if (!app) return;
    // The flag is flipped first, and all that follows reads the new value: going from on to off
    // stores false, clears the device queue if that entry point is there, and shows
    // IDS_AUTO_SYNC_OFF.
    app->AutomaticSync = !app->AutomaticSync;
    SetSystemParameterChar(QStringLiteral("AUTOMATIC_SYNC"), app->AutomaticSync);
    if (!app->AutomaticSync && entry.ClearDeviceQueue) entry.ClearDeviceQueue();
    Tell(LoadString(app->AutomaticSync ? IDS_AUTO_SYNC_ON : IDS_AUTO_SYNC_OFF));
  });
  map.OnUpdate(33992, [this](COMMAND_UI &ui) {
    const APP *app = APP::Get();
    ui.Enable(!IsInfoWindowOpen());
    ui.SetCheck(app && app->AutomaticSync);
  });
  map.On(34013, [this] {
    // In Wev the tree bar carries out this command; otherwise the reset is confirmed and done
    // here.
    if (APP::IsWev()) {
      if (auto *bar = qobject_cast<TREE_BAR *>(TreeBar.data())) bar->OnTreeCommand(34013);
      return;
    }
    if (Ask(IDS_RESET_READ_INDEX) != IDYES) return;
    POOLED_CONNECTION db;
    // The reset reaches every row of the two models, not one chosen device.
    db->Execute(
        QStringLiteral("update test_devices set last_test_id=0 where model='Z-Rig' or model='Z-RigXL'"),
        QStringLiteral("MAINFRM-27"));
  });
  // In the Wev product the tree's rule decides (a tool selected).
  map.OnUpdate(34013, [this](COMMAND_UI &ui) {
    auto *bar = qobject_cast<TREE_BAR *>(TreeBar.data());
    if (APP::IsWev() && bar && !IsInfoWindowOpen()) {
      bar->OnUpdateTreeCommand(ui);
    } else {
      // This branch also takes Wev when it is busy or has no tree bar; the second test keeps the
      // command disabled there.
      ui.Enable(!IsInfoWindowOpen() && !APP::IsWev());
    }
  });

  // The serial tools: configuration with exactly one tool and the right to configure, the
  // options and results with any, live torque with exactly one and the /H switch.
  for (const int id : {34048, 34050, 34052, 34067}) {
    map.On(id, [this, id, &entry] {
      if (entry.SerialToolCommand) entry.SerialToolCommand(id, this);
    });
    map.OnUpdate(id, [this, id, &entry, toolCount](COMMAND_UI &ui) {
      const APP *app = APP::Get();
      const int n = toolCount();
      bool ok = n > 0 || id == 34052;  // Receive Results is always offered
      // The two ids below replace the general rule with a stricter one. With two tools 34050 is
      // enabled but 34048 and 34067 are not; with no tool only 34052 is left.
      if (id == 34048) ok = n == 1 && app && app->ConfigurationAllowed;
      if (id == 34067) ok = n == 1 && app && app->LiveTorqueAngleAllowed;
      ui.Enable(ok && entry.SerialToolCommand && !IsInfoWindowOpen());
    });
  }
}

// Choosing the present language again returns early, with no write to the database and no reload.
void MAINFRAME::SetCertificateLanguage(const QString &code) {
  APP *app = APP::Get();
  if (!app || app->CertificateLanguage == code) return;
  app->CertificateLanguage = code;
  SetSystemParameter(QStringLiteral("LANGUAGE"), code);
  app->LoadLanguage();
}

void MAINFRAME::OnReloadStandardTemplates() {
  if (Ask(IDS_RELOAD_QUESTION) != IDYES) return;
  ShowProgressWindow(LoadString(IDS_LOADING_DATA));
  // Disabling the frame keeps user input from its menus and child windows while the merge runs. It
  // is enabled again before any message box below.
  setEnabled(false);
  // ReloadStandardTemplates() hands this flag to the merger, so that a fault is told once, by the
  // box at the end of this method. It is lowered straight afterwards so that it holds for this
  // call only.
  ReloadTellsFaults = true;
  ReloadStandardTemplates();
  ReloadTellsFaults = false;
  setEnabled(true);
  CloseProgressWindow();
  // The template list is refreshed whether or not the merge went through.
  if (APP *app = APP::Get())
    app->RefreshTemplateViews(app->GetDocTemplate(DOC_TEMPLATE::TOOL_TEMPLATES), false);
  // Claimed only when the merge went through; its failure has been reported.
  if (StandardTemplatesMerged) {
    Tell(LoadString(IDS_TEMPLATES_RELOADED));
  } else {
    Tell(QStringLiteral("The Standard Templates could not be reloaded: %1").arg(StandardTemplatesFailure),
         MB_ICONEXCLAMATION);
  }
}

// The outcome is left in StandardTemplatesMerged and StandardTemplatesFailure, both reset first so
// that an earlier run's result cannot be taken for this one's. The early returns leave Merged
// false and do not emit StandardTemplatesReloaded.
void MAINFRAME::ReloadStandardTemplates() {
  StandardTemplatesMerged = false;
  StandardTemplatesFailure.clear();
  if (APP::IsWev()) return;
  InitTemplateResources();
  QFile file(QStringLiteral(":/templates/standard_templates.txt"));
  if (!file.open(QIODevice::ReadOnly)) {
    StandardTemplatesFailure = QStringLiteral("the catalogue is missing.");
    return;
  }
  QByteArray text = file.readAll();
  // The terminator is there for the reader but is not counted: a file of 100 bytes makes text 101
  // long, and 100 is passed on.
  text.append('\0');
  // The link is kept from talking while the merge runs.
  const FRAME_ENTRY_POINTS &entry = FrameEntryPoints();
  // There must be no return between this and the matching DisableLink(false), or the link would
  // stay disabled.
  if (entry.DisableLink) entry.DisableLink(true);
  ZRIG_INTERFACE merger;
  merger.SetMergeFaultsToldByCaller(ReloadTellsFaults);
  bool done = false;
  // The whole catalogue goes in as a single first block. The second call carries no data and
  // closes the transfer, and the report is read only after it.
  merger.OnTemplatesReceived(text.constData(), int32_t(text.size() - 1), done, ZRIG_INTERFACE::FIRST_BLOCK,
                             {});
  merger.OnTemplatesReceived(nullptr, 0, done, ZRIG_INTERFACE::END_AND_WAIT, {});
  if (entry.DisableLink) entry.DisableLink(false);
  const LIST_MERGE_REPORT report = merger.GetTemplateProcessor().GetReport();
  StandardTemplatesMerged = report.Ok;
  // A database fault is described with its advice; a merge that failed without one can only name
  // its FailedTag.
  if (report.Fault != DB_FAULT::NONE)
    StandardTemplatesFailure = WFormat("%s. Nothing of them was kept.\n\n%s", DescribeDatabaseFault(report.Fault),
                                       DatabaseFaultAdvice(report.Fault));
  else if (!report.Ok)
    StandardTemplatesFailure = QStringLiteral("the merge failed (%1).").arg(report.FailedTag);
  // Emitted after a failed merge too, so a receiver must look at StandardTemplatesMerged to know
  // the result.
  emit StandardTemplatesReloaded();
}
