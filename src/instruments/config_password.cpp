/*
 * Decides whether a typed text opens the serial-tool configuration, and produces the stored form
 * of a new password. Check collects the candidates from two places, the PASSWORD row of the
 * database and the installation settings file, and gives each to Matches, which takes hashed and
 * plain values alike. HashPassword writes the iteration count and the salt into its result, so
 * Matches can repeat the derivation from that text alone. The settings file is read again on each
 * check, so nothing but the path override is kept between calls.
 */
#include "instruments/config_password.h"

#include <QCryptographicHash>
#include <QFile>
#include <QPasswordDigestor>
#include <QRandomGenerator>

#include "database/connection_pool.h"
#include "database/query_ostrstream.h"
#include "database/recordset.h"
#include "database/system_parameters.h"

namespace CONFIG_PASSWORD {

namespace {

// Applies to new hashes: a stored value carries its own count, so a change here leaves the
// existing ones usable.
constexpr int ITERATIONS = 20000;
// Not part of the stored text, unlike the count: with another length the hashes already stored
// would fail the size test in SameBytes.
constexpr int KEY_BYTES = 32;
const char PREFIX[] = "pbkdf2-sha256$";

QString &PathOverride() {
  static QString path;
  return path;
}

QByteArray Derive(const QString &password, const QByteArray &salt, int iterations) {
  return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations,
                                            KEY_BYTES);
}

// Compares without stopping at the first difference, so the time says nothing of the hash.
bool SameBytes(const QByteArray &a, const QByteArray &b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (qsizetype i = 0; i < a.size(); ++i) diff |= uchar(a[i]) ^ uchar(b[i]);
  return diff == 0;
}

}  // namespace

QString HashPassword(const QString &password) {
  QByteArray salt(16, '\0');
  // Filled as four 32-bit words, so the salt size has to stay a multiple of 4 for the last bytes
  // to be random too.
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), salt.size() / 4);
  const QByteArray key = Derive(password, salt, ITERATIONS);
  return QString::fromLatin1(PREFIX) + QString::number(ITERATIONS) + u'$' +
         QString::fromLatin1(salt.toBase64()) + u'$' + QString::fromLatin1(key.toBase64());
}

bool IsHashed(const QString &stored) {
  if (!stored.startsWith(QLatin1String(PREFIX))) return false;
  // sizeof counts the terminating zero: 15 - 1 = 14 skips exactly the prefix and leaves count,
  // salt and key.
  const QStringList parts = stored.mid(int(sizeof(PREFIX)) - 1).split(u'$');
  bool ok = false;
  return parts.size() == 3 && parts[0].toInt(&ok) > 0 && ok && !parts[1].isEmpty() && !parts[2].isEmpty();
}

bool Matches(const QString &typed, const QString &stored) {
  if (typed.isEmpty() || stored.isEmpty()) return false;
  // A value that has the prefix but not three usable parts is not a hash either and is compared as
  // plain text.
  if (!IsHashed(stored)) return typed == stored;
  const QStringList parts = stored.mid(int(sizeof(PREFIX)) - 1).split(u'$');
  const int iterations = parts[0].toInt();
  if (iterations > 10000000) return false;  // a damaged value must not hang the dialog
  const QByteArray salt = QByteArray::fromBase64(parts[1].toLatin1());
  const QByteArray key = QByteArray::fromBase64(parts[2].toLatin1());
  return SameBytes(Derive(typed, salt, iterations), key);
}

QString InstallationSettingsPath() {
  if (!PathOverride().isEmpty()) return PathOverride();
  return QStringLiteral("/etc/vorn/zep/installation.conf");
}

void SetInstallationSettingsPath(const QString &path) { PathOverride() = path; }

INSTALLATION_PASSWORDS LoadInstallationPasswords() {
  INSTALLATION_PASSWORDS result;
  QFile file(InstallationSettingsPath());
  // A file that cannot be opened leaves all three passwords empty, and Matches refuses an empty
  // stored value.
  if (!file.open(QIODevice::ReadOnly)) return result;
  const QList<QByteArray> lines = file.read(64 * 1024).split('\n');
  for (QByteArray line : lines) {
    if (line.endsWith('\r')) line.chop(1);
    const qsizetype eq = line.indexOf('=');
    if (eq <= 0 || line.startsWith('#') || line.startsWith(';')) continue;
    const QString name = QString::fromUtf8(line.left(eq)).trimmed();
    // Split at the first '=', so the value may contain more of them, as base64 padding does.
    // Unlike the name it is not trimmed, and a name given twice keeps its last value.
    const QString value = QString::fromUtf8(line.mid(eq + 1)).left(1024);
    if (name.compare(u"DefaultPassword", Qt::CaseInsensitive) == 0)
      result.Default = value;
    else if (name.compare(u"MasterPassword", Qt::CaseInsensitive) == 0)
      result.Master = value;
    else if (name.compare(u"ServicePassword", Qt::CaseInsensitive) == 0)
      result.Service = value;
  }
  return result;
}

STORED ReadStoredPassword(QString &value) {
  // Cleared first, so the caller never sees an old value with MISSING or FAILED.
  value.clear();
  POOLED_CONNECTION db;
  if (!db.Get()) return STORED::FAILED;
  QUERY_OSTRSTREAM q;
  q << "SELECT Value FROM System_Parameters WHERE Name=" << Quote << QStringLiteral("PASSWORD");
  RECORDSET rs(*db, true);
  if (!rs.OpenForwardOnly(q, QStringLiteral("PASSWORD-1"))) return STORED::FAILED;
  STORED result = STORED::MISSING;
  if (!rs.IsEOF()) {
    rs.GetFieldText(0, value, false);
    result = STORED::FOUND;
  }
  rs.Close();
  return result;
}

bool StorePassword(const QString &password) {
  return SetSystemParameter(QStringLiteral("PASSWORD"), HashPassword(password));
}

ACCESS Check(const QString &typed) {
  if (typed.isEmpty()) return ACCESS::REFUSED;
  const INSTALLATION_PASSWORDS installed = LoadInstallationPasswords();
  QString stored;
  switch (ReadStoredPassword(stored)) {
    case STORED::FOUND:
      break;
    case STORED::MISSING:
      stored = installed.Default;
      break;
    case STORED::FAILED:
      stored.clear();
      break;
  }
  // Tried before the service password: a text that matches both kinds gives NORMAL.
  if (Matches(typed, stored) || Matches(typed, installed.Master)) return ACCESS::NORMAL;
  if (Matches(typed, installed.Service)) return ACCESS::SERVICE;
  return ACCESS::REFUSED;
}

QString TrimTrailing(const QString &text) {
  qsizetype end = text.size();
  while (end > 0 && text[end - 1].isSpace()) --end;
  return text.left(end);
}

}  // namespace CONFIG_PASSWORD
