#pragma once
// Free functions over file paths and files: splitting POSIX paths, private temporary files,
// the UTF-16 text test. Stateless apart from the private temporary folder; any thread.
// Paths are POSIX paths: there are no drive letters (the "drive" of a path is empty) and a
// file's short (8.3) name is its long name.
#include <QByteArray>
#include <QString>

// True when the bytes (the first 1,024 of a file, or fewer) are UTF-16 little-endian text;
// hasByteOrderMark is set when they start with FF FE and the text after the mark is UTF-16.
bool IsUnicodeText(QByteArrayView bytes, bool *hasByteOrderMark = nullptr);
// The same over the first 1,024 bytes of a file; false when it cannot be read or holds fewer
// than 3 bytes.
bool IsUnicodeTextFile(const QString &path, bool *hasByteOrderMark = nullptr);
