#pragma once
// The settings store: typed named values under a root key and a backslash-separated key path,
// in the registry's model. REGKEY is a short-lived key object; every read, write and delete goes
// through the current back end (a REGKEY_INTERFACE), which the application selects once at
// start-up on the UI thread. Key objects are not shared between threads; back ends must accept
// calls from any thread.
#include "foundation/win_types.h"

#include <QString>

// The registry's predefined roots and value types, with their numeric codes.
using HKEY = uint32_t;
constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
constexpr HKEY HKEY_USERS = 0x80000003u;

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;

// "HKEY_CURRENT_USER" etc. for a root, empty for anything else; and the reverse (0 = unknown).
QString RegRootName(HKEY root);
HKEY RegRootFromName(QStringView name);

// A settings back end. Every operation names its key by root and path, so a back end keeps no
// open keys between calls. Data sizes are in bytes; `size` is the buffer's size on entry and the
// value's size on return. Each returns true on success. Implementations: REG_REGKEY_INTERFACE
// (file-backed registry, below) and the database table store.
class REGKEY_INTERFACE {
 public:
  // The index-th value of the key (from 0, in the store's order); data only when a buffer is
  // given; false when there is no such value, the key is missing or the data does not fit.
  virtual bool EnumValue(HKEY root, const QString &path, DWORD index, QString &name, DWORD *type,
                         void *data, DWORD *size) = 0;
  // The named value's type, size and (with a buffer) data; without a buffer only type and size.
  virtual bool QueryValue(HKEY root, const QString &path, const QString &name, DWORD *type,
                          void *data, DWORD *size) = 0;
  // Creates the key and the keys above it when missing, then writes or replaces the value.
  virtual bool SetValue(HKEY root, const QString &path, const QString &name, DWORD type,
                        const void *data, DWORD size) = 0;
  // Deletes parent\child with every key below it and all their values.
  virtual bool DeleteKeyTree(HKEY root, const QString &parent, const QString &child) = 0;
  virtual bool DeleteValue(HKEY root, const QString &path, const QString &name) = 0;

 protected:
  // Back ends are static or owned by whoever selects them; nobody deletes through this type.
  ~REGKEY_INTERFACE() = default;
};

// Back-end selection. The current back end is process-wide; null selects the registry back end.
// Push/Pop nest: each Pop restores the back end that was current before the matching Push.
REGKEY_INTERFACE *GetRegkeyInterface();
void SetRegkeyInterface(REGKEY_INTERFACE *backEnd);
void PushRegkeyInterface(REGKEY_INTERFACE *backEnd);
void PopRegkeyInterface();

// A key object: built on (root, path), it opens nothing; values are always read and written
// through the current back end. Readers leave their target unchanged on failure, so callers put
// the default in first.
class REGKEY {
 public:
  REGKEY(HKEY root, const QString &path);
  ~REGKEY();
  REGKEY(const REGKEY &) = delete;
  REGKEY &operator=(const REGKEY &) = delete;

  HKEY GetRoot() const { return Root; }
  const QString &GetPath() const { return Path; }

  bool WriteString(const QString &name, const QString &text);
  bool WriteDword(const QString &name, DWORD value);
  bool WriteInt(const QString &name, int value) { return WriteDword(name, DWORD(value)); }
  bool WriteBinary(const QString &name, const void *data, DWORD size);
  bool WriteDouble(const QString &name, double value) { return WriteBinary(name, &value, 8); }

  // The raw value of any type; size in/out as in REGKEY_INTERFACE::QueryValue.
  bool QueryValue(const QString &name, void *buffer, DWORD *size);
  // True only when the value exists and is exactly 4 bytes (of any type).
  bool ReadDword(const QString &name, DWORD &value);
  bool ReadLong(const QString &name, int32_t &value);
  bool ReadInt(const QString &name, int &value);
  bool ReadUint(const QString &name, uint32_t &value);
  bool ReadShort(const QString &name, int16_t &value);
  bool ReadWord(const QString &name, uint16_t &value);
  // The low 8 bits of a 4-byte value: a stored 256 reads as false.
  bool ReadBool(const QString &name, bool &value);
  bool ReadByte(const QString &name, uint8_t &value);
  // True when the value exists, fits the buffer and is not empty (any type).
  bool ReadBinary(const QString &name, void *buffer, DWORD bufferSize);
  bool ReadDouble(const QString &name, double &value);
  // REG_SZ or REG_EXPAND_SZ only; the text ends at the first NUL or the end of the data.
  bool ReadString(const QString &name, QString &text);

  bool DeleteValue(const QString &name);
  // Deletes the child key below this key with everything below it.
  bool DeleteKeyTree(const QString &child);

  // Enumeration. Open/Create and the *Info/Subkey forms reach the registry back end itself
  // (whatever back end is current), as the export and the tree delete need.
  bool Open();
  bool Create();
  bool EnumValue(DWORD index, QString &name, void *data, DWORD *size);
  bool EnumDwordValue(DWORD index, QString &name, DWORD &value);
  bool EnumStringValue(DWORD index, QString &name, QString &text);
  // Registry back end current only; false with any other.
  bool EnumValueInfo(DWORD index, QString &name, DWORD &type, DWORD &size);
  bool EnumSubkey(DWORD index, QString &name);

  // REGEDIT4 export of this key with its values and subkeys (regedit4.cpp).
  bool ExportRegFile(const QString &filePath, bool absolute);
  // Appends one key, its values and, recursively, its subkeys to `out`; writes nothing unless
  // the registry back end is current and the key exists.
  bool ExportKey(QString &out, bool absolute, const QString &basePath);

 private:
  int OpenState = 0;  // 0 nothing, 1 opened for reading, 2 created for writing
  HKEY Root;
  QString Path;
};
