/*
 * Checks REGKEY, the typed reader and writer of registry values, on top of a store kept in a
 * temporary folder. Calls on a REGKEY go to whichever back end is current at that moment: the
 * registry store by default, or one pushed over it. The tests cover types and sizes, case folding,
 * deletion, threads and a second process working on the same folder. Both the store folder and the
 * current back end are process-wide state, so the fixture sets them before each test.
 */
#include "foundation/regkey.h"

#include "foundation/reg_regkey_interface.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace {

const QString KEY = QStringLiteral("Software\\Vorn\\ZEP\\Test");

// Keeps the folder path so that a test can set the same store again or hand it to a child process.
class RegkeyTest : public testing::Test {
 protected:
  void SetUp() override {
    Folder = TEST_ENV::MakeTempDir(QStringLiteral("registry"));
    REG_REGKEY_INTERFACE::Instance().SetStoreFolder(Folder);
    SetRegkeyInterface(nullptr);
  }
  void TearDown() override { REG_REGKEY_INTERFACE::Instance().SetStoreFolder(QString()); }
  QString Folder;
};

// A back end that stores nothing and counts calls, to see which one is current.
class COUNTING_BACKEND : public REGKEY_INTERFACE {
 public:
  // Counts calls of all five operations together; the tests look only at the total.
  int Calls = 0;
  bool EnumValue(HKEY, const QString &, DWORD, QString &, DWORD *, void *, DWORD *) override {
    // The comma operator counts the call and then gives the result. Reads and deletions report
    // failure because nothing is stored, while SetValue reports success so that writers see a
    // normal write.
    return ++Calls, false;
  }
  bool QueryValue(HKEY, const QString &, const QString &, DWORD *, void *, DWORD *) override {
    return ++Calls, false;
  }
  bool SetValue(HKEY, const QString &, const QString &, DWORD, const void *, DWORD) override {
    return ++Calls, true;
  }
  bool DeleteKeyTree(HKEY, const QString &, const QString &) override { return ++Calls, false; }
  bool DeleteValue(HKEY, const QString &, const QString &) override { return ++Calls, false; }
};

}  // namespace

TEST_F(RegkeyTest, TypesSizesAndReaders) {
  REGKEY key(HKEY_CURRENT_USER, KEY);
  ASSERT_TRUE(key.WriteString(QStringLiteral("Empty"), QString()));
  ASSERT_TRUE(key.WriteString(QStringLiteral("Text"), QStringLiteral("Caf\u00e9 \u0141")));
  const uint8_t four[4] = {0x2A, 0, 0, 0};
  const uint8_t eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_TRUE(key.WriteBinary(QStringLiteral("Bin4"), four, 4));
  ASSERT_TRUE(key.WriteBinary(QStringLiteral("Bin8"), eight, 8));
  ASSERT_TRUE(key.WriteBinary(QStringLiteral("Bin0"), nullptr, 0));
  ASSERT_TRUE(key.WriteDword(QStringLiteral("Two"), 2));
  ASSERT_TRUE(key.WriteDword(QStringLiteral("D512"), 512));
  // As an unsigned number this is 4294897296, or 0xFFFEEE90; the short and int readers below turn
  // it back into signed values.
  ASSERT_TRUE(key.WriteDword(QStringLiteral("Neg"), DWORD(-70000)));
  ASSERT_TRUE(key.WriteDouble(QStringLiteral("Pi"), 3.14159265358979));

  DWORD size = 0;
  // With a null buffer the call only reports the size needed. An empty text still takes 2 bytes,
  // for its UTF-16 terminator.
  EXPECT_TRUE(key.QueryValue(QStringLiteral("Empty"), nullptr, &size));
  EXPECT_EQ(size, 2u);
  EXPECT_TRUE(key.QueryValue(QStringLiteral("Text"), nullptr, &size));
  EXPECT_EQ(size, 14u);  // six characters and the terminator

  QString s = QStringLiteral("unchanged");
  EXPECT_TRUE(key.ReadString(QStringLiteral("Empty"), s));
  EXPECT_EQ(s, QString());
  EXPECT_TRUE(key.ReadString(QStringLiteral("Text"), s));
  EXPECT_EQ(s, QStringLiteral("Caf\u00e9 \u0141"));
  s = QStringLiteral("unchanged");
  EXPECT_FALSE(key.ReadString(QStringLiteral("Two"), s));  // a number is not text
  EXPECT_FALSE(key.ReadString(QStringLiteral("Bin0"), s));
  EXPECT_EQ(s, QStringLiteral("unchanged"));

  DWORD d = 7;
  // Binary data of exactly four bytes is accepted as a DWORD, lowest byte first: 2A 00 00 00 is
  // 42. Eight bytes are refused, and the variable keeps its old value.
  EXPECT_TRUE(key.ReadDword(QStringLiteral("Bin4"), d));
  EXPECT_EQ(d, 42u);
  d = 7;
  EXPECT_FALSE(key.ReadDword(QStringLiteral("Bin8"), d));
  EXPECT_FALSE(key.ReadDword(QStringLiteral("Text"), d));
  EXPECT_EQ(d, 7u);

  bool b = false;
  EXPECT_TRUE(key.ReadBool(QStringLiteral("Two"), b));
  EXPECT_TRUE(b);
  // Only the low byte counts. 512 is 0x200 with a low byte of zero and reads as false, although
  // the number is not zero; 2 reads as true.
  EXPECT_TRUE(key.ReadBool(QStringLiteral("D512"), b));
  EXPECT_FALSE(b);
  int16_t sh = 0;
  EXPECT_TRUE(key.ReadShort(QStringLiteral("Neg"), sh));
  // The upper half is cut off without an error: 0xFFFEEE90 leaves 0xEE90, which is -4464 as a
  // signed short.
  EXPECT_EQ(sh, int16_t(uint16_t(DWORD(-70000))));
  int i = 0;
  EXPECT_TRUE(key.ReadInt(QStringLiteral("Neg"), i));
  EXPECT_EQ(i, -70000);

  double pi = 0;
  EXPECT_TRUE(key.ReadDouble(QStringLiteral("Pi"), pi));
  // Compared exactly, because a double has to come back with the same bits and not merely close.
  EXPECT_EQ(pi, 3.14159265358979);
  uint8_t buf[8] = {};
  // An empty value counts as a failure here, and so does one larger than the buffer; there is no
  // partial read.
  EXPECT_FALSE(key.ReadBinary(QStringLiteral("Bin0"), buf, 8));  // empty value
  EXPECT_FALSE(key.ReadBinary(QStringLiteral("Bin8"), buf, 4));  // does not fit
  EXPECT_TRUE(key.ReadBinary(QStringLiteral("Bin8"), buf, 8));
  EXPECT_EQ(std::memcmp(buf, eight, 8), 0);
}

