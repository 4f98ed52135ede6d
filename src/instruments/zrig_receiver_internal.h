#pragma once
// What the source files of ZRIG_TEST_RECEIVER share: the stored unit (a transaction of its own,
// or a savepoint of the run's transaction), the tool and template of a record, and the lenient
// readers of record fields. Used only by zrig_*.cpp.
#include "instruments/zrig_test_receiver.h"

// A test, a calibration group or a curve written together with its last-test-id move: committed
// by Commit, rolled back when it ends without. Units nest: only the outermost one is real.
class ZRIG_TEST_RECEIVER::UNIT {
 public:
  // keptWhenPartial: whatever the unit's statements leave when one of them fails is what the
  // caller then writes anyway. Inside a run's transaction on SQLite, where a failed statement
  // changes nothing and the transaction goes on, such a unit needs no savepoint (whose journal
  // costs a page write per page touched).
  explicit UNIT(ZRIG_TEST_RECEIVER &receiver, bool keptWhenPartial = false);
  ~UNIT();
  UNIT(const UNIT &) = delete;
  UNIT &operator=(const UNIT &) = delete;
  // False when the transaction or savepoint could not be begun: nothing may be written then.
  bool Started() const { return !Outer || Began; }
  bool Commit();

 private:
  ZRIG_TEST_RECEIVER &Receiver;
  bool Outer = false;
  bool Began = false;
  bool Done = false;
  bool WithoutSavepoint = false;
  // The run's kept state as the unit found it, put back when the unit is rolled back.
  RUN_STATE Before;
};

// The record's tool as registered, with its template's repeat count and set points; an empty
// serial when the tool is not registered, 0 when it has no template.
struct ZRIG_TEST_RECEIVER::TOOL_INFO {
  QString Serial;
  int32_t RepeatCount = 0;
  std::array<double, 10> Percentages{};
};

namespace ZRIG_RECEIVER_DETAIL {
// A number as wcstod reads it; 0 for text that is no (finite) number.
double Number(QStringView text);
// Whether text begins with prefix, ASCII case ignored.
bool StartsNoCase(QStringView text, QStringView prefix);
// Appends empty fields until the record has count of them.
void Pad(STRING_ARRAY &fields, int count);
}  // namespace ZRIG_RECEIVER_DETAIL
