/*
 * Reads version resource blocks from fixture files and from the running program, and checks the
 * translation, the strings and the fixed record taken from them. FromBlock parses raw bytes,
 * HasBlock tells whether they were accepted, and the getters report by their return value whether
 * the output was filled. Damaged and shortened blocks go through the same calls as good ones.
 */
#include "foundation/version_info.h"

#include "foundation/edition.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// A fixture that cannot be opened comes back as an empty array; no failure is reported here.
QByteArray Block(const char *name) {
  QFile f(TEST_ENV::FixturesDir() + QStringLiteral("/version/") + QString::fromLatin1(name));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(VersionInfo, RawBlockWithTranslationStringsAndFixedPart) {
  const VERSION_INFO info = VERSION_INFO::FromBlock(Block("full.bin"));
  ASSERT_TRUE(info.HasBlock());
  // The language is in the high word (0x0809) and the code page in the low word (0x04B0);
  // together, as hex digits, they name the string table to search.
  EXPECT_EQ(info.GetTranslation(), 0x080904B0u);
  QString s;
  EXPECT_TRUE(info.GetString(QStringLiteral("FileVersion"), s));
  EXPECT_EQ(s, QStringLiteral("1.2.3.4"));  // from \StringFileInfo\080904B0, not the first table
  EXPECT_TRUE(info.GetString(QStringLiteral("filedescription"), s));
  EXPECT_EQ(s, QStringLiteral("Torque register"));
  // A failed lookup leaves the output alone, so a caller may set a default beforehand.
  s = QStringLiteral("unchanged");
  EXPECT_FALSE(info.GetString(QStringLiteral("LegalCopyright"), s));
  EXPECT_EQ(s, QStringLiteral("unchanged"));

  VS_FIXEDFILEINFO fixed;
  ASSERT_TRUE(info.GetFixedInfo(fixed));
  EXPECT_EQ(fixed.dwSignature, VS_FFI_SIGNATURE);
  // Each DWORD packs two 16-bit parts, the higher part first: 1.2 is 0x00010002 and 3.4 is
  // 0x00030004.
  EXPECT_EQ(fixed.dwFileVersionMS, 0x00010002u);
  EXPECT_EQ(fixed.dwFileVersionLS, 0x00030004u);
  EXPECT_EQ(fixed.dwProductVersionLS, 0x00070008u);
}

TEST(VersionInfo, MissingPartsAndDamagedBlocks) {
  VS_FIXEDFILEINFO fixed;
  fixed.dwFileFlags = 99;
  const VERSION_INFO noFixed = VERSION_INFO::FromBlock(Block("no_fixed.bin"));
  ASSERT_TRUE(noFixed.HasBlock());
  // Success alone does not mean a real record was found; the zero signature tells the difference.
  EXPECT_TRUE(noFixed.GetFixedInfo(fixed));  // declared none: a zeroed record
  EXPECT_EQ(fixed.dwFileFlags, 0u);
  EXPECT_EQ(fixed.dwSignature, 0u);

  // The only signature lies too near the end for a whole record: not read.
  EXPECT_FALSE(VERSION_INFO::FromBlock(Block("cut_fixed.bin")).GetFixedInfo(fixed));

  // Without a translation the whole block counts as absent, so the fixed record is refused too.
  const VERSION_INFO noTranslation = VERSION_INFO::FromBlock(Block("no_translation.bin"));
  EXPECT_FALSE(noTranslation.HasBlock());
  QString s;
  EXPECT_FALSE(noTranslation.GetString(QStringLiteral("FileVersion"), s));
  EXPECT_FALSE(noTranslation.GetFixedInfo(fixed));

  // Every truncation of a good block is read safely (bounds are checked, nothing runs past).
  const QByteArray full = Block("full.bin");
  for (qsizetype n = 0; n < full.size(); ++n) {
    const VERSION_INFO cut = VERSION_INFO::FromBlock(full.left(n));
    // The results are ignored, since a late cut may still leave the wanted parts whole.
    cut.GetString(QStringLiteral("FileVersion"), s);
    cut.GetFixedInfo(fixed);
  }
  QByteArray garbage = full;
  garbage[0] = char(0xFF);  // a length past the end
  garbage[1] = char(0xFF);
  EXPECT_FALSE(VERSION_INFO::FromBlock(garbage).HasBlock());
}

TEST(VersionInfo, OwnBlockFromTheBuildAndNoneForOtherFiles) {
  const VERSION_INFO own;
  ASSERT_TRUE(own.HasBlock());
  EXPECT_EQ(own.GetTranslation(), 0x040904B0u);
  QString s;
  EXPECT_TRUE(own.GetString(QStringLiteral("FileVersion"), s));
  EXPECT_EQ(s, QStringLiteral(ZEP_VERSION_TEXT));
  EXPECT_TRUE(own.GetString(QStringLiteral("CompanyName"), s));
  EXPECT_EQ(s, QString::fromLatin1(EDITION::Brand));
  VS_FIXEDFILEINFO fixed;
  ASSERT_TRUE(own.GetFixedInfo(fixed));
  EXPECT_EQ(fixed.dwFileVersionMS, (DWORD(ZEP_VERSION_MAJOR) << 16) | ZEP_VERSION_MINOR);
  // The patch number fills the high word and the fourth part is zero: patch 3 gives 0x00030000.
  EXPECT_EQ(fixed.dwFileVersionLS, DWORD(ZEP_VERSION_PATCH) << 16);

  EXPECT_TRUE(VERSION_INFO(QCoreApplication::applicationFilePath()).HasBlock());
  const VERSION_INFO other(QStringLiteral("/bin/sh"));
  EXPECT_FALSE(other.HasBlock());
  EXPECT_FALSE(other.GetString(QStringLiteral("FileVersion"), s));
  EXPECT_FALSE(other.GetFixedInfo(fixed));
}
