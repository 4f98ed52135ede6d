/*
 * Gives tests their folders, runs outside programs for them and changes the locale and time zone
 * of the process. RunTool starts the child processes: the index damage, the locale compiler and
 * the Python reader go through it and judge by the exit code, the output or what they find
 * afterwards. The folders hang on HOME, which is read at each call, so the private home must be in
 * place first.
 */
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

#include "test_paths.h"

namespace TEST_ENV {

QString HomeDir() { return qEnvironmentVariable("HOME"); }

QString MakeTempDir(const QString &name) {
  QDir home(HomeDir());
  QString path = home.filePath(QStringLiteral("tmp-") + name);
  // A second call with the same name empties the folder the first one returned.
  QDir(path).removeRecursively();
  home.mkpath(path);
  return path;
}

QString FixturesDir() { return QStringLiteral(ZEP_FIXTURES_DIR); }

QByteArray RunTool(const QString &program, const QStringList &args, int *exitCode, const QByteArray &input) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForStarted(10000)) {
    if (exitCode) *exitCode = -1;
    return {};
  }
  if (!input.isEmpty()) p.write(input);
  // Gives the program its end of input; one that reads to the end, like the Python script below,
  // would otherwise wait until the time limit.
  p.closeWriteChannel();
  p.waitForFinished(120000);
  if (exitCode) *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  return p.readAllStandardOutput();
}

bool DamageIndexRootPage(const QString &file, const QString &index) {
  int rc = -1;
  const qint64 pageSize = RunTool(QStringLiteral("sqlite3"), {file, QStringLiteral("pragma page_size")}, &rc)
                              .trimmed()
                              .toLongLong();
  const qint64 rootPage =
      RunTool(QStringLiteral("sqlite3"),
              {file, QStringLiteral("select rootpage from sqlite_master where name='%1'").arg(index)}, &rc)
          .trimmed()
          .toLongLong();
  QFile out(file);
  // SQLite counts pages from 1: root page 5 with pages of 4096 bytes starts at 16384, so the write
  // starts at 16392, past the header of a leaf page. A query that found nothing converts to 0 and
  // is refused here.
  if (pageSize <= 0 || rootPage <= 0 || !out.open(QIODevice::ReadWrite) || !out.seek((rootPage - 1) * pageSize + 8))
    return false;
  return out.write(QByteArray(64, '\x5a')) == 64;
}

}  // namespace TEST_ENV

#include <clocale>
#include <cstdlib>

namespace TEST_ENV {

bool SetCommaDecimalLocale() {
  for (const char *name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8"}) {
    if (std::setlocale(LC_ALL, name)) return true;
  }
  QByteArray path = qgetenv("ZEP_TEST_LOCPATH");
  if (path.isEmpty()) path = QByteArrayLiteral(ZEP_BUILD_DIR "/locale");
  // The C library looks for locales in this folder, so it must be set before the next setlocale.
  setenv("LOCPATH", path.constData(), 1);
  if (std::setlocale(LC_ALL, "de_DE.UTF-8")) return true;
  // Not prepared by ./zep test (a test run by hand): compile one into this test's HOME.
  const QString own = HomeDir() + QStringLiteral("/locale");
  QDir().mkpath(own);
  int rc = -1;
  RunTool(QStringLiteral("localedef"),
          {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"), QStringLiteral("UTF-8"),
           own + QStringLiteral("/de_DE.utf8")},
          &rc);
  setenv("LOCPATH", qPrintable(own), 1);
  return std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
}

void RestoreCLocale() { std::setlocale(LC_ALL, "C"); }

}  // namespace TEST_ENV

#include <ctime>

namespace TEST_ENV {

TIME_ZONE_GUARD::TIME_ZONE_GUARD(const char *zone) {
  // qgetenv gives an empty value both for an unset TZ and for an empty one, which mean different
  // zones, so the difference is kept apart.
  HadZone = qEnvironmentVariableIsSet("TZ");
  OldZone = qgetenv("TZ");
  setenv("TZ", zone, 1);
  tzset();
}

TIME_ZONE_GUARD::~TIME_ZONE_GUARD() {
  if (HadZone)
    setenv("TZ", OldZone.constData(), 1);
  else
    unsetenv("TZ");
  tzset();
}

}  // namespace TEST_ENV

namespace TEST_ENV {

std::vector<QStringList> TabRowsByPython(const QString &text, bool quoted) {
  // newline='' keeps line breaks inside cells as they came, and JSON carries TABs and line breaks
  // back without ambiguity.
  const QString script = QStringLiteral(
                             "import csv, io, json, sys\n"
                             "text = sys.stdin.buffer.read().decode('utf-8')\n"
                             "rows = csv.reader(io.StringIO(text, newline=''), delimiter='\\t'%1)\n"
                             "print(json.dumps(list(rows)))\n")
                             .arg(quoted ? QString() : QStringLiteral(", quoting=csv.QUOTE_NONE"));
  int exitCode = -1;
  const QByteArray out =
      RunTool(QStringLiteral("python3"), {QStringLiteral("-c"), script}, &exitCode, text.toUtf8());
  std::vector<QStringList> rows;
  if (exitCode != 0) return rows;
  for (const QJsonValue &row : QJsonDocument::fromJson(out).array()) {
    QStringList cells;
    for (const QJsonValue &cell : row.toArray()) cells << cell.toString();
    rows.push_back(cells);
  }
  return rows;
}

}  // namespace TEST_ENV
