// The form run: passes, loops, sections, pages and the guards against templates that never end.
#include <gtest/gtest.h>

#include <QImage>
#include <QStringDecoder>

#include "form_test_support.h"
#include "foundation/log.h"

namespace {

// An owner that numbers its pages, as a certificate does.
class PAGED_FORM : public TEST_FORM {
 public:
  PAGED_FORM() { OwnerVariables[u"npage"_qs] = u"1"_qs; }
  // The first page is drawn without a Restart, so Page begins at 1 and this gives 2 for the second
  // page. The variable is set before the base call so that a pass started there already sees the
  // new number.
  void Restart(bool run) override {
    OwnerVariables[u"npage"_qs] = QString::number(++Page);
    FORM::Restart(run);
  }
  int Page = 1;
};

// Feeds a loop passes times, then lets the form leave it; runs on to the end.
void RunLoop(FORM &form, int passes) {
  // The first end of loop closes pass 1, hence the start at 1. With passes 3 the first two ends
  // only count up to 3 and the third calls FinishLoop. The count is not reset, so a second loop in
  // the same template would be left at its first end.
  int done = 1;
  while (!form.IsDone()) {
    if (form.InLoop() && form.LoopEnded()) {
      if (done < passes)
        ++done;
      else
        form.FinishLoop();
    }
    // Also needed after FinishLoop: this call carries the form on to the statements behind the
    // loop.
    form.Run();
  }
}

class FORM_LOOPS : public testing::TestWithParam<bool> {
 protected:
  // The file and the device are declared before the form, so they outlive it. The filter drops
  // page, pen and font lines, which leaves the expected lists with positions and contents only.
  QStringList RunLoopTemplate(const QString &source, int passes) {
    TEMPLATE_FILE file(source);
    FORM_RECORDING_DEVICE device;
    TEST_FORM form;
    // The way of reading has to be chosen before StartOnDC, which opens the template and already
    // runs statements.
    if (GetParam()) form.UseFileCache();
    form.StartOnDC(&device, file.path());
    RunLoop(form, passes);
    return device.Filter({u"text"_qs, u"box"_qs});
  }
};

// Counts start at 0, and pos=0,0 lands on 0, 100 and 200 as the step of 100 is added once per
// pass. The text behind the loop has no pos of its own and stays at 200, where the last pass left
// it.
TEST_P(FORM_LOOPS, OwnerDecidesThePasses) {
  EXPECT_EQ(RunLoopTemplate(
                u"origin=topleft\nloop=100,0,3\npos=0,0\ntext=%LoopXCount~\nloop=end\ntext=after\n"_qs, 3),
            (QStringList{u"text 0 0 0"_qs, u"text 100 0 1"_qs, u"text 200 0 2"_qs, u"text 200 0 after"_qs}));
}

TEST_P(FORM_LOOPS, CellsFillAlongTheRowOrDownTheColumn) {
  const QString body = u"pos=0,0\ntext=%LoopXCount~,%LoopYCount~\nloop=end\n"_qs;
  // Three cells fill a row, then the fourth goes back to x 0 and one step down. Down is negative
  // on the device, so a step of 1000 shows as -1000.
  EXPECT_EQ(
      RunLoopTemplate(u"origin=topleft\nloop=10,1000,3,1\n"_qs + body, 4),
      (QStringList{u"text 0 0 0,0"_qs, u"text 10 0 1,0"_qs, u"text 20 0 2,0"_qs, u"text 0 -1000 0,1"_qs}));
  // Here the second cell goes down first, and x moves on only after two cells.
  EXPECT_EQ(RunLoopTemplate(u"origin=topleft\nloop=10,1000,2,2\n"_qs + body, 4),
            (QStringList{u"text 0 0 0,0"_qs, u"text 0 -1000 0,1"_qs, u"text 10 0 1,0"_qs,
                         u"text 10 -1000 1,1"_qs}));
}

// In the second pass a1 is still drawn at 100, but after finishloop the same pos=0,0 gives 0 for
// b1. LoopXCount keeps its value of 1 to the end of the pass.
TEST_P(FORM_LOOPS, FinishloopDrawsTheRestOfItsPassWithoutOffsets) {
  // The owner would go on for ever: finishloop in the second pass ends the loop.
  EXPECT_EQ(RunLoopTemplate(u"origin=topleft\nloop=100,50,3\npos=0,0\ntext=a%LoopXCount~\n"
                            "if=(LoopXCount=1)\nfinishloop=now\nendif=(LoopXCount=1)\n"
                            "pos=0,0\ntext=b%LoopXCount~\nbox=0,0,10,10\nloop=end\ntext=after\n"_qs,
                            1000),
            (QStringList{u"text 0 0 a0"_qs, u"text 0 0 b0"_qs, u"box 0 0 10 -10"_qs, u"text 100 0 a1"_qs,
                         u"text 0 0 b1"_qs, u"box 0 0 10 -10"_qs, u"text 0 0 after"_qs}));
}

// The leading section=end hides nothing, and END closes a section as well as end does. The skipped
// var leaves z unset, so %z~ expands to nothing, and the skipped newpage adds no second pass.
TEST_P(FORM_LOOPS, SectionsNeverRun) {
  EXPECT_EQ(RunLoopTemplate(u"section=end\ntext=one\nsection=x\ntext=hidden\nbox=1,1,2,2\nvar z=5\n"
                            "newpage=1\nsection=END\ntext=two %z~\n"_qs,
                            1),
            (QStringList{u"text 0 0 one"_qs, u"text 0 0 two "_qs}));
}

// Every FORM_LOOPS test runs twice with the same expected list, so reading through the cache must
// not change what is drawn.
INSTANTIATE_TEST_SUITE_P(DirectAndCached, FORM_LOOPS, testing::Bool());

TEST(FormRun, WithoutPageFilterEachRunStopsAtATextAndPassesOverIt) {
  TEMPLATE_FILE file(u"text=a\nbox=1,2,3\ntext=b\nline=0,0,10,10\n"_qs);
  FORM_RECORDING_DEVICE device;
  TEST_FORM form;
  // Set before the start, because StartOnDC already runs up to the first text.
  form.PageFilter = false;
  ASSERT_TRUE(form.StartOnDC(&device, file.path()));
  // StartOnDC counts as the first run and halts at text a. The second draws the box and halts at
  // text b, the third draws the line and reaches the end.
  int runs = 1;
  for (; !form.IsDone(); ++runs) form.Run();
  EXPECT_EQ(runs, 3);
  // box with three arguments repeats the third as y2.
  EXPECT_EQ(device.Filter({u"text"_qs, u"box"_qs, u"line"_qs}),
            (QStringList{u"box 1 2 3 3"_qs, u"line 0 0 10 10"_qs}));
}

TEST(FormRun, EveryPageIsAPassFromTheFirstStatement) {
  TEMPLATE_FILE file(
      u"origin=topleft\ntext=page %npage~\nif=(%npage~<3)\nnewpage=now\nendif=(%npage~<3)\ntext=end\n"_qs);
  // Declared outside the block because the devices write their lists only when they are destroyed.
  // The form and its devices must be gone before the comparison.
  QStringList copies[2];
  {
    PAGED_FORM form;
    std::vector<std::unique_ptr<FORM_DEVICE>> devices;
    for (QStringList &copy : copies) devices.push_back(std::make_unique<KEPT_RECORDING_DEVICE>(&copy));
    ASSERT_TRUE(form.StartPrinting(std::move(devices), file.path(), u"Certificate 12"_qs, u"queue"_qs));
    // Pages 1 and 2 meet the condition, so newpage restarts the template before text=end. On page
    // 3 the condition fails, newpage is passed over and the end text is drawn.
    form.RunToEnd();
    form.CloseOutput(true);
  }
  const QStringList expected = {u"startdoc Certificate 12"_qs,
                                u"startpage"_qs,
                                u"text 0 0 page 1"_qs,
                                u"endpage"_qs,
                                u"startpage"_qs,
                                u"text 0 0 page 2"_qs,
                                u"endpage"_qs,
                                u"startpage"_qs,
                                u"text 0 0 page 3"_qs,
                                u"text 0 0 end"_qs,
                                u"endpage"_qs,
                                u"enddoc"_qs};
  EXPECT_EQ(copies[0], expected);
  EXPECT_EQ(copies[1], expected);
}

TEST(FormRun, TemplateWithoutStatementsStartsNothing) {
  TEMPLATE_FILE file(u"# nothing here\n"_qs);
  FORM_RECORDING_DEVICE device;
  TEST_FORM form;
  EXPECT_FALSE(form.StartOnDC(&device, file.path()));
  // A failed start leaves the form done, so a loop that runs until IsDone ends at once.
  EXPECT_TRUE(form.IsDone());
  EXPECT_FALSE(form.StartOnDC(nullptr, file.path()));
}

TEST(FormRun, DrawingStatementsReachTheDeviceInTenthsOfAMillimetre) {
  QTemporaryDir dir;
  const QString picture = dir.filePath(u"logo.png"_qs);
  // Only the size matters here: 200 by 100 fitted into 500 by 900 gives 500 by 250, limited by the
  // width.
  ASSERT_TRUE(QImage(200, 100, QImage::Format_RGB32).save(picture));
  TEMPLATE_FILE file(
      u"origin=topleft\nfont=Liberation Sans,1,b\nfont=Liberation Sans,1\nfont=Missing Face,2\n"
      "setfont=1,10\nlinewidth=5\nlinecolour=FF0000\nbox=100,100,600,400\nline=0,0,100,100\n"
      "filledbox=0,0,10,10,00FF00\npos=1000,500\njustify=c\ntext=abcd\npicture="_qs +
      picture + u",500,900\ntext=%FontStatus~ %PictureWidth~ %PictureHeight~\n"_qs);
  FORM_RECORDING_DEVICE device;
  // The face is listed in lower case, while the form reports it as the template spells it.
  device.MissingFaces << u"missing face"_qs;
  TEST_FORM form;
  // With the page filter on and no loop, nothing halts the form at a text, so no Run call has to
  // follow.
  form.StartOnDC(&device, file.path());
  form.CloseOutput(true);
  // Size 10 is a cell 35 high; the first definition of a number wins (bold); the box keeps the
  // black linewidth pen, the line takes the line colour; texts centre on x 1000.
  EXPECT_EQ(device.Lines,
            (QStringList{u"startpage"_qs, u"font Liberation Sans 35 700 0 0 0"_qs, u"pen 000000 5"_qs,
                         u"box 100 -100 600 -400"_qs, u"pen FF0000 5"_qs, u"line 0 0 100 -100"_qs,
                         u"pen 000000 5"_qs, u"fill 0 0 10 -10 00FF00"_qs, u"text 960 -500 abcd"_qs,
                         u"picture "_qs + picture + u" 710 -500 1210 -750"_qs, u"text 870 -500 0 500 250"_qs,
                         u"pen 000000 0"_qs, u"font default"_qs}));
  // Font 2 is reported although no setfont selects it.
  EXPECT_EQ(form.MissingFonts, QStringList{u"Missing Face"_qs});
}

// The guards: each stop writes one log line and calls the owner's hook once.
class FORM_GUARDS : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Log.Open(Dir.filePath(u"form.log"_qs), LOG_OPEN_QUIET)); }
  // Closes the log before reading it, so call this last in a test. A file that cannot be opened
  // gives an empty list, which fails the size checks.
  QStringList LogLines() {
    Log.Close(false);
    QFile file(Dir.filePath(u"form.log"_qs));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringDecoder utf16(QStringDecoder::Utf16LE);
    return QString(utf16(file.readAll())).split(u"\r\n"_qs, Qt::SkipEmptyParts);
  }
  // Declared before Log so that it is destroyed after it: the log is gone before its folder is
  // removed.
  QTemporaryDir Dir;
  LOG Log;
};

