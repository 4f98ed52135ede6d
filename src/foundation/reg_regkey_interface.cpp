/*
 * Keeps registry-style keys and typed values in one text file per root, with a parsed copy of each
 * in memory. Reading calls take StoreLock, let Refresh parse the file again if it has changed on
 * disk, and look up the flat key map. Changing calls go through Modify, which also holds a lock
 * file between processes, refreshes, applies the change and has Save replace the whole file. Paths
 * and names are matched by their case-folded form, while the spelling first written is what is
 * stored and given back.
 */
#include "foundation/reg_regkey_interface.h"

#include "foundation/cruntime.h"
#include "foundation/edition.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

// File layout (UTF-8, LF):
//   ZEPREG1
//   [Display\Key\Path]
//   name=sz:text | name=expand:text | name=dword:0000002a | name=hex(3):0a0b0c
// Names, paths and texts are percent-escaped where they hold '%', control characters, surrogate
// units or a character that would end their field, so every name and byte comes back exactly.

namespace {

constexpr char FILE_HEADER[] = "ZEPREG1";

// Data is the raw bytes as the caller gave them. A text is UTF-16 with the low byte first, and its
// terminating NUL is part of the data when the caller included it.
struct REG_VALUE {
  QString Name;
  DWORD Type = REG_NONE;
  QByteArray Data;
};

// Values stay in the order they were first written, and EnumValue's index counts in that order.
struct REG_KEY_NODE {
  QString Display;  // the path as first written
  std::vector<REG_VALUE> Values;
};

// Tells whether a file is still the one that was parsed. Replacing it by rename gives another
// inode, while an edit in place shows in the size or the modification time.
struct FILE_IDENTITY {
  bool Exists = false;
  dev_t Dev = 0;
  ino_t Ino = 0;
  off_t Size = 0;
  int64_t MtimeNs = 0;
  bool operator==(const FILE_IDENTITY &) const = default;
};

// The map is flat: a key at any depth is one entry under its full folded path, and the root key is
// the entry with the empty path. Adding entries does not move existing ones, so pointers to keys
// hold until the key is erased or the file is parsed again.
struct ROOT_STORE {
  bool Loaded = false;
  FILE_IDENTITY Identity;
  std::map<QString, REG_KEY_NODE> Keys;  // folded path -> key
};

// Guards Folder and Roots. The calls that read or change a store take it; the helpers below must
// not, because one thread cannot lock a std::mutex twice.
std::mutex StoreLock;
QString Folder;
std::map<HKEY, ROOT_STORE> Roots;

FILE_IDENTITY IdentityOf(const QString &file) {
  FILE_IDENTITY id;
  struct stat st;
  if (::stat(QFile::encodeName(file).constData(), &st) != 0) return id;
  id.Exists = true;
  id.Dev = st.st_dev;
  id.Ino = st.st_ino;
  id.Size = st.st_size;
  id.MtimeNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return id;
}

// With '=' special, "a=b" becomes "a%3db". Surrogate units are written one by one, as
// "%ud83d%ude00", because a lone one would not survive the conversion to UTF-8. 'u' is no
// hexadecimal digit, so the long form cannot be mistaken for the short one.
QString Escape(QStringView text, QStringView special) {
  QString out;
  out.reserve(text.size());
  for (QChar c : text) {
    const char16_t u = c.unicode();
    if (u >= 0xD800 && u <= 0xDFFF) {
      out += QStringLiteral("%u") + QString::number(u, 16).rightJustified(4, u'0');
    } else if (u < 0x20 || u == '%' || special.contains(c)) {
      out += u'%' + QString::number(u, 16).rightJustified(2, u'0');
    } else {
      out += c;
    }
  }
  return out;
}

int HexDigit(char16_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Gives false, with out untouched, when too few characters remain or one of them is not a
// hexadecimal digit.
bool ReadHex(QStringView text, qsizetype at, int digits, char16_t &out) {
  if (at + digits > text.size()) return false;
  unsigned v = 0;
  for (int i = 0; i < digits; ++i) {
    const int d = HexDigit(text[at + i].unicode());
    if (d < 0) return false;
    v = v * 16 + unsigned(d);
  }
  out = char16_t(v);
  return true;
}

// A broken escape fails the whole text, and out may then hold the part read so far; callers drop
// the line.
bool Unescape(QStringView text, QString &out) {
  out.clear();
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] != u'%') {
      out += text[i];
      continue;
    }
    char16_t u = 0;
    if (i + 1 < text.size() && text[i + 1] == u'u') {
      if (!ReadHex(text, i + 2, 4, u)) return false;
      // Together with the loop's own step this passes the six characters of a form such as
      // "%ud83d".
      i += 5;
    } else {
      if (!ReadHex(text, i + 1, 2, u)) return false;
      i += 2;
    }
    out += QChar(u);
  }
  return true;
}

