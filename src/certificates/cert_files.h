#pragma once
// Where the certificate's files are found: the template calcert2.txt and the default logo. A
// copy in the user's data folder (the folder of the database file) comes first, then the one in
// the program's installed data folder: "resources" beside the executable, or one folder up (the
// build tree, where the tests and benchmarks run one folder down). Stateless; any thread.
#include <QString>
#include <QStringList>

namespace CERT_FILES {

inline constexpr const char16_t *TEMPLATE_NAME = u"calcert2.txt";
inline constexpr const char16_t *DEFAULT_LOGO_NAME = u"default logo.bmp";

// The folders searched, in order (those that exist).
QStringList DataFolders();
// The program's own data folder; empty when the program has none.
QString ProgramDataFolder();
// The first copy of the file in the folders; empty when there is none.
QString FindDataFile(const QString &name);
// The template to run: the first copy found, else the path where the program would have it (so
// a failure names a path).
QString TemplatePath();
// The default logo, or empty when no copy exists.
QString DefaultLogoPath();

}  // namespace CERT_FILES
