// The options preview beside the calibration options dialog: where and how large it first opens,
// the logo following the typed position and the "X", zoom clicks, and its size and zoom coming
// back in a second process.
#include <QProcess>
#include <QTest>
#include <cmath>

#include "cal_options_test_support.h"
#include "foundation/app_services.h"
#include "foundation/reg_regkey_interface.h"
#include "foundation/regkey.h"

namespace {

using D = CALIBRATION_OPTIONS_DIALOG;

// The box around the pixels of one colour in the window's picture; empty when there are none.
QRect ColourBox(QWidget *window, QColor colour) {
  const QImage image = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
  QRect box;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (qAbs(c.red() - colour.red()) < 40 && qAbs(c.green() - colour.green()) < 40 &&
          qAbs(c.blue() - colour.blue()) < 40)
        box |= QRect(x, y, 1, 1);
    }
  return box;
}

class OptionsPreview : public CAL_OPTIONS_TEST {};

INSTANTIATE_TEST_SUITE_P(Sqlite, OptionsPreview, ::testing::Values("sqlite"));

TEST_P(OptionsPreview, FirstOpensBesideTheDialogAndFollowsTheLogo) {
  PickedLogo = MakeLogo(u"green.png"_qs, QColor(0, 200, 0), QSize(200, 100));
  D dialog;
  dialog.show();
  dialog.move(40, 30);
  dialog.OnChangeLogo();
  OPTIONS_PREVIEW_WINDOW &preview = dialog.GetPreview();
  EXPECT_FALSE(preview.Exists());
  dialog.OnPreview();
  ASSERT_TRUE(preview.Exists());
  QWidget *window = preview.GetWindow();
  EXPECT_EQ(window->windowTitle(), u"Preview"_qs);
  EXPECT_EQ(window->size(), QSize(300, 400));
  EXPECT_EQ(window->pos(), dialog.frameGeometry().topRight() + QPoint(1, 0));
  EXPECT_DOUBLE_EQ(preview.GetZoomFactor(), 1.0);

  // At zoom 1.0 a centimetre is dpi / 2.54 pixels: typing From Left moves the logo that far.
  const QRect before = ColourBox(window, QColor(0, 200, 0));
  ASSERT_FALSE(before.isEmpty());
  QLineEdit *left = Control(&dialog, D::IDC_IMAGE_LEFT);
  left->selectAll();
  QTest::keyClicks(left, u"1.1"_qs);
  const QRect after = ColourBox(window, QColor(0, 200, 0));
  const double centimetre = window->logicalDpiX() / 2.54;
  EXPECT_NEAR(after.left() - before.left(), centimetre, 2.0);
  EXPECT_NEAR(after.top(), before.top(), 1.0);
  EXPECT_NEAR(after.width(), before.width(), 1.0);

  // "X" takes the logo out at once; Preview again only brings the window up.
  dialog.OnRemoveLogo();
  EXPECT_TRUE(ColourBox(window, QColor(0, 200, 0)).isEmpty());
  dialog.OnPreview();
  EXPECT_EQ(preview.GetWindow(), window);
  // The window goes with the dialog.
  dialog.OnCancel();
  EXPECT_FALSE(preview.Exists());
  EXPECT_TRUE(Messages.isEmpty()) << Messages.join(u'\n').toStdString();
}

// A template that cannot run: the preview stays white and says so once its paint is over.
TEST_P(OptionsPreview, ATemplateErrorIsShownAfterThePaint) {
  UseTemplate(u"origin=topleft\nfont=Liberation Sans,1\nsetfont=1,12\npos=100,100\ntext=Sample\n"
              "if=(1<2)\nnewpage=now\nendif=(1<2)\n"_qs);
  D dialog;
  dialog.show();
  dialog.OnPreview();
  QWidget *window = dialog.GetPreview().GetWindow();
  ASSERT_TRUE(window);
  const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_TRUE(Messages.isEmpty()) << "said inside the paint";
  for (int i = 0; i < 5 && Messages.isEmpty(); ++i) QCoreApplication::processEvents();
  ASSERT_EQ(Messages.size(), 1);
  EXPECT_TRUE(Messages[0].contains(u"500 pages"_qs)) << Messages[0].toStdString();
  QImage white(shot.size(), QImage::Format_RGB32);
  white.fill(Qt::white);
  EXPECT_EQ(shot, white);
  window->grab();
  QCoreApplication::processEvents();
  EXPECT_EQ(Messages.size(), 1);
}

