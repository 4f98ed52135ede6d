#include "certificates/configfile.h"

#include "foundation/cp1252.h"
#include "foundation/file_utils.h"
#include "foundation/strtok.h"
#include "foundation/strutil.h"

namespace {

QString DecodeUtf16Le(QByteArrayView bytes) {
  QString text(bytes.size() / 2, Qt::Uninitialized);
  QChar *out = text.data();
  for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
    *out++ = QChar(char16_t(uint8_t(bytes[i]) | (uint8_t(bytes[i + 1]) << 8)));
  return text;
}

// Reads one UTF-16LE line up to and including its LF code unit, whatever its length; false at
// the end of the file. A lone last byte is not a character and is dropped.
bool ReadUtf16Line(QFile &file, QByteArray &bytes) {
  bytes.clear();
  for (;;) {
    const QByteArray chunk = file.peek(8192);
    if (chunk.size() < 2) {
      file.read(chunk.size());
      return !bytes.isEmpty();
    }
    qsizetype take = chunk.size() & ~qsizetype(1);
    bool lineEnd = false;
    for (qsizetype i = 0; i < take; i += 2) {
      if (chunk[i] == '\n' && chunk[i + 1] == '\0') {
        take = i + 2;
        lineEnd = true;
        break;
      }
    }
    bytes += file.read(take);
    if (lineEnd) return true;
  }
}

// The lines a cached file keeps: right-trimmed, neither empty nor starting with '#'.
void KeepCachedLines(const QString &text, QStringList &lines) {
  for (QStringView line : QStringView(text).split(u'\n')) {
    while (!line.isEmpty() && IsTrimSpace(line.back())) line.chop(1);
    if (line.isEmpty() || line.front() == u'#') continue;
    lines.append(line.toString());
  }
}

}  // namespace

bool SplitConfigLine(QStringView line, bool semicolonComments, bool keepEmptyValue,
                     CONFIG_STATEMENT &statement) {
  QStringView text = TrimSpaceView(line);
  if (text.size() > CONFIGFILE_MAX_STATEMENT) text = text.first(CONFIGFILE_MAX_STATEMENT);
  if (text.isEmpty() || text.front() == u'#' || (semicolonComments && text.front() == u';')) return false;
  STRTOK tok(text, semicolonComments ? u"=;#" : u"=#");
  if (tok.IsEnd() || tok.GetDelimiter() != u'=') return false;
  const bool equalsEndsLine = tok.GetToken().size() + 1 == text.size();
  if (equalsEndsLine && !keepEmptyValue) return false;
  // A line whose '=' comes first names nothing; the cache has always dropped it, and so does
  // the direct reader, so both read the same statements.
  QString key = tok.GetTrimmedToken();
  if (key.isEmpty()) return false;
  tok.SetDelimiters(semicolonComments ? u";#" : u"#");
  tok.Next();
  statement.Key = std::move(key);
  statement.Value = equalsEndsLine ? QString() : tok.GetTrimmedToken();
  return true;
}

// ---- TEXT_FILE_CACHE ----

TEXT_FILE_CACHE &TEXT_FILE_CACHE::Instance() {
  static TEXT_FILE_CACHE cache;
  return cache;
}

const XCACHE_DATA *TEXT_FILE_CACHE::GetLines(const QString &path) {
  std::lock_guard<std::mutex> guard(Lock);
  for (const auto &entry : Entries)
    if (entry->Path == path) return entry.get();

  bool byteOrderMark = false;
  const bool utf16 = IsUnicodeTextFile(path, &byteOrderMark);
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return nullptr;
  QByteArray bytes = file.readAll();
  file.close();
  auto entry = std::make_unique<XCACHE_DATA>();
  entry->Path = path;
  if (utf16) {
    KeepCachedLines(DecodeUtf16Le(QByteArrayView(bytes).sliced(byteOrderMark ? 2 : 0)), entry->Lines);
  } else {
    KeepCachedLines(CP1252::Decode(bytes), entry->Lines);
  }
  if (entry->Lines.isEmpty()) return nullptr;
  Entries.push_back(std::move(entry));
  return Entries.back().get();
}

