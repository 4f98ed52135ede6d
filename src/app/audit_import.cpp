#include "app/audit_import.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <algorithm>

#include "app/app.h"
#include "app/frame_dialogs.h"
#include "app/info_wnd.h"
#include "app/mainframe.h"
#include "app/text_imports.h"
#include "app/tree_bar.h"
#include "database/connection_pool.h"
#include "database/query_ostrstream.h"
#include "foundation/app_services.h"
#include "foundation/arrays.h"
#include "foundation/clock.h"
#include "foundation/cruntime.h"
#include "foundation/date_parse.h"
#include "foundation/dates.h"
#include "foundation/field_split.h"
#include "foundation/file_iter.h"
#include "foundation/file_utils.h"
#include "foundation/locale_numbers.h"
#include "foundation/string_table.h"
#include "foundation/wformat.h"
#include "instruments/serialtool_records.h"
#include "instruments/zrig_test_receiver.h"
#include "ui/controls/msgbox_styles.h"

namespace {

constexpr int IDS_FILE_EMPTY = 142;
constexpr int IDS_LOADING_FILE = 251;
constexpr int IDS_UNABLE_TO_OPEN = 359;
constexpr int IDS_FILE_PROCESSED = 361;
constexpr int IDS_LOAD_AUDIT = 365;
constexpr int IDS_PART_PROCESSED = 382;
constexpr int IDS_WRONG_FILE_NAME = 455;
constexpr int IDS_PROCESSING = 57653;

AUDIT_IMPORT::SERIAL_DIALOG_HOOK &SerialHook() {
  static AUDIT_IMPORT::SERIAL_DIALOG_HOOK hook;
  return hook;
}

// The tester's last test id, 0 when it has none.
int32_t StoredLastTestId(const QString &serial) {
  POOLED_CONNECTION connection;
  QUERY_OSTRSTREAM q(connection->Dialect());
  q << "select last_test_id from test_devices where serial_number=" << Quote << serial
    << " and Model='Z-Rig'";
  int32_t id = 0;
  connection->QueryLong(q, id, QStringLiteral("MAINFRM-29"));
  return id;
}

bool IsAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// A line whose byte 255 comes only after a NUL byte: split at byte 255, its text up to the NUL
// is one field, so the line is no record (the receiver alone would cut it at commas).
bool OnlySeparatorAfterNul(QByteArrayView line) {
  const qsizetype nul = line.indexOf('\0');
  return nul >= 0 && line.indexOf('\xff') > nul;
}

// The next line of the file without its line end, in buffer's bytes (kept from line to line:
// a new array a line costs more than reading it); empty at the end of the file.
QByteArrayView ReadLine(QIODevice &file, QByteArray &buffer) {
  qsizetype size = 0;
  for (;;) {
    if (buffer.size() - size < 256) buffer.resize(std::max<qsizetype>(2 * buffer.size(), size + 256));
    const qint64 room = buffer.size() - size;
    const qint64 read = file.readLine(buffer.data() + size, room);
    if (read <= 0) break;
    size += qsizetype(read);
    // A line longer than the room goes on in the next read.
    if (read < room - 1 || buffer[size - 1] == '\n') break;
  }
  while (size > 0 && (buffer[size - 1] == '\n' || buffer[size - 1] == '\r')) --size;
  return QByteArrayView(buffer.constData(), size);
}

}  // namespace

void AUDIT_IMPORT::SetSerialDialogHook(SERIAL_DIALOG_HOOK hook) { SerialHook() = std::move(hook); }

QString AUDIT_IMPORT::SerialFromFileName(const QString &path) {
  const QString base = GetPathBaseName(path);
  if (base.size() < 6 || !base.endsWith(u"audit", Qt::CaseInsensitive)) return QString();
  return base.left(base.size() - 5);
}

QString AUDIT_IMPORT::LoadAllSerial(const QString &fileName) {
  if (fileName.size() < 5) return QString();
  for (int i = 0; i < 5; ++i) {
    if (!IsAsciiDigit(fileName[i])) return QString();
  }
  return fileName.left(fileName.size() > 5 && IsAsciiDigit(fileName[5]) ? 6 : 5);
}

