// The statistics page's text byte for byte: sections under several separator pairs (a
// non-ASCII thousands separator among them), with and without a target, one reading, none, and
// units with markup, against a page stored in tests/fixtures/lists; and a long page of
// 30,000 readings against the digest of the page as it was first stored.
#include "ui/lists/reading_statistics.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>

#include "foundation/locale_numbers.h"
#include "support/test_env.h"
#include "test_paths.h"
#include "ui/lists/html_file.h"

namespace {

QByteArray ReadAll(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Readings of every size the page formats differently (below 1 to above 10,000), signed, made by
// exact arithmetic so the page is the same on every machine.
DOUBLE_ARRAY Readings(int count, double scale) {
  DOUBLE_ARRAY values;
  for (int i = 0; i < count; ++i) {
    const double v = scale * (1 + double((i * 7919) % 100003) / 997.0);
    values.Add(i % 5 == 0 ? -v : v);
  }
  return values;
}

struct SEPARATORS {
  char16_t Decimal;
  char16_t Thousands;
};

class ReadingStatisticsPage : public ::testing::Test {
 protected:
  void TearDown() override {
    SetDecimalSeparator(u'.');
    SetThousandsSeparator(u',');
  }
  QString Path() const { return TEST_ENV::MakeTempDir(QStringLiteral("stats")) + QStringLiteral("/page.htm"); }
};

TEST_F(ReadingStatisticsPage, SectionsMatchTheStoredPageByteForByte) {
  const QString path = Path();
  HTML_FILE file;
  ASSERT_TRUE(file.Open(path, QStringLiteral("T<1> & \u00E9"), false, 0x336699));
  file.BeginTable({{250, 'r'}, {250, 'l'}});
  for (const SEPARATORS s : {SEPARATORS{u'.', u','}, SEPARATORS{u',', u'.'}, SEPARATORS{u',', u'\u00A0'},
                             SEPARATORS{u'.', u'\u2019'}, SEPARATORS{u'.', 0}}) {
    SetDecimalSeparator(s.Decimal);
    SetThousandsSeparator(s.Thousands);
    WriteStatisticsSection(422, 301, file, Readings(40, 0.37), QStringLiteral("N\u00B7m"), 5, 4, 6, true);
    WriteStatisticsSection(422, 301, file, Readings(25, 1234.5), QStringLiteral("<b>&"), 3000, 500, 800, false);
    WriteStatisticsSection(422, 301, file, Readings(12, 17.25), QString(), 0, 4, 6, true);
    WriteStatisticsSection(422, 301, file, Readings(1, 99.5), QStringLiteral("lbf\u00B7in"), 100, 4, 6, true);
    WriteStatisticsSection(422, 301, file, DOUBLE_ARRAY(), QStringLiteral("N\u00B7m"), 100, 4, 6, true);
  }
  file.EndTable();
  file.Close();
  const QByteArray page = ReadAll(path);
  const QByteArray stored = ReadAll(QStringLiteral(ZEP_FIXTURES_DIR "/lists/statistics_page.htm"));
  ASSERT_FALSE(stored.isEmpty());
  EXPECT_EQ(page, stored) << "written to " << path.toStdString();
}

TEST_F(ReadingStatisticsPage, LongPageMatchesTheStoredDigest) {
  const QString path = Path();
  HTML_FILE file;
  ASSERT_TRUE(file.Open(path, QStringLiteral("B-1"), false, 0x336699));
  file.BeginTable({{250, 'r'}, {250, 'l'}});
  WriteStatisticsSection(422, 301, file, Readings(30000, 2.5), QStringLiteral("N\u00B7m"), 250, 4, 6, true);
  file.EndTable();
  file.Close();
  const QByteArray page = ReadAll(path);
  EXPECT_EQ(QCryptographicHash::hash(page, QCryptographicHash::Sha256).toHex().toStdString(), "97ac3fac8d5e286b11a5617c58271ff523c48ebff64f1d4e34427164109e2a78")
      << page.size() << " bytes written to " << path.toStdString();
}

}  // namespace
