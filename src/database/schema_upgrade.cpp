/*
 * Brings the stored data to version 4 in numbered steps, then fills the tester-model table; a
 * separate query lists duplicate certificate pairs. UpgradeDatabase makes its changes on a single
 * writer connection, while the routines that walk rows read them through a pooled connection of
 * their own. Each step commits its changes together with DBVERSION, and a failed step stops those
 * after it. The model check has its own transaction and relies on the CHECKED_MODELS mark instead
 * of a version number, so it is reached even when DBVERSION is already 4.
 */
#include "database/schema_upgrade.h"

#include "database/connection_pool.h"
#include "database/query_ostrstream.h"
#include "database/recordset.h"
#include "database/system_parameters.h"
#include "database/transaction_scope.h"
#include "foundation/app_services.h"
#include "foundation/cruntime.h"

#include <functional>

namespace {

// The loop that inserts these rows has no count and stops at the null name, so that last row must
// stay last.
const TEST_DEVICE_MODEL QUORIN_MODELS[] = {
    {u"TX-101", 0.5, 0.7, 0}, {u"TX-102", 0.5, 0.7, 0}, {u"TX-103", 0.5, 0.7, 0}, {u"TX-104", 0.5, 0.7, 0},
    {u"TX-105", 0.5, 0.7, 0}, {u"TX-106", 0.5, 0.7, 0}, {u"TX-107", 0.5, 0.7, 0}, {u"TX-108", 1.5, 0.7, 0},
    {u"TX-109", 0.5, 0.7, 0}, {u"TX-110", 1.5, 0.7, 0}, {u"TX-111", 1.5, 0.7, 0}, {u"TX-112", 1.5, 0.7, 0},
    {u"TX-113", 1.5, 0.7, 0}, {u"TX-114", 1.5, 0.7, 0}, {nullptr, 0, 0, 0},
};
const TEST_DEVICE_MODEL ZENTU_MODELS[] = {
    {u"RV-301", 0.5, 0.7, 0}, {u"RV-302", 0.5, 0.7, 0}, {u"RV-303", 0.5, 0.7, 0}, {nullptr, 0, 0, 0},
};
const TEST_DEVICE_MODEL VORN_MODELS[] = {
    {u"KB-201", 0.5, 0.7, 0}, {u"KB-202", 0.5, 0.7, 0}, {u"KB-203", 0.5, 0.7, 0}, {u"KB-204", 1.5, 0.7, 0},
    {u"KB-205", 0.5, 0.7, 0}, {u"KB-206", 0.5, 0.7, 0}, {u"KB-207", 0.5, 0.7, 0}, {u"KB-208", 1.5, 0.7, 0},
    {u"KB-209", 1.5, 0.7, 0}, {u"KB-210", 1.5, 0.7, 0}, {nullptr, 0, 0, 0},
};

// The nine columns that older versions stored as 8-bit text: (table, column).
const char16_t *const ANSI_COLUMNS[][2] = {
    {u"targets", u"rated_torque_units"},         {u"targets", u"description"},
    {u"tool_templates", u"description"},         {u"tool_templates", u"rated_torque_units"},
    {u"tool_templates", u"setting_units"},       {u"transducers", u"capacity_units"},
    {u"tests", u"test_units"},                   {u"certificate_tests2", u"test_units"},
    {u"certificate_tests2", u"setting_units2"},
};

// Version 3: the last test taken from each bench tester moves from LAST_TEST_<serial>
// parameters into Test_Devices rows, written on `writer` (within the step's transaction).
bool MoveLastTestParameters(DATABASE &writer) {
  POOLED_CONNECTION reader;
  RECORDSET rs(*reader, false);
  if (!rs.OpenForwardOnly(u"select name,value from system_parameters where name like 'LAST_TEST_%'"_qs,
                          QStringLiteral("APP-14")))
    return false;
  bool ok = true;
  // A failed write ends the loop with ok false, which makes the surrounding step return before its
  // commit.
  while (ok && !rs.IsEOF()) {
    QString name, value;
    rs.ReadRow(0, &name, &value);
    // An empty or NULL value leaves no positive number here, so that parameter produces no device
    // row.
    const int32_t last = CRT::WToI(value);
    if (last > 0) {
      // The prefix LAST_TEST_ is 10 characters long, so LAST_TEST_4711 gives the serial number
      // 4711.
      const QString serial = name.mid(10);
      QUERY_OSTRSTREAM update(writer.Dialect());
      update << "update test_devices set last_test_id=" << last << " where serial_Number=" << Quote << serial
             << " and model='Z-Rig'";
      int32_t rows = 0;
      ok = writer.ExecuteRowCount(update, rows, QStringLiteral("APP-16"));
      // Zero updated rows means that no Z-Rig device has this serial number yet, so one is
      // inserted. A row that exists has just its last_test_id changed.
      if (ok && rows == 0) {
        QUERY_OSTRSTREAM insert(writer.Dialect());
        insert << "insert into test_devices(serial_number,model,last_test_id) values(" << Quote << serial
               << ",'Z-Rig'," << last << ")";
        ok = writer.Execute(insert, QStringLiteral("APP-18"));
      }
    }
    rs.MoveNext();
  }
  rs.Close();
  return ok;
}

// The models are replaced together with their mark, or not at all: a delete kept without its
// inserts would leave no tester model.
bool CheckTestDeviceModels(DATABASE &writer) {
  QString checked;
  GetSystemParameter(QStringLiteral("CHECKED_MODELS"), checked);
  // The mark is written in the same transaction as the models, so finding it means an earlier fill
  // was committed.
  if (checked == u"Y2"_qs) return true;
  TRANSACTION_SCOPE scope(writer, QStringLiteral("APP-21C"));
  if (!scope.IsOpen()) return false;
  int32_t flag = 0;
  // The select yields 1 when at least one model has no accuracy, and no row otherwise; flag starts
  // at 0 for that second case.
  writer.QueryLong(u"select 1 where exists(select * from test_device_models where device_accuracy is null)"_qs, flag,
                QStringLiteral("APP-21"));
  if (flag != 0) {
    if (!writer.Execute(u"delete from test_device_models"_qs, QStringLiteral("APP-21A"))) return false;
    // After the delete the table is empty, so flag goes back to 0 to let the built-in rows be
    // inserted below.
    flag = 0;
  } else {
    writer.QueryLong(u"select 1 where exists(select * from test_device_models)"_qs, flag, QStringLiteral("APP-21B"));
  }
  // Models that all have an accuracy are left as they are. No mark is written on this path, so the
  // next call looks at the table again.
  if (flag != 0) return true;
  // Without a known brand there is no table to insert, and the mark alone is written.
  if (const TEST_DEVICE_MODEL *model = GetBuiltInTestDeviceModels()) {
    for (; model->Name; ++model) {
      QUERY_OSTRSTREAM q(writer.Dialect());
      q << "insert into test_device_models(name,device_accuracy,Device_Uncertainty,Transducer_Uncertainty) values("
        << Quote << QString::fromUtf16(model->Name) << "," << model->DeviceAccuracy << ","
        << model->DeviceUncertainty << "," << model->TransducerUncertainty << ")";
      if (!writer.Execute(q, QStringLiteral("APP-22"))) return false;
    }
  }
  return SetSystemParameter(writer, QStringLiteral("CHECKED_MODELS"), QStringLiteral("Y2")) && scope.Commit();
}

}  // namespace