// A string value that is exactly its characters plus one terminating NUL is kept as text.
bool IsPlainText(const REG_VALUE &v) {
  if (v.Type != REG_SZ && v.Type != REG_EXPAND_SZ) return false;
  const qsizetype n = v.Data.size();
  if (n < 2 || n % 2 != 0) return false;
  const char *d = v.Data.constData();
  for (qsizetype i = 0; i < n; i += 2) {
    const bool zero = d[i] == 0 && d[i + 1] == 0;
    // The zero unit must be the last one and no other. A text with an inner NUL, or without the
    // closing one, fails here and is stored as hex, which keeps its exact bytes.
    if (zero != (i == n - 2)) return false;
  }
  return true;
}

// Only for data that passed IsPlainText: 6 bytes are two characters and the NUL, so 6 / 2 - 1
// gives a length of 2.
QString TextOf(const QByteArray &data) {
  QString s(data.size() / 2 - 1, Qt::Uninitialized);
  for (qsizetype i = 0; i < s.size(); ++i)
    s[i] = QChar(char16_t(uint8_t(data[2 * i]) | (uint8_t(data[2 * i + 1]) << 8)));
  return s;
}

// The inverse of TextOf: the array starts as zeros with room for one more unit, which leaves the
// terminating NUL in place.
QByteArray BytesOfText(const QString &text) {
  QByteArray b((text.size() + 1) * 2, '\0');
  for (qsizetype i = 0; i < text.size(); ++i) {
    b[2 * i] = char(text[i].unicode() & 0xFF);
    b[2 * i + 1] = char(text[i].unicode() >> 8);
  }
  return b;
}

// The map puts a parent before its children, since its path is the beginning of theirs. The root
// key has an empty path and is written as "[]", which Parse reads back as the root.
QByteArray Serialize(const ROOT_STORE &store) {
  QString out = QString::fromLatin1(FILE_HEADER) + u'\n';
  for (const auto &[folded, key] : store.Keys) {
    out += u'[' + Escape(key.Display, u"]") + QStringLiteral("]\n");
    for (const REG_VALUE &v : key.Values) {
      // '=' is escaped so that the first one in the line ends the name, and '[' so that a value
      // line cannot look like a key line.
      out += Escape(v.Name, u"=[") + u'=';
      if (IsPlainText(v)) {
        out += (v.Type == REG_SZ ? QStringLiteral("sz:") : QStringLiteral("expand:")) +
               Escape(TextOf(v.Data), u"");
      } else if (v.Type == REG_DWORD && v.Data.size() == 4) {
        DWORD d;
        std::memcpy(&d, v.Data.constData(), 4);
        out += QStringLiteral("dword:") + QString::number(d, 16).rightJustified(8, u'0');
      } else {
        out += QStringLiteral("hex(") + QString::number(v.Type) + QStringLiteral("):") + QString::fromLatin1(v.Data.toHex());
      }
      out += u'\n';
    }
  }
  return out.toUtf8();
}