TEST_F(FORM_GUARDS, UnconditionalNewpageStopsAtThePageCap) {
  TEMPLATE_FILE file(u"text=p\nnewpage=now\ntext=never\n"_qs);
  QStringList pages;
  TEST_FORM form;
  form.SetLog(&Log);
  std::vector<std::unique_ptr<FORM_DEVICE>> devices;
  devices.push_back(std::make_unique<KEPT_RECORDING_DEVICE>(&pages));
  form.StartPrinting(std::move(devices), file.path(), u"t"_qs, u"queue"_qs);
  form.RunToEnd();
  // Once stopped, neither Run nor Restart may add a page, a second stop or another log line.
  form.Run();
  form.Restart(true);
  // The form is still alive at the checks below, so it is this call that has to delete the device
  // and thereby fill pages.
  form.CloseOutput(true);
  EXPECT_EQ(pages.count(u"startpage"_qs), FORM::MAX_PAGES);
  EXPECT_EQ(pages.count(u"endpage"_qs), FORM::MAX_PAGES);
  EXPECT_FALSE(pages.contains(u"text 0 0 never"_qs));
  ASSERT_EQ(form.Stops.size(), 1);
  EXPECT_TRUE(form.Stops[0].contains(u"500 pages"_qs)) << form.Stops[0].toStdString();
  const QStringList lines = LogLines();
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines[0].endsWith(form.Stops[0]));
}

