/*
 * Builds the lookup order for certificate files from the folders that exist at the moment of the
 * call and takes the first hit. Nothing is cached, so a file copied into the user's folder takes
 * effect at the next lookup. Both the template and the logo go through the same search, but only
 * the template falls back to a path that may not exist.
 */
#include "certificates/cert_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "database/app_database.h"

namespace CERT_FILES {

namespace {

QString UserDataFolder() {
  const QString database = DefaultDatabaseFilePath();
  return database.isEmpty() ? QString() : QFileInfo(database).absolutePath();
}

}  // namespace

QString ProgramDataFolder() {
  const QString program = QCoreApplication::applicationDirPath();
  if (program.isEmpty()) return {};
  // The order decides: the folder beside the executable wins over the one above it. The canonical
  // path drops the "..".
  for (const QString &relative : {u"resources"_qs, u"../resources"_qs}) {
    const QFileInfo folder(QDir(program).filePath(relative));
    if (folder.isDir()) return folder.canonicalFilePath();
  }
  return {};
}

QStringList DataFolders() {
  QStringList folders;
  const QString user = UserDataFolder();
  if (!user.isEmpty() && QFileInfo(user).isDir()) folders << user;
  const QString program = ProgramDataFolder();
  if (!program.isEmpty()) folders << program;
  return folders;
}

QString FindDataFile(const QString &name) {
  for (const QString &folder : DataFolders()) {
    const QFileInfo file(QDir(folder).filePath(name));
    if (file.isFile()) return file.absoluteFilePath();
  }
  return {};
}

QString TemplatePath() {
  const QString found = FindDataFile(QString::fromUtf16(TEMPLATE_NAME));
  if (!found.isEmpty()) return found;
  // Without a program data folder the path names the executable's own folder, with no "resources"
  // in it.
  const QString program = ProgramDataFolder();
  return QDir(program.isEmpty() ? QCoreApplication::applicationDirPath() : program)
      .filePath(QString::fromUtf16(TEMPLATE_NAME));
}

QString DefaultLogoPath() { return FindDataFile(QString::fromUtf16(DEFAULT_LOGO_NAME)); }

}  // namespace CERT_FILES