TEST_F(RegkeyTest, MissingKeyReadsFalseAndWriteCreatesPath) {
  REGKEY missing(HKEY_CURRENT_USER, QStringLiteral("Software\\Nobody\\Here"));
  DWORD d = 99;
  EXPECT_FALSE(missing.ReadDword(QStringLiteral("X"), d));
  EXPECT_EQ(d, 99u);
  EXPECT_FALSE(missing.Open());
  // The write creates the whole path, even though Open has just failed on this same object. The
  // parent then lists the new key.
  EXPECT_TRUE(missing.WriteDword(QStringLiteral("X"), 5));
  REGKEY parent(HKEY_CURRENT_USER, QStringLiteral("Software\\Nobody"));
  QString sub;
  EXPECT_TRUE(parent.EnumSubkey(0, sub));
  EXPECT_EQ(sub, QStringLiteral("Here"));
}

TEST_F(RegkeyTest, PathsAndNamesFoldCaseAndKeepSeparators) {
  REGKEY lower(HKEY_CURRENT_USER, QStringLiteral("software\\zentu\\zep"));
  ASSERT_TRUE(lower.WriteString(QStringLiteral("LastFile"), QStringLiteral("a")));
  ASSERT_TRUE(lower.WriteString(QStringLiteral("C:\\Data\\x/y"), QStringLiteral("slashes")));
  // The characters =, %, [ and ] are there to show that a name survives being written to the store
  // file and read back further down.
  ASSERT_TRUE(lower.WriteDword(QStringLiteral("a=b%c[d]"), 3));

  REGKEY upper(HKEY_CURRENT_USER, QStringLiteral("Software\\Zentu\\ZEP"));
  QString s;
  EXPECT_TRUE(upper.ReadString(QStringLiteral("LASTFILE"), s));
  EXPECT_EQ(s, QStringLiteral("a"));
  EXPECT_TRUE(upper.ReadString(QStringLiteral("c:\\data\\X/Y"), s));
  EXPECT_EQ(s, QStringLiteral("slashes"));
  EXPECT_FALSE(upper.ReadString(QStringLiteral("C:/Data/x/y"), s));  // '\' and '/' differ

  // Replacing through another case keeps one value, under the name first written.
  ASSERT_TRUE(upper.WriteString(QStringLiteral("lastfile"), QStringLiteral("b")));
  QString name;
  // Holds the capacity of the buffer on the way in.
  DWORD size = 64;
  char data[64];
  EXPECT_TRUE(upper.EnumValue(0, name, data, &size));
  EXPECT_EQ(name, QStringLiteral("LastFile"));
  DWORD d = 0;
  // Three values were written, so they have the indexes 0 to 2, and index 3 is past the end. Had
  // the replacement added a fourth value, index 3 would succeed.
  EXPECT_TRUE(upper.EnumDwordValue(2, name, d));
  EXPECT_EQ(name, QStringLiteral("a=b%c[d]"));
  EXPECT_FALSE(upper.EnumValue(3, name, data, &size));

  // A separate root is a separate store.
  REGKEY machine(HKEY_LOCAL_MACHINE, QStringLiteral("software\\zentu\\zep"));
  EXPECT_FALSE(machine.ReadString(QStringLiteral("LastFile"), s));
  // After the cache is dropped the values come back from the file exactly.
  REG_REGKEY_INTERFACE::Instance().SetStoreFolder(Folder);
  EXPECT_TRUE(upper.ReadString(QStringLiteral("LASTFILE"), s));
  EXPECT_EQ(s, QStringLiteral("b"));
  EXPECT_TRUE(upper.ReadDword(QStringLiteral("A=B%C[D]"), d));
  EXPECT_EQ(d, 3u);
}

