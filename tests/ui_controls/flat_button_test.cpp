/*
 * Pins down the geometry and hover drawing of a flat button, and when a link button hands a URL to
 * the desktop. The drawing tests compare grabs taken before and after a synthetic mouse move. The
 * link tests run in a fixture that routes four URL schemes to a recording object, so an opened
 * link becomes a list entry instead of starting a browser. The moc include at the end supplies the
 * meta-object code that the recorder's slot depends on.
 */
#include "ui/controls/flat_button.h"
#include "ui/controls/link_opener.h"
#include "ui/controls/sys_colours.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QMouseEvent>
#include <QTest>
#include <QUrl>

namespace {

void MoveTo(QWidget *w, QPoint at) {
  // No button is held, so this is a hover and not a drag. sendEvent delivers it before returning,
  // so callers can check the hot state at once.
  QMouseEvent move(QEvent::MouseMove, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &move);
}

TEST(FlatButton, ContentSizeAndLayoutFollowTheImageBand) {
  // Width is 40 + 16 + 20 = 76 with text and image, but 16 + 10 = 26 for an image alone and 30 +
  // 20 = 50 for text alone. Height is the taller part plus 10.
  EXPECT_EQ(FLAT_BUTTON::ContentSize(QSize(40, 13), QSize(16, 16)), QSize(76, 26));
  EXPECT_EQ(FLAT_BUTTON::ContentSize(QSize(0, 13), QSize(16, 16)), QSize(26, 26));
  EXPECT_EQ(FLAT_BUTTON::ContentSize(QSize(30, 13), QSize(0, 0)), QSize(50, 23));

  const QRect r(0, 0, 100, 30);
  QRect text, image;
  FLAT_BUTTON::LayoutContent(r, QSize(16, 16), false, false, &text, &image);
  // (100 - 16) / 2 = 42 and (30 - 16) / 2 = 7.
  EXPECT_EQ(image.topLeft(), QPoint(42, 7));  // centred in the whole content
  FLAT_BUTTON::LayoutContent(r, QSize(16, 16), true, false, &text, &image);
  EXPECT_EQ(text.left(), 21);                 // image width + 5
  EXPECT_EQ(image.left(), 5 + (16 - 16) / 2);
  FLAT_BUTTON::LayoutContent(r, QSize(16, 16), true, true, &text, &image);
  // QRect::right() is left + width - 1, hence the + 1. The text ends at 79, where the image band
  // starts; the image covers 79 to 94 and leaves 5 pixels at the right edge.
  EXPECT_EQ(text.right() + 1, 100 - 21);
  EXPECT_EQ(image.left(), 79);
  FLAT_BUTTON::LayoutContent(r, QSize(0, 0), true, false, &text, &image);
  EXPECT_TRUE(image.isEmpty());
  EXPECT_EQ(text, r);
}

TEST(FlatButtonRender, StyleOneShowsItsBorderOnlyWhileHot) {
  FLAT_BUTTON b;
  b.BorderStyle = 1;
  b.resize(50, 20);
  const QImage idle = b.grab().toImage();
  MoveTo(&b, QPoint(10, 10));
  ASSERT_TRUE(b.IsHot());
  const QImage hot = b.grab().toImage();
  EXPECT_EQ(hot.pixelColor(0, 0).rgb(), SYS_COLOURS::SysQColour(COLOR_BTNHIGHLIGHT).rgb());
  EXPECT_NE(idle, hot);
  b.BorderStyle = 0;
  FLAT_BUTTON solid;
  solid.resize(50, 20);
  // BorderStyle is not set on this button, so the comparison also relies on the style it is
  // constructed with.
  const QImage a = solid.grab().toImage();
  MoveTo(&solid, QPoint(10, 10));
  EXPECT_EQ(solid.grab().toImage(), a);  // style 0 tracks no hot look
}

// Receives the URLs the desktop services would open.
class URL_SINK : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> Urls;
 public slots:
  // QDesktopServices calls this by its name, so it must stay a slot and match the "Handle" string
  // in the fixture.
  void Handle(const QUrl &url) { Urls << url; }
};