int AUDIT_IMPORT::ImportAuditFile(const QString &path, const QString &serial, bool fromStart,
                                  const PROGRESS &progress, QList<REFUSAL> *refused, DB_FAULT *fault) {
  if (fault) *fault = DB_FAULT::NONE;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return 0;
  // The database keeps 20 characters (and PostgreSQL refuses more): every record would fail.
  if (serial.size() > MAX_SERIAL_LENGTH) return BAD_SERIAL;
  const int32_t startId = fromStart ? 0 : StoredLastTestId(serial);
  ZRIG_TEST_RECEIVER receiver;
  receiver.SetTesterSerial(serial);
  // A record that fails for its content fails at every import: it is passed over and reported
  // instead. The database failing as a whole ends the import, told once by the caller.
  receiver.SetPassOverFailures(true);
  ZRIG_TEST_RECEIVER::RUN run(receiver, true, true);
  const auto failed = [&] {
    run.Rollback();
    if (fault) *fault = run.Fault();
    return FAILED;
  };
  // Without its transaction every record would be committed on its own: nothing is read.
  if (!run.IsTransaction()) return failed();
  // The tester gets its row (inside the run, so a cancel takes it back too).
  if (!receiver.StoreLastTestId(0) && run.Fault() != DB_FAULT::NONE) return failed();
  int32_t offered = 0;
  int lineNumber = 0;
  QHash<int32_t, int> lineOfId;  // the line of each record offered (a group's records are stored later)
  QList<REFUSAL> notStored;
  const auto takeRefusals = [&](int currentLine, int32_t currentId) {
    for (const ZRIG_TEST_RECEIVER::REFUSAL &r : receiver.TakeRefusals())
      notStored.append({r.Id == currentId ? currentLine : lineOfId.value(r.Id), r.Id, r.Reason});
  };
  bool taken = false, goOn = true;
  QByteArray buffer;
  ZRIG_PARSED_RECORD parsed;  // one for every line, so that its fields keep their room
  while (goOn && !file.atEnd()) {
    const QByteArrayView line = ReadLine(file, buffer);
    ++lineNumber;
    // Split once, as the receiver reads a record (up to a NUL byte; fields trimmed), and handed on.
    if (!ZRIG_TEST_RECEIVER::ParseRecord(line.constData(), int32_t(line.size()), parsed) ||
        parsed.Fields.GetSize() < 4 || OnlySeparatorAfterNul(line))
      continue;
    const int32_t id = parsed.Id;
    if (id < startId) continue;
    TIME64 testTime = parsed.TestTime;
    bool dateRead = parsed.DateRead;
    // The receiver keeps a vertical tab, form feed or no-break space around the date; a record
    // whose date reads once they are trimmed is offered all the same (and refused there).
    const QString date = parsed.Fields[0].trimmed();
    if (date != parsed.Fields[0]) dateRead = !date.isEmpty() && ParseDateTime(date, &testTime) == DATE_PARSE_OK;
    if (!dateRead) continue;
    if (progress && !progress(offered, testTime)) {
      run.Rollback();
      return CANCELLED;
    }
    ++offered;
    lineOfId.insert(id, lineNumber);
    const ZRIG_RECORD_RESULT result = receiver.OnParsedRecord(parsed);
    if (run.Fault() != DB_FAULT::NONE) return failed();
    takeRefusals(lineNumber, id);
    if (result == ZRIG_RECORD_RESULT::TAKEN)
      taken = true;
    else if (result != ZRIG_RECORD_RESULT::REFUSED)
      goOn = false;
  }
  receiver.OnTestRecordReceived(nullptr, 0);
  receiver.SaveGraphTest();
  if (run.Fault() != DB_FAULT::NONE) return failed();
  takeRefusals(0, 0);
  if (!run.End()) {
    if (fault) *fault = run.Fault();
    return FAILED;
  }
  if (refused) *refused = notStored;
  return (taken ? TAKEN : 0) | (goOn ? READ_TO_END : 0) | (notStored.isEmpty() ? 0 : REFUSED);
}

QString AUDIT_IMPORT::FailedText(const QString &path, DB_FAULT fault) {
  if (fault == DB_FAULT::NONE)
    return WFormat("The tests of %s could not be stored; nothing of the file was kept.", path);
  return WFormat("The tests of %s could not be stored: %s. Nothing of the file was kept.\n\n%s", path,
                 DescribeDatabaseFault(fault), DatabaseFaultAdvice(fault));
}

QString AUDIT_IMPORT::RefusedText(const QString &path, const QList<REFUSAL> &refused) {
  QStringList lines;
  for (const REFUSAL &r : refused) lines << WFormat("line %d (test %d): %s", r.Line, r.Id, r.Reason);
  return ListedText(WFormat("These records of %s could not be stored and were passed over:", path), lines,
                    QStringLiteral("The main log lists them all."));
}

// ---- with the main frame ----

AUDIT_IMPORT::AUDIT_IMPORT(MAINFRAME &frame) : Frame(frame) {}

bool AUDIT_IMPORT::AskSerial(QString &serial, bool fixed, bool &fromStart) {
  if (SerialHook()) return SerialHook()(serial, fixed, fromStart);
  SERIAL_NUMBER_DIALOG dialog(&Frame);
  dialog.SerialNumber = serial;
  dialog.DisableSerial = fixed;
  if (dialog.exec() != QDialog::Accepted) return false;
  serial = dialog.SerialNumber;
  fromStart = dialog.ReadFromStart;
  return true;
}

