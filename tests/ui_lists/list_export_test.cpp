// Exporting a list for mail: CSV read back by python3's csv, HTML by python3's html.parser, the
// attachment's file name and folder, and the hand-over to a stand-in xdg-email.
#include "ui/lists/list_export.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include "foundation/colours.h"
#include "foundation/file_utils.h"
#include "html_oracle.h"
#include "list_control_test_support.h"
#include "support/test_env.h"
#include "ui/controls/app_message_box.h"
#include "ui/lists/list_control.h"

namespace {

// The bytes go in on python's stdin and the rows come back as JSON, so quotes, commas and line
// breaks inside a cell survive the way back. Decoding as utf-8-sig drops a byte order mark, and
// newline='' leaves line breaks to the csv reader.
std::vector<QStringList> CsvRows(const QByteArray &bytes) {
  static const QString script = QStringLiteral(
      "import csv, io, json, sys\n"
      "text = sys.stdin.buffer.read().decode('utf-8-sig')\n"
      "print(json.dumps(list(csv.reader(io.StringIO(text, newline='')))))\n");
  int exitCode = -1;
  const QByteArray out =
      TEST_ENV::RunTool(QStringLiteral("python3"), {QStringLiteral("-c"), script}, &exitCode, bytes);
  // A failed run is recorded without stopping. Output that isn't JSON parses to an empty array, so
  // the caller gets no rows and must check the count before indexing.
  EXPECT_EQ(exitCode, 0);
  std::vector<QStringList> rows;
  for (const QJsonValue &row : QJsonDocument::fromJson(out).array()) {
    QStringList cells;
    for (const QJsonValue &cell : row.toArray()) cells << cell.toString();
    rows.push_back(cells);
  }
  return rows;
}

// Hidden first column; cells with a quote, a comma, a line break, a unit and Cyrillic.
void FillList(LIST_CONTROL &list) {
  // The \r before Torque is a mark for the column and not part of its title, which the tests read
  // back as plain "Torque".
  list.InsertColumns(QStringLiteral("Id\tName\t\rTorque\tNote"));
  list.AddRow(QStringLiteral("1\tSay \"hi\", please\t12.5\tline one"));
  list.AddRow(QStringLiteral("2\tКлюч\t40 N·m\t<script>"));
  list.AddRow(QStringLiteral("3\tTotal\t52.5\t"), true);
  // Both exports are expected to turn this line break into a blank: "line one line two".
  list.SetItemText(0, 3, QStringLiteral("line one\nline two"));
  // A width of 0 is what hides the Id column; no expected row below contains it.
  list.SetColumnWidth(0, 0);
}

TEST(ListExport, CsvReadsBackWithoutHiddenColumnsOrLeadingComma) {
  LIST_CONTROL list;
  FillList(list);
  const LIST_EXPORT_TABLE table = LIST_EXPORT::ReadList(list, QStringLiteral("Tools"), false, 0, 0);
  const QByteArray csv = LIST_EXPORT::WriteCsv(table);
  // Checked on the raw bytes because CsvRows strips the mark. A hidden column that left its
  // separator behind would put a comma before "Name".
  EXPECT_TRUE(csv.startsWith("\xEF\xBB\xBF\"Name\""));
  const std::vector<QStringList> rows = CsvRows(csv);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], (QStringList{"Name", "Torque", "Note"}));
  EXPECT_EQ(rows[1], (QStringList{"Say \"hi\", please", "12.5", "line one line two"}));
  EXPECT_EQ(rows[2], (QStringList{QStringLiteral("Ключ"), QStringLiteral("40 N·m"), "<script>"}));
  EXPECT_EQ(rows[3], (QStringList{"Total", "52.5", ""}));
}

// A COLORREF keeps red in its lowest byte and blue in its third, so "#FFE2D5" is passed as
// 0x00D5E2FF. Each part is widened before its shift.
int Luminance(const QString &hex) {
  const QColor colour(hex);
  BYTE h = 0, l = 0, s = 0;
  RgbToHls(COLORREF(colour.red()) | COLORREF(colour.green()) << 8 | COLORREF(colour.blue()) << 16, h, l, s);
  return l;
}