TEST_F(RegkeyTest, DeleteKeyTreeAndValues) {
  // Child gets no value of its own; it exists only because of the keys written below it.
  REGKEY(HKEY_CURRENT_USER, KEY + QStringLiteral("\\Child\\A\\B")).WriteDword(QStringLiteral("x"), 1);
  REGKEY(HKEY_CURRENT_USER, KEY + QStringLiteral("\\Child\\C")).WriteDword(QStringLiteral("y"), 2);
  REGKEY(HKEY_CURRENT_USER, KEY + QStringLiteral("\\ChildX")).WriteDword(QStringLiteral("z"), 3);
  REGKEY key(HKEY_CURRENT_USER, KEY);
  // The name is matched without regard to case, and the keys at all depths below it go too.
  EXPECT_TRUE(key.DeleteKeyTree(QStringLiteral("CHILD")));
  EXPECT_FALSE(key.DeleteKeyTree(QStringLiteral("Child")));  // gone now
  DWORD d = 0;
  EXPECT_FALSE(REGKEY(HKEY_CURRENT_USER, KEY + QStringLiteral("\\Child\\A\\B")).ReadDword(QStringLiteral("x"), d));
  EXPECT_FALSE(REGKEY(HKEY_CURRENT_USER, KEY + QStringLiteral("\\Child")).Open());
  // A sibling whose name starts the same way stays.
  EXPECT_TRUE(REGKEY(HKEY_CURRENT_USER, KEY + QStringLiteral("\\ChildX")).ReadDword(QStringLiteral("z"), d));

  REGKEY sibling(HKEY_CURRENT_USER, KEY + QStringLiteral("\\ChildX"));
  EXPECT_TRUE(sibling.DeleteValue(QStringLiteral("Z")));
  EXPECT_FALSE(sibling.DeleteValue(QStringLiteral("z")));
}

TEST_F(RegkeyTest, PushAndPopNest) {
  // The back ends are local objects that are pushed by address, so both must be popped before the
  // test ends.
  COUNTING_BACKEND a;
  COUNTING_BACKEND b;
  // Created before the pushes, yet its calls reach the new back ends: the current one is looked up
  // at each call and not kept from construction.
  REGKEY key(HKEY_CURRENT_USER, KEY);
  PushRegkeyInterface(&a);
  PushRegkeyInterface(&b);
  key.WriteDword(QStringLiteral("v"), 1);
  EXPECT_EQ(b.Calls, 1);
  QString sub;
  // REGKEY_INTERFACE has no function to list subkeys, so this fails while another back end is
  // current.
  EXPECT_FALSE(key.EnumSubkey(0, sub));  // registry-only operation
  PopRegkeyInterface();
  key.WriteDword(QStringLiteral("v"), 1);
  // A count of 1 shows that the earlier write went to the top back end alone and was not passed
  // down.
  EXPECT_EQ(a.Calls, 1);
  PopRegkeyInterface();
  EXPECT_EQ(GetRegkeyInterface(), static_cast<REGKEY_INTERFACE *>(&REG_REGKEY_INTERFACE::Instance()));
  PopRegkeyInterface();  // unmatched: stays on the registry
  EXPECT_EQ(GetRegkeyInterface(), static_cast<REGKEY_INTERFACE *>(&REG_REGKEY_INTERFACE::Instance()));
}