struct LINK_FIXTURE : ::testing::Test {
  URL_SINK Sink;
  void SetUp() override {
    for (const char *scheme : {"https", "http", "mailto", "file"})
      QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &Sink, "Handle");
  }
  // The handlers are registered for the whole process, while Sink dies with each test's fixture,
  // so they have to be removed here.
  void TearDown() override {
    for (const char *scheme : {"https", "http", "mailto", "file"})
      QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
  }
};

TEST_F(LINK_FIXTURE, EnterKeyUpOpensSpaceDoesNotDisabledSendsNothing) {
  URLLINK_BUTTON link;
  link.setText(QStringLiteral("example.test/page"));
  link.SetUrlPrefix(QStringLiteral("https://"));
  int parentClicks = 0;
  QObject::connect(&link, &QPushButton::clicked, [&] { ++parentClicks; });
  QTest::keyClick(&link, Qt::Key_Space);
  EXPECT_TRUE(Sink.Urls.isEmpty());
  // Press and release are sent separately to show which of them opens the link; keyClick would
  // send both.
  QTest::keyPress(&link, Qt::Key_Return);
  EXPECT_TRUE(Sink.Urls.isEmpty());  // the key going down does nothing yet
  QTest::keyRelease(&link, Qt::Key_Return);
  ASSERT_EQ(Sink.Urls.size(), 1);
  EXPECT_EQ(Sink.Urls[0], QUrl(QStringLiteral("https://example.test/page")));
  QTest::mouseClick(&link, Qt::LeftButton);
  EXPECT_EQ(Sink.Urls.size(), 2);
  EXPECT_EQ(parentClicks, 0);  // opened here: the parent sees no click

  link.OpenOnClick = false;
  QTest::mouseClick(&link, Qt::LeftButton);
  EXPECT_EQ(parentClicks, 1);
  EXPECT_EQ(Sink.Urls.size(), 2);

  link.OpenOnClick = true;
  link.setEnabled(false);
  QTest::keyClick(&link, Qt::Key_Return);
  QTest::mouseClick(&link, Qt::LeftButton);
  // The result is true although the link is disabled and the sink still holds two URLs, so true
  // does not mean that something was opened.
  EXPECT_TRUE(link.OpenLink());
  EXPECT_EQ(Sink.Urls.size(), 2);
  EXPECT_EQ(parentClicks, 1);
}

TEST_F(LINK_FIXTURE, OnlyWebAndMailAddressesAreOpened) {
  URLLINK_BUTTON link;
  link.setText(QStringLiteral("ignored"));
  for (const char *bad : {"file:///etc/passwd", "/etc/passwd", "etc/passwd", "javascript:alert(1)",
                          "smb://host/share", "https://", ""}) {
    link.SetUrl(QString::fromLatin1(bad));
    QTest::keyClick(&link, Qt::Key_Return);
    // The sink has no handler for smb or javascript, so this direct check is what covers those
    // schemes.
    EXPECT_FALSE(LINK_OPENER::IsOpenable(QString::fromLatin1(bad))) << bad;
  }
  EXPECT_TRUE(Sink.Urls.isEmpty());
  link.SetUrl(QStringLiteral("mailto:lab@example.test"));
  QTest::keyClick(&link, Qt::Key_Return);
  ASSERT_EQ(Sink.Urls.size(), 1);
  EXPECT_EQ(Sink.Urls[0].scheme(), QStringLiteral("mailto"));
}

TEST(UrlLinkButton, CaptionChangeKeepsTheCentreWhenFitted) {
  QWidget parent;
  parent.resize(400, 200);
  URLLINK_BUTTON link(&parent);
  link.setGeometry(100, 50, 200, 60);
  link.setText(QStringLiteral("short"));
  link.SizeToText(nullptr, true, true);
  // Taken after the first fit, so only the caption change can move it.
  const QPoint centre = link.geometry().center();
  link.SetCaption(QStringLiteral("a rather longer caption"));
  // QRect::center() rounds to whole pixels (100 to 299 gives 199), so a switch between odd and
  // even sizes may shift it by one.
  EXPECT_LE(std::abs(link.geometry().center().x() - centre.x()), 1);
  EXPECT_LE(std::abs(link.geometry().center().y() - centre.y()), 1);
}

}  // namespace

#include "flat_button_test.moc"
