/*
 * Turns typed reads and writes into byte buffers and passes them to the current back end. REGKEY
 * holds just a root, a path and an open flag, so value calls look up the back end afresh and
 * follow a switch made during the object's life. Numbers are stored as four little-endian bytes
 * and text as UTF-16 with a terminator, and the readers undo exactly that. Open, Create and the
 * subkey and value-info enumeration bypass the selection and use the registry instance directly.
 */
#include "foundation/regkey.h"

#include "foundation/reg_regkey_interface.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Null stands for the registry back end. The pointer is not owned, so a selected back end must
// stay alive while it is current or saved on the stack.
std::atomic<REGKEY_INTERFACE *> Current{nullptr};
// Guards Saved; readers of Current need no lock.
std::mutex StackLock;
std::vector<REGKEY_INTERFACE *> Saved;

REGKEY_INTERFACE &BackEnd() {
  // Acquire pairs with the release in SetRegkeyInterface, so a thread that sees the new pointer
  // also sees the back end fully set up.
  REGKEY_INTERFACE *b = Current.load(std::memory_order_acquire);
  return b ? *b : REG_REGKEY_INTERFACE::Instance();
}

// Compares addresses, so it holds both for null and for the registry instance selected explicitly.
bool IsRegistryCurrent() {
  return &BackEnd() == static_cast<REGKEY_INTERFACE *>(&REG_REGKEY_INTERFACE::Instance());
}

struct ROOT_NAME {
  HKEY Root;
  const char16_t *Name;
};
constexpr ROOT_NAME ROOT_NAMES[] = {
    {HKEY_CLASSES_ROOT, u"HKEY_CLASSES_ROOT"},
    {HKEY_CURRENT_USER, u"HKEY_CURRENT_USER"},
    {HKEY_LOCAL_MACHINE, u"HKEY_LOCAL_MACHINE"},
    {HKEY_USERS, u"HKEY_USERS"},
};

}  // namespace

QString RegRootName(HKEY root) {
  for (const ROOT_NAME &r : ROOT_NAMES)
    if (r.Root == root) return QString::fromUtf16(r.Name);
  return {};
}

// The match is exact, including case. 0 can signal failure because it is none of the root codes.
HKEY RegRootFromName(QStringView name) {
  for (const ROOT_NAME &r : ROOT_NAMES)
    if (name == QStringView(r.Name)) return r.Root;
  return 0;
}

REGKEY_INTERFACE *GetRegkeyInterface() { return &BackEnd(); }

void SetRegkeyInterface(REGKEY_INTERFACE *backEnd) {
  Current.store(backEnd, std::memory_order_release);
}

void PushRegkeyInterface(REGKEY_INTERFACE *backEnd) {
  std::lock_guard<std::mutex> guard(StackLock);
  // Saves the raw pointer, not the resolved back end, so a null selection comes back as null.
  // SetRegkeyInterface takes no lock and can be called with StackLock held.
  Saved.push_back(Current.load(std::memory_order_acquire));
  SetRegkeyInterface(backEnd);
}

void PopRegkeyInterface() {
  std::lock_guard<std::mutex> guard(StackLock);
  if (Saved.empty()) return;  // an unmatched pop keeps the current back end
  SetRegkeyInterface(Saved.back());
  Saved.pop_back();
}

REGKEY::REGKEY(HKEY root, const QString &path) : Root(root), Path(path) {}

REGKEY::~REGKEY() = default;

bool REGKEY::WriteString(const QString &name, const QString &text) {
  // Stored with its terminator, as little-endian UTF-16 units.
  QByteArray bytes((text.size() + 1) * 2, '\0');
  for (qsizetype i = 0; i < text.size(); ++i) {
    bytes[2 * i] = char(text[i].unicode() & 0xFF);
    bytes[2 * i + 1] = char(text[i].unicode() >> 8);
  }
  // The zero-filled buffer already ends in the terminator: "AB" is sent as 41 00 42 00 00 00, and
  // an empty text as two zero bytes.
  return BackEnd().SetValue(Root, Path, name, REG_SZ, bytes.constData(), DWORD(bytes.size()));
}