// Splits at the first '='. A false result may leave v partly filled, so the caller must drop it.
bool ParseValueLine(QStringView line, REG_VALUE &v) {
  const qsizetype eq = line.indexOf(u'=');
  if (eq < 0 || !Unescape(line.left(eq), v.Name)) return false;
  const QStringView data = line.mid(eq + 1);
  QString text;
  if (data.startsWith(u"sz:") || data.startsWith(u"expand:")) {
    v.Type = data.startsWith(u"sz:") ? REG_SZ : REG_EXPAND_SZ;
    if (!Unescape(data.mid(data.indexOf(u':') + 1), text)) return false;
    v.Data = BytesOfText(text);
    return true;
  }
  if (data.startsWith(u"dword:")) {
    bool ok = false;
    const DWORD d = data.mid(6).toUInt(&ok, 16);
    if (!ok) return false;
    v.Type = REG_DWORD;
    v.Data = QByteArray(reinterpret_cast<const char *>(&d), 4);
    return true;
  }
  if (data.startsWith(u"hex(")) {
    const qsizetype close = data.indexOf(u"):");
    bool ok = false;
    if (close < 0) return false;
    v.Type = data.mid(4, close - 4).toUInt(&ok);
    if (!ok) return false;
    const QByteArray hex = data.mid(close + 2).toLatin1();
    if (hex.size() % 2 != 0) return false;
    v.Data = QByteArray::fromHex(hex);
    // fromHex skips characters that are not hexadecimal digits, so a result shorter than half the
    // text shows that the line was damaged.
    return v.Data.size() * 2 == hex.size();
  }
  return false;
}

// Must give the same form as MakeKey builds step by step, or existing keys would not be found.
QString FoldedPath(const QStringList &parts) {
  QStringList folded;
  folded.reserve(parts.size());
  for (const QString &p : parts) folded << CRT::FoldCase(p);
  return folded.join(u'\\');
}

REG_KEY_NODE &MakeKey(ROOT_STORE &store, const QString &path);

// Lenient line by line: a line that cannot be read is skipped and the rest still loads. A text
// without the expected first line leaves just the root key.
void Parse(const QByteArray &bytes, ROOT_STORE &store) {
  store.Keys.clear();
  store.Keys[QString()];  // the root key always exists
  const QString text = QString::fromUtf8(bytes);
  const QList<QStringView> lines = QStringView(text).split(u'\n');
  if (lines.isEmpty() || lines[0] != QLatin1String(FILE_HEADER)) return;
  REG_KEY_NODE *key = nullptr;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QStringView line = lines[i];
    if (line.startsWith(u'[') && line.endsWith(u']')) {
      QString display;
      // Cleared before the path is decoded, so the values under an unreadable key line are dropped
      // rather than added to the key before it.
      key = nullptr;
      if (!Unescape(line.mid(1, line.size() - 2), display)) continue;
      key = &MakeKey(store, display);
      continue;
    }
    REG_VALUE v;
    if (!key || !ParseValueLine(line, v)) continue;
    const QString folded = CRT::FoldCase(v.Name);
    bool replaced = false;
    // When names differ only in case, the last line wins but takes the place of the first.
    for (REG_VALUE &old : key->Values) {
      if (CRT::FoldCase(old.Name) == folded) {
        old = v;
        replaced = true;
      }
    }
    if (!replaced) key->Values.push_back(std::move(v));
  }
}

QString DefaultFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' +
         QString::fromLatin1(EDITION::Brand) + QStringLiteral("/registry");
}

// Brings the cached store of a root up to date with its file. Caller holds StoreLock.
ROOT_STORE *Refresh(HKEY root) {
  const QString file = REG_REGKEY_INTERFACE::Instance().StoreFile(root);
  if (file.isEmpty()) return nullptr;
  ROOT_STORE &store = Roots[root];
  // Taken before the file is read: if another process replaces the file in between, the stored
  // identity is already out of date and the next call parses again. A missing file has an identity
  // too, so its empty store is cached as well.
  const FILE_IDENTITY id = IdentityOf(file);
  if (store.Loaded && id == store.Identity) return &store;
  QFile f(file);
  if (id.Exists && f.open(QIODevice::ReadOnly)) {
    Parse(f.readAll(), store);
  } else {
    store.Keys.clear();
    store.Keys[QString()];
  }
  store.Loaded = true;
  store.Identity = id;
  return &store;
}

