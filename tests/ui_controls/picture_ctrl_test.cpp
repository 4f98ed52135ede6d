#include "ui/controls/picture_ctrl.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTest>

#include "support/test_env.h"
#include "ui/controls/gif_decoder.h"

namespace {

// The fixtures are written by tests/fixtures/pictures/make_pictures.py, which also reports what
// each file holds; the expectations below come from that report, not from our reader.
struct Fixtures {
  QString dir;
  QJsonObject facts;
  Fixtures() {
    dir = TEST_ENV::MakeTempDir(QStringLiteral("pictures"));
    int code = -1;
    const QByteArray json = TEST_ENV::RunTool(
        QStringLiteral("python3"),
        {TEST_ENV::FixturesDir() + QStringLiteral("/pictures/make_pictures.py"), dir}, &code);
    EXPECT_EQ(code, 0);
    facts = QJsonDocument::fromJson(json).object();
  }
  QString Path(const char *name) const { return dir + QLatin1Char('/') + QLatin1String(name); }
  QJsonObject Facts(const char *name) const { return facts.value(QLatin1String(name)).toObject(); }
};

const Fixtures &Files() {
  static const Fixtures f;
  return f;
}

QList<int> Ints(const QJsonValue &v) {
  QList<int> out;
  for (const QJsonValue &x : v.toArray()) out.append(x.toInt());
  return out;
}

TEST(Picture, GifFramesAndDelaysAsWritten) {
  const Fixtures &f = Files();
  for (const char *name : {"anim3.gif", "anim3_cut.gif", "no_gce.gif"}) {
    SCOPED_TRACE(name);
    const QJsonObject facts = f.Facts(name);
    PICTURE picture;
    ASSERT_TRUE(picture.LoadFromFile(f.Path(name)));
    EXPECT_TRUE(picture.IsGif());
    EXPECT_TRUE(picture.IsAnimated());
    EXPECT_EQ(picture.GetFrameCount(), facts.value("frames").toInt());
    QList<int> delays, waits;
    for (const PICTURE::TFrame &frame : picture.GetFrames()) {
      delays.append(int(frame.Delay));
      waits.append(PICTURE::FrameWaitMs(frame));
    }
    if (facts.contains("delays")) EXPECT_EQ(delays, Ints(facts.value("delays")));
    if (facts.contains("waits")) EXPECT_EQ(waits, Ints(facts.value("waits")));
    if (facts.contains("positions")) {
      const QJsonArray positions = facts.value("positions").toArray();
      const QJsonArray sizes = facts.value("sizes").toArray();
      const QJsonArray disposals = facts.value("disposals").toArray();
      for (int i = 0; i < picture.GetFrameCount(); ++i) {
        const PICTURE::TFrame &frame = picture.GetFrames().at(i);
        EXPECT_EQ(frame.Position, QPoint(positions[i][0].toInt(), positions[i][1].toInt()));
        EXPECT_EQ(frame.Size, QSize(sizes[i][0].toInt(), sizes[i][1].toInt()));
        EXPECT_EQ(frame.Picture.size(), frame.Size);
        EXPECT_EQ(int(frame.Disposal), disposals[i].toInt());
      }
    }
  }
  PICTURE picture;
  ASSERT_TRUE(picture.LoadFromFile(f.Path("no_gce.gif")));
  EXPECT_EQ(picture.GetFrames().at(0).Delay, PICTURE::NO_DELAY);
}

TEST(Picture, BlocksBetweenControlAndImageBelongToTheFrame) {
  QFile file(Files().Path("anim3.gif"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  GIF_DECODER gif(file.readAll());
  ASSERT_TRUE(gif.ReadHeader());
  EXPECT_EQ(gif.CountFrames(), 3);
  gif.Rewind();
  GIF_DECODER::FRAME frame;
  ASSERT_TRUE(gif.ExtractNextFrame(frame));
  EXPECT_FALSE(frame.Gif.contains("lead"));  // blocks before a frame are skipped, not carried
  ASSERT_TRUE(gif.ExtractNextFrame(frame));
  EXPECT_TRUE(frame.Gif.contains("between"));
  EXPECT_TRUE(frame.Gif.startsWith("GIF89a"));
  EXPECT_TRUE(frame.Gif.endsWith(';'));
  EXPECT_EQ(frame.Delay, 4u);
  ASSERT_TRUE(gif.ExtractNextFrame(frame));
  EXPECT_FALSE(gif.ExtractNextFrame(frame));
}

TEST(Picture, SingleImagesAndFailures) {
  const Fixtures &f = Files();
  PICTURE picture;
  ASSERT_TRUE(picture.LoadFromFile(f.Path("one.gif")));
  EXPECT_TRUE(picture.IsGif());
  EXPECT_FALSE(picture.IsAnimated());
  EXPECT_EQ(picture.GetFrameCount(), 0);
  EXPECT_EQ(picture.GetSize(), QSize(4, 3));
  EXPECT_EQ(picture.GetBackgroundColour(), MakeRgb(0, 0, 255));
  EXPECT_EQ(picture.GetPath(), f.Path("one.gif"));
  EXPECT_TRUE(picture.Render());
  EXPECT_EQ(picture.GetOffscreen().pixelColor(1, 1), QColor(255, 0, 0));

  ASSERT_TRUE(picture.LoadFromFile(f.Path("wide.bmp")));  // not GIF: loaded whole
  EXPECT_FALSE(picture.IsGif());
  EXPECT_EQ(picture.GetSize(), QSize(200, 100));
  EXPECT_TRUE(picture.Render());

  picture.LoadFromFile(f.Path("gif88.gif"));  // another version is not read as GIF
  EXPECT_FALSE(picture.IsGif());

  // Without one complete image, and with a logical screen beyond what is decoded: refused.
  for (const char *name : {"cut_first.gif", "huge_screen.gif", "missing.gif"}) {
    EXPECT_FALSE(picture.LoadFromFile(f.Path(name))) << name;
    EXPECT_FALSE(picture.Render()) << name;
    EXPECT_TRUE(picture.GetPath().isEmpty()) << name;
  }
}

TEST(Picture, RefusesWhatIsNotARegularFileOrTooLarge) {
  const QString dir = TEST_ENV::MakeTempDir(QStringLiteral("refuse"));
  const QString fifo = dir + QStringLiteral("/pipe.gif");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString big = dir + QStringLiteral("/big.bmp");
  {
    QFile file(big);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QFile wide(Files().Path("wide.bmp"));
    ASSERT_TRUE(wide.open(QIODevice::ReadOnly));
    file.write(wide.readAll());
    ASSERT_TRUE(file.resize(PICTURE::MAX_FILE_BYTES + 1));  // sparse: costs no disk
  }
  PICTURE picture;
  for (const QString &path : {fifo, dir, QStringLiteral("/dev/null"), big}) {
    EXPECT_FALSE(picture.LoadFromFile(path)) << qPrintable(path);
  }
  EXPECT_TRUE(picture.LoadFromFile(Files().Path("tall.bmp")));
}

TEST(Picture, AnimationComposesFramesOnTheUserInterfaceThread) {
  PICTURE picture;
  ASSERT_TRUE(picture.LoadFromFile(Files().Path("anim3.gif")));
  EXPECT_FALSE(picture.Render());  // the frames are drawn as the animation runs
  EXPECT_TRUE(picture.IsAnimationRunning());
  const QImage &image = picture.GetOffscreen();
  EXPECT_EQ(image.pixelColor(0, 0), QColor(255, 0, 0));
  // Frame 2 (white, 2 x 2 at 2,1) is drawn over frame 1.
  ASSERT_TRUE(QTest::qWaitFor([&] { return image.pixelColor(2, 1) == QColor(255, 255, 255); }));
  EXPECT_EQ(image.pixelColor(0, 0), QColor(255, 0, 0));
  // Frame 2 asks for its area to go back to the background (blue) before frame 3 is drawn.
  ASSERT_TRUE(QTest::qWaitFor([&] { return image.pixelColor(4, 2) == QColor(0, 0, 0); }));
  EXPECT_EQ(image.pixelColor(2, 1), QColor(0, 0, 255));
  EXPECT_EQ(image.pixelColor(0, 0), QColor(255, 0, 0));
}

// A 2 x 2 logical screen whose first frame (disposal 3, "restore to previous") declares itself
// 16384 x 16384; the second frame is an ordinary 2 x 2 one at the origin.
QByteArray OversizedFrameGif() {
  // clang-format off
  const unsigned char bytes[] = {
      'G', 'I', 'F', '8', '9', 'a', 2, 0, 2, 0, 0x80, 0, 0,  // screen 2 x 2, 2-colour table
      255, 0, 0, 0, 0, 255,                                   // red, blue
      0x21, 0xF9, 4, 3 << 2, 10, 0, 0, 0,                     // control: restore to previous
      0x2C, 0, 0, 0, 0, 0x00, 0x40, 0x00, 0x40, 0,            // image 16384 x 16384 at 0,0
      2, 2, 0x44, 0x01, 0,                                    // clear, index 0, end
      0x21, 0xF9, 4, 1 << 2, 10, 0, 0, 0,                     // control: leave in place
      0x2C, 0, 0, 0, 0, 2, 0, 2, 0, 0,                        // image 2 x 2 at 0,0
      2, 2, 0x44, 0x01, 0,                                    // clear, index 0, end
      0x3B,
  };
  // clang-format on
  return QByteArray(reinterpret_cast<const char *>(bytes), sizeof bytes);
}

TEST(Picture, FrameRectanglesStayOnTheLogicalScreen) {
  const QByteArray gif = OversizedFrameGif();
  ASSERT_EQ(gif.size(), 66);
  PICTURE picture;
  ASSERT_TRUE(picture.Load(gif));
  ASSERT_TRUE(picture.IsAnimated());
  const QRect screen(QPoint(0, 0), picture.GetSize());
  EXPECT_EQ(screen.size(), QSize(2, 2));
  // Every rectangle the animation saves, restores, fills or draws is a frame's: all on the screen,
  // each frame's pixels no larger than its rectangle.
  for (const PICTURE::TFrame &frame : picture.GetFrames()) {
    ASSERT_TRUE(screen.contains(QRect(frame.Position, frame.Size))) << frame.Size.width();
    EXPECT_EQ(frame.Picture.size(), frame.Size);
  }
  EXPECT_FALSE(picture.Render());
  EXPECT_EQ(picture.GetOffscreen().size(), QSize(2, 2));
  EXPECT_EQ(picture.GetOffscreen().pixelColor(0, 0), QColor(255, 0, 0));
  // Round the loop: the first frame's area goes back to what it held before, then it is drawn again.
  QTest::qWait(250);
  EXPECT_EQ(picture.GetOffscreen().size(), QSize(2, 2));
}

TEST(Picture, UnloadDuringALongDelayStopsAtOnce) {
  {
    PICTURE picture;
    ASSERT_TRUE(picture.LoadFromFile(Files().Path("long_delay.gif")));
    EXPECT_EQ(PICTURE::FrameWaitMs(picture.GetFrames().at(0)), 655350);
    picture.Render();
    ASSERT_TRUE(picture.IsAnimationRunning());
    picture.Unload();
    EXPECT_FALSE(picture.IsAnimationRunning());
    EXPECT_EQ(picture.GetFrameCount(), 0);
    EXPECT_TRUE(picture.GetOffscreen().isNull());
    picture.Render();
    // Destroyed while the animation waits.
  }
  QTest::qWait(20);
}

TEST(Picture, AspectFitCentresInTheTargetRectangle) {
  const Fixtures &f = Files();
  QWidget window;
  struct {
    const char *file;
    bool keep;
    QWidget *target;
    QRect rect;
    QRect expected;
  } cases[] = {
      {"wide.bmp", true, &window, {10, 10, 100, 100}, {10, 35, 100, 50}},
      {"tall.bmp", true, &window, {10, 10, 100, 100}, {35, 10, 50, 100}},
      {"wide.bmp", false, &window, {10, 10, 100, 100}, {10, 10, 100, 100}},
      {"wide.bmp", true, nullptr, {10, 10, 100, 100}, {10, 10, 100, 100}},  // a printer
      {"wide.bmp", true, &window, {}, {0, 0, 200, 100}},                    // no rectangle: own size
  };
  for (const auto &c : cases) {
    PICTURE picture;
    ASSERT_TRUE(picture.LoadFromFile(f.Path(c.file)));
    if (c.keep) picture.SetKeepAspectRatio();
    picture.SetTarget(c.target, c.rect);
    EXPECT_EQ(picture.GetPaintRect(), c.expected) << c.file << " " << c.keep;
  }

  PICTURE_WND wnd;
  wnd.resize(120, 120);
  ASSERT_TRUE(wnd.LoadFromFile(f.Path("wide.bmp")));
  wnd.SetTargetRect(QRect(10, 10, 100, 100));
  wnd.SetKeepAspectRatio();
  ASSERT_TRUE(wnd.Render());
  EXPECT_EQ(wnd.GetTargetWindow(), &wnd);
  QImage shown(120, 120, QImage::Format_RGB32);
  shown.fill(Qt::magenta);
  {
    QPainter painter(&shown);
    wnd.Paint(painter);
  }
  EXPECT_EQ(shown.pixelColor(50, 34), QColor(Qt::magenta));
  EXPECT_EQ(shown.pixelColor(50, 35), QColor(0, 128, 0));
  EXPECT_EQ(shown.pixelColor(50, 84), QColor(0, 128, 0));
  EXPECT_EQ(shown.pixelColor(50, 85), QColor(Qt::magenta));
  EXPECT_EQ(wnd.grab().toImage().pixelColor(60, 60), QColor(0, 128, 0));
}

}  // namespace
