#pragma once
// AUDIT_IMPORT: the import of a bench tester's audit files ("<serial>Audit.txt", one test record
// a line) through a ZRIG_TEST_RECEIVER of the import's own, as if the tester had uploaded them.
// One file is one run of the receiver in one transaction: a cancel (or a failed commit) leaves
// neither tests nor a moved last test id. Lines below the tester's stored last test id are not
// offered unless the file is read from its start. The main frame's Load Audit File (34023) and
// the audit step of Load All Files; UI thread only (the file import itself needs no window).
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>

#include "database/db_fault.h"
#include "foundation/win_types.h"

class MAINFRAME;

class AUDIT_IMPORT {
 public:
  // Result bits of ImportAuditFile.
  enum : int {
    TAKEN = 1,        // at least one record was taken
    READ_TO_END = 2,  // the receiver never asked to stop
    CANCELLED = 4,    // the progress said stop: everything rolled back
    FAILED = 8,       // the run's transaction could not be committed
    REFUSED = 16,     // some records could not be stored and were passed over (see REFUSAL)
    BAD_SERIAL = 32,  // the tester serial number is longer than the database keeps: nothing read
  };
  // A record of the file that was not stored: its line (1-based), its test id and why.
  struct REFUSAL {
    int Line = 0;
    int32_t Id = 0;
    QString Reason;
  };
  // The longest tester serial number the database keeps.
  static constexpr int MAX_SERIAL_LENGTH = 20;
  // Called before each record offered (count so far, the record's time); false cancels.
  using PROGRESS = std::function<bool(int32_t offered, TIME64 testTime)>;

  // Imports one file as the tester `serial`; 0 when the file cannot be opened. A record the
  // database cannot take is passed over and noted in `refused` (when given), so that the records
  // after it are still stored and the next import does not meet it again.
  // A fault of the database as a whole (a full disk, a read-only file, an I/O error) ends the
  // import at once with nothing of the file kept: FAILED, and `fault` tells which (its report went
  // to the log only; the caller tells the user once).
  static int ImportAuditFile(const QString &path, const QString &serial, bool fromStart,
                             const PROGRESS &progress = {}, QList<REFUSAL> *refused = nullptr,
                             DB_FAULT *fault = nullptr);
  // The user's text for a file of which nothing was kept.
  static QString FailedText(const QString &path, DB_FAULT fault);
  // The user's text for the records of a file that were passed over.
  static QString RefusedText(const QString &path, const QList<REFUSAL> &refused);
  // The single-file command's serial: the base name without "Audit" when it has at least six
  // characters and ends in "audit" (any case); empty otherwise.
  static QString SerialFromFileName(const QString &path);
  // Load All Files' serial: five digits, or six when the sixth is a digit too; empty when the
  // name does not begin with five digits (the file is left out).
  static QString LoadAllSerial(const QString &fileName);

  explicit AUDIT_IMPORT(MAINFRAME &frame);
  void OnLoadAuditFile();
  // The single-file command after its dialogs; the result bits. Records passed over, a file of
  // which nothing was kept, and a serial number too long to keep, are logged and shown here (also
  // for Load All Files).
  int ImportWithProgress(const QString &path, const QString &serial, bool fromStart);
  // Load All Files' audit step: the folder's "*Audit.txt" files that begin with five digits.
  void ImportFolder(const QString &folder);

  // Tests answer the serial-number dialog (false: cancelled); null shows the dialog.
  using SERIAL_DIALOG_HOOK = std::function<bool(QString &serial, bool fixed, bool &fromStart)>;
  static void SetSerialDialogHook(SERIAL_DIALOG_HOOK hook);

 private:
  bool AskSerial(QString &serial, bool fixed, bool &fromStart);
  void RefreshAfterImport();

  MAINFRAME &Frame;
};