// Holds the advisory lock of a root's file across a read-modify-write, so two processes that
// write at once each see the other's change.
class FILE_WRITE_LOCK {
 public:
  explicit FILE_WRITE_LOCK(const QString &file) {
    QDir().mkpath(QFileInfo(file).absolutePath());
    // The lock sits on a file of its own because Save replaces the data file by a rename; a lock
    // on the data file would stay with the old inode.
    Fd = ::open(QFile::encodeName(file + QStringLiteral(".lock")).constData(),
                O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (Fd >= 0 && ::flock(Fd, LOCK_EX) != 0) {
      ::close(Fd);
      Fd = -1;
    }
  }
  ~FILE_WRITE_LOCK() {
    if (Fd >= 0) ::close(Fd);  // closing releases the lock
  }
  bool IsHeld() const { return Fd >= 0; }

 private:
  int Fd = -1;
};

bool Save(HKEY root, ROOT_STORE &store) {
  const QString file = REG_REGKEY_INTERFACE::Instance().StoreFile(root);
  // QSaveFile writes a temporary file and renames it on commit, so a reader in another process
  // sees the old text or the new one, not a mixture.
  QSaveFile f(file);
  if (!f.open(QIODevice::WriteOnly)) return false;
  f.write(Serialize(store));
  if (!f.commit()) {
    store.Loaded = false;  // re-read what is really on disk next time
    return false;
  }
  // Notes the file just written as the cached one, so the next Refresh does not parse this
  // process's own change again.
  store.Identity = IdentityOf(file);
  return true;
}

// An empty path finds the root key. SplitKeyPath drops empty parts, so doubled or trailing
// backslashes make no difference.
REG_KEY_NODE *FindKey(ROOT_STORE &store, const QString &path) {
  auto it = store.Keys.find(FoldedPath(REG_REGKEY_INTERFACE::SplitKeyPath(path)));
  return it == store.Keys.end() ? nullptr : &it->second;
}

// Creates each missing level on the way down and returns the last one. Existing levels keep their
// spelling: if "Soft\App" exists, asking for "SOFT\app\New" creates a key shown as "Soft\App\New".
REG_KEY_NODE &MakeKey(ROOT_STORE &store, const QString &path) {
  const QStringList parts = REG_REGKEY_INTERFACE::SplitKeyPath(path);
  REG_KEY_NODE *node = &store.Keys[QString()];
  QString folded;
  QString display;
  for (const QString &part : parts) {
    if (!folded.isEmpty()) folded += u'\\';
    folded += CRT::FoldCase(part);
    auto it = store.Keys.find(folded);
    if (it == store.Keys.end()) {
      it = store.Keys.emplace(folded, REG_KEY_NODE{}).first;
      it->second.Display = display.isEmpty() ? part : display + u'\\' + part;
    }
    display = it->second.Display;
    node = &it->second;
  }
  return *node;
}

REG_VALUE *FindValue(REG_KEY_NODE &key, const QString &name) {
  for (REG_VALUE &v : key.Values)
    if (CRT::EqualsNoCase(v.Name, name)) return &v;
  return nullptr;
}

// Copies a value out with the registry's size rules: without a buffer only the size is told;
// a buffer too small gets nothing and the needed size is told.
bool CopyOut(const REG_VALUE &v, DWORD *type, void *data, DWORD *size) {
  // Type and needed size are told even when the copy fails: a 6-byte value and a 4-byte buffer
  // give false, *size = 6 and an untouched buffer. Data without a size counts as no room, so only
  // an empty value succeeds.
  if (type) *type = v.Type;
  const DWORD need = DWORD(v.Data.size());
  const DWORD room = size ? *size : 0;
  if (size) *size = need;
  if (!data) return true;
  if (room < need) return false;
  if (need) std::memcpy(data, v.Data.constData(), need);
  return true;
}

template <typename F>
bool Modify(HKEY root, F change) {
  const QString file = REG_REGKEY_INTERFACE::Instance().StoreFile(root);
  if (file.isEmpty()) return false;
  // The order matters: the file lock comes before Refresh, so the change is applied to what is on
  // disk now and no other process using this lock can write until Save is done. The caller already
  // holds StoreLock.
  FILE_WRITE_LOCK lock(file);
  if (!lock.IsHeld()) return false;
  ROOT_STORE *store = Refresh(root);
  // A change that returns false is not saved, so it must give up before it has altered the cached
  // store.
  if (!store || !change(*store)) return false;
  return Save(root, *store);
}

}  // namespace

