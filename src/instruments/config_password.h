#pragma once
// The lock in front of the serial-tool configuration: the site's password kept as the system
// parameter PASSWORD (a salted one-way hash, or a plain value left by earlier installations),
// and the default, master and service passwords of the installation settings file that is
// installed with the program (root-owned; its path can be changed for tests). Any thread; the
// database calls take a pooled connection.
#include <QString>

namespace CONFIG_PASSWORD {

// The most characters a password has.
constexpr int MAX_LENGTH = 20;

// The stored form of a new password: "pbkdf2-sha256$<iterations>$<salt>$<key>" (base64).
QString HashPassword(const QString &password);
bool IsHashed(const QString &stored);
// Exact, case-sensitive: against the hash when the stored value is one, else against the text
// itself. An empty stored value or typed text matches nothing.
bool Matches(const QString &typed, const QString &stored);

// The installation settings file ("DefaultPassword=", "MasterPassword=", "ServicePassword=",
// each value plain or in the hashed form); a value not set matches nothing.
QString InstallationSettingsPath();
void SetInstallationSettingsPath(const QString &path);  // empty: the installed path again
struct INSTALLATION_PASSWORDS {
  QString Default, Master, Service;
};
INSTALLATION_PASSWORDS LoadInstallationPasswords();

enum class STORED { FOUND, MISSING, FAILED };
// PASSWORD as the database holds it; FAILED when the read itself failed (reported by the
// database layer).
STORED ReadStoredPassword(QString &value);
// Writes the hash of the password as PASSWORD; false when the write failed (reported).
bool StorePassword(const QString &password);

enum class ACCESS { REFUSED, NORMAL, SERVICE };
// The check of the password dialog on a text whose trailing white space is already removed.
// While PASSWORD is missing the default password stands in for it; when reading it failed the
// site password is refused (the master and service passwords still open).
ACCESS Check(const QString &typed);

// The typed text without its trailing white space.
QString TrimTrailing(const QString &text);

}  // namespace CONFIG_PASSWORD
