#pragma once
// The SQL script runner: runs a script held in the program's resources one statement at a time,
// passing over statements that fail, so one script both builds a new database and brings an old
// one up to date. Scripts are stored as UTF-8 files and built into the program; each resource
// (type "SQL" or "REG", an id) may have a text per dialect. Any thread, on its own connection.
#include "database/sql_dialect.h"

#include <QString>
#include <QStringList>

#include <cstdint>

class DATABASE;

// Resource ids of the built-in texts.
constexpr uint16_t IDR_REG_DATASOURCE = 30001;
constexpr uint16_t IDR_SQL_SCHEMA = 30004;
constexpr uint16_t IDR_SQL_SEED = 30005;

namespace SQL_SCRIPT {

// The text of resource (type, id) for the dialect, with CR LF line ends; false when the program
// holds no such resource.
bool LoadResourceText(const QString &type, uint16_t id, SQL_DIALECT dialect, QString &text);

// The statements of a script text by the runner's rules: a line ends at CR or LF; lines whose
// first non-blank is "#", and blank lines, are comments; a line ending with a backslash (trailing
// blanks ignored) continues the statement, its "\n" and "\r" escapes becoming real line ends; a
// statement still continued when the text ends is dropped. A leading byte-order mark is skipped.
QStringList SplitStatements(const QString &text);

// Runs every statement of the text on the connection under tag "DATABASE-3B"; with `report`
// false a failing statement is passed over without a report. Statements containing an SQL
// comment are refused and reported either way. A fault of the database as a whole (a full disk,
// a read-only file: DATABASE::GetFirstFault) ends the script at once: false.
bool RunScriptText(DATABASE &db, const QString &text, bool report);

}  // namespace SQL_SCRIPT

// Runs the "SQL" resource with this id, in the connection's dialect; false when there is no such
// resource or a fault of the database as a whole ended it (GetFirstFault tells which), true
// whatever the statements did else.
bool RunSqlScriptResource(DATABASE &db, uint16_t resourceId, bool report = false);