REG_REGKEY_INTERFACE &REG_REGKEY_INTERFACE::Instance() {
  static REG_REGKEY_INTERFACE instance;
  return instance;
}

QStringList REG_REGKEY_INTERFACE::SplitKeyPath(const QString &path) {
  return path.split(u'\\', Qt::SkipEmptyParts);
}

void REG_REGKEY_INTERFACE::SetStoreFolder(const QString &folder) {
  std::lock_guard<std::mutex> guard(StoreLock);
  Folder = folder;
  // The cached stores came from files in the old folder; keeping them would mix the two.
  Roots.clear();
}

QString REG_REGKEY_INTERFACE::StoreFolder() {
  // Read under the caller's lock or before threads start; an empty folder means the default.
  return Folder.isEmpty() ? DefaultFolder() : Folder;
}

// A root for which RegRootName gives no name has no file; the empty result makes Refresh and
// Modify fail.
QString REG_REGKEY_INTERFACE::StoreFile(HKEY root) {
  const QString name = RegRootName(root);
  if (name.isEmpty()) return {};
  return StoreFolder() + u'/' + name + QStringLiteral(".ini");
}

// Deleting a value moves the later ones down by one, so a loop that deletes as it goes forward
// skips entries. The name is set only on success, not when the buffer is too small.
bool REG_REGKEY_INTERFACE::EnumValue(HKEY root, const QString &path, DWORD index, QString &name,
                                     DWORD *type, void *data, DWORD *size) {
  std::lock_guard<std::mutex> guard(StoreLock);
  ROOT_STORE *store = Refresh(root);
  REG_KEY_NODE *key = store ? FindKey(*store, path) : nullptr;
  if (!key || index >= key->Values.size()) return false;
  const REG_VALUE &v = key->Values[index];
  if (!CopyOut(v, type, data, size)) return false;
  name = v.Name;
  return true;
}

bool REG_REGKEY_INTERFACE::QueryValue(HKEY root, const QString &path, const QString &name,
                                      DWORD *type, void *data, DWORD *size) {
  std::lock_guard<std::mutex> guard(StoreLock);
  ROOT_STORE *store = Refresh(root);
  REG_KEY_NODE *key = store ? FindKey(*store, path) : nullptr;
  REG_VALUE *v = key ? FindValue(*key, name) : nullptr;
  return v && CopyOut(*v, type, data, size);
}

// Creates the key and its missing parents when needed. Each call rewrites the root's file, even
// when the value is the same as before.
bool REG_REGKEY_INTERFACE::SetValue(HKEY root, const QString &path, const QString &name,
                                    DWORD type, const void *data, DWORD size) {
  // A null pointer is accepted only with size 0, which stores an empty value.
  if (size && !data) return false;
  std::lock_guard<std::mutex> guard(StoreLock);
  return Modify(root, [&](ROOT_STORE &store) {
    REG_KEY_NODE &key = MakeKey(store, path);
    REG_VALUE v{name, type, QByteArray(static_cast<const char *>(data), qsizetype(size))};
    if (REG_VALUE *old = FindValue(key, name)) {
      v.Name = old->Name;  // the registry keeps the name as first written
      *old = std::move(v);
    } else {
      key.Values.push_back(std::move(v));
    }
    return true;
  });
}

