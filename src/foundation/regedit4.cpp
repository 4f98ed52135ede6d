/*
 * Converts between registry keys and REGEDIT4 text in both directions. On import the bytes are
 * decoded, split at line feeds and fed to IMPORTER, which remembers the current key and an
 * unfinished hex value and passes finished values to a sink; the default sink writes through
 * REGKEY. On export, ExportRegFile builds the whole text in memory through the recursive ExportKey
 * and AppendValue, then saves it in one commit. Both directions rely on the same backslash
 * doubling and the same form of relative key lines, so a change to one needs its counterpart in
 * the other.
 */
#include "foundation/regedit4.h"

#include "foundation/cp1252.h"
#include "foundation/file_utils.h"
#include "foundation/reg_regkey_interface.h"

#include <QFile>
#include <QSaveFile>

namespace {

// Pairs collapse from left to right and a lone backslash stays: three in a row become two, and a
// path written with single backslashes is read unchanged.
QString ReduceBackslashes(QStringView text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    out += text[i];
    if (text[i] == u'\\' && i + 1 < text.size() && text[i + 1] == u'\\') ++i;
  }
  return out;
}

QString DoubleBackslashes(QStringView text) {
  QString out = text.toString();
  out.replace(u'\\', QStringLiteral("\\\\"));
  return out;
}

// The first 1024 bytes decide the encoding for the whole content. Units are assembled low byte
// first whatever the host's byte order, and the division by 2 drops an odd last byte.
QString DecodeFile(const QByteArray &content) {
  bool mark = false;
  if (IsUnicodeText(QByteArrayView(content).first(qMin<qsizetype>(content.size(), 1024)), &mark)) {
    const qsizetype start = mark ? 2 : 0;
    const qsizetype units = (content.size() - start) / 2;
    QString text(units, Qt::Uninitialized);
    for (qsizetype i = 0; i < units; ++i)
      text[i] = QChar(char16_t(uint8_t(content[start + 2 * i]) |
                               (uint8_t(content[start + 2 * i + 1]) << 8)));
    return text;
  }
  return CP1252::Decode(content);
}

