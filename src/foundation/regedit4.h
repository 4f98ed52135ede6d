#pragma once
// REGEDIT4 text files: the importer reads keys and typed values and writes each through the
// settings store's key objects (whatever back end is current), or hands it to a caller's sink so
// that a subtree can go to another store; the export is REGKEY::ExportRegFile (regkey.h).
// Stateless; any thread, each call with its own file.
#include "foundation/regkey.h"

#include <QByteArray>
#include <QString>

#include <functional>

// One value as read from a REGEDIT4 text: Text for REG_SZ, Number for REG_DWORD, Bytes for
// REG_BINARY.
struct REG_IMPORT_VALUE {
  HKEY Root = 0;
  QString Path;
  QString Name;
  DWORD Type = REG_NONE;
  QString Text;
  DWORD Number = 0;
  QByteArray Bytes;
};
using REG_IMPORT_SINK = std::function<void(const REG_IMPORT_VALUE &)>;

// The default sink: writes the value with REGKEY::WriteString/WriteDword/WriteBinary.
bool WriteRegImportValue(const REG_IMPORT_VALUE &value);

// Imports a REGEDIT4 file. basePath null: an absolute file ("REGEDIT4", keys under a root named
// in each key line). basePath given: every key line is relative to (root, *basePath), and a
// "RELATIVE\" header is accepted too. True when the whole file was read (an empty file too);
// false when it cannot be opened, the header is wrong, or an absolute key line names no known
// root (values before that line stay written).
bool ImportRegFile(const QString &filePath, HKEY root = HKEY_CURRENT_USER,
                   const QString *basePath = nullptr);
// The same, handing every value to `sink` instead of the settings store.
bool ImportRegFile(const QString &filePath, HKEY root, const QString *basePath,
                   const REG_IMPORT_SINK &sink);
// The same over the bytes of a file (UTF-16 with or without byte-order mark, or code page 1252).
bool ImportRegBytes(const QByteArray &content, HKEY root, const QString *basePath,
                    const REG_IMPORT_SINK &sink);
