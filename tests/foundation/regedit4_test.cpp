/*
 * Imports registry text files with ImportRegFile and reads the results back through REGKEY, from a
 * store kept in a temporary folder. The input is either a fixture file or text written by the test
 * itself. The read helpers return a marker when a value is absent, so one comparison covers both a
 * wrong value and a missing one. The last test goes the other way as well: it exports a key,
 * switches to an empty store and imports the file there. The store folder belongs to a
 * process-wide instance, so the fixture sets it before a test and resets it afterwards.
 */
#include "foundation/regedit4.h"

#include "foundation/reg_regkey_interface.h"
#include "support/test_env.h"

#include <QFile>

#include <gtest/gtest.h>

#include <vector>

namespace {

class Regedit4Test : public testing::Test {
 protected:
  void SetUp() override {
    REG_REGKEY_INTERFACE::Instance().SetStoreFolder(TEST_ENV::MakeTempDir(QStringLiteral("reg4")));
    // Null selects the registry back end, so imports land in the store folder set on the line
    // before.
    SetRegkeyInterface(nullptr);
  }
  void TearDown() override { REG_REGKEY_INTERFACE::Instance().SetStoreFolder(QString()); }

  static QString Fixture(const char *name) {
    return TEST_ENV::FixturesDir() + QStringLiteral("/regedit4/") + QString::fromLatin1(name);
  }
  // Relies on ReadString leaving its argument alone when it fails, so the preset marker comes back
  // for a value that is absent or not text.
  static QString Str(const QString &path, const QString &name, HKEY root = HKEY_CURRENT_USER) {
    QString s = QStringLiteral("<missing>");
    REGKEY(root, path).ReadString(name, s);
    return s;
  }
  // The preset number plays the part of "<missing>" here. A value that really held 0xBAADF00D
  // could not be told from an absent one.
  static DWORD Dword(const QString &path, const QString &name) {
    DWORD d = 0xBAADF00D;
    REGKEY(HKEY_CURRENT_USER, path).ReadDword(name, d);
    return d;
  }
  static QByteArray Binary(const QString &path, const QString &name) {
    QByteArray b(4096, '\0');
    // Goes in as the capacity of the buffer and comes back as the number of bytes stored. The
    // resize below then makes the length part of the comparison.
    DWORD size = DWORD(b.size());
    if (!REGKEY(HKEY_CURRENT_USER, path).QueryValue(name, b.data(), &size)) return "<missing>";
    b.resize(size);
    return b;
  }
};

// Paths leave out the root, which REGKEY takes as a separate argument.
const QString DSN = QStringLiteral("Software\\ODBC\\ODBC.INI\\VornZEP2");
const QString TEST = QStringLiteral("Software\\Vorn\\Test");

}  // namespace

TEST_F(Regedit4Test, Utf16WithMarkDefinesDataSource) {
  ASSERT_TRUE(ImportRegFile(Fixture("datasource_bom.reg")));
  EXPECT_EQ(Str(DSN, QStringLiteral("Driver")),
            QStringLiteral("C:\\Program Files\\SQLite ODBC\\sqlite3odbc.dll"));
  EXPECT_EQ(Str(DSN, QStringLiteral("Database")), QStringLiteral("ZEP.sqlite"));
  EXPECT_EQ(Dword(DSN, QStringLiteral("Timeout")), 1000u);
  EXPECT_EQ(Str(QStringLiteral("Software\\ODBC\\ODBC.INI\\ODBC Data Sources"), QStringLiteral("VornZEP2")),
            QStringLiteral("SQLite3 ODBC Driver"));
  // The text runs to the last double quote of the line.
  EXPECT_EQ(Str(QStringLiteral("Software\\Vorn\\ZEP\\Settings"), QStringLiteral("Quoted")),
            QStringLiteral("say \"hi\" twice"));
}

