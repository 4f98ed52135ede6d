// The Form Cache: pictures copied into "Form Cache" in the private temporary folder and drawn
// from there, copied again only when the source differs.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>

#include "form_test_support.h"
#include "foundation/file_utils.h"

namespace {

class FORM_CACHE : public testing::Test {
 protected:
  void SetUp() override {
    FORM::ResetFormCacheSources();
    Source = Dir.filePath(u"logo.png"_qs);
    Cached = GetTempFolder() + u"Form Cache/logo.png"_qs;
    SaveImage(Source, 20);
  }
  static void SaveImage(const QString &path, int width) {
    QImage image(width, 10, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(path, "PNG"));
  }
  static int ImageWidth(const QString &path) { return QImage(path).width(); }
  // The path the picture statement drew from, with the Form Cache on or off.
  QString DrawnFrom(bool cache) {
    TEMPLATE_FILE file(u"picture="_qs + Source + u"\n"_qs);
    FORM_RECORDING_DEVICE device;
    TEST_FORM form;
    if (cache) form.UseFormCache();
    form.StartOnDC(&device, file.path());
    form.CloseOutput(true);
    const QStringList pictures = device.Filter({u"picture"_qs});
    // "picture <path> <left> <top> <right> <bottom>"; the path may hold blanks.
    return pictures.isEmpty() ? QString() : pictures[0].mid(8).section(u' ', 0, -5);
  }
  QTemporaryDir Dir;
  QString Source;
  QString Cached;
};

TEST_F(FORM_CACHE, OffUnlessTurnedOn) {
  EXPECT_EQ(DrawnFrom(false), Source);
  EXPECT_FALSE(QFileInfo::exists(Cached));
}

TEST_F(FORM_CACHE, CopiesOnceAndUsesTheCopyForTheRestOfTheRun) {
  EXPECT_EQ(DrawnFrom(true), Cached);
  EXPECT_EQ(ImageWidth(Cached), 20);
  EXPECT_EQ(QFileInfo(Cached).lastModified(), QFileInfo(Source).lastModified());
  // Copied since the program started: used without comparing, though the source changed.
  SaveImage(Source, 30);
  EXPECT_EQ(DrawnFrom(true), Cached);
  EXPECT_EQ(ImageWidth(Cached), 20);
}

TEST_F(FORM_CACHE, ALaterRunComparesSizeAndTime) {
  EXPECT_EQ(DrawnFrom(true), Cached);
  const QDateTime written = QFileInfo(Source).lastModified();
  const auto setTime = [](const QString &path, const QDateTime &time) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
  };
  // Same size, and times equal or an hour apart: the copy stands (its own bytes kept).
  for (const int apart : {0, 3600, -3600}) {
    FORM::ResetFormCacheSources();
    QFile cached(Cached);
    ASSERT_TRUE(cached.open(QIODevice::ReadWrite));
    cached.seek(cached.size() - 1);
    cached.write("X");
    cached.close();
    setTime(Cached, written.addSecs(apart));
    EXPECT_EQ(DrawnFrom(true), Cached) << apart;
    QFile check(Cached);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_TRUE(check.readAll().endsWith('X')) << apart;
  }
  // A source of another size is copied again.
  FORM::ResetFormCacheSources();
  SaveImage(Source, 30);
  EXPECT_EQ(DrawnFrom(true), Cached);
  EXPECT_EQ(ImageWidth(Cached), 30);
  // A minute apart is another file.
  FORM::ResetFormCacheSources();
  SaveImage(Dir.filePath(u"other.png"_qs), 30);
  QFile::remove(Source);
  QFile::copy(Dir.filePath(u"other.png"_qs), Source);
  setTime(Source, QFileInfo(Cached).lastModified().addSecs(60));
  QFile marked(Cached);
  ASSERT_TRUE(marked.open(QIODevice::ReadWrite));
  marked.seek(marked.size() - 1);
  marked.write("X");
  marked.close();
  EXPECT_EQ(DrawnFrom(true), Cached);
  QFile check(Cached);
  ASSERT_TRUE(check.open(QIODevice::ReadOnly));
  EXPECT_FALSE(check.readAll().endsWith('X'));
}

}  // namespace
