// The program's certificate template printed to PDF through the real devices: the blocks of the
// records present, the closing blocks once, the page count the counting pass found and the page
// numbers on every page, read back with pdftotext and pdfinfo.
#include <QRegularExpression>

#include "cert_test_fixture.h"
#include "form_pdf_support.h"
#include "support/cert_pdf.h"

namespace {

class CertPages : public CERT_DB_TEST {
 protected:
  void SetUp() override {
    if (!HavePoppler()) GTEST_SKIP() << "poppler-utils are not installed";
    CERT_DB_TEST::SetUp();
  }

  // Prints the certificate and answers the text of each page.
  QStringList Print(int32_t number) {
    CAL_CERT_FORM form;
    form.LoadCertificate(number);
    const QString pdf = Dir.filePath(QStringLiteral("cert%1.pdf").arg(number));
    EXPECT_TRUE(PrintCertificateToPdf(form, pdf)) << form.GetLastError().toStdString();
    const int pages = PdfPages(pdf);
    EXPECT_EQ(pages, form.GetTotalPages());
    QStringList texts;
    for (int page = 1; page <= pages; ++page)
      texts << QString::fromUtf8(RunTool(u"pdftotext"_qs, {u"-layout"_qs, u"-f"_qs, QString::number(page),
                                                           u"-l"_qs, QString::number(page), pdf, u"-"_qs}));
    // "Page n of m" stands on every page, with the page's own number and the counted total.
    for (int page = 1; page <= pages; ++page)
      EXPECT_TRUE(texts[page - 1].contains(QStringLiteral("Page %1 of %2").arg(page).arg(pages)))
          << "page " << page << ":\n"
          << texts[page - 1].toStdString();
    return texts;
  }

  static int Count(const QStringList &pages, const QString &text) {
    int n = 0;
    for (const QString &page : pages) n += int(page.count(text));
    return n;
  }

  // The closing blocks: the tail once on page 1, the notes once on page 2.
  static void ExpectClosingOnce(const QStringList &pages) {
    ASSERT_EQ(pages.size(), 2);
    EXPECT_EQ(Count(pages, u"Calibrated by"_qs), 1);
    EXPECT_TRUE(pages[0].contains(u"Calibrated by"_qs));
    EXPECT_EQ(Count(pages, u"Notes"_qs), 1);
    EXPECT_TRUE(pages[1].contains(u"Notes"_qs));
    EXPECT_EQ(Count(pages, u"reproduced in full"_qs), 1);
  }

  QTemporaryDir Dir;
};

INSTANTIATE_TEST_SUITE_P(Sqlite, CertPages, ::testing::Values("sqlite"));

TEST_P(CertPages, MainOnlyAndExtraResultsWithGaps) {
  Load(u"main_only.sql"_qs);
  Load(u"extras_1_3.sql"_qs);
  Load(u"extra_4.sql"_qs);
  const QStringList main = Print(101);
  ExpectClosingOnce(main);
  EXPECT_EQ(Count(main, u"Result "_qs), 1);
  EXPECT_TRUE(main[0].contains(u"As Left"_qs));
  EXPECT_TRUE(main[0].contains(u"Acme Tools Ltd"_qs));
  EXPECT_FALSE(main[1].contains(u"Remarks"_qs));

  // Extra results 1 and 3: three blocks in order, the third with extra 3's text and direction.
  const QStringList gaps = Print(102);
  ExpectClosingOnce(gaps);
  EXPECT_EQ(Count(gaps, u"Result "_qs), 3);
  const qsizetype e1 = gaps[0].indexOf(u"Run E1"_qs), e3 = gaps[0].indexOf(u"Run E3"_qs);
  EXPECT_LT(gaps[0].indexOf(u"Run main"_qs), e1);
  EXPECT_LT(e1, e3);
  EXPECT_EQ(Count(gaps, u"Counter-clockwise"_qs), 1);
  EXPECT_LT(e3, gaps[0].indexOf(u"Calibrated by"_qs));

  const QStringList fourth = Print(103);
  ExpectClosingOnce(fourth);
  EXPECT_EQ(Count(fourth, u"Result "_qs), 2);
  EXPECT_TRUE(fourth[0].contains(u"Run E4"_qs));
  EXPECT_TRUE(Messages.isEmpty()) << Messages.join(u'\n').toStdString();
}

TEST_P(CertPages, TheExtraTextsPrintOnceWithoutTheExcludedOne) {
  Load(u"main_only.sql"_qs);
  Load(u"texts.sql"_qs);
  const QStringList pages = Print(101);
  ExpectClosingOnce(pages);
  EXPECT_EQ(Count(pages, u"Remarks"_qs), 1);
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(Count(pages, QStringLiteral("Extra text number %1").arg(i)), i == 4 ? 0 : 1) << i;
  EXPECT_TRUE(pages[1].contains(u"Extra text number 9"_qs));
}

TEST_P(CertPages, TheWorstCaseFitsItsPages) {
  Load(u"worst.sql"_qs);
  const QStringList pages = Print(105);
  ExpectClosingOnce(pages);
  EXPECT_EQ(Count(pages, u"Result "_qs), 5);
  for (int extra = 1; extra <= 4; ++extra)
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Worst E%1").arg(extra)));
  // Ten reading columns, the setting column and the widest readings (one decimal at 1000 Nm).
  EXPECT_EQ(Count(pages, u"1,009.0"_qs), 2);
  static const QRegularExpression titles(u"Setting +1 +2 +3 +4 +5 +6 +7 +8 +9 +10"_qs);
  EXPECT_EQ(pages[0].count(titles), 5);
  // Every word of page 1 lies on an A4 page, above its last 25 mm (room a printer's margin takes).
  const QString pdf = Dir.filePath(u"cert105.pdf"_qs);
  double lowest = 0;
  for (const PDF_WORD &word : PdfWords(pdf, 1)) lowest = std::max(lowest, word.Bottom);
  EXPECT_LT(lowest, 2970 - 250);
  EXPECT_GT(lowest, 2000);
  // The logo heads both pages from one image object (pdfimages -list: page first, object id 11th).
  QStringList logos;
  for (const QString &row : QString::fromUtf8(RunTool(u"pdfimages"_qs, {u"-list"_qs, pdf})).split(u'\n').mid(2)) {
    const QStringList cells = row.simplified().split(u' ');
    if (cells.size() > 11 && cells[2] == u"image"_qs) logos << cells[0] + u' ' + cells[10];
  }
  ASSERT_EQ(logos.size(), 2) << logos.join(u'|').toStdString();
  EXPECT_EQ(logos[0].section(u' ', 0, 0), u"1"_qs);
  EXPECT_EQ(logos[1].section(u' ', 0, 0), u"2"_qs);
  EXPECT_EQ(logos[0].section(u' ', 1), logos[1].section(u' ', 1));
}

}  // namespace
