/*
 * Reads stored tests row by row and folds them into calibration sets, in two independent queries
 * on the caller's connection. Both rely on the SQL order: rows of one set arrive together with the
 * earliest test first, so comparing with the last set kept is enough to drop repeats and to date
 * the set. Changing an "order by" would therefore yield duplicate sets or wrong dates.
 */
#include "certificates/cert_lookups.h"

#include <ctime>

#include "database/query_ostrstream.h"
#include "database/recordset.h"
#include "foundation/dates.h"

QString EXTRA_CANDIDATE::Text() const {
  return TimeToShortDateString(Day, false, false) + u'\t' + QString::number(CalibrationId);
}

namespace CERT_LOOKUPS {

// Sets of the same local day get the same time, whatever hour they were tested at. A time of zero
// or below, or one that cannot be converted, gives TIME64(0).
TIME64 NoonOf(TIME64 time) {
  std::tm fields{};
  const time_t t = time_t(time.Seconds);
  if (time.Seconds <= 0 || !localtime_r(&t, &fields)) return TIME64(0);
  return MakeLocalTime(int16_t(fields.tm_year + 1900), int16_t(fields.tm_mon + 1), int16_t(fields.tm_mday),
                       12, 0, 0);
}

bool FindExtraCandidates(DATABASE &db, const QString &toolSerial, int32_t excludeId,
                         std::vector<EXTRA_CANDIDATE> &candidates) {
  candidates.clear();
  // Every test of every set, earliest first: a set spanning two days is offered once, with its
  // first day, on both database dialects alike.
  QUERY_OSTRSTREAM q(db.Dialect());
  q << "select l.id,t.calibration_id,t.test_time from tests t join tools l on "
       "t.tool_serial_number=l.serial_number "
       "where t.mode<>'GRAPH' and t.Is_ISO_Test='Y' and t.is_deleted is null and t.Certificate_Number is "
       "null "
       "and t.calibration_id is not null and t.Tool_Serial_Number="
    << toolSerial << " and t.calibration_id<>" << excludeId << " order by l.id,t.calibration_id,t.test_time";
  RECORDSET rs(db, true);
  if (!rs.OpenForwardOnly(q, QStringLiteral("CALIBRATE-25"))) return false;
  for (; !rs.IsEOF(); rs.MoveNext()) {
    int32_t toolId = 0, calibrationId = 0;
    TIME64 time{0};
    rs.ReadRow(0, &toolId, &calibrationId, &time);
    // Rows (7, Monday), (7, Tuesday), (9, Tuesday) leave two candidates: 7 dated Monday and 9
    // dated Tuesday.
    if (!candidates.empty() && candidates.back().CalibrationId == uint32_t(calibrationId)) continue;
    candidates.push_back(EXTRA_CANDIDATE{uint32_t(calibrationId), NoonOf(time)});
  }
  return true;
}

// The inner join leaves out tools without a department, while a tool without a template stays in.
// If the first query fails, the list stays empty; if the second fails, the sets come back
// unfiltered.
void FindSetsWithoutCertificate(DATABASE &db, std::vector<NO_CERT_DATA> &sets) {
  sets.clear();
  RECORDSET rs(db, true);
  if (rs.OpenForwardOnly(
          QStringLiteral(
              "select ts.tool_serial_number,tt.model_number,ts.calibration_id,ts.test_time,d.department "
              "from tests ts join tools t on ts.tool_serial_number=t.serial_number join departments d "
              "on t.Department_Id=d.Id left join tool_templates tt on t.tool_template_id=tt.id where "
              "ts.calibration_id is not null and ts.calibration_id>0 and ts.certificate_number is null "
              "order by ts.tool_serial_number,ts.calibration_id,ts.test_time"),
          QStringLiteral("CALIBRATE-27"))) {
    for (; !rs.IsEOF(); rs.MoveNext()) {
      NO_CERT_DATA set;
      rs.ReadRow(0, &set.Serial, &set.Model, &set.CalibrationId, &set.TestTime, &set.Department);
      // Rows of one set come together, the earliest first.
      const bool known =
          !sets.empty() && sets.back().Serial == set.Serial && sets.back().CalibrationId == set.CalibrationId;
      if (!known) sets.push_back(set);
    }
    rs.Close();
  }
  RECORDSET certs(db, true);
  if (!certs.OpenForwardOnly(QStringLiteral("select test_time,tool_serial_number from certificate_tests2"),
                             QStringLiteral("CALIBRATE-28")))
    return;
  for (; !certs.IsEOF(); certs.MoveNext()) {
    TIME64 time{0};
    QString serial;
    certs.ReadRow(0, &time, &serial);
    // A certificate clears the tool's earlier sets too, not just its own: with sets of 3 May and
    // 10 May, one dated 5 May removes the first and keeps the second.
    std::erase_if(sets, [&](const NO_CERT_DATA &s) { return s.Serial == serial && s.TestTime <= time; });
  }
}

}  // namespace CERT_LOOKUPS