const TEST_DEVICE_MODEL *GetBuiltInTestDeviceModels() {
  if (APP_SERVICES::IsQuorin()) return QUORIN_MODELS;
  if (APP_SERVICES::IsZentu()) return ZENTU_MODELS;
  if (APP_SERVICES::IsVorn()) return VORN_MODELS;
  return nullptr;
}

bool ConvertAnsiColumn(DATABASE &writer, const QString &table, const QString &column, const QString &keyColumn) {
  POOLED_CONNECTION reader;
  // Read the stored bytes as code page 1252; the writer stores proper (UTF-8) text again.
  reader->SetUtf8(false);
  bool ok = false;
  {
    // The inner block destroys the cursor before the connection's text mode is switched back
    // below.
    RECORDSET rs(*reader, false);
    QUERY_OSTRSTREAM select;
    select << "select " << SqlText(keyColumn) << "," << SqlText(column) << " from " << SqlText(table);
    if (rs.OpenForwardOnly(select, QStringLiteral("APP-10"))) {
      ok = true;
      while (ok && !rs.IsEOF()) {
        int32_t key = 0;
        QString text;
        // A count of 0 reads both selected columns, in the order of the select: the key first,
        // then the text.
        rs.ReadRow(0, &key, &text);
        QUERY_OSTRSTREAM update(writer.Dialect());
        update << "update " << SqlText(table) << " set " << SqlText(column) << "=" << Quote << text << " where "
               << SqlText(keyColumn) << "=" << key;
        ok = writer.Execute(update, QStringLiteral("APP-11"));
        rs.MoveNext();
      }
      rs.Close();
    }
  }
  // The connection is pooled, so the mode must be restored on failure as well, or its next user
  // would read UTF-8 text as code page 1252.
  reader->SetUtf8(true);
  return ok;
}

