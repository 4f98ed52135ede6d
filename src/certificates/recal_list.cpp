#include "certificates/recal_list.h"

#include <QHash>

#include "database/connection_pool.h"
#include "database/recordset.h"
#include "database/system_parameters.h"
#include "foundation/clock.h"
#include "foundation/dates.h"

namespace {

// One tool as the period query reads it.
struct TOOL_PERIOD {
  int32_t Frequency = -1;
  QChar Scrapped;
  DATE_RECORD LastCertified;
  RECAL_DATA Entry;
};

// Every tool that has a department, with its own period and its latest certificate time. The
// grouping names every column it shows, as the server dialect requires.
constexpr const char *kPeriodQuery =
    "select t.Recalibration_Frequency,t.Scrapped,max(ct.test_time),t.Serial_Number,tt.model_number,"
    "d.department from tools t join departments d on t.department_id=d.id"
    " left join Certificate_Tests2 ct on t.serial_number=ct.tool_serial_number"
    " left join tool_templates tt on t.tool_template_id=tt.id"
    " group by t.id,t.Recalibration_Frequency,t.Scrapped,t.Serial_Number,tt.model_number,d.department"
    " order by t.Serial_Number";

constexpr const char *kUncertifiedQuery =
    "select distinct ts.tool_serial_number,tt.model_number from tests ts join tools t"
    " on ts.tool_serial_number=t.serial_number left join tool_templates tt on t.tool_template_id=tt.id"
    " where ts.calibration_id is not null and ts.calibration_id>0 and ts.certificate_number is null"
    " and t.Scrapped='N'";

std::vector<TOOL_PERIOD> ReadPeriods(DATABASE &db) {
  std::vector<TOOL_PERIOD> tools;
  RECORDSET rs(db, true);
  if (!rs.OpenForwardOnly(QString::fromLatin1(kPeriodQuery), QStringLiteral("RecalList-1"))) return tools;
  for (; !rs.IsEOF(); rs.MoveNext()) {
    TOOL_PERIOD t;
    rs.ReadRow(0, &t.Frequency, &t.Scrapped, &t.LastCertified, &t.Entry.Serial, &t.Entry.Model,
               &t.Entry.Department);
    if (!t.LastCertified.IsEmpty()) t.Entry.LastCertified = TimestampToTime(t.LastCertified);
    tools.push_back(std::move(t));
  }
  return tools;
}

bool IsDue(const TOOL_PERIOD &tool, int32_t months, int32_t weeks, QDate today) {
  if (tool.LastCertified.IsEmpty()) return true;  // never certified: due at once
  const QDate last(tool.LastCertified.year, tool.LastCertified.month, tool.LastCertified.day);
  const QDate due = RECAL_LIST::DueDate(last, months, weeks);
  return !due.isValid() || due <= today;
}

void MarkUncertified(DATABASE &db, std::vector<RECAL_DATA> &list) {
  RECORDSET rs(db, true);
  if (!rs.OpenForwardOnly(QString::fromLatin1(kUncertifiedQuery), QStringLiteral("RecalList-3"))) return;
  QHash<QString, QList<size_t>> bySerial;
  for (size_t i = 0; i < list.size(); ++i) bySerial[list[i].Serial].append(i);
  for (; !rs.IsEOF(); rs.MoveNext()) {
    QString serial, model;
    rs.ReadRow(0, &serial, &model);
    // Serial and model compared exactly, as the entries were read.
    for (size_t i : bySerial.value(serial)) {
      if (list[i].Model == model) list[i].HasUncertifiedTests = 1;
    }
  }
}

}  // namespace

RECAL_LIST::RECAL_LIST() {
  GetSystemParameterLong(QStringLiteral("RecalMonths"), RecalMonths);
  GetSystemParameterLong(QStringLiteral("RecalWarningWeeks"), RecalWarningWeeks);
}

QDate RECAL_LIST::Today() {
  std::tm tm{};
  if (!LocalTime64(CLOCK::Now(), tm)) return QDate::currentDate();
  return QDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

QDate RECAL_LIST::DueDate(QDate lastCertified, int32_t months, int32_t warningWeeks) {
  if (!lastCertified.isValid()) return {};
  // Months move the year and month and keep the day number; the day then counts on from the
  // first of that month, so a missing day runs over into the next month.
  const int64_t monthIndex = int64_t(lastCertified.year()) * 12 + (lastCertified.month() - 1) + months;
  const int year = int(monthIndex >= 0 ? monthIndex / 12 : (monthIndex - 11) / 12);
  const int month = int(monthIndex - int64_t(year) * 12) + 1;
  const QDate first(year, month, 1);
  if (!first.isValid()) return {};
  return first.addDays(int64_t(lastCertified.day()) - 1 - int64_t(warningWeeks) * 7);
}

void RECAL_LIST::GetDueTools(std::vector<RECAL_DATA> &list) const {
  POOLED_CONNECTION connection;
  GetDueTools(*connection, list);
}

void RECAL_LIST::GetDueTools(DATABASE &db, std::vector<RECAL_DATA> &list) const {
  list.clear();
  const std::vector<TOOL_PERIOD> tools = ReadPeriods(db);
  const QDate today = Today();
  // Tools that follow the system-wide period (scrapped ones as well), then tools with their own.
  if (RecalMonths > 0) {
    for (const TOOL_PERIOD &t : tools) {
      if (t.Frequency < 1 && IsDue(t, RecalMonths, RecalWarningWeeks, today)) list.push_back(t.Entry);
    }
  }
  for (const TOOL_PERIOD &t : tools) {
    if (t.Frequency > 0 && t.Scrapped == u'N' && IsDue(t, t.Frequency, RecalWarningWeeks, today))
      list.push_back(t.Entry);
  }
  MarkUncertified(db, list);
}