TEST_P(OptionsPreview, ClicksZoomAndAStrangeStoredZoomIsKeptOrMended) {
  REGKEY key(HKEY_CURRENT_USER, APP_SERVICES::ApplicationRegistryKey());
  const struct {
    double Stored;
    double Read;
  } cases[] = {{50, 50}, {0, 1}, {std::nan(""), 1}, {-2, 1}, {0.25, 0.25}};
  for (const auto &c : cases) {
    key.WriteDouble(u"ZoomFactor"_qs, c.Stored);
    OPTIONS_PREVIEW_WINDOW preview;
    preview.LoadSettings();
    EXPECT_DOUBLE_EQ(preview.GetZoomFactor(), c.Read) << c.Stored;
  }
  key.WriteDouble(u"ZoomFactor"_qs, 1.0);
  OPTIONS_PREVIEW_WINDOW preview;
  preview.LoadSettings();
  preview.Create(nullptr, QPoint(0, 0));
  QWidget *window = preview.GetWindow();
  QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
  EXPECT_DOUBLE_EQ(preview.GetZoomFactor(), 1.5);
  QTest::mouseClick(window, Qt::LeftButton, Qt::ControlModifier, QPoint(50, 50));
  QTest::mouseClick(window, Qt::LeftButton, Qt::ShiftModifier, QPoint(50, 50));
  EXPECT_DOUBLE_EQ(preview.GetZoomFactor(), 1.5 * 2 / 3 * 2 / 3);
  // Beyond 20 a click only beeps.
  preview.Destroy();
  key.WriteDouble(u"ZoomFactor"_qs, 50);
  preview.LoadSettings();
  preview.Create(nullptr, QPoint(0, 0));
  QTest::mouseClick(preview.GetWindow(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
  EXPECT_DOUBLE_EQ(preview.GetZoomFactor(), 50);
}

// Run by SizeAndZoomComeBackInANewProcess in a child process of this executable.
class OptionsPreviewChild : public CAL_OPTIONS_TEST {};
INSTANTIATE_TEST_SUITE_P(Sqlite, OptionsPreviewChild, ::testing::Values("sqlite"));

TEST_P(OptionsPreviewChild, ReadsSizeAndZoom) {
  const QString folder = qEnvironmentVariable("ZEP_PREVIEW_CHILD_FOLDER");
  if (folder.isEmpty()) GTEST_SKIP() << "run only as the child of another test";
  REG_REGKEY_INTERFACE::Instance().SetStoreFolder(folder);
  OPTIONS_PREVIEW_WINDOW preview;
  preview.LoadSettings();
  EXPECT_DOUBLE_EQ(preview.GetZoomFactor(), 2.25);
  preview.Create(nullptr, QPoint(5, 5));
  EXPECT_EQ(preview.GetWindow()->size(), QSize(420, 510));
}

TEST_P(OptionsPreview, SizeAndZoomComeBackInANewProcess) {
  {
    D dialog;
    dialog.show();
    dialog.OnPreview();
    QWidget *window = dialog.GetPreview().GetWindow();
    ASSERT_TRUE(window);
    window->resize(420, 510);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    // Closed by the user: a new window comes from what was kept.
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(dialog.GetPreview().Exists());
    dialog.OnPreview();
    ASSERT_TRUE(dialog.GetPreview().Exists());
    EXPECT_EQ(dialog.GetPreview().GetWindow()->size(), QSize(420, 510));
  }  // the dialog ends: the window goes with it and keeps its size and zoom once more

  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(u"ZEP_PREVIEW_CHILD_FOLDER"_qs, REG_REGKEY_INTERFACE::Instance().StoreFolder());
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(), {u"--gtest_filter=Sqlite/OptionsPreviewChild.*"_qs});
  ASSERT_TRUE(child.waitForFinished(60000));
  const QByteArray output = child.readAll();
  EXPECT_EQ(child.exitCode(), 0) << output.constData();
  EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
}

}  // namespace