bool IsHexDigit(QChar c) {
  const char16_t u = c.unicode();
  return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

bool IsBlank(QChar c) { return c == u' ' || c == u'\t'; }

// Reads "%x" after "dword:": blanks, an optional 0x, hexadecimal digits; a value too large for
// 32 bits saturates.
bool ParseDword(QStringView s, DWORD &value) {
  qsizetype i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  // The prefix is skipped only when a digit follows it; a bare "0x" is read as the digit 0 and
  // gives zero.
  if (i + 1 < s.size() && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X') &&
      i + 2 < s.size() && IsHexDigit(s[i + 2]))
    i += 2;
  uint64_t v = 0;
  const qsizetype first = i;
  for (; i < s.size() && IsHexDigit(s[i]); ++i) {
    v = v * 16 + uint64_t(QStringView(s).mid(i, 1).toUInt(nullptr, 16));
    // Clamping at each digit also keeps the 64-bit accumulator from overflowing on a long run of
    // digits: "123456789" ends as 0xFFFFFFFF.
    if (v > 0xFFFFFFFFu) v = 0xFFFFFFFFu;
  }
  if (i == first) return false;
  value = DWORD(v);
  return true;
}

// CONTINUES means the next line belongs to the same value; BAD means the bytes gathered so far
// must be dropped, including those of earlier lines.
enum class HEX_STATE { DONE, CONTINUES, BAD };

// Appends the bytes of one line of a hex value ("0a,1b,\" or "0a,1b").
HEX_STATE ParseHexLine(QStringView s, QByteArray &bytes) {
  qsizetype i = 0;
  for (;;) {
    while (i < s.size() && IsBlank(s[i])) ++i;
    const qsizetype first = i;
    unsigned v = 0;
    for (; i < s.size() && IsHexDigit(s[i]); ++i)
      v = (v * 16 + s.mid(i, 1).toUInt(nullptr, 16)) & 0xFFFF;  // "%hx"
    if (i == first) return HEX_STATE::BAD;
    bytes.append(char(v & 0xFF));
    // A blank after a digit ends the value, so "0a 1b" yields the single byte 0a.
    if (i == s.size() || IsBlank(s[i])) return HEX_STATE::DONE;
    if (s[i] != u',') return HEX_STATE::BAD;
    // What follows the comma decides. In "0a,1b,\" the first comma leaves "1b,\" and the loop goes
    // on; the second leaves only the backslash, so the value continues on the next line. A
    // trailing comma with nothing after it ends the value normally.
    const QStringView rest = s.mid(i + 1).trimmed();
    if (rest == u"\\") return HEX_STATE::CONTINUES;
    if (rest.isEmpty()) return HEX_STATE::DONE;
    ++i;
  }
}

// Holds its base path and sink by pointer and reference, so both must outlive it. Run does not
// reset the key and pending state, so use one object per text.
class IMPORTER {
 public:
  IMPORTER(HKEY root, const QString *basePath, const REG_IMPORT_SINK &sink)
      : CallerRoot(root), Base(basePath), Sink(sink) {}

  bool Run(const QString &text) {
    if (text.isEmpty()) return true;
    const QList<QStringView> lines = QStringView(text).split(u'\n');
    QStringView header = lines[0];
    while (header.endsWith(u'\r')) header.chop(1);
    if (header.startsWith(u"RELATIVE\\")) {
      if (!Base) return false;
    } else if (header != u"REGEDIT4") {
      return false;
    }
    for (qsizetype i = 1; i < lines.size(); ++i) {
      QStringView line = lines[i];
      while (line.endsWith(u'\r')) line.chop(1);
      // Tested first because a continuation line belongs to the pending value whatever character
      // it starts with.
      if (Continuing) {
        Continuation(line);
      } else if (line.startsWith(u'[')) {
        if (!KeyLine(line)) return false;
      } else if (line.startsWith(u'"') && HasKey) {
        ValueLine(line);
      }
    }
    return true;
  }

 private:
  bool KeyLine(QStringView line) {
    // The last bracket closes the line, so a key name may itself contain ']'. Without one, the
    // rest of the line is taken as the key.
    const qsizetype close = line.lastIndexOf(u']');
    const QStringView inner = close > 0 ? line.mid(1, close - 1) : line.mid(1);
    if (Base) {
      Root = CallerRoot;
      // No separator is inserted, as the line brings its own: base "Software\App" with "[\Colors]"
      // gives "Software\App\Colors", and "[]" names the base key itself.
      Path = *Base + inner.toString();
    } else {
      const qsizetype slash = inner.indexOf(u'\\');
      if (slash < 0) return false;
      Root = RegRootFromName(inner.left(slash));
      if (!Root) return false;
      Path = inner.mid(slash + 1).toString();
    }
    HasKey = true;
    return true;
  }

  // Lines that do not parse, or whose data has another prefix, are skipped without ending the
  // import. String and dword values go to the sink at once; a hex value is parked in Pending,
  // since it may span lines.
  void ValueLine(QStringView line) {
    const qsizetype endName = line.indexOf(u'"', 1);
    if (endName < 0 || endName + 1 >= line.size() || line[endName + 1] != u'=') return;
    REG_IMPORT_VALUE v;
    v.Root = Root;
    v.Path = Path;
    // Doubled backslashes in names are reduced for every type, so exported names come back.
    v.Name = ReduceBackslashes(line.mid(1, endName - 1));
    const QStringView data = line.mid(endName + 2);
    if (data.startsWith(u'"')) {
      // Searching from the end keeps quotes inside the text. For an empty string the last quote is
      // at 1 and the text has length 0; at 0 there is no closing quote and the rest of the line is
      // used.
      const qsizetype last = data.lastIndexOf(u'"');
      v.Type = REG_SZ;
      v.Text = ReduceBackslashes(last > 0 ? data.mid(1, last - 1) : data.mid(1));
      Sink(v);
    } else if (data.startsWith(u"dword:")) {
      if (!ParseDword(data.mid(6), v.Number)) return;
      v.Type = REG_DWORD;
      Sink(v);
    } else if (data.startsWith(u"hex:")) {
      Pending = v;
      Pending.Type = REG_BINARY;
      Pending.Bytes.reserve(1024);
      HexLine(data.mid(4));
    }
  }

  void Continuation(QStringView line) {
    qsizetype i = 0;
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i == line.size()) {  // an empty continuation drops the value
      Continuing = false;
      Pending = REG_IMPORT_VALUE();
      return;
    }
    HexLine(line.mid(i));
  }

  // Handles the first line and the continuations alike. The sink sees the value only at DONE; both
  // DONE and BAD then clear Pending so that no bytes leak into the next hex value.
  void HexLine(QStringView s) {
    switch (ParseHexLine(s, Pending.Bytes)) {
      case HEX_STATE::CONTINUES:
        Continuing = true;
        return;
      case HEX_STATE::DONE:
        Sink(Pending);
        break;
      case HEX_STATE::BAD:
        break;
    }
    Continuing = false;
    Pending = REG_IMPORT_VALUE();
  }

  HKEY CallerRoot;
  const QString *Base;
  const REG_IMPORT_SINK &Sink;
  bool HasKey = false;
  HKEY Root = 0;
  QString Path;
  bool Continuing = false;
  REG_IMPORT_VALUE Pending;
};

