#include "certificates/configfile.h"

#include <QFile>
#include <algorithm>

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

// The next line of the file's bytes from offset, up to and including its line feed (the LF code
// unit in UTF-16), whatever its length; false at the end. A lone last byte of a UTF-16 file is
// not a character and is dropped.
bool NextLine(const QByteArray &data, qsizetype &offset, bool utf16, QByteArrayView &line) {
  const qsizetype start = offset;
  if (!utf16) {
    if (start >= data.size()) return false;
    const qsizetype lf = data.indexOf('\n', start);
    offset = lf < 0 ? data.size() : lf + 1;
  } else {
    const qsizetype end = start + ((data.size() - start) & ~qsizetype(1));
    if (start >= end) return false;
    qsizetype i = start;
    while (i < end && !(data[i] == '\n' && data[i + 1] == '\0')) i += 2;
    offset = i < end ? i + 2 : end;
  }
  line = QByteArrayView(data).sliced(start, offset - start);
  return true;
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
    const qsizetype skip = byteOrderMark ? std::min<qsizetype>(2, bytes.size()) : 0;
    KeepCachedLines(DecodeUtf16Le(QByteArrayView(bytes).sliced(skip)), entry->Lines);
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
    // The whole file is read at once: a template is small, and a loop's jump back to its start
    // is then a change of offset rather than a seek and a new read from the disk.
    Utf16 = IsUnicodeTextFile(path, &ByteOrderMark);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    FileData = file.readAll();
    FileOpen = true;
  }
  Rewind();
  return !End;
}

void CONFIGFILE::Rewind() {
  if (CachedLines) {
    LineNumber = 0;
    End = false;
    TEXT_FILE_CACHE::Instance().Convert(CachedLines, SemicolonComments);
  } else if (FileOpen) {
    FileOffset = Utf16 && ByteOrderMark ? 2 : 0;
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
  } else if (FileOpen) {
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

void CONFIGFILE::ReadNextFromFile() {
  QByteArrayView bytes;
  CONFIG_STATEMENT statement;
  for (;;) {
    StatementPosition = FileOffset;
    if (!NextLine(FileData, FileOffset, Utf16, bytes)) {
      End = true;
      return;
    }
    ++LineNumber;
    if (SplitConfigLine(Utf16 ? DecodeUtf16Le(bytes) : CP1252::Decode(bytes), SemicolonComments, false,
                        statement))
      break;
  }
  Key = std::move(statement.Key);
  Value = std::move(statement.Value);
}

void CONFIGFILE::Seek(int64_t position) {
  if (End) return;
  if (CachedLines) {
    LineNumber = position < 0 || position > INT32_MAX ? INT32_MAX : int32_t(position);
  } else if (FileOpen) {
    FileOffset = std::clamp<int64_t>(position, 0, FileData.size());
  }
}

void CONFIGFILE::Close() {
  FileData.clear();
  FileOpen = false;
  End = true;
}
