/*
 * Imports the tester's text lists by feeding a whole file to the same receivers that take blocks
 * of a list, then waiting for the merge they start. A command asks for a path, ImportListFile
 * checks and reads the file, WaitForMerge keeps the window alive until the merge thread ends, and
 * Tell turns the report into a message and an outcome. The device link is disabled from before the
 * first receiver call until the wait is over. Load All Files repeats this for each list found in a
 * folder and then runs the audit import.
 */
#include "app/text_imports.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QThread>

#include "app/app.h"
#include "app/audit_import.h"
#include "app/frame_entry_points.h"
#include "app/info_wnd.h"
#include "app/mainframe.h"
#include "app/tree_bar.h"
#include "app/ui_doctemplate.h"
#include "foundation/app_services.h"
#include "foundation/arrays.h"
#include "foundation/field_split.h"
#include "foundation/file_iter.h"
#include "foundation/file_utils.h"
#include "foundation/locale_numbers.h"
#include "foundation/regkey.h"
#include "foundation/string_table.h"
#include "foundation/wformat.h"
#include "instruments/serialtool_records.h"
#include "instruments/tester_list_records.h"
#include "ui/controls/msgbox_styles.h"

namespace {

constexpr int IDS_FILE_EMPTY = 142;
constexpr int IDS_NOT_TARGETS = 143;
constexpr int IDS_LOADING_FILE = 251;
constexpr int IDS_UNABLE_TO_OPEN = 359;
constexpr int IDS_FILE_PROCESSED = 361;
constexpr int IDS_DATA_FILE_FILTER = 362;
constexpr int IDS_LOAD_TEMPLATES = 363;
constexpr int IDS_LOAD_TOOLS = 364;
constexpr int IDS_LOAD_TARGETS = 383;
constexpr int IDS_LOAD_ALL = 447;
constexpr int IDS_WRONG_FILE_NAME = 455;

// The first line of a file, read whole, without its line end.
QByteArray FirstLine(QFile &file) {
  // Both end characters are stripped in a loop, so a line ending in CR LF loses the two of them.
  QByteArray line = file.readLine();
  while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
  return line;
}

void Log(const QString &line) {
  if (APP *app = APP::Get()) app->MainLog.Write(line, LOG_PLAIN);
}

}  // namespace

QString MfcFilterToQt(const QString &filter) {
  // The parts come in pairs of description and pattern, and Qt reads the pattern from the
  // description's parentheses, so the second of each pair is skipped. "Text (*.txt)|*.txt|All
  // (*.*)|*.*||" gives "Text (*.txt);;All (*)"; the empty part after the last pair ends the loop.
  const QStringList parts = filter.split(u'|');
  QStringList filters;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].isEmpty()) break;
    QString entry = parts[i];
    // "(*.*)" means every file, dotted or not.
    entry.replace(QStringLiteral("*.*"), QStringLiteral("*"));
    filters << entry;
  }
  return filters.join(QStringLiteral(";;"));
}

int GetImportFileName(QWidget *owner, int titleId, const QString &valueName, QString &path) {
  REGKEY key(HKEY_CURRENT_USER, APP_SERVICES::ApplicationRegistryKey());
  QString last;
  key.ReadString(valueName, last);
  // The working directory is put back after the dialog, in case browsing changed it for the whole
  // process.
  const QString current = QDir::currentPath();
  const QString chosen = QFileDialog::getOpenFileName(owner, LoadString(titleId), last,
                                                      MfcFilterToQt(LoadString(IDS_DATA_FILE_FILTER)));
  QDir::setCurrent(current);
  // An empty name means the user cancelled; the remembered path and the caller's path both stay
  // unchanged.
  if (chosen.isEmpty()) return 2;
  key.WriteString(valueName, chosen);
  path = chosen;
  return 1;
}

void DisableDeviceLink(bool disabled) {
  // The entry point may be unset, and then there is no link to hold back.
  if (const auto &disable = FrameEntryPoints().DisableLink) disable(disabled);
}

QString FindFileInFolder(const QString &folder, const QString &name) {
  // The first match that is not a directory wins; a folder with the wanted name is passed over.
  for (FILEITER it(folder, name, 0); !it.IsEnd(); it.Next()) {
    if (!it.IsDirectory()) return it.GetFullPath();
  }
  return QString();
}

