// The choice of back end from a connect string (see db_backend.h).
#include "database/db_backend.h"

#include "database/odbc_backend.h"
#include "database/odbc_ini.h"
#include "database/sqlite_backend.h"

#include <QMap>
#include <QStringDecoder>

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The attributes of an ODBC connect string ("KEY=value;..."; a value in braces may hold ';'),
// keys in lower case.
QMap<QString, QString> Attributes(const QString &connect) {
  // Walks the text with i at the start of a key and j moving past its value.
  // "DSN=a;Database={x;y};dsn=b" gives dsn "a" and database "x;y".
  QMap<QString, QString> out;
  qsizetype i = 0;
  while (i < connect.size()) {
    const qsizetype equals = connect.indexOf(u'=', i);
    // A tail without '=' holds no attribute and is dropped.
    if (equals < 0) break;
    const QString key = connect.mid(i, equals - i).trimmed().toLower();
    qsizetype j = equals + 1;
    QString value;
    if (j < connect.size() && connect.at(j) == u'{') {
      const qsizetype close = connect.indexOf(u'}', j + 1);
      // An unclosed brace takes the rest of the text as its value. A braced value keeps its outer
      // spaces, while a plain one is trimmed.
      value = connect.mid(j + 1, (close < 0 ? connect.size() : close) - j - 1);
      j = close < 0 ? connect.size() : close + 1;
      // Anything between the closing brace and the next semicolon is skipped.
      const qsizetype semicolon = connect.indexOf(u';', j);
      j = semicolon < 0 ? connect.size() : semicolon + 1;
    } else {
      const qsizetype semicolon = connect.indexOf(u';', j);
      value = connect.mid(j, (semicolon < 0 ? connect.size() : semicolon) - j).trimmed();
      j = semicolon < 0 ? connect.size() : semicolon + 1;
    }
    // The first of two equal keys wins.
    if (!key.isEmpty() && !out.contains(key)) out.insert(key, value);
    i = j;
  }
  return out;
}

bool IsSqliteDriver(const QString &driver) {
  // The text may name SQLite itself or be a driver name whose configured library does, so both are
  // tested.
  return driver.contains(QStringLiteral("sqlite"), Qt::CaseInsensitive) ||
         ODBC_INI::LibraryOfDriver(driver).contains(QStringLiteral("sqlite"), Qt::CaseInsensitive);
}

bool IsSqlite(const QMap<QString, QString> &attributes) {
  // A driver key decides alone: the data source is then not asked, even when a dsn is given too.
  if (attributes.contains(QStringLiteral("driver"))) return IsSqliteDriver(attributes.value(QStringLiteral("driver")));
  const QString dsn = attributes.value(QStringLiteral("dsn"));
  return !dsn.isEmpty() && ODBC_INI::IsSqliteDataSource(dsn);
}

bool Flag(const QString &value) {
  const QString v = value.trimmed().toLower();
  return v == u"1" || v == u"yes" || v == u"true" || v == u"on";
}

// The SQLite driver's settings: the data source's, then the connect string's over them.
SQLITE_SETTINGS SqliteSettings(const QMap<QString, QString> &attributes) {
  QMap<QString, QString> all;
  const QString dsn = attributes.value(QStringLiteral("dsn"));
  // Stored in lower case, so that the connect string's keys, lowered by Attributes, replace them
  // below.
  for (const char *name : {"Database", "Timeout", "NoCreat", "SyncPragma", "FKSupport"}) {
    QString value;
    if (!dsn.isEmpty() && ODBC_INI::ReadString(dsn, QString::fromLatin1(name), value))
      all.insert(QString::fromLatin1(name).toLower(), value);
  }
  // Insert overwrites: Timeout 5000 from the data source and "Timeout=100" in the connect string
  // give 100. An empty value in the connect string replaces as well.
  for (auto it = attributes.begin(); it != attributes.end(); ++it) all.insert(it.key(), it.value());
  SQLITE_SETTINGS s;
  s.File = all.value(QStringLiteral("database"));
  bool ok = false;
  const int timeout = all.value(QStringLiteral("timeout")).toInt(&ok);
  // A missing, non-numeric or negative time-out leaves the default of SQLITE_SETTINGS; 0 is
  // accepted.
  if (ok && timeout >= 0) s.BusyTimeoutMs = timeout;
  // The setting is a negative one, so without it the file may be created.
  s.Create = !Flag(all.value(QStringLiteral("nocreat")));
  s.Synchronous = all.value(QStringLiteral("syncpragma")).trimmed();
  s.ForeignKeys = Flag(all.value(QStringLiteral("fksupport")));
  return s;
}

}  // namespace

