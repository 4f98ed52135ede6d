/*
 * Locates the tree's state file and converts between its UTF-16LE text and a list of lines. Path
 * gives an empty string when it cannot work out a place; Read then returns no lines and Write
 * returns false, so callers may pass its result straight on.
 */
#include "app/tree_state_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include "app/app.h"
#include "database/app_database.h"
#include "foundation/edition.h"

namespace TREE_STATE_FILE {

QString Path() {
  // The database file sits in <data folder>/<brand>/; the state file in <data folder>/<short name>/.
  const QString database = DefaultDatabaseFilePath();
  if (database.isEmpty()) return {};
  // Going up twice drops the file name and then the brand folder: /data/brand/x.db gives /data.
  const QString dataFolder = QFileInfo(QFileInfo(database).absolutePath()).absolutePath();
  const APP *app = APP::Get();
  QString shortName = app ? app->ShortName : QString();
  if (shortName.isEmpty()) shortName = EDITION::Settings().ShortName;
  if (shortName.isEmpty()) return {};
  return dataFolder + QLatin1Char('/') + shortName + QStringLiteral("/tree.dat");
}

QStringList Read(const QString &path) {
  QFile file(path);
  if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) return {};
  QByteArray bytes = file.readAll();
  if (bytes.startsWith("\xFF\xFE")) bytes.remove(0, 2);
  QStringDecoder decode(QStringDecoder::Utf16LE);
  const QString text = decode(bytes);
  QStringList lines;
  // Splitting comes after decoding, since in UTF-16 a byte 0x0A can also be half of another
  // character.
  for (QStringView line : QStringView(text).split(u'\n')) {
    if (line.endsWith(u'\r')) line.chop(1);
    if (!line.isEmpty()) lines.append(line.toString());
  }
  return lines;
}

bool Write(const QString &path, const QStringList &lines) {
  if (path.isEmpty() || !QDir().mkpath(QFileInfo(path).absolutePath())) return false;
  QString text;
  for (const QString &line : lines) text += line + QStringLiteral("\r\n");
  QStringEncoder encode(QStringEncoder::Utf16LE);
  const QByteArray bytes = QByteArray("\xFF\xFE", 2) + QByteArray(encode(text));
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  // The result is not checked here because QSaveFile remembers a write error and commit then
  // returns false.
  file.write(bytes);
  return file.commit();
}

}  // namespace TREE_STATE_FILE
