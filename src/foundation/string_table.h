#pragma once
// The program's string table: every text a window, message or report shows by number. The table
// is a built-in resource (resources/strings/string_table.txt), read once on first use; any thread
// may load texts afterwards.
#include <QByteArray>
#include <QString>
#include <functional>

// The text of a string id; empty when the table has no such id.
QString LoadString(int id);
// Whether the table has the id (an empty text counts as present).
bool HasString(int id);

namespace STRING_TABLE {
// Reads one table text ("<id><TAB><text>" lines, \n \t \\ escapes, # comments) into id/text pairs;
// malformed lines are skipped. The built-in table is read with it.
void Parse(const QByteArray &utf8, const std::function<void(int, const QString &)> &take);
}  // namespace STRING_TABLE