TEXT_IMPORT::TEXT_IMPORT(MAINFRAME &frame) : Frame(frame) {
  // A fault of the database as a whole during a merge is told once, by the import.
  Link.SetMergeFaultsToldByCaller(true);
}

int TEXT_IMPORT::Message(const QString &text, unsigned style) const {
  APP *app = APP::Get();
  // Zero is not IDYES, so without an application object the question about an unexpected name
  // counts as declined.
  return app ? app->DoMessageBox(text, style) : 0;
}

QString TEXT_IMPORT::ExpectedName(ZRIG_INTERFACE::LIST_KIND kind) {
  switch (kind) {
    case ZRIG_INTERFACE::TEMPLATES:
      return QStringLiteral("templates.txt");
    case ZRIG_INTERFACE::TARGETS:
      return QStringLiteral("targets.txt");
    // Any kind other than templates and targets is treated as tools, matching the choice of
    // receiver in ImportListFile.
    default:
      return QStringLiteral("tools.txt");
  }
}

// ---- one list file ----

IMPORT_OUTCOME TEXT_IMPORT::ImportListFile(ZRIG_INTERFACE::LIST_KIND kind, const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    Message(WFormat(LoadString(IDS_UNABLE_TO_OPEN), path), MB_ICONSTOP);
    return IMPORT_OUTCOME::NOT_OPENED;
  }
  const QString expected = ExpectedName(kind);
  // Compares the end of the whole path, so "mytools.txt" passes for the tools list without a
  // question. Only a name that fails this test asks the user.
  if (!path.endsWith(expected, Qt::CaseInsensitive) &&
      Message(LoadString(IDS_WRONG_FILE_NAME), MB_YESNO | MB_ICONQUESTION) != IDYES) {
    return IMPORT_OUTCOME::DECLINED;
  }
  // Tested before reading, so an oversized file is not brought into memory.
  if (file.size() > ZRIG_LIST::MAX_LIST_BYTES) {
    Message(WFormat("The file %s is too large to be a list of the tester; nothing was loaded.", path),
            MB_ICONSTOP);
    return IMPORT_OUTCOME::FAILED;
  }
  const QByteArray bytes = file.readAll();
  file.close();
  if (bytes.isEmpty()) {
    Message(LoadString(IDS_FILE_EMPTY), MB_ICONSTOP);
    return IMPORT_OUTCOME::EMPTY;
  }
  INFO_WND *progress = Frame.ShowProgressWindow(WFormat(LoadString(IDS_LOADING_FILE), path));
  progress->ShowCancel();
  progress->SetSubText(
      WFormat("%s records", FormatLongWithThousands(ZRIG_LIST::SplitLines(bytes).size(), true)));
  // No return may be added between this call and the one that enables the link again, or the link
  // would stay disabled after the import.
  DisableDeviceLink(true);
  bool done = false;
  const QByteArray none;
  using RECEIVER = bool (ZRIG_INTERFACE::*)(const char *, int32_t, bool &, int32_t, const QByteArray &);
  // The three receivers share one signature, so a member pointer lets the same two calls serve
  // every kind of list.
  const RECEIVER receive = kind == ZRIG_INTERFACE::TEMPLATES ? &ZRIG_INTERFACE::OnTemplatesReceived
                           : kind == ZRIG_INTERFACE::TARGETS ? &ZRIG_INTERFACE::OnTargetsReceived
                                                             : &ZRIG_INTERFACE::OnToolsReceived;
  // The whole file as the only block, then its end, which starts the merge without waiting.
  (Link.*receive)(bytes.constData(), int32_t(bytes.size()), done, ZRIG_INTERFACE::FIRST_BLOCK, none);
  (Link.*receive)(nullptr, 0, done, ZRIG_INTERFACE::FIRST_BLOCK, none);
  LIST_MERGE_REPORT report;
  const bool started = WaitForMerge(kind, report);
  DisableDeviceLink(false);
  // Whatever the import has to say comes after its progress window has gone: a box shown while
  // the window is up would leave it, and its Cancel button, behind the box.
  Frame.CloseProgressWindow();
  // The views are reloaded before the user is told, and only when the merge succeeded; after a
  // rollback they still match the database.
  if (started && report.Ok) Refresh(kind);
  // A merge that did not start leaves the report at its defaults, which is why started is passed
  // along with it.
  return Tell(kind, path, started, report);
}