TEST_F(RegkeyTest, ThreadsWriteWithoutLosingValues) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      // Each thread has its own REGKEY and its own subkey; what they share is the store behind
      // them. A save that dropped another thread's changes would show up as a missing value.
      REGKEY key(HKEY_CURRENT_USER, KEY + QStringLiteral("\\T%1").arg(t));
      // There are fewer than 100 values per thread, so t * 100 + i is different for each one and a
      // mix-up between threads is noticed.
      for (int i = 0; i < 25; ++i) key.WriteDword(QStringLiteral("v%1").arg(i), DWORD(t * 100 + i));
    });
  }
  for (auto &t : threads) t.join();
  for (int t = 0; t < 4; ++t) {
    REGKEY key(HKEY_CURRENT_USER, KEY + QStringLiteral("\\T%1").arg(t));
    for (int i = 0; i < 25; ++i) {
      DWORD d = 0;
      ASSERT_TRUE(key.ReadDword(QStringLiteral("v%1").arg(i), d));
      EXPECT_EQ(d, DWORD(t * 100 + i));
    }
  }
}

// Run by SecondProcessReadsWhatFirstWrote in a child process of this executable.
TEST(RegkeyChild, ReadsAndWrites) {
  const QString folder = qEnvironmentVariable("ZEP_REGKEY_CHILD_FOLDER");
  // In an ordinary run the variable is not set and the test is skipped. It does not use the
  // fixture, whose SetUp would point the store at a new folder of its own.
  if (folder.isEmpty()) GTEST_SKIP() << "run only as the child of another test";
  REG_REGKEY_INTERFACE::Instance().SetStoreFolder(folder);
  // The path and the name FROMPARENT are spelled in another case than the parent used, so case
  // folding is checked on data loaded from the file.
  REGKEY key(HKEY_CURRENT_USER, QStringLiteral("software\\vorn\\zep\\test"));
  QString s;
  DWORD d = 0;
  double x = 0;
  ASSERT_TRUE(key.ReadString(QStringLiteral("FROMPARENT"), s));
  EXPECT_EQ(s, QStringLiteral("written \u00e9\\/"));
  ASSERT_TRUE(key.ReadDword(QStringLiteral("Number"), d));
  EXPECT_EQ(d, 0xDEADBEEFu);
  ASSERT_TRUE(key.ReadDouble(QStringLiteral("Double"), x));
  EXPECT_EQ(x, -0.1);
  ASSERT_TRUE(key.WriteString(QStringLiteral("FromChild"), QStringLiteral("child")));
}

TEST_F(RegkeyTest, SecondProcessReadsWhatFirstWrote) {
  REGKEY key(HKEY_CURRENT_USER, KEY);
  ASSERT_TRUE(key.WriteString(QStringLiteral("FromParent"), QStringLiteral("written \u00e9\\/")));
  ASSERT_TRUE(key.WriteDword(QStringLiteral("Number"), 0xDEADBEEFu));
  ASSERT_TRUE(key.WriteDouble(QStringLiteral("Double"), -0.1));
  QString s;
  // This read matters beyond its result: it makes the parent load the store, so the last read of
  // the test has to notice that the file has changed since.
  EXPECT_FALSE(key.ReadString(QStringLiteral("FromChild"), s));  // cached before the child runs

  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("ZEP_REGKEY_CHILD_FOLDER"), Folder);
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  // Starts this same executable again, with a filter that leaves just the child test.
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=RegkeyChild.ReadsAndWrites")});
  // Waits up to 60 seconds. The parent must not read on before the child has written its value.
  ASSERT_TRUE(child.waitForFinished(60000));
  const QByteArray output = child.readAll();
  EXPECT_EQ(child.exitCode(), 0) << output.constData();
  // The exit code alone is not enough, since a skipped test also ends with 0. The summary line
  // proves that the child test really ran and passed.
  EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();

  // The store folder is not set again here, so the new value has to get past what the parent had
  // cached.
  EXPECT_TRUE(key.ReadString(QStringLiteral("fromchild"), s));
  EXPECT_EQ(s, QStringLiteral("child"));
}