bool REGKEY::WriteDword(const QString &name, DWORD value) {
  // Splitting by shifts fixes the byte order on any host: 0x12345678 is stored as 78 56 34 12.
  const uint8_t le[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                         uint8_t(value >> 24)};
  return BackEnd().SetValue(Root, Path, name, REG_DWORD, le, 4);
}

bool REGKEY::WriteBinary(const QString &name, const void *data, DWORD size) {
  return BackEnd().SetValue(Root, Path, name, REG_BINARY, data, size);
}

bool REGKEY::QueryValue(const QString &name, void *buffer, DWORD *size) {
  DWORD type = 0;
  return BackEnd().QueryValue(Root, Path, name, &type, buffer, size);
}

bool REGKEY::ReadDword(const QString &name, DWORD &value) {
  uint8_t le[4];
  DWORD size = 4;
  DWORD type = 0;
  // A longer value fails because it does not fit, a shorter one by the size test. The target is
  // assigned only after both, which the narrower readers below rely on to keep their defaults.
  if (!BackEnd().QueryValue(Root, Path, name, &type, le, &size) || size != 4) return false;
  value = DWORD(le[0]) | (DWORD(le[1]) << 8) | (DWORD(le[2]) << 16) | (DWORD(le[3]) << 24);
  return true;
}

bool REGKEY::ReadLong(const QString &name, int32_t &value) {
  DWORD d;
  if (!ReadDword(name, d)) return false;
  value = int32_t(d);
  return true;
}

bool REGKEY::ReadInt(const QString &name, int &value) {
  DWORD d;
  if (!ReadDword(name, d)) return false;
  // Reinterprets the 32 bits as signed, so a negative number from WriteInt comes back: 0xFFFFFFFF
  // reads as -1.
  value = int(int32_t(d));
  return true;
}

bool REGKEY::ReadUint(const QString &name, uint32_t &value) { return ReadDword(name, value); }

bool REGKEY::ReadShort(const QString &name, int16_t &value) {
  DWORD d;
  if (!ReadDword(name, d)) return false;
  // Keeps the low 16 bits and takes their top bit as the sign: 0x0001FFFF reads as -1. There is no
  // range check.
  value = int16_t(uint16_t(d));
  return true;
}

bool REGKEY::ReadWord(const QString &name, uint16_t &value) {
  DWORD d;
  if (!ReadDword(name, d)) return false;
  value = uint16_t(d);
  return true;
}

bool REGKEY::ReadBool(const QString &name, bool &value) {
  DWORD d;
  if (!ReadDword(name, d)) return false;
  value = (d & 0xFF) != 0;
  return true;
}

bool REGKEY::ReadByte(const QString &name, uint8_t &value) {
  DWORD d;
  if (!ReadDword(name, d)) return false;
  value = uint8_t(d);
  return true;
}

// A value shorter than the buffer also succeeds and its length is not reported; use QueryValue
// when the length matters.
bool REGKEY::ReadBinary(const QString &name, void *buffer, DWORD bufferSize) {
  DWORD size = bufferSize;
  DWORD type = 0;
  return BackEnd().QueryValue(Root, Path, name, &type, buffer, &size) && size > 0;
}

bool REGKEY::ReadDouble(const QString &name, double &value) {
  double d;
  if (!ReadBinary(name, &d, 8)) return false;
  value = d;
  return true;
}