TEST_F(Regedit4Test, Utf16WithoutMarkAndNumbers) {
  ASSERT_TRUE(ImportRegFile(Fixture("numbers_nobom.reg")));
  EXPECT_EQ(Dword(TEST, QStringLiteral("Answer")), 42u);
  // 4294967295 is 0xFFFFFFFF, the largest DWORD, so parsing into a signed 32-bit number would not
  // do.
  EXPECT_EQ(Dword(TEST, QStringLiteral("Max")), 4294967295u);
  EXPECT_EQ(Str(TEST, QStringLiteral("City")), QStringLiteral("Z\u00fcrich"));
  EXPECT_EQ(Dword(TEST, QStringLiteral("Bad")), 0xBAADF00Du);  // unreadable lines are skipped
  EXPECT_EQ(Binary(TEST, QStringLiteral("Other")), QByteArray("<missing>"));
  // An empty path reads the root key itself, where a value that belongs to no key might otherwise
  // have ended up.
  EXPECT_EQ(Dword(QString(), QStringLiteral("Orphan")), 0xBAADF00Du);
}

TEST_F(Regedit4Test, CodePage1252AndHexContinuation) {
  ASSERT_TRUE(ImportRegFile(Fixture("cp1252.reg")));
  EXPECT_EQ(Str(TEST, QStringLiteral("Caf\u00e9")), QStringLiteral("Prix 5 \u20ac \u00e9"));
  EXPECT_EQ(Binary(TEST, QStringLiteral("Hex3")), QByteArray("\x01\x02\x03\x04\x05\x06\x0a\xff", 8));
  EXPECT_EQ(Binary(TEST, QStringLiteral("Dropped")), QByteArray("<missing>"));
  EXPECT_EQ(Binary(TEST, QStringLiteral("NoBytes")), QByteArray("<missing>"));
  // The C++ literal stands for a name with a single backslash.
  EXPECT_EQ(Dword(TEST, QStringLiteral("Back\\slash")), 7u);
  // The entries missing above are left out one by one; they neither fail the import nor keep this
  // one from being read.
  EXPECT_EQ(Str(TEST, QStringLiteral("After")), QStringLiteral("still read"));
}

TEST_F(Regedit4Test, LongLinesAreReadWhole) {
  ASSERT_TRUE(ImportRegFile(Fixture("long_lines.reg")));
  const QString key = QStringLiteral("Software\\Vorn\\Long");
  const QByteArray blob = Binary(key, QStringLiteral("Blob"));
  ASSERT_EQ(blob.size(), 1300);
  // The pattern repeats after 256 bytes, so 1300 bytes are five full rounds and 20 more. A byte
  // lost or doubled where pieces of the line are joined would shift the rest and show up at its
  // index.
  for (int i = 0; i < 1300; ++i) ASSERT_EQ(uint8_t(blob[i]), uint8_t(i % 256)) << i;
  const QString text = Str(key, QStringLiteral("Text"));
  ASSERT_EQ(text.size(), 5000);
  // The text ends in a backslash, right before the closing quote, and must keep it.
  EXPECT_TRUE(text.endsWith(QStringLiteral("\\end\\")));
  EXPECT_TRUE(text.startsWith(QStringLiteral("abcdefghija")));
}

