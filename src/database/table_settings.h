#pragma once
// MY_REGKEY_INTERFACE: a settings-store back end that keeps values as rows of the table
// User_Settings (user id, key name, value name, the value's bytes) instead of the registry file.
// The application keeps the registry back end current, so this store stands ready unused unless
// selected. Any thread: each operation takes a pooled connection of its own.
#include "foundation/regkey.h"

class MY_REGKEY_INTERFACE : public REGKEY_INTERFACE {
 public:
  MY_REGKEY_INTERFACE() = default;
  virtual ~MY_REGKEY_INTERFACE() = default;

  // This store does not enumerate: always false.
  bool EnumValue(HKEY root, const QString &path, DWORD index, QString &name, DWORD *type, void *data,
                 DWORD *size) override;
  // The value's bytes (the first *size of them when the buffer is smaller) and their count; the
  // type is left as the caller set it. False when there is no such row or the read failed.
  bool QueryValue(HKEY root, const QString &path, const QString &name, DWORD *type, void *data,
                  DWORD *size) override;
  // Update or insert; false when neither statement succeeded (reported).
  bool SetValue(HKEY root, const QString &path, const QString &name, DWORD type, const void *data,
                DWORD size) override;
  // Deletes the rows of parent\child and of every key below it; a '%' or '_' in the key matches
  // only itself.
  bool DeleteKeyTree(HKEY root, const QString &parent, const QString &child) override;
  bool DeleteValue(HKEY root, const QString &path, const QString &name) override;

  // The key name of a path: less the application registry key and one backslash; "root" when
  // nothing is left.
  static QString KeyName(const QString &path);
};
