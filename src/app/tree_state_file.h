#pragma once
// The tree state file, tree.dat: the paths of the tree's expanded items ("\" and the labels from
// the root down joined by "\"), one a line, in UTF-16LE with a byte-order mark and CR LF line
// ends. It lives in the folder of the edition's short name in the program's data folder
// ($ZEP_DATA_DIR, else the XDG data folder): "Vorn/tree.dat" in this build. Read once when the
// tree is made and written once when it goes, by TREE_HOLDER on the UI thread.
#include <QString>
#include <QStringList>

namespace TREE_STATE_FILE {

// The file's path; empty when the data folder cannot be found.
QString Path();
// The non-empty lines of the file, each whole; an empty list when it is missing or unreadable.
QStringList Read(const QString &path);
// Replaces the file (made beside it and renamed over it, so a failed write leaves the old one);
// creates the folders. False when it could not be written.
bool Write(const QString &path, const QStringList &lines);

}  // namespace TREE_STATE_FILE