TEST_F(Regedit4Test, HeadersRootsAndBasePath) {
  const QString dir = TEST_ENV::MakeTempDir(QStringLiteral("reg4files"));
  // The file object is destroyed when the lambda returns, which flushes and closes the file before
  // ImportRegFile opens it by the returned name.
  auto write = [&](const char *name, const QByteArray &content) {
    QFile f(dir + u'/' + QString::fromLatin1(name));
    f.open(QIODevice::WriteOnly);
    f.write(content);
    return f.fileName();
  };
  const QString base = QStringLiteral("Software\\Base\\");
  // A file without content counts as a successful import of nothing, whereas a wrong header or a
  // missing file is an error.
  EXPECT_TRUE(ImportRegFile(write("empty.reg", "")));
  EXPECT_FALSE(ImportRegFile(write("wrong.reg", "REGEDIT5\r\n[HKEY_CURRENT_USER\\A]\r\n")));
  EXPECT_FALSE(ImportRegFile(dir + QStringLiteral("/missing.reg")));
  // The RELATIVE header marks a file whose brackets hold paths below a base. Empty brackets mean
  // the base key itself.
  const QString relative = write("rel.reg", "RELATIVE\\Whatever\r\n[]\r\n\"Top\"=\"t\"\r\n[\\Sub]\r\n\"In\"=dword:00000005\r\n");
  EXPECT_FALSE(ImportRegFile(relative));  // a relative file needs a base path
  EXPECT_TRUE(ImportRegFile(relative, HKEY_CURRENT_USER, &base));
  EXPECT_EQ(Str(base, QStringLiteral("Top")), QStringLiteral("t"));
  // The base ends in a backslash and the bracket text begins with one, so the path read here has
  // both.
  EXPECT_EQ(Dword(base + QStringLiteral("\\Sub"), QStringLiteral("In")), 5u);

  // An absolute file under a base path keeps its bracket text below the base.
  ASSERT_TRUE(ImportRegFile(Fixture("datasource_bom.reg"), HKEY_CURRENT_USER, &base));
  EXPECT_EQ(Str(base + QStringLiteral("HKEY_CURRENT_USER\\") + DSN, QStringLiteral("Database")),
            QStringLiteral("ZEP.sqlite"));
  EXPECT_EQ(Str(DSN, QStringLiteral("Database")), QStringLiteral("<missing>"));

  // An unknown root ends the import; what came before stays written.
  EXPECT_FALSE(ImportRegFile(Fixture("bad_root.reg")));
  EXPECT_EQ(Str(QStringLiteral("Software\\Vorn\\Partial"), QStringLiteral("First")), QStringLiteral("kept"));
  // A root name alone, with no backslash and path after it, is rejected.
  EXPECT_FALSE(ImportRegFile(write("noslash.reg", "REGEDIT4\r\n[HKEY_CURRENT_USER]\r\n")));

  const QString machine = write("hklm.reg", "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\Software\\M]\r\n\"V\"=\"m\"\r\n");
  // No root is passed; the one named in the brackets decides where the value goes.
  EXPECT_TRUE(ImportRegFile(machine));
  EXPECT_EQ(Str(QStringLiteral("Software\\M"), QStringLiteral("V"), HKEY_LOCAL_MACHINE), QStringLiteral("m"));
}

TEST_F(Regedit4Test, SinkTakesASubtreeElsewhere) {
  // The way the data-source set-up routes ODBC.INI to another store: a sink that keeps one
  // subtree and passes every other value on to the settings store.
  std::vector<REG_IMPORT_VALUE> odbc;
  const QString prefix = QStringLiteral("software\\odbc\\odbc.ini\\");
  // A sink receives each value instead of the store. Whatever it does not hand to
  // WriteRegImportValue is not written, which is why Driver is missing from the store below.
  ASSERT_TRUE(ImportRegFile(Fixture("datasource_bom.reg"), HKEY_CURRENT_USER, nullptr,
                            [&](const REG_IMPORT_VALUE &v) {
                              // The added backslash lets the key ODBC.INI itself match, while a
                              // sibling such as ODBC.INIX does not. Lower case is needed because
                              // the file may spell the path in another case than the prefix.
                              if ((v.Path + u'\\').toLower().startsWith(prefix))
                                odbc.push_back(v);
                              else
                                WriteRegImportValue(v);
                            }));
  ASSERT_EQ(odbc.size(), 4u);
  EXPECT_EQ(odbc[0].Root, HKEY_CURRENT_USER);
  EXPECT_EQ(odbc[0].Path, DSN);
  EXPECT_EQ(odbc[0].Name, QStringLiteral("Driver"));
  EXPECT_EQ(odbc[0].Type, REG_SZ);
  EXPECT_EQ(odbc[2].Type, REG_DWORD);
  EXPECT_EQ(odbc[2].Number, 1000u);
  EXPECT_EQ(Str(DSN, QStringLiteral("Driver")), QStringLiteral("<missing>"));
  EXPECT_EQ(Str(QStringLiteral("Software\\Vorn\\ZEP\\Settings"), QStringLiteral("Quoted")),
            QStringLiteral("say \"hi\" twice"));
}