// REG_EXPAND_SZ is written in the plain string form, which the importer reads back as REG_SZ.
// Types without a branch here produce no line.
void AppendValue(QString &out, const QString &name, DWORD type, const QByteArray &data) {
  const QString quoted = u'"' + DoubleBackslashes(name) + u'"';
  if (type == REG_SZ || type == REG_EXPAND_SZ) {
    QString text;
    for (qsizetype i = 0; i + 1 < data.size(); i += 2) {
      const char16_t u = char16_t(uint8_t(data[i]) | (uint8_t(data[i + 1]) << 8));
      if (u == 0) break;
      text += QChar(u);
    }
    out += quoted + QStringLiteral("=\"") + DoubleBackslashes(text) + QStringLiteral("\"\r\n");
  } else if (type == REG_DWORD) {
    // The dword form can hold exactly four bytes, so data of another size is left out.
    if (data.size() != 4) return;
    const DWORD d = DWORD(uint8_t(data[0])) | (DWORD(uint8_t(data[1])) << 8) |
                    (DWORD(uint8_t(data[2])) << 16) | (DWORD(uint8_t(data[3])) << 24);
    out += quoted + QStringLiteral("=dword:") + QString::number(d, 16).rightJustified(8, u'0') +
           QStringLiteral("\r\n");
  } else if (type == REG_BINARY) {
    if (data.isEmpty()) return;
    out += quoted + QStringLiteral("=hex:");
    // Continue before the comma that would reach column 77 (">=": the column moves in steps).
    qsizetype column = name.size() + 7;
    // The starting column counts two quotes and "=hex:" as 7. With a one-letter name it is 8, and
    // the comma after byte 23 brings it to 8 + 3 * 23 = 77, which breaks the line; a continuation
    // line starts at 2 and takes 25 bytes.
    for (qsizetype i = 0; i < data.size(); ++i) {
      if (i > 0) {
        out += u',';
        if (++column >= 77) {
          out += QStringLiteral("\\\r\n  ");
          column = 2;
        }
      }
      out += QString::number(uint8_t(data[i]), 16).rightJustified(2, u'0');
      column += 2;
    }
    out += QStringLiteral("\r\n");
  }
}

}  // namespace

