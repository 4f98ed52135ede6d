/*
 * Builds small directory trees with files, folders and symbolic links under a temporary folder and
 * compares what FILEITER gives out for them with lists worked out by hand. Walk runs an iterator
 * to its end and turns its matches into relative paths, so a test can state a whole walk as one
 * string list. The two list templates and the pattern matcher are tested by themselves, without
 * touching the disk. The trees are made before the iterator is constructed, and results are sorted
 * wherever the order inside one directory is not part of the promise.
 */
#include "foundation/file_iter.h"

#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Compares by Key alone; Tag tells items with equal keys apart, so a test can see in which order
// they were kept.
struct KEYED {
  int Key;
  char Tag;
  bool operator<(const KEYED &o) const { return Key < o.Key; }
};

template <typename T>
std::vector<T> Items(SIMPLE_LINKED_LIST<T> &list) {
  std::vector<T> out;
  // Reading by rising index also exercises the list's cursor, which GetAt moves forward from its
  // last position.
  for (int i = 0; i < list.GetCount(); ++i) out.push_back(*list.GetAt(i));
  return out;
}

void Touch(const QString &path) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << qPrintable(path);
}

void Link(const QString &target, const QString &link) {
  ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
}

// The matches of a walk, relative to the top directory; directories end with '/'.
QStringList Walk(const QString &top, const char *pattern, uint32_t flags) {
  QStringList out;
  // Stops after 999 matches, so a walk caught in a link loop fails on its size instead of hanging
  // the test.
  int guard = 0;
  for (FILEITER it(top, QString::fromLatin1(pattern), flags); !it.IsEnd() && ++guard < 1000; it.Next())
    out << it.GetFullPath().mid(top.size() + 1) + (it.IsDirectory() ? QStringLiteral("/") : QString());
  return out;
}

}  // namespace

TEST(SimpleLinkedList, InsertGetRemove) {
  SIMPLE_LINKED_LIST<char> list;
  list.Insert('a');
  list.Insert('b');
  list.Insert('n', 0);
  EXPECT_EQ(Items(list), (std::vector<char>{'n', 'a', 'b'}));
  // An index past the end appends: the list holds three items, so 'x' at 5 becomes the last, while
  // 'y' at 1 goes in front of 'a'.
  list.Insert('x', 5);
  list.Insert('y', 1);
  EXPECT_EQ(Items(list), (std::vector<char>{'n', 'y', 'a', 'b', 'x'}));
  EXPECT_EQ(*list.GetAt(3), 'b');
  EXPECT_EQ(*list.GetAt(1), 'y');  // before the cursor: from the head again
  EXPECT_EQ(list.GetAt(5), nullptr);
  EXPECT_EQ(list.GetAt(-1), nullptr);
  // Removing at an index that does not exist leaves the list as it was; only the next call takes
  // 'n' off the head.
  list.RemoveAt(9);
  list.RemoveAt(0);
  EXPECT_EQ(Items(list), (std::vector<char>{'y', 'a', 'b', 'x'}));
  list.RemoveAll();
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.GetAt(0), nullptr);

  SIMPLE_SORTED_LIST<KEYED> sorted;
  // Equal keys keep their order of insertion: 0d, then 1b before 1e, then 2a before 2c, which
  // reads "dbeac".
  for (KEYED k : {KEYED{2, 'a'}, KEYED{1, 'b'}, KEYED{2, 'c'}, KEYED{0, 'd'}, KEYED{1, 'e'}})
    sorted.AddInOrder(k);
  std::string tags;
  for (const KEYED &k : Items(sorted)) tags += k.Tag;
  EXPECT_EQ(tags, "dbeac");
}

TEST(FileIter, PatternTable) {
  // Matching ignores case and must cover the whole name. "*.*" also takes a name without a dot,
  // '?' stands for exactly one character, and '*' may match nothing.
  struct ROW {
    const char *name;
    const char *pattern;
    bool match;
  } rows[] = {
      {"a.ttf", "*.ttf", true},  {"A.TTF", "*.ttf", true},   {"a.ttf.bak", "*.ttf", false},
      {"noext", "*.*", true},    {"x", "?", true},           {"xy", "?", false},
      {"run1.txt", "run?.*", true}, {"b.txt", "*.ttf", false}, {"abc", "a*c*", true},
      {"", "*", true},
  };
  for (const ROW &r : rows)
    EXPECT_EQ(MatchesFilePattern(QString::fromLatin1(r.name), QString::fromLatin1(r.pattern)), r.match)
        << r.name << " " << r.pattern;
}

