#include "database/sql_script.h"

#include "database/database.h"
#include "foundation/app_services.h"

#include <QFile>

// The resources live in the database library's own .qrc; a static library's resources must be
// registered by hand, once, from outside any namespace.
static void InitDatabaseResources() { Q_INIT_RESOURCE(database); }

namespace SQL_SCRIPT {
namespace {

struct RESOURCE_ENTRY {
  const char *Type;
  uint16_t Id;
  const char *SqlitePath;
  const char *ServerPath;
};

// The seed script and the data-source text serve both dialects.
constexpr RESOURCE_ENTRY kResources[] = {
    {"REG", IDR_REG_DATASOURCE, ":/database/vornzep2.reg", ":/database/vornzep2.reg"},
    {"SQL", IDR_SQL_SCHEMA, ":/database/schema_sqlite.sql", ":/database/schema_postgresql.sql"},
    {"SQL", IDR_SQL_SEED, ":/database/seed.sql", ":/database/seed.sql"},
};

bool IsBlank(QChar c) { return c == u' ' || c == u'\t'; }

// A comment line: "#" as its first character other than blanks and tabs, or nothing else.
bool IsCommentLine(QStringView line) {
  for (QChar c : line) {
    if (IsBlank(c)) continue;
    return c == u'#';
  }
  return true;
}

}  // namespace

bool LoadResourceText(const QString &type, uint16_t id, SQL_DIALECT dialect, QString &text) {
  static const bool registered = (InitDatabaseResources(), true);
  Q_UNUSED(registered);
  for (const RESOURCE_ENTRY &entry : kResources) {
    if (entry.Id != id || type.compare(QLatin1String(entry.Type), Qt::CaseInsensitive) != 0) {
      continue;
    }
    QFile file(QString::fromLatin1(dialect == SQL_DIALECT::POSTGRESQL ? entry.ServerPath
                                                                       : entry.SqlitePath));
    if (!file.open(QIODevice::ReadOnly)) return false;
    QString content = QString::fromUtf8(file.readAll());
    // The runner expects CR LF line ends, as the texts had when they were stored on Windows.
    content.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    content.replace(u'\n', QStringLiteral("\r\n"));
    text = content;
    return true;
  }
  return false;
}

QStringList SplitStatements(const QString &text) {
  QStringList statements;
  QString statement;
  bool continuing = false;
  qsizetype pos = 0;
  const qsizetype end = text.size();
  if (end > 0 && text.at(0) == QChar(0xFEFF)) pos = 1;
  while (pos < end) {
    qsizetype stop = pos;
    while (stop < end && text.at(stop) != u'\r' && text.at(stop) != u'\n') ++stop;
    const QStringView line = QStringView(text).mid(pos, stop - pos);
    // Every CR and LF after a line is passed over, so blank lines vanish.
    pos = stop;
    while (pos < end && (text.at(pos) == u'\r' || text.at(pos) == u'\n')) ++pos;

    if (IsCommentLine(line)) continue;
    qsizetype last = line.size();
    while (last > 0 && line.at(last - 1) == u' ') --last;
    if (last > 0 && line.at(last - 1) == u'\\') {
      QString piece = line.left(last - 1).toString();
      piece.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
      piece.replace(QStringLiteral("\\r"), QStringLiteral("\r"));
      statement += piece;
      continuing = true;
      continue;
    }
    statement += line;
    statements << statement;
    statement.clear();
    continuing = false;
  }
  // A statement still being continued when the text ends is never run.
  Q_UNUSED(continuing);
  return statements;
}

bool RunScriptText(DATABASE &db, const QString &text, bool report) {
  db.ClearFaults();
  for (const QString &statement : SplitStatements(text)) {
    db.SetSuppressNextReport(!report);
    // A statement may fail for its own sake (what it makes exists already); the database failing
    // as a whole (a full disk, a read-only file) would fail every statement after it, and a
    // trigger dropped to be made again would stay dropped: the script ends there.
    if (!db.Execute(statement, "DATABASE-3B") && db.GetFirstFault() != DB_FAULT::NONE) return false;
  }
  return true;
}

}  // namespace SQL_SCRIPT

bool RunSqlScriptResource(DATABASE &db, uint16_t resourceId, bool report) {
  HOURGLASS wait;
  QString text;
  if (!SQL_SCRIPT::LoadResourceText(QStringLiteral("SQL"), resourceId, db.Dialect(), text)) {
    return false;
  }
  return SQL_SCRIPT::RunScriptText(db, text, report);
}