TEST(ListExport, HtmlRowsAlternateUnderADarkerHeader) {
  LIST_CONTROL list;
  FillList(list);
  // A fourth data row lets each of the two row colours appear twice.
  list.AddRow(QStringLiteral("4\tLast\t1\tx"));
  // The coloured background is off: the default colours whatever the list's are.
  const LIST_EXPORT_TABLE table =
      LIST_EXPORT::ReadList(list, QStringLiteral("Tools"), false, 0x123456, 0x654321);
  const HTML_ORACLE::PAGE page = HTML_ORACLE::Parse(LIST_EXPORT::WriteHtml(table));
  ASSERT_EQ(page.Rows.size(), 5u);
  EXPECT_EQ(HTML_ORACLE::Texts(page.Rows[0]), (QStringList{"Name", "Torque", "Note"}));
  EXPECT_EQ(HTML_ORACLE::Texts(page.Rows[2]),
            (QStringList{QStringLiteral("Ключ"), QStringLiteral("40 N·m"), "<script>"}));
  EXPECT_EQ(HTML_ORACLE::Texts(page.Rows[1])[2], QStringLiteral("line one line two"));
  for (const auto &cell : page.Rows[0]) EXPECT_EQ(cell.Tag, "th");
  // One colour for each data row, found at row - 1 because row 0 is the header. The check for five
  // rows above keeps the index inside the array.
  const char *expected[] = {"#E6E6E6", "#FFE2D5", "#E6E6E6", "#FFE2D5"};
  for (size_t row = 1; row < page.Rows.size(); ++row)
    for (const auto &cell : page.Rows[row]) EXPECT_EQ(cell.Colour, expected[row - 1]) << row;
  EXPECT_LT(Luminance(page.Rows[0][0].Colour), Luminance("#FFE2D5"));
  // With the coloured background on, the list's own colours.
  const LIST_EXPORT_TABLE coloured =
      LIST_EXPORT::ReadList(list, QStringLiteral("Tools"), true, 0x00332211, 0x00665544);
  const HTML_ORACLE::PAGE colouredPage = HTML_ORACLE::Parse(LIST_EXPORT::WriteHtml(coloured));
  // The colours were given as COLORREF values, so 0x00332211 has red 0x11, green 0x22 and blue
  // 0x33 and is written the other way round in HTML.
  EXPECT_EQ(colouredPage.Rows[1][0].Colour, "#112233");
  EXPECT_EQ(colouredPage.Rows[2][0].Colour, "#445566");
}

TEST(ListExport, TitleNamesAFileInsideAPrivateFolderOnly) {
  // The result holds no slash, backslash or pair of dots, so joined to a folder it can't lead out
  // of it.
  EXPECT_EQ(LIST_EXPORT::FileNameFromTitle(QStringLiteral("A/../B:C\\D")), QStringLiteral("A . B C D"));
  // A title that is nothing but dots falls back to a fixed name.
  EXPECT_EQ(LIST_EXPORT::FileNameFromTitle(QStringLiteral("..")), QStringLiteral("list"));
  // The naive name would land on this file and replace it.
  const QString victim = GetTempFolder() + QStringLiteral("B C D.csv");
  {
    // The inner scope closes the file, which flushes its text to disk before the attachment is
    // written.
    QFile file(victim);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("keep me");
  }
  const QString path =
      LIST_EXPORT::WriteAttachment(QStringLiteral("A/../B:C\\D"), QStringLiteral("csv"), "data");
  ASSERT_FALSE(path.isEmpty());
  EXPECT_TRUE(path.startsWith(GetTempFolder()));
  EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("A . B C D.csv"));
  // The inner QFileInfo yields the attachment's folder, the outer one its permissions. The mask
  // 0x0077 covers the group's bits (0x0070) and everyone else's (0x0007).
  EXPECT_EQ(QFileInfo(QFileInfo(path).path()).permissions() & 0x0077, 0);  // others have no access
  QFile written(path), kept(victim);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly) && kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll(), "data");
  EXPECT_EQ(kept.readAll(), "keep me");
}