TEST(FileIter, FlagsOnATree) {
  const QString top = TEST_ENV::MakeTempDir(QStringLiteral("walk"));
  Touch(top + QStringLiteral("/a.ttf"));
  Touch(top + QStringLiteral("/b.txt"));
  Touch(top + QStringLiteral("/c.TTF"));
  QDir().mkpath(top + QStringLiteral("/sub/deeper"));
  Touch(top + QStringLiteral("/sub/d.ttf"));
  Touch(top + QStringLiteral("/sub/deeper/e.ttf"));
  QDir().mkpath(top + QStringLiteral("/x.ttf"));
  Touch(top + QStringLiteral("/x.ttf/f.ttf"));
  Link(top + QStringLiteral("/sub"), top + QStringLiteral("/linked.ttf"));  // a linked folder
  Link(top, top + QStringLiteral("/sub/loop"));                            // a loop

  auto sorted = [](QStringList l) {
    l.sort();
    return l;
  };
  // Without flags the folder x.ttf and the link linked.ttf are left out although their names
  // match.
  EXPECT_EQ(sorted(Walk(top, "*.ttf", 0)), QStringList({QStringLiteral("a.ttf"), QStringLiteral("c.TTF")}));
  EXPECT_EQ(sorted(Walk(top, "*.ttf", FILEITER_DIRECTORIES)),
            QStringList({QStringLiteral("a.ttf"), QStringLiteral("c.TTF"), QStringLiteral("linked.ttf/"),
                         QStringLiteral("x.ttf/")}));

  // Depth first: the top level's matches, then each subdirectory whole; never through a link.
  const QStringList recursive = Walk(top, "*.ttf", FILEITER_RECURSE);
  ASSERT_EQ(recursive.size(), 5);
  EXPECT_EQ(sorted(recursive.mid(0, 2)), QStringList({QStringLiteral("a.ttf"), QStringLiteral("c.TTF")}));
  const qsizetype d = recursive.indexOf(QStringLiteral("sub/d.ttf"));
  const qsizetype e = recursive.indexOf(QStringLiteral("sub/deeper/e.ttf"));
  EXPECT_GE(d, 2);
  // Nothing may come between the two, as sub is finished, deeper included, before a sibling such
  // as x.ttf is begun.
  EXPECT_EQ(e, d + 1);
  EXPECT_TRUE(recursive.contains(QStringLiteral("x.ttf/f.ttf")));

  const QStringList both = Walk(top, "*.ttf", FILEITER_DIRECTORIES | FILEITER_RECURSE);
  // The five files of the recursive walk plus linked.ttf/ and x.ttf/.
  EXPECT_EQ(both.size(), 7);
  EXPECT_LT(both.indexOf(QStringLiteral("x.ttf/")), both.indexOf(QStringLiteral("x.ttf/f.ttf")));

  // Every name, with the loop given out once as a link and never entered.
  const QStringList all = Walk(top, "*.*", FILEITER_DIRECTORIES | FILEITER_RECURSE);
  EXPECT_EQ(all.count(QStringLiteral("sub/loop/")), 1);
  // Six names at the top, three in sub (d.ttf, deeper, loop), and one each in deeper and x.ttf.
  EXPECT_EQ(all.size(), 11);
  FILEITER it(top + QStringLiteral("/sub"), QStringLiteral("loop"), FILEITER_DIRECTORIES);
  ASSERT_FALSE(it.IsEnd());
  EXPECT_TRUE(it.IsReparsePoint());
  EXPECT_TRUE(it.IsDirectory());
  EXPECT_EQ(it.GetDirectory(), top + QStringLiteral("/sub/"));
  EXPECT_EQ(it.GetShortName(), QStringLiteral("loop"));
}

TEST(FileIter, EmptyMissingAndCurrentDirectory) {
  const QString empty = TEST_ENV::MakeTempDir(QStringLiteral("walk-empty"));
  FILEITER none(empty, QStringLiteral("*.*"), FILEITER_RECURSE);
  EXPECT_TRUE(none.IsEnd());
  EXPECT_TRUE(none.GetFullPath().isNull());
  EXPECT_FALSE(none.IsDirectory());
  FILEITER missing(empty + QStringLiteral("/nothing"), QStringLiteral("*.*"), 0);
  EXPECT_TRUE(missing.IsEnd());

  Touch(empty + QStringLiteral("/here.ttf"));
  const QString saved = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(empty));
  // An empty directory means the current one. It is restored before the path is read, so the
  // expected path shows that the iterator fixed its directory when it was constructed.
  FILEITER current(QString(), QStringLiteral("*.ttf"), 0);
  QDir::setCurrent(saved);
  ASSERT_FALSE(current.IsEnd());
  EXPECT_EQ(current.GetFullPath(), QDir(empty).canonicalPath() + QStringLiteral("/here.ttf"));
  current.Next();
  EXPECT_TRUE(current.IsEnd());
}