bool TEXT_IMPORT::WaitForMerge(ZRIG_INTERFACE::LIST_KIND kind, LIST_MERGE_REPORT &report) {
  DATA_PROCESSOR &processor = Link.Processor(kind);
  // The busy mark shows that the receivers got a merge going. Without it there is nothing to wait
  // for and the report is not filled.
  if (!Link.IsMergeBusy(kind)) return false;
  INFO_WND *progress = Frame.GetProgressWindow();
  bool stopAsked = false;
  // Both states are tested because a thread that was just launched may be starting and not yet
  // running; testing one alone could end the wait too early.
  while (processor.IsRunning() || processor.IsStarting()) {
    // The UI thread waits here, so it has to process events itself for the window to repaint and
    // its Cancel button to work.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!stopAsked && progress && progress->IsCancelled()) {
      // Stop is asked for once. The loop goes on afterwards, since the merge thread still has to
      // reach the next line and roll back.
      stopAsked = true;
      processor.Stop(0, false);  // seen between lines; the merge then rolls back
    }
    QThread::msleep(10);
  }
  Link.ClearMergeBusy(kind);
  // Read after the loop, when the thread has finished with it.
  report = processor.GetReport();
  return true;
}

QString TEXT_IMPORT::FaultText(const QString &path, DB_FAULT fault) {
  return WFormat("The file %s could not be loaded: %s. Nothing of the file was kept.\n\n%s", path,
                 DescribeDatabaseFault(fault), DatabaseFaultAdvice(fault));
}

IMPORT_OUTCOME TEXT_IMPORT::Tell(ZRIG_INTERFACE::LIST_KIND kind, const QString &path, bool started,
                                 const LIST_MERGE_REPORT &report) {
  if (!started) {
    Message(WFormat("The file %s could not be loaded: the merge did not start.", path), MB_ICONSTOP);
    return IMPORT_OUTCOME::FAILED;
  }
  // Skipped lines are logged before the outcome is looked at, so they are on record for cancelled
  // and failed merges too.
  for (int line : report.SkippedLines)
    Log(WFormat("%s: line %d was not loaded (fields missing).", path, line));
  // The first condition that holds decides: a cancel returns without a message, and a database
  // fault is reported ahead of the failure of a particular line.
  if (report.Cancelled) return IMPORT_OUTCOME::CANCELLED;
  // The database failing as a whole: its reports went to the log only, this is the one message.
  if (report.Fault != DB_FAULT::NONE) {
    const QString text = FaultText(path, report.Fault);
    Log(text);
    Message(text, MB_ICONSTOP);
    return IMPORT_OUTCOME::DATABASE_FAILED;
  }
  if (!report.Ok) {
    const QString where =
        report.FailedLine > 0 ? WFormat("line %d", report.FailedLine) : QStringLiteral("its start");
    Message(
        WFormat(
            "The file %s could not be loaded: %s could not be stored (%s). Nothing of the file was stored.",
            path, where, report.FailedTag),
        MB_ICONSTOP);
    return IMPORT_OUTCOME::FAILED;
  }
  // Unknown models are a warning about a merge that succeeded, so the outcome is still DONE.
  if (kind == ZRIG_INTERFACE::TOOLS) ReportUnknownModels(path);
  return IMPORT_OUTCOME::DONE;
}

void TEXT_IMPORT::ReportUnknownModels(const QString &path) {
  // Each line is logged on its own, but the user gets a single box listing them together, and none
  // when the list is empty.
  QStringList lines;
  for (const TOOL_PROCESSOR::UNKNOWN_MODEL &u : Link.GetToolProcessor().GetUnknownModels()) {
    Log(WFormat("%s: line %d names the model %s, which is no tool template.", path, u.Line, u.Model));
    lines << WFormat("line %d: %s", u.Line, u.Model);
  }
  if (lines.isEmpty()) return;
  Message(ListedText(WFormat("These lines of %s name a model that is no tool template:", path), lines,
                     QStringLiteral("Their tools keep the template they had; a new tool has none.")),
          MB_ICONEXCLAMATION);
}