namespace DB_BACKEND {

bool IsSqlite(const QString &connectString) { return ::IsSqlite(Attributes(connectString)); }

std::unique_ptr<DB_CONNECTION> Open(const QString &connectString, int loginTimeout, DB_FAILURE &failure) {
  const QMap<QString, QString> attributes = Attributes(connectString);
  if (!::IsSqlite(attributes)) return ODBC_BACKEND::Open(connectString, loginTimeout, failure);
  const SQLITE_SETTINGS settings = SqliteSettings(attributes);
  // Refused here with a message of its own, before the SQLite back end is asked to open an empty
  // path.
  if (settings.File.isEmpty()) {
    failure = DB_FAILURE::Of(QStringLiteral("The data source names no database file"));
    return nullptr;
  }
  return SQLITE_BACKEND::Open(settings, failure);
}

}  // namespace DB_BACKEND

DB_FETCH DB_CURSOR::GetUtf8Text(int index, QString &value) {
  DB_VALUE bytes;
  const DB_FETCH fetch = GetBytes(index, false, bytes);
  // The bytes may view memory of the cursor or of the local DB_VALUE, so they are decoded before
  // this returns.
  if (fetch == DB_FETCH::VALUE) DB_BACKEND::DecodeUtf8Into(bytes.Bytes, value);
  return fetch;
}

void DB_BACKEND::DecodeUtf8Into(QByteArrayView bytes, QString &text) {
  const qsizetype size = bytes.size();
  // Never more UTF-16 units than bytes; resize detaches a shared string and keeps the capacity.
  text.resize(size);
  char16_t *const start = reinterpret_cast<char16_t *>(text.data());
  char16_t *out = start;
  const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
  const unsigned char *const end = p + size;
  // Each round copies a run of ASCII, then decodes one longer sequence. It ends at the end of the
  // input or at a sequence left to Qt, with p on that sequence's first byte.
  for (;;) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; end - p >= 16; p += 16, out += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
      // The mask collects the top bit of each byte, so zero means 16 ASCII bytes. Interleaving
      // them with zeros then widens each to a UTF-16 unit: 0x41 becomes 0x0041.
      if (_mm_movemask_epi8(v) != 0) break;
      _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_unpacklo_epi8(v, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 8), _mm_unpackhi_epi8(v, zero));
    }
    // Also reached when the 16-byte block held a non-ASCII byte: its first eight may still be
    // plain. The stores stay inside the buffer, since out never runs ahead of p and eight units
    // are still free.
    if (end - p >= 8) {
      const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p));
      if (_mm_movemask_epi8(v) == 0) {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_unpacklo_epi8(v, zero));
        p += 8;
        out += 8;
      }
    }
#else
    for (; end - p >= 8; p += 8, out += 8) {
      uint64_t word;
      std::memcpy(&word, p, sizeof word);
      if (word & 0x8080808080808080ULL) break;
      for (int i = 0; i < 8; ++i) out[i] = p[i];
    }
#endif
    while (p < end && *p < 0x80) *out++ = *p++;
    if (p == end) break;
    // Well-formed two- and three-byte sequences (no overlong form, no surrogate's code) here;
    // anything else goes to Qt's decoder below.
    const unsigned c0 = p[0];
    // Lead bytes C0 and C1 could only start overlong forms, hence the lower bound C2. C3 A9 gives
    // (3 << 6) | 0x29 = 0xE9.
    if (c0 >= 0xC2 && c0 <= 0xDF && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
      *out++ = char16_t(((c0 & 0x1F) << 6) | (p[1] & 0x3F));
      p += 2;
      continue;
    }
    if ((c0 & 0xF0) == 0xE0 && end - p >= 3 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
      // E2 82 AC gives 0x2000 | 0x80 | 0x2C = 0x20AC. The range test that follows turns away E0 80
      // 80 (0, overlong) and ED A0 80 (0xD800, a surrogate).
      const char16_t u = char16_t(((c0 & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
      if (u >= 0x800 && !QChar::isSurrogate(u)) {
        *out++ = u;
        p += 3;
        continue;
      }
    }
    // Four-byte sequences, which need two units, and malformed or cut-off ones end the fast path
    // for the rest of the text.
    break;
  }
  if (p == end) {
    // Pure ASCII fills the buffer exactly; every longer sequence leaves units over.
    if (out - start != size) text.truncate(out - start);
    return;
  }
  // From the first sequence it leaves on, Qt's decoder (every sequence before ended where a
  // character ends, so starting there decodes as the whole text would). A mark at its start
  // stays a character.
  QStringDecoder decoder(QStringDecoder::Utf8,
                         QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  const QByteArrayView rest(reinterpret_cast<const char *>(p), end - p);
  const qsizetype done = out - start;
  // The length done is taken before this resize because the buffer may move, which leaves start
  // and out dangling. The units already written are kept, and requiredSpace is an upper bound that
  // the final truncate cuts back.
  text.resize(done + decoder.requiredSpace(rest.size()));
  const QChar *last = decoder.appendToBuffer(text.data() + done, rest);
  text.truncate(last - text.constData());
}