bool REG_REGKEY_INTERFACE::DeleteKeyTree(HKEY root, const QString &parent, const QString &child) {
  const QStringList childParts = SplitKeyPath(child);
  // A child path without any part is refused; otherwise the path would name the parent itself, or
  // the root key.
  if (childParts.isEmpty()) return false;
  const QString folded = FoldedPath(SplitKeyPath(parent) + childParts);
  std::lock_guard<std::mutex> guard(StoreLock);
  return Modify(root, [&](ROOT_STORE &store) {
    auto it = store.Keys.find(folded);
    if (it == store.Keys.end()) return false;
    const QString prefix = folded + u'\\';
    it = store.Keys.erase(it);
    while (it != store.Keys.end() && it->first.startsWith(prefix)) it = store.Keys.erase(it);
    return true;
  });
}

// A missing key or value gives false and leaves the file unwritten.
bool REG_REGKEY_INTERFACE::DeleteValue(HKEY root, const QString &path, const QString &name) {
  std::lock_guard<std::mutex> guard(StoreLock);
  return Modify(root, [&](ROOT_STORE &store) {
    REG_KEY_NODE *key = FindKey(store, path);
    if (!key) return false;
    for (auto it = key->Values.begin(); it != key->Values.end(); ++it) {
      if (CRT::EqualsNoCase(it->Name, name)) {
        // Erasing makes the iterator invalid, so the search ends here; names are unique within a
        // key, so nothing further could match.
        key->Values.erase(it);
        return true;
      }
    }
    return false;
  });
}

// For an empty path this is true whenever the root has a store, since the root key is there after
// every load.
bool REG_REGKEY_INTERFACE::KeyExists(HKEY root, const QString &path) {
  std::lock_guard<std::mutex> guard(StoreLock);
  ROOT_STORE *store = Refresh(root);
  return store && FindKey(*store, path);
}

bool REG_REGKEY_INTERFACE::CreateKey(HKEY root, const QString &path) {
  std::lock_guard<std::mutex> guard(StoreLock);
  ROOT_STORE *store = Refresh(root);
  if (!store) return false;
  // An existing key needs neither the file lock nor a rewrite. If another process creates it after
  // this check, Modify refreshes first and MakeKey just finds it.
  if (FindKey(*store, path)) return true;
  return Modify(root, [&](ROOT_STORE &s) {
    MakeKey(s, path);
    return true;
  });
}

// Subkeys are counted in the order of their folded paths, not of creation, so adding or deleting a
// key between calls can shift the index.
bool REG_REGKEY_INTERFACE::EnumSubkey(HKEY root, const QString &path, DWORD index,
                                      QString &name) {
  std::lock_guard<std::mutex> guard(StoreLock);
  ROOT_STORE *store = Refresh(root);
  if (!store) return false;
  const QString folded = FoldedPath(SplitKeyPath(path));
  if (!store->Keys.count(folded)) return false;
  const QString prefix = folded.isEmpty() ? QString() : folded + u'\\';
  DWORD n = 0;
  // Keys with a common prefix lie together in the map, so the walk starts at the first possible
  // one and ends at the first that does not match.
  for (auto it = store->Keys.lower_bound(prefix); it != store->Keys.end(); ++it) {
    if (!it->first.startsWith(prefix)) break;
    // For "a" the prefix is "a\": "a\b" counts, while "a\b\c" has a further backslash and is
    // passed over. The size test matters for the root, whose empty prefix also matches its own
    // entry.
    if (it->first.size() == prefix.size() || it->first.indexOf(u'\\', prefix.size()) >= 0)
      continue;  // the key itself, or a grandchild
    if (n++ == index) {
      const QString &display = it->second.Display;
      // The part after the last backslash; without one, lastIndexOf gives -1 and the whole text is
      // taken.
      name = display.mid(display.lastIndexOf(u'\\') + 1);
      return true;
    }
  }
  return false;
}