void TEXT_IMPORT::Refresh(ZRIG_INTERFACE::LIST_KIND kind) {
  APP *app = APP::Get();
  // Tools are shown in the tree, the other two lists in document views, so each kind reloads only
  // what displays it.
  if (kind == ZRIG_INTERFACE::TOOLS) {
    if (auto *bar = qobject_cast<TREE_BAR *>(Frame.GetTreeBar())) bar->RefreshTree();
  } else if (app) {
    app->RefreshTemplateViews(
        app->GetDocTemplate(kind == ZRIG_INTERFACE::TEMPLATES ? DOC_TEMPLATE::TOOL_TEMPLATES
                                                              : DOC_TEMPLATE::TARGETS),
        false);
  }
}

bool TEXT_IMPORT::LooksLikeTargets(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    Message(WFormat(LoadString(IDS_UNABLE_TO_OPEN), path), MB_ICONSTOP);
    return false;
  }
  if (file.atEnd()) {
    Message(LoadString(IDS_FILE_EMPTY), MB_ICONSTOP);
    return false;
  }
  const QByteArray line = FirstLine(file);
  STRING_ARRAY fields;
  // A byte 0xFF anywhere in the first line makes it the separator; otherwise the line is split at
  // commas.
  SplitNarrowText(line, line.contains('\xff') ? QChar(0xFF) : QChar(u','), fields, false, false);
  // Fields 0 and 3 must be filled and there must be at least 14 in all. A line such as "A,,,5" has
  // both filled but only four fields, so it is refused.
  if (fields.GetSize() >= 14 && !fields[0].isEmpty() && !fields[3].isEmpty()) return true;
  Message(LoadString(IDS_NOT_TARGETS), MB_ICONSTOP);
  return false;
}

// ---- the commands ----

void TEXT_IMPORT::ImportAndReport(ZRIG_INTERFACE::LIST_KIND kind, int titleId, const QString &valueName) {
  QString path;
  if (GetImportFileName(&Frame, titleId, valueName, path) != 1) return;
  const HOURGLASS wait;
  // The look at the first line comes before the import, so a refused file never reaches the
  // receivers. LooksLikeTargets has already shown the reason.
  if (kind == ZRIG_INTERFACE::TARGETS && !LooksLikeTargets(path)) return;
  // Only a completed import gets the closing message; the other outcomes have had their own
  // message or were the user's choice.
  if (ImportListFile(kind, path) == IMPORT_OUTCOME::DONE) Message(LoadString(IDS_FILE_PROCESSED), MB_OK);
}

void TEXT_IMPORT::OnLoadTemplatesFile() {
  ImportAndReport(ZRIG_INTERFACE::TEMPLATES, IDS_LOAD_TEMPLATES, QStringLiteral("LastTemplateFile"));
}

void TEXT_IMPORT::OnLoadTargetsFile() {
  ImportAndReport(ZRIG_INTERFACE::TARGETS, IDS_LOAD_TARGETS, QStringLiteral("LastTargetsFile"));
}

void TEXT_IMPORT::OnLoadToolsFile() {
  ImportAndReport(ZRIG_INTERFACE::TOOLS, IDS_LOAD_TOOLS, QStringLiteral("LastToolsFile"));
}

void TEXT_IMPORT::OnLoadAllFiles() {
  QString path;
  if (GetImportFileName(&Frame, IDS_LOAD_ALL, QStringLiteral("LastAllFiles"), path) != 1) return;
  const HOURGLASS wait;
  LoadAllFiles(path);
}

void TEXT_IMPORT::LoadAllFiles(const QString &chosenPath) {
  // Only the folder of the chosen file matters; the file itself is loaded only if it bears one of
  // the expected names.
  const QString folder = GetPathFolder(chosenPath);
  for (const auto kind : {ZRIG_INTERFACE::TARGETS, ZRIG_INTERFACE::TEMPLATES, ZRIG_INTERFACE::TOOLS}) {
    const QString file = FindFileInFolder(folder, ExpectedName(kind));
    // A list missing from the folder is skipped without a message.
    if (file.isEmpty()) continue;
    // A cancel ends the whole command, and so does a database that failed as a whole: the next
    // file would meet it too (its one message has been shown).
    const IMPORT_OUTCOME outcome = ImportListFile(kind, file);
    if (outcome == IMPORT_OUTCOME::CANCELLED || outcome == IMPORT_OUTCOME::DATABASE_FAILED) return;
  }
  // Reached also when a list was empty, declined or failed by itself; those outcomes do not stop
  // the rest.
  AUDIT_IMPORT(Frame).ImportFolder(folder);
}
