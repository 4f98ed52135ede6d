/*
 * Reads small statement files through CONFIGFILE both directly from the disk and through
 * TEXT_FILE_CACHE, and compares the resulting keys and values. ReadFile opens a file and ReadAll
 * drains it, so most checks compare whole lists. The two ways must agree except on a key with an
 * empty value, which only the cached one returns. Cache entries outlive the CONFIGFILE that loaded
 * them, so tests that write files do so in a temporary folder of their own.
 */
#include "certificates/configfile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <thread>
#include <vector>
#include "test_paths.h"

namespace {

// Position serves Seek and is left out of the comparison, so direct and cached statements can be
// equal wherever they were found, and expected ones can carry 0.
struct READ_STATEMENT {
  QString Key;
  QString Value;
  int64_t Position;
  friend bool operator==(const READ_STATEMENT &a, const READ_STATEMENT &b) {
    return a.Key == b.Key && a.Value == b.Value;
  }
};

// GoogleTest calls this for failure messages. The value is cut to 40 characters and followed by
// its full length, as one fixture value runs to thousands.
void PrintTo(const READ_STATEMENT &s, std::ostream *os) {
  *os << s.Key.toStdString() << "=" << s.Value.left(40).toStdString() << " (" << s.Value.size() << ")";
}

// Open already leaves the reader on the first statement, so each one is stored before ReadNext
// moves on. A position is taken while its statement is current; seeking there and calling ReadNext
// gives that same statement.
std::vector<READ_STATEMENT> ReadAll(CONFIGFILE &file) {
  std::vector<READ_STATEMENT> out;
  for (; !file.IsEnd(); file.ReadNext()) out.push_back({file.GetKey(), file.GetValue(), file.GetPosition()});
  return out;
}

std::vector<READ_STATEMENT> ReadFile(const QString &path, bool cached) {
  CONFIGFILE file;
  // A failed Open gives an empty list, the same result as a file without statements; tests that
  // must tell them apart call Open themselves.
  if (!file.Open(path, cached)) return {};
  return ReadAll(file);
}

QString Fixture(const char *name) { return QStringLiteral(ZEP_FIXTURES_DIR "/forms/") + QLatin1String(name); }

// What the fixtures hold, as the direct reader gives it.
std::vector<READ_STATEMENT> Expected(bool utf16) {
  // Blanks inside keys and values survive, as the double one in "a b  c" shows. The long value has
  // 4,085 characters: the 4,095 kept of the line less the ten of "vars long=".
  std::vector<READ_STATEMENT> s = {
      {u"origin"_qs, u"topleft"_qs, 0},
      {u"font"_qs, u"Arial, 1 , b"_qs, 0},
      {u"setfont"_qs, u"1,12"_qs, 0},
      {u"units"_qs, QStringLiteral("N\u00b7m"), 0},
      {u"text"_qs, u"Value"_qs, 0},
      {u"vars two words"_qs, u"a b  c"_qs, 0},
      {u"append"_qs, u"list, x,y"_qs, 0},
      // The 5,000-character line is cut at 4,095 characters; its tail ("newpage=now...") is no
      // statement of its own.
      {u"vars long"_qs, QString(4085, u'y'), 0},
  };
  // Code page 1252 has no Cyrillic letters, so only the UTF-16 fixtures can hold this statement.
  if (utf16)
    s.push_back({u"vars ru"_qs,
                 QStringLiteral("\u0434\u043e \u043a\u0430\u043b\u0438\u0431\u0440\u043e\u0432\u043a\u0438"),
                 0});
  s.push_back({u"text"_qs, u"last"_qs, 0});
  return s;
}

class CONFIGFILE_FIXTURES : public testing::TestWithParam<const char *> {};

TEST_P(CONFIGFILE_FIXTURES, DirectAndCachedReadTheSameStatements) {
  const QString path = Fixture(GetParam());
  const bool utf16 = QString::fromLatin1(GetParam()).contains(u"utf16"_qs);
  const std::vector<READ_STATEMENT> direct = ReadFile(path, false);
  EXPECT_EQ(direct, Expected(utf16));

  // The cache keeps "empty=" as a statement with an empty value; direct reading skips it.
  std::vector<READ_STATEMENT> cached = ReadFile(path, true);
  // Guards the index below. The empty statement comes sixth, after origin, font, setfont, units
  // and text; once it is erased the cached list must match the direct one exactly.
  ASSERT_GT(cached.size(), 5u);
  EXPECT_EQ(cached[5].Key, u"empty"_qs);
  EXPECT_TRUE(cached[5].Value.isEmpty());
  cached.erase(cached.begin() + 5);
  EXPECT_EQ(cached, direct);
}

TEST_P(CONFIGFILE_FIXTURES, SeekThenReadNextReadsTheSameStatementAgain) {
  for (bool cached : {false, true}) {
    SCOPED_TRACE(cached ? "cached" : "direct");
    CONFIGFILE file;
    ASSERT_TRUE(file.Open(Fixture(GetParam()), cached));
    // The first pass collects the positions, then the loop walks them from last to first. Reading
    // one statement further each time shows that the reader carries on correctly after a seek, or
    // reaches its end after the last.
    const std::vector<READ_STATEMENT> all = ReadAll(file);
    // The reader is at its end after the last statement: a new pass starts with Rewind.
    for (size_t i = all.size(); i-- > 0;) {
      file.Rewind();
      file.Seek(all[i].Position);
      file.ReadNext();
      ASSERT_FALSE(file.IsEnd());
      // The extra parentheses keep the commas in the braces from splitting the macro's arguments.
      EXPECT_EQ((READ_STATEMENT{file.GetKey(), file.GetValue(), 0}), all[i]);
      file.ReadNext();
      if (i + 1 < all.size()) {
        EXPECT_EQ((READ_STATEMENT{file.GetKey(), file.GetValue(), 0}), all[i + 1]);
      } else {
        EXPECT_TRUE(file.IsEnd());
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Encodings, CONFIGFILE_FIXTURES,
                         testing::Values("statements_cp1252.txt", "statements_utf16.txt",
                                         "statements_utf16_bom.txt"));

TEST(ConfigFile, MissingOrEmptyFileGivesNoStatement) {
  QTemporaryDir dir;
  auto write = [&dir](const char *name, const char *text) {
    QFile f(dir.filePath(QLatin1String(name)));
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and this lambda
    // returns the file name.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    return f.fileName();
  };
  // The file exists and has lines, but only a comment and blanks, so Open must fail just as for a
  // missing file.
  const QString comments = write("comments.txt", "# only a comment\r\n\r\n   \r\n");
  const QString section = write("section.txt", "[section]\r\nkey=\r\n");
  for (bool cached : {false, true}) {
    // One object takes both failed opens, so a failure must also leave it at its end and usable
    // for another Open.
    CONFIGFILE file;
    EXPECT_FALSE(file.Open(dir.filePath(u"missing.txt"_qs), cached));
    EXPECT_TRUE(file.IsEnd());
    EXPECT_FALSE(file.Open(comments, cached));
    EXPECT_TRUE(file.IsEnd());
  }
  // A file that gave no line is not kept, so a later request tries the disk again.
  EXPECT_EQ(TEXT_FILE_CACHE::Instance().GetEntryCount(comments), 0);
  // "key=" is no statement when read directly, one with an empty value from the cache.
  EXPECT_TRUE(ReadFile(section, false).empty());
  EXPECT_EQ(ReadFile(section, true), (std::vector<READ_STATEMENT>{{u"key"_qs, QString(), 0}}));
}

TEST(ConfigFile, CachedFileChangedOnDiskIsReadAsFirstLoaded) {
  QTemporaryDir dir;
  const QString path = dir.filePath(u"form.txt"_qs);
  auto write = [&](const char *text) {
    // The file is closed, and so flushed, when f goes out of scope; the reads that follow see the
    // whole new text.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
  };
  write("text=first\n");
  EXPECT_EQ(ReadFile(path, true), (std::vector<READ_STATEMENT>{{u"text"_qs, u"first"_qs, 0}}));
  write("text=second\nbox=1,2,3,4\n");
  EXPECT_EQ(ReadFile(path, true), (std::vector<READ_STATEMENT>{{u"text"_qs, u"first"_qs, 0}}));
  EXPECT_EQ(ReadFile(path, false).size(), 2u);
  // Another spelling of the path is another entry, read from the disk as it is now.
  const QString other = dir.path() + u"/./form.txt"_qs;
  EXPECT_EQ(ReadFile(other, true).size(), 2u);
  EXPECT_EQ(TEXT_FILE_CACHE::Instance().GetEntryCount(path), 1);
}

TEST(ConfigFile, EightThreadsOpeningOnePathShareOneEntry) {
  const QString path = Fixture("statements_cp1252.txt");
  // Sized before the threads start, because each holds a reference to its own element and growth
  // would move them. No two threads write the same element, so the results need no lock.
  std::vector<std::vector<READ_STATEMENT>> results(8);
  std::vector<std::thread> threads;
  for (auto &result : results)
    threads.emplace_back([&path, &result] {
      for (int pass = 0; pass < 20; ++pass) result = ReadFile(path, true);
    });
  // The results may be read only after every thread has ended.
  for (auto &t : threads) t.join();
  EXPECT_EQ(TEXT_FILE_CACHE::Instance().GetEntryCount(path), 1);
  for (const auto &result : results) {
    // One more than the direct list, 10 against 9, for the "empty=" statement that the cache
    // keeps.
    EXPECT_EQ(result.size(), Expected(false).size() + 1);
    EXPECT_EQ(result, results.front());
  }
}

}  // namespace
