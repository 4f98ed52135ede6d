#pragma once
// TRANSDUCER_DATA: one stored transducer while the tester's transducer list is merged into the
// Transducers table (ZRIG_INTERFACE::OnTransducersReceived, on the link's thread), and the
// conversions between a table row and the tester's 128-byte record.
#include <QString>
#include <QStringList>
#include <cstdint>

#include "instruments/transducer_edata.h"

struct TRANSDUCER_DATA {
  QString SerialNumber, ModelNumber, Units;
  double Capacity = 0, Positive = 0, Negative = 0;
  char16_t SupportsAngle = 0;  // 'Y' or 'N' as stored
  int32_t PulsesPerRevolution = 0;
  bool Matched = false;

  // The row as the tester reports it.
  static TRANSDUCER_DATA FromRecord(const TRANSDUCER_EDATA &record);
  // The record the program sends for this row; false (record unusable) when a number does not
  // fit its field.
  bool ToRecord(TRANSDUCER_EDATA &record) const;
  // True when a received row differs from this stored one in any travelling column.
  bool DiffersFrom(const TRANSDUCER_DATA &received) const;
};

class DATABASE;

// The merge of one received transducer list into the Transducers table (the link's 'D' reply),
// on the link's thread: one transaction holding its rows, the testers' received marks and the
// sender's stamp. A row the database refuses for its content is passed over and leaves the tester
// unstamped (the list is fetched again); the database failing as a whole ends the merge at once
// with nothing kept.
struct TRANSDUCER_MERGE {
  QStringList Lines;   // the received lines, CR LF or LF ended
  QString TesterSerial;
  bool Xl = false;
  // After a committed merge: the database holds transducers the list lacked.
  bool SendList = false;
  // False when nothing of the list was kept.
  bool Run();

 private:
  bool MergeRows(DATABASE &db);
};
