#pragma once
// The registry back end of the settings store: one file per root ("HKEY_CURRENT_USER.reg" ...)
// in the user's config folder, keeping the registry's model (case-insensitive key paths and value
// names, the case first written kept for display, typed values with their exact bytes). One
// process-wide instance; any thread (a mutex guards the cache). Writes replace the file
// atomically under an advisory lock, and every call re-reads a file that another process changed.
#include "foundation/regkey.h"

#include <QStringList>

class REG_REGKEY_INTERFACE final : public REGKEY_INTERFACE {
 public:
  static REG_REGKEY_INTERFACE &Instance();

  bool EnumValue(HKEY root, const QString &path, DWORD index, QString &name, DWORD *type,
                 void *data, DWORD *size) override;
  bool QueryValue(HKEY root, const QString &path, const QString &name, DWORD *type, void *data,
                  DWORD *size) override;
  bool SetValue(HKEY root, const QString &path, const QString &name, DWORD type,
                const void *data, DWORD size) override;
  bool DeleteKeyTree(HKEY root, const QString &parent, const QString &child) override;
  bool DeleteValue(HKEY root, const QString &path, const QString &name) override;

  // What the registry's own handles gave: whether a key exists, creating one, its subkeys.
  bool KeyExists(HKEY root, const QString &path);
  bool CreateKey(HKEY root, const QString &path);
  // The index-th direct subkey's name (subkeys in case-insensitive name order).
  bool EnumSubkey(HKEY root, const QString &path, DWORD index, QString &name);

  // The folder that holds the files; default <config>/<brand>/registry. Tests point it elsewhere.
  // Changing it drops the cache.
  void SetStoreFolder(const QString &folder);
  QString StoreFolder();
  // The file of one root (empty for an unknown root).
  QString StoreFile(HKEY root);

  // Splits a key path at '\' and drops empty parts, so "a\\b\" and "a\b" name the same key.
  static QStringList SplitKeyPath(const QString &path);

 private:
  REG_REGKEY_INTERFACE() = default;
  ~REG_REGKEY_INTERFACE() = default;
};