void TEXT_FILE_CACHE::Convert(const XCACHE_DATA *entry, bool semicolonComments) {
  std::lock_guard<std::mutex> guard(Lock);
  // Entries are only handed out as const; this is the one place that fills one in.
  auto *data = const_cast<XCACHE_DATA *>(entry);
  if (data->Converted) return;
  CONFIG_STATEMENT statement;
  for (const QString &line : data->Lines)
    if (SplitConfigLine(line, semicolonComments, true, statement)) data->Statements.push_back(statement);
  data->Converted = true;
}

int TEXT_FILE_CACHE::GetEntryCount(const QString &path) {
  std::lock_guard<std::mutex> guard(Lock);
  int count = 0;
  for (const auto &entry : Entries) count += entry->Path == path ? 1 : 0;
  return count;
}

bool GetCachedFileLines(const QString &path, const XCACHE_DATA **lines) {
  *lines = TEXT_FILE_CACHE::Instance().GetLines(path);
  return *lines != nullptr;
}

// ---- CONFIGFILE ----

CONFIGFILE::CONFIGFILE() = default;

CONFIGFILE::~CONFIGFILE() { Close(); }

bool CONFIGFILE::Open(const QString &path, bool useCache) {
  Close();
  Key.clear();
  Value.clear();
  CachedLines = nullptr;
  End = true;
  if (useCache) {
    if (!GetCachedFileLines(path, &CachedLines)) return false;
  } else {
    Utf16 = IsUnicodeTextFile(path, &ByteOrderMark);
    File.setFileName(path);
    if (!File.open(QIODevice::ReadOnly)) return false;
  }
  Rewind();
  return !End;
}

void CONFIGFILE::Rewind() {
  if (CachedLines) {
    LineNumber = 0;
    End = false;
    TEXT_FILE_CACHE::Instance().Convert(CachedLines, SemicolonComments);
  } else if (File.isOpen()) {
    File.seek(Utf16 && ByteOrderMark ? 2 : 0);
    LineNumber = 0;
    End = false;
  } else {
    End = true;
    return;
  }
  ReadNext();
}

void CONFIGFILE::ReadNext() {
  Key.clear();
  Value.clear();
  if (CachedLines) {
    ReadNextFromCache();
  } else if (File.isOpen()) {
    ReadNextFromFile();
  } else {
    End = true;
  }
}

void CONFIGFILE::ReadNextFromCache() {
  const auto &statements = CachedLines->Statements;
  if (LineNumber < 0 || size_t(LineNumber) >= statements.size()) {
    End = true;
    return;
  }
  StatementPosition = LineNumber;
  Key = statements[size_t(LineNumber)].Key;
  Value = statements[size_t(LineNumber)].Value;
  ++LineNumber;
}

bool CONFIGFILE::ReadFileLine(QString &line) {
  if (Utf16) {
    QByteArray bytes;
    if (!ReadUtf16Line(File, bytes)) return false;
    line = DecodeUtf16Le(bytes);
    return true;
  }
  if (File.atEnd()) return false;
  line = CP1252::Decode(File.readLine());
  return true;
}

void CONFIGFILE::ReadNextFromFile() {
  QString line;
  CONFIG_STATEMENT statement;
  for (;;) {
    StatementPosition = File.pos();
    if (!ReadFileLine(line)) {
      End = true;
      return;
    }
    ++LineNumber;
    if (SplitConfigLine(line, SemicolonComments, false, statement)) break;
  }
  Key = std::move(statement.Key);
  Value = std::move(statement.Value);
}

void CONFIGFILE::Seek(int64_t position) {
  if (End) return;
  if (CachedLines) {
    LineNumber = position < 0 || position > INT32_MAX ? INT32_MAX : int32_t(position);
  } else if (File.isOpen()) {
    File.seek(position);
  }
}

void CONFIGFILE::Close() {
  if (File.isOpen()) File.close();
  End = true;
}
