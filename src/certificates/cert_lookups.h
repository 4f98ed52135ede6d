#pragma once
// The stored calibration test sets the certificate work looks for: those of a tool that may be
// added to its certificate as extra results, and those of every tool that no certificate covers.
// Each set is dated by its earliest test, as the tool tree labels it. Any thread, on the
// caller's connection.
#include <QString>
#include <cstdint>
#include <vector>

#include "foundation/win_types.h"

class DATABASE;

// One test set that can become an extra result of a certificate.
struct EXTRA_CANDIDATE {
  uint32_t CalibrationId = 0;
  TIME64 Day{0};  // 12:00 local time of the set's first day
  // "%s\t%ld": the short date and the calibration id.
  QString Text() const;
};

// A test set stored but never certified.
struct NO_CERT_DATA {
  QString Serial;
  QString Model;
  QString Department;
  int32_t CalibrationId = 0;
  TIME64 TestTime{0};  // its earliest test
};

namespace CERT_LOOKUPS {

// The ISO test sets of the tool that are not curves, not deleted and not certified, other than
// `excludeId`, each once, in calibration id order. False when the query failed (reported).
bool FindExtraCandidates(DATABASE &db, const QString &toolSerial, int32_t excludeId,
                         std::vector<EXTRA_CANDIDATE> &candidates);
// The calibration sets without a certificate number, less those of a tool certified at or after
// the set's earliest test. A failed query leaves its part out.
void FindSetsWithoutCertificate(DATABASE &db, std::vector<NO_CERT_DATA> &sets);
// 12:00 local time of the day of `time` (the tree's and the lists' day of a set).
TIME64 NoonOf(TIME64 time);

}  // namespace CERT_LOOKUPS