void AUDIT_IMPORT::RefreshAfterImport() {
  if (auto *bar = qobject_cast<TREE_BAR *>(Frame.GetTreeBar())) bar->RefreshTree();
  Frame.RefreshTestsViews();
}

int AUDIT_IMPORT::ImportWithProgress(const QString &path, const QString &serial, bool fromStart) {
  INFO_WND *window = Frame.ShowProgressWindow(WFormat(LoadString(IDS_LOADING_FILE), path));
  window->ShowCancel();
  int64_t lastShown = -1;
  QList<REFUSAL> refused;
  const auto progress = [&](int32_t offered, TIME64 testTime) {
    const int64_t now = CLOCK::TickMs();
    if (lastShown < 0 || now - lastShown >= 200) {
      window->SetText(WFormat(LoadString(IDS_PROCESSING), TimeToShortDateString(testTime, true, true)));
      window->SetSubText(
          WFormat("%s: %s records", GetPathFileName(path), FormatLongWithThousands(offered, true)));
      lastShown = now;
    }
    QCoreApplication::processEvents();
    return !window->IsCancelled();
  };
  DB_FAULT fault = DB_FAULT::NONE;
  const int result = ImportAuditFile(path, serial, fromStart, progress, &refused, &fault);
  Frame.CloseProgressWindow();
  if (result & (TAKEN | READ_TO_END)) RefreshAfterImport();
  APP *app = APP::Get();
  if (!app) return result;
  if (result & FAILED) {
    const QString text = FailedText(path, fault);
    app->MainLog.Write(text, LOG_PLAIN);
    app->DoMessageBox(text, MB_ICONSTOP);
  }
  if (result & BAD_SERIAL) {
    const QString text =
        WFormat("The tester serial number %s is longer than %d characters: the file %s was not loaded.",
                serial, int(MAX_SERIAL_LENGTH), path);
    app->MainLog.Write(text, LOG_PLAIN);
    app->DoMessageBox(text, MB_ICONSTOP);
  }
  if (!refused.isEmpty()) {
    for (const REFUSAL &r : refused)
      app->MainLog.Write(WFormat("%s: line %d (test %d) not saved: %s", path, r.Line, r.Id, r.Reason),
                         LOG_PLAIN);
    app->DoMessageBox(RefusedText(path, refused), MB_ICONEXCLAMATION);
  }
  return result;
}

void AUDIT_IMPORT::OnLoadAuditFile() {
  QString path;
  if (GetImportFileName(&Frame, IDS_LOAD_AUDIT, QStringLiteral("LastAuditFile"), path) != 1) return;
  APP *app = APP::Get();
  if (!path.endsWith(u"audit.txt", Qt::CaseInsensitive) && app &&
      app->DoMessageBox(LoadString(IDS_WRONG_FILE_NAME), MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  QString serial = SerialFromFileName(path);
  bool fromStart = false;
  if (!AskSerial(serial, !serial.isEmpty(), fromStart)) return;
  const HOURGLASS wait;
  DisableDeviceLink(true);
  const int result = ImportWithProgress(path, serial, fromStart);
  DisableDeviceLink(false);
  if (!app) return;
  if (result == 0) {
    app->DoMessageBox(WFormat(LoadString(IDS_UNABLE_TO_OPEN), path), MB_ICONSTOP);
  } else if ((result & (TAKEN | READ_TO_END)) == (TAKEN | READ_TO_END)) {
    app->DoMessageBox(LoadString(IDS_FILE_PROCESSED), MB_OK);
  } else if (result & TAKEN) {
    app->DoMessageBox(LoadString(IDS_PART_PROCESSED), MB_OK);
  } else if (result == READ_TO_END && QFileInfo(path).size() == 0) {
    app->DoMessageBox(LoadString(IDS_FILE_EMPTY), MB_ICONSTOP);
  }
}

void AUDIT_IMPORT::ImportFolder(const QString &folder) {
  QStringList files;
  for (FILEITER it(folder, QStringLiteral("*Audit.txt"), 0); !it.IsEnd(); it.Next()) {
    if (!it.IsDirectory()) files << it.GetFileName();
  }
  if (files.isEmpty()) return;
  files.sort();
  QStringList kept, serials;
  for (const QString &name : files) {
    const QString serial = LoadAllSerial(name);
    if (serial.isEmpty()) continue;
    kept << name;
    serials << serial;
  }
  if (kept.isEmpty()) return;
  QString shown = serials.join(u' ');
  bool fromStart = false;
  if (!AskSerial(shown, true, fromStart)) return;
  DisableDeviceLink(true);
  for (int i = 0; i < kept.size(); ++i) {
    // A file that failed was told: the next would meet the same database.
    if (ImportWithProgress(QDir(folder).filePath(kept[i]), serials[i], fromStart) & (CANCELLED | FAILED)) break;
  }
  DisableDeviceLink(false);
}
