#pragma once
// RECAL_LIST: the tools due, or nearly due, for recalibration. It reads every tool's period and
// last certificate time with statements both database dialects run and decides in C++, against
// "today" (the local date of the clock seam), with the month arithmetic of SQLite's date
// function. Made on the stack by the tree, the main frame and the recalibration view; any thread,
// each call on a pooled connection of its own (or the caller's).
#include <QDate>
#include <QString>
#include <cstdint>
#include <vector>

#include "foundation/win_types.h"

class DATABASE;

// One tool due for recalibration.
struct RECAL_DATA {
  TIME64 LastCertified{0};  // Test_Time of the latest certificate row; 0 when never certified
  QString Serial;
  QString Model;  // of the tool's template; empty without one
  QString Department;
  uint8_t HasUncertifiedTests = 0;  // calibration tests without a certificate
};

class RECAL_LIST {
 public:
  // Reads the system parameters RecalMonths and RecalWarningWeeks (0 when missing).
  RECAL_LIST();
  ~RECAL_LIST() = default;

  // Empties the list and fills it: tools that follow the system-wide period (when it is above 0;
  // scrapped ones too), then tools with a period of their own that are not scrapped, each group
  // by serial number; then marks the entries with calibration tests not yet certified. A failed
  // statement is reported under its tag and adds nothing; the others still run.
  void GetDueTools(std::vector<RECAL_DATA> &list) const;
  void GetDueTools(DATABASE &db, std::vector<RECAL_DATA> &list) const;

  // The first day a tool certified on `lastCertified` is due: SQLite's
  // date(x,'+<months> months','-<7 x weeks> days'). A month that lacks the day runs over into
  // the next one (31 January + 1 month is 3 March, or 2 March in a leap year), as SQLite does.
  static QDate DueDate(QDate lastCertified, int32_t months, int32_t warningWeeks);
  // Today's local date from the clock seam.
  static QDate Today();

  int32_t RecalMonths = 0;
  int32_t RecalWarningWeeks = 0;
};