bool UpgradeDatabase(DB_FAULT *fault) {
  if (fault) *fault = DB_FAULT::NONE;
  int32_t version = 0;
  GetSystemParameterLong(QStringLiteral("DBVERSION"), version);
  HOURGLASS wait;
  POOLED_CONNECTION writer;
  // Faults left from earlier use of this pooled connection are dropped, so that GetFirstFault at
  // the end tells of this run.
  writer->ClearFaults();
  // Each version's changes and its DBVERSION are one transaction: a step that fails part way
  // keeps nothing and the version stays, so the next start does it again whole; the steps after
  // it wait for it.
  const auto step = [&](int32_t to, const std::function<bool()> &changes) {
    // With DBVERSION at 2, for example, the column conversion is skipped and steps 3 and 4 run.
    if (version >= to) return true;
    TRANSACTION_SCOPE scope(*writer, QStringLiteral("APP-19"));
    if (!scope.IsOpen() || !changes() || !SetSystemParameterLong(*writer, QStringLiteral("DBVERSION"), to) ||
        !scope.Commit())
      return false;
    version = to;
    return true;
  };
  // This conversion must not run twice over the same data: an é already stored as the UTF-8 bytes
  // C3 A9 would be read as the two characters Ã and ©. Committing the version with the changes
  // prevents that.
  bool ok = step(2, [&] {
    for (const auto &c : ANSI_COLUMNS) {
      if (!ConvertAnsiColumn(*writer, QString::fromUtf16(c[0]), QString::fromUtf16(c[1]), QStringLiteral("id")))
        return false;
    }
    return true;
  });
  ok = ok && step(3, [&] { return MoveLastTestParameters(*writer); });
  ok = ok && step(4, [&] {
    // Only rows whose ISO_Test_PercentageF is still null are filled, so values already there are
    // kept.
    return writer->Execute(
        u"update tests set ISO_Test_PercentageF=ISO_Test_Percentage where ISO_Test_PercentageF is null"_qs,
        QStringLiteral("APP-20"));
  });
  ok = ok && CheckTestDeviceModels(*writer);
  if (fault) *fault = writer->GetFirstFault();
  return ok;
}

QStringList DuplicateCertificateNumbers() {
  QStringList pairs;
  POOLED_CONNECTION db;
  RECORDSET rs(*db, false);
  // Grouping puts NULLs together, so two rows with the same number and no extra result count as a
  // duplicate.
  if (!rs.OpenForwardOnly(u"select Certificate_Number,ExtraResultNo from Certificate_Tests2 group by "
                          "Certificate_Number,ExtraResultNo having count(*)>1 order by 1,2"_qs,
                          QStringLiteral("APP-24")))
    return pairs;
  for (; !rs.IsEOF(); rs.MoveNext()) {
    QString number, extra;
    rs.ReadRow(0, &number, &extra);
    // Number 1001 with extra result 2 gives "1001/2"; a NULL extra result reads as empty text and
    // gives "1001/".
    pairs << number + u'/' + extra;
  }
  rs.Close();
  return pairs;
}
