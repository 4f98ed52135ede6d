#pragma once
// Test environment helpers shared by every test executable.
#include <QString>
#include <QStringList>
#include <vector>

namespace TEST_ENV {
// The temporary HOME made for this test process (removed when the process ends).
QString HomeDir();
// A fresh, empty folder inside the temporary HOME.
QString MakeTempDir(const QString &name);
// The folder of hand-written fixture files (tests/fixtures).
QString FixturesDir();
// Runs a program and returns its standard output; exitCode receives its exit status (-1 when it
// could not start). Used for independent oracles such as sqlite3, isql and iconv.
QByteArray RunTool(const QString &program, const QStringList &args, int *exitCode = nullptr,
                   const QByteArray &input = {});
// TAB-separated text as python3's csv module reads it: with quoting (quoted cells may hold TABs
// and line breaks) or without (QUOTE_NONE). Empty when python3 fails.
std::vector<QStringList> TabRowsByPython(const QString &text, bool quoted);
// Overwrites 64 bytes inside the root page of an index of an SQLite file (its page size and root
// page asked of sqlite3), so that an integrity check fails while the tables still read; false
// when the index or the file could not be had.
bool DamageIndexRootPage(const QString &file, const QString &index);
}  // namespace TEST_ENV

namespace TEST_ENV {
// Switches the process locale (setlocale LC_ALL) to one whose decimal separator is a comma;
// false when no such locale could be had. RestoreCLocale goes back to "C".
bool SetCommaDecimalLocale();
void RestoreCLocale();
}  // namespace TEST_ENV

namespace TEST_ENV {
// Sets TZ for the life of the object and puts the old value back (each test process runs one
// test, but a guard keeps tests of one suite from leaking a zone into the next when run together).
class TIME_ZONE_GUARD {
 public:
  explicit TIME_ZONE_GUARD(const char *zone);
  ~TIME_ZONE_GUARD();
  TIME_ZONE_GUARD(const TIME_ZONE_GUARD &) = delete;
  TIME_ZONE_GUARD &operator=(const TIME_ZONE_GUARD &) = delete;

 private:
  bool HadZone = false;
  QByteArray OldZone;
};
}  // namespace TEST_ENV