// Loops nobody finishes: one stops at the statement budget, one whose passes each expand a full
// buffer at the expansion budget, long before its statements would run out. The next document
// starts with fresh budgets.
TEST_F(FORM_GUARDS, LoopsNobodyFinishesStopAtTheirBudgets) {
  const struct {
    QString Source;
    int64_t Budget;
    void (FORM::*Shrink)(int64_t);
  } cases[] = {
      {u"loop=10,0\ntext=x\nloop=end\n"_qs, FORM::DEFAULT_STATEMENT_BUDGET, &FORM::SetStatementBudget},
      {u"vars big="_qs + QString(4000, u'B') + u"\nloop=10,0\ntext=%big~%big~\nloop=end\n"_qs,
       FORM::DEFAULT_EXPANSION_BUDGET, &FORM::SetExpansionBudget},
  };
  for (const auto &c : cases) {
    TEMPLATE_FILE file(c.Source);
    FORM_RECORDING_DEVICE device;
    TEST_FORM form;
    // The budgets must also hold on a page that is not visible.
    form.Visible = false;
    form.SetLog(&Log);
    form.StartOnDC(&device, file.path());
    // RunToEnd never calls FinishLoop, so only a budget can end these loops.
    form.RunToEnd();
    ASSERT_EQ(form.Stops.size(), 1);
    EXPECT_TRUE(form.Stops[0].contains(QString::number(c.Budget))) << form.Stops[0].toStdString();
    // Cleared so that the last check counts the second document's stop alone.
    form.Stops.clear();
    (form.*c.Shrink)(30);
    form.StartOnDC(&device, file.path());
    form.RunToEnd();
    EXPECT_EQ(form.Stops.size(), 1);
  }
  // Two templates, each stopped once with the default budget and once with 30.
  EXPECT_EQ(LogLines().size(), 4);
}