// Replaces PATH for the whole process while it lives, instead of adding to it, so an installed
// mail program elsewhere isn't found. The destructor puts the old value back even when a failed
// ASSERT leaves the test early.
class PATH_GUARD {
 public:
  explicit PATH_GUARD(const QString &folder) : m_Old(qgetenv("PATH")) {
    qputenv("PATH", folder.toLocal8Bit());
  }
  ~PATH_GUARD() { qputenv("PATH", m_Old); }

 private:
  QByteArray m_Old;
};

TEST(ListExport, MailProgramGetsSubjectAndAnExistingAttachment) {
  const QString bin = TEST_ENV::MakeTempDir(QStringLiteral("bin"));
  const QString log = bin + QStringLiteral("/mail.log");
  QFile script(bin + QStringLiteral("/xdg-email"));
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  // Writes each argument on its own line, then the content of the fourth, the attachment. The
  // output is renamed into place only when complete, so the loop below, which waits just for the
  // log to exist, can't read half of it.
  script.write(
      QStringLiteral("#!/bin/sh\n{ printf '%s\\n' \"$@\"; cat \"$4\"; } > '%1.part'\nmv '%1.part' '%1'\n")
          .arg(log)
          .toUtf8());
  // Closing flushes the script; Linux also refuses to run a file that is still open for writing.
  script.close();
  script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QString sh = QFileInfo(QStringLiteral("/bin/sh")).absolutePath();
  PATH_GUARD path(bin + QLatin1Char(':') + sh);

  LIST_CONTROL list;
  FillList(list);
  EXPECT_TRUE(LIST_EXPORT::ExportByMail(
      nullptr, LIST_EXPORT::ReadList(list, QStringLiteral("Tools: due"), false, 0, 0), false));
  QElapsedTimer timer;
  // The export can return before the script has finished, so the log is polled with the event loop
  // running. After 20 seconds the open below fails the test.
  timer.start();
  while (!QFile::exists(log) && timer.elapsed() < 20000) QTest::qWait(20);
  QFile file(log);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\n"));
  // Four arguments and at least the first line of the CSV.
  ASSERT_GE(lines.size(), 5);
  EXPECT_EQ(lines[0], "--subject");
  EXPECT_EQ(lines[1], "Tools: due");
  EXPECT_EQ(lines[2], "--attach");
  // The colon becomes a blank beside the one already there, hence two blanks.
  EXPECT_TRUE(lines[3].endsWith(QStringLiteral("/Tools  due.csv"))) << lines[3].toStdString();
  EXPECT_TRUE(lines[4].contains(QStringLiteral("\"Name\",\"Torque\",\"Note\"")));  // read while it existed
}

TEST(ListExport, WithoutAMailProgramTheUserIsTold) {
  // An empty folder as the whole PATH means no program can be found by name.
  PATH_GUARD path(TEST_ENV::MakeTempDir(QStringLiteral("empty")));
  QString error;
  EXPECT_FALSE(LIST_EXPORT::SendMail(QStringLiteral("s"), QStringLiteral("/nonexistent"), &error));
  EXPECT_TRUE(error.contains(QStringLiteral("xdg-email")));
  QStringList shown;
  // Answers in the user's place and keeps the text for the checks below.
  APP_MESSAGE_BOX::InstallHandler([&shown](const QString &text, uint32_t, uint32_t) {
    shown << text;
    return IDNO;
  });
  LIST_CONTROL list;
  FillList(list);
  EXPECT_FALSE(LIST_EXPORT::ExportByMail(
      nullptr, LIST_EXPORT::ReadList(list, QStringLiteral("T"), false, 0, 0), true));
  // The handler refers to the local `shown`, so it is removed before the ASSERT that could leave
  // the test.
  APP_MESSAGE_BOX::InstallHandler({});
  ASSERT_EQ(shown.size(), 1);
  EXPECT_TRUE(shown[0].contains(QStringLiteral("No mail program"))) << shown[0].toStdString();
}

}  // namespace