TEST_F(Regedit4Test, ExportThenImportGivesTheSameValues) {
  const QString root = QStringLiteral("Software\\Vorn\\Export");
  QByteArray blob;
  // 200 bytes need about 600 characters as hex text, so the export has to continue the value over
  // several lines. The products wrap at 256, which gives 200 different bytes, zero among them.
  for (int i = 0; i < 200; ++i) blob.append(char(i * 7));
  {
    REGKEY key(HKEY_CURRENT_USER, root);
    // Backslashes, quotes and characters beyond ASCII all have to survive the file, in the name as
    // well as in the text.
    key.WriteString(QStringLiteral("Path\\Name"), QStringLiteral("C:\\Data\\x \"q\" \u00e9\u20ac"));
    key.WriteString(QStringLiteral("Empty"), QString());
    key.WriteDword(QStringLiteral("Dword\\Name"), 0x12345678);
    key.WriteBinary(QStringLiteral("Blob"), blob.constData(), DWORD(blob.size()));
    // Sub has no values of its own, so the export must go down through it to reach Deeper.
    REGKEY(HKEY_CURRENT_USER, root + QStringLiteral("\\Sub\\Deeper")).WriteDword(QStringLiteral("n"), 9);
  }
  const QString dir = TEST_ENV::MakeTempDir(QStringLiteral("reg4export"));
  for (bool absolute : {true, false}) {
    SCOPED_TRACE(absolute ? "absolute" : "relative");
    const QString file = dir + (absolute ? QStringLiteral("/abs.reg") : QStringLiteral("/rel.reg"));
    ASSERT_TRUE(REGKEY(HKEY_CURRENT_USER, root).ExportRegFile(file, absolute));

    // iconv as the oracle for the encoding; lines stay short enough for the editor.
    int code = -1;
    // Plain UTF-16 makes iconv take the byte order from the mark and drop it, so the decoded text
    // can be compared from its first character.
    const QByteArray utf8 = TEST_ENV::RunTool(QStringLiteral("iconv"),
                                              {QStringLiteral("-f"), QStringLiteral("UTF-16"),
                                               QStringLiteral("-t"), QStringLiteral("UTF-8"), file},
                                              &code);
    ASSERT_EQ(code, 0);
    const QString text = QString::fromUtf8(utf8);
    EXPECT_TRUE(text.startsWith(absolute ? QStringLiteral("REGEDIT4\r\n\r\n")
                                         : QStringLiteral("RELATIVE\\") + root + QStringLiteral("\r\n\r\n")));
    // A backslash in a name is doubled in the file, and the number is written as eight hex digits.
    EXPECT_TRUE(text.contains(QStringLiteral("\"Dword\\\\Name\"=dword:12345678\r\n")));
    for (const QString &line : text.split(QStringLiteral("\r\n"))) EXPECT_LE(line.size(), 80) << qPrintable(line);

    const QString original = REG_REGKEY_INTERFACE::Instance().StoreFolder();
    // An empty store makes sure that the values checked below can come only from the file.
    REG_REGKEY_INTERFACE::Instance().SetStoreFolder(
        TEST_ENV::MakeTempDir(absolute ? QStringLiteral("reimport1") : QStringLiteral("reimport2")));
    const QString base = root;
    // The relative file does not say where it belongs, so the key is supplied as the base. The
    // absolute file names its own place.
    ASSERT_TRUE(ImportRegFile(file, HKEY_CURRENT_USER, absolute ? nullptr : &base));
    EXPECT_EQ(Str(root, QStringLiteral("Path\\Name")), QStringLiteral("C:\\Data\\x \"q\" \u00e9\u20ac"));
    EXPECT_EQ(Str(root, QStringLiteral("Empty")), QString());
    EXPECT_EQ(Dword(root, QStringLiteral("Dword\\Name")), 0x12345678u);
    EXPECT_EQ(Binary(root, QStringLiteral("Blob")), blob);
    EXPECT_EQ(Dword(root + QStringLiteral("\\Sub\\Deeper"), QStringLiteral("n")), 9u);
    // The second round must export the original values, not the ones just imported.
    REG_REGKEY_INTERFACE::Instance().SetStoreFolder(original);
  }
}