// A template that grows a variable without end stops with its own message instead of eating
// memory and time: the cap is far above a certificate's.
TEST_F(FORM_GUARDS, AVariableThatKeepsGrowingStopsAtItsCap) {
  QString source = u"origin=topleft\n"_qs;
  // Twenty pieces of 4000 characters make 80000. MAX_VARIABLE_TEXT has to stay below that for this
  // template to reach it.
  for (int i = 0; i < 20; ++i) source += u"append=big,"_qs + QString(4000, u'A') + u'\n';
  source += u"text=end %big~\n"_qs;
  TEMPLATE_FILE file(source);
  FORM_RECORDING_DEVICE device;
  TEST_FORM form;
  form.SetLog(&Log);
  form.StartOnDC(&device, file.path());
  form.RunToEnd();
  ASSERT_EQ(form.Stops.size(), 1);
  EXPECT_TRUE(form.Stops[0].contains(u"variable big"_qs)) << form.Stops[0].toStdString();
  EXPECT_TRUE(form.Stops[0].contains(QString::number(FORM::MAX_VARIABLE_TEXT))) << form.Stops[0].toStdString();
  // The text comes after the last append, so an empty list shows that the form stopped while the
  // variable was still growing.
  EXPECT_TRUE(device.Filter({u"text"_qs}).isEmpty());
  EXPECT_EQ(LogLines().size(), 1);
}

}  // namespace