// Goes through REGKEY and so to the current back end. Types the importer does not produce are
// refused.
bool WriteRegImportValue(const REG_IMPORT_VALUE &value) {
  REGKEY key(value.Root, value.Path);
  switch (value.Type) {
    case REG_SZ:
      return key.WriteString(value.Name, value.Text);
    case REG_DWORD:
      return key.WriteDword(value.Name, value.Number);
    case REG_BINARY:
      return key.WriteBinary(value.Name, value.Bytes.constData(), DWORD(value.Bytes.size()));
    default:
      return false;
  }
}

bool ImportRegBytes(const QByteArray &content, HKEY root, const QString *basePath,
                    const REG_IMPORT_SINK &sink) {
  IMPORTER importer(root, basePath, sink);
  return importer.Run(DecodeFile(content));
}

bool ImportRegFile(const QString &filePath, HKEY root, const QString *basePath,
                   const REG_IMPORT_SINK &sink) {
  QFile f(filePath);
  if (!f.open(QIODevice::ReadOnly)) return false;
  return ImportRegBytes(f.readAll(), root, basePath, sink);
}

bool ImportRegFile(const QString &filePath, HKEY root, const QString *basePath) {
  return ImportRegFile(filePath, root, basePath,
                       [](const REG_IMPORT_VALUE &v) { WriteRegImportValue(v); });
}

// Appends the key's section, then recurses into the subkeys with the same basePath, so relative
// lines stay relative to the key where the export began.
bool REGKEY::ExportKey(QString &out, bool absolute, const QString &basePath) {
  REG_REGKEY_INTERFACE &reg = REG_REGKEY_INTERFACE::Instance();
  if (GetRegkeyInterface() != static_cast<REGKEY_INTERFACE *>(&reg) || !Open()) return false;
  if (absolute)
    out += u'[' + RegRootName(Root) + u'\\' + Path + QStringLiteral("]\r\n");
  else
    out += u'[' + Path.mid(basePath.size()) + QStringLiteral("]\r\n");
  QString name;
  DWORD type = 0;
  DWORD size = 0;
  for (DWORD i = 0; EnumValueInfo(i, name, type, size); ++i) {
    // EnumValueInfo gave the size for this buffer. If the second call fails, for instance because
    // the value has grown and no longer fits, this value is skipped and the export goes on.
    QByteArray data(qsizetype(size), '\0');
    DWORD got = size;
    if (!reg.EnumValue(Root, Path, i, name, &type, data.data(), &got)) continue;
    AppendValue(out, name, type, data);
  }
  out += QStringLiteral("\r\n");
  QString sub;
  for (DWORD i = 0; EnumSubkey(i, sub); ++i) {
    REGKEY child(Root, Path + u'\\' + sub);
    child.ExportKey(out, absolute, basePath);
  }
  return true;
}

bool REGKEY::ExportRegFile(const QString &filePath, bool absolute) {
  // The importer checks only the "RELATIVE\" prefix and takes the base from its caller, so the
  // path written here does not tie the file to one key.
  QString text = absolute ? QStringLiteral("REGEDIT4\r\n\r\n")
                          : QStringLiteral("RELATIVE\\") + Path + QStringLiteral("\r\n\r\n");
  ExportKey(text, absolute, Path);
  QSaveFile f(filePath);
  if (!f.open(QIODevice::WriteOnly)) return false;
  // The length is explicit because these are raw bytes, the UTF-16 little-endian mark; the loop
  // below writes low bytes first to match it.
  QByteArray bytes("\xFF\xFE", 2);
  for (QChar c : text) {
    bytes.append(char(c.unicode() & 0xFF));
    bytes.append(char(c.unicode() >> 8));
  }
  f.write(bytes);
  // QSaveFile replaces the target only here, so a failed write leaves an existing file as it was.
  return f.commit();
}