bool REGKEY::ReadString(const QString &name, QString &text) {
  REGKEY_INTERFACE &b = BackEnd();
  DWORD type = 0;
  DWORD size = 0;
  // The first call asks only for the size, to allocate the buffer. A value with no data counts as
  // a failure here, whereas EnumStringValue returns it as empty text.
  if (!b.QueryValue(Root, Path, name, &type, nullptr, &size) || size == 0) return false;
  QByteArray buffer(qsizetype(size), '\0');
  if (!b.QueryValue(Root, Path, name, &type, buffer.data(), &size)) return false;
  // Tested after the second call so that the type belongs to the data just read.
  if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
  // The smaller of the two sizes keeps the loop inside the buffer whatever size the call returned;
  // halving drops an odd last byte.
  const qsizetype units = qsizetype(std::min<DWORD>(size, DWORD(buffer.size()))) / 2;
  QString out;
  out.reserve(units);
  for (qsizetype i = 0; i < units; ++i) {
    const char16_t u = char16_t(uint8_t(buffer[2 * i]) | (uint8_t(buffer[2 * i + 1]) << 8));
    if (u == 0) break;
    out += QChar(u);
  }
  text = out;
  return true;
}

bool REGKEY::DeleteValue(const QString &name) { return BackEnd().DeleteValue(Root, Path, name); }

bool REGKEY::DeleteKeyTree(const QString &child) {
  return BackEnd().DeleteKeyTree(Root, Path, child);
}

// Success is remembered but failure is not: a key created later is found by the next call, while
// one deleted after a successful Open still counts as open on this object.
bool REGKEY::Open() {
  if (OpenState != 0) return true;
  if (!REG_REGKEY_INTERFACE::Instance().KeyExists(Root, Path)) return false;
  OpenState = 1;
  return true;
}

// Asks the store each time, even if the key is already open, and leaves the earlier state in place
// on failure.
bool REGKEY::Create() {
  if (!REG_REGKEY_INTERFACE::Instance().CreateKey(Root, Path)) return false;
  OpenState = 2;
  return true;
}

bool REGKEY::EnumValue(DWORD index, QString &name, void *data, DWORD *size) {
  DWORD type = 0;
  return BackEnd().EnumValue(Root, Path, index, name, &type, data, size);
}

// False means either no such index or a value that is not a four-byte REG_DWORD, so it does not by
// itself mark the end of the enumeration. The name goes through a local so that neither output
// changes on failure.
bool REGKEY::EnumDwordValue(DWORD index, QString &name, DWORD &value) {
  uint8_t le[4];
  DWORD size = 4;
  DWORD type = 0;
  QString n;
  if (!BackEnd().EnumValue(Root, Path, index, n, &type, le, &size)) return false;
  if (type != REG_DWORD || size != 4) return false;
  name = n;
  value = DWORD(le[0]) | (DWORD(le[1]) << 8) | (DWORD(le[2]) << 16) | (DWORD(le[3]) << 24);
  return true;
}

bool REGKEY::EnumStringValue(DWORD index, QString &name, QString &text) {
  REGKEY_INTERFACE &b = BackEnd();
  DWORD type = 0;
  DWORD size = 0;
  QString n;
  if (!b.EnumValue(Root, Path, index, n, &type, nullptr, &size)) return false;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
  QByteArray buffer(qsizetype(size), '\0');
  // Empty data needs no second call and yields empty text.
  if (size && !b.EnumValue(Root, Path, index, n, &type, buffer.data(), &size)) return false;
  QString out;
  for (qsizetype i = 0; i + 1 < buffer.size(); i += 2) {
    const char16_t u = char16_t(uint8_t(buffer[i]) | (uint8_t(buffer[i + 1]) << 8));
    if (u == 0) break;
    out += QChar(u);
  }
  name = n;
  text = out;
  return true;
}

// Passes no buffer, so only name, type and size come back; ExportKey uses the size to allocate
// before fetching the data.
bool REGKEY::EnumValueInfo(DWORD index, QString &name, DWORD &type, DWORD &size) {
  if (!IsRegistryCurrent() || !Open()) return false;
  return REG_REGKEY_INTERFACE::Instance().EnumValue(Root, Path, index, name, &type, nullptr,
                                                    &size);
}

bool REGKEY::EnumSubkey(DWORD index, QString &name) {
  // The back end is checked before Open, so with another one current the registry is not touched
  // at all.
  if (!IsRegistryCurrent() || !Open()) return false;
  return REG_REGKEY_INTERFACE::Instance().EnumSubkey(Root, Path, index, name);
}
