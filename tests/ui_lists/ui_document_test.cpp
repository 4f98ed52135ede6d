// Documents opened with key records, their views, the close rule and number reading.
#include "ui/lists/ui_document.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScopeGuard>

#include "foundation/dates.h"
#include "list_control_test_support.h"
#include "support/test_env.h"
#include "ui/controls/app_message_box.h"
#include "ui/lists/ui_view.h"

namespace {

using LIST_TEST::LOCALE_GUARD;

// Both fields take part in equality, so the same ToolId with another WorkId is a different key.
struct TOOL_KEY {
  int ToolId = 0;
  QString WorkId;
  bool operator==(const TOOL_KEY &other) const { return ToolId == other.ToolId && WorkId == other.WorkId; }
};

// Opens only with a TOOL_KEY and offers the saved list's kind as a plain field, so that a test can
// set or empty it for each case.
class TOOL_DOC : public GENERAL_DOC {
 public:
  QString GetSavedListName() const override { return ListKind; }
  QString ListKind;
  TOOL_KEY Seen;

 protected:
  // Reads the key through GetKeyValue rather than from the argument, so the base class must have
  // stored its copy before this runs. A null key or a key of another type fails the open and
  // leaves Seen and the title untouched.
  bool OnOpenDocument(const DOCUMENT_KEY *key) override {
    const TOOL_KEY *tool = GetKeyValue<TOOL_KEY>();
    if (!key || !tool) return false;  // no document without its key
    Seen = *tool;
    SetTitle(QStringLiteral("Tool %1").arg(tool->ToolId));
    return true;
  }
};

// Counts how often it is asked to close and gives an answer the test can switch between calls.
class ASKING_VIEW : public UI_VIEW {
 public:
  using UI_VIEW::UI_VIEW;
  bool CanCloseView() override {
    ++Asked;
    return Answer;
  }
  bool Answer = true;
  int Asked = 0;
};

// Records the questions the documents ask and answers them.
struct MESSAGE_BOX_SPY {
  // The handler captures this, so the spy must stay in place while installed; the answer is
  // captured by value.
  explicit MESSAGE_BOX_SPY(int answer) {
    APP_MESSAGE_BOX::InstallHandler([this, answer](const QString &text, uint32_t style, uint32_t) {
      Texts << text;
      Styles.push_back(style);
      return answer;
    });
  }
  // Takes the handler out before Texts and Styles are destroyed, since a later question would
  // otherwise write into a dead object.
  ~MESSAGE_BOX_SPY() { APP_MESSAGE_BOX::InstallHandler({}); }
  QStringList Texts;
  std::vector<uint32_t> Styles;
};

// Objects released with deleteLater go only when their event is delivered. These tests run no
// event loop, so the pending deletions are carried out here for all receivers.
void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

TEST(UiDocument, KeepsItsOwnCopyOfTheKeyAndComparesKeys) {
  KEY_RECORD<TOOL_KEY> key(TOOL_KEY{12, QStringLiteral("W-1")});
  TOOL_DOC doc;
  ASSERT_TRUE(doc.OpenDocument(&key));
  key.Value.ToolId = 99;  // the caller's record changes after the open
  key.Value.WorkId = QStringLiteral("other");
  ASSERT_NE(doc.GetKeyValue<TOOL_KEY>(), nullptr);
  EXPECT_EQ(doc.GetKeyValue<TOOL_KEY>()->ToolId, 12);
  EXPECT_EQ(doc.Seen.WorkId, QStringLiteral("W-1"));
  EXPECT_EQ(doc.GetTitle(), QStringLiteral("Tool 12"));
  EXPECT_FALSE(doc.HasKey(&key));
  // A separate record with equal values matches, so keys compare by value and not by address.
  EXPECT_TRUE(doc.HasKey(std::make_unique<KEY_RECORD<TOOL_KEY>>(TOOL_KEY{12, QStringLiteral("W-1")}).get()));
  // Asking for the wrong value type gives null instead of reading the stored key as something
  // else.
  EXPECT_EQ(doc.GetKeyValue<int>(), nullptr);
  KEY_RECORD<int> number(12);
  EXPECT_FALSE(doc.HasKey(&number));  // another kind of key never matches
  EXPECT_FALSE(doc.HasKey(nullptr));

  // Whether a null key will do is up to the document class: TOOL_DOC refuses it, while the plain
  // UI_DOCUMENT opens and then matches a null key.
  TOOL_DOC keyless;
  EXPECT_FALSE(keyless.OpenDocument(nullptr));
  UI_DOCUMENT fullList;
  EXPECT_TRUE(fullList.OpenDocument(nullptr));
  EXPECT_TRUE(fullList.HasKey(nullptr));
}

TEST(UiDocument, KnowsItsViewsAndGoesWithTheLast) {
  // Allocated on the heap because the document is deleted along with its last view; the QPointer
  // turns null when that happens.
  auto *doc = new GENERAL_DOC;
  QPointer<UI_DOCUMENT> alive(doc);
  auto *first = new UI_VIEW(doc);
  auto *second = new UI_VIEW(doc);
  EXPECT_EQ(doc->GetViews().size(), 2);
  EXPECT_EQ(doc->GetFirstView(), first);
  EXPECT_EQ(first->GetDocument(), doc);
  delete first;
  FlushDeletes();
  ASSERT_TRUE(alive);
  EXPECT_EQ(doc->GetFirstView(), second);
  delete second;
  FlushDeletes();
  EXPECT_FALSE(alive);

  // A view outliving a document deleted by hand forgets it.
  auto *lone = new UI_DOCUMENT;
  // The view lives on the stack and is destroyed after lone, so it must not keep a pointer to the
  // deleted document.
  UI_VIEW view(lone);
  delete lone;
  EXPECT_EQ(view.GetDocument(), nullptr);
}

TEST(UiDocument, SaveModifiedAsksOnlyWithASavedListNameAndNeverRefuses) {
  struct CASE {
    bool Modified;
    const char *SavedName, *Kind;
    int Answer;
    bool Asks;
    const char *NameAfter;
  };
  // The first two rows differ only in the answer: No clears the saved name, Yes keeps it. Each of
  // the other rows takes away one condition (name, modified flag, kind), and then no question
  // comes and the name stays as it was.
  const CASE cases[] = {
      {true, "My tools", "Tools", IDNO, true, ""},
      {true, "My tools", "Tools", IDYES, true, "My tools"},
      {true, "", "Tools", IDNO, false, ""},
      {false, "My tools", "Tools", IDNO, false, "My tools"},
      {true, "My tools", "", IDNO, false, "My tools"},  // the kind may not be saved
  };
  for (const CASE &c : cases) {
    // A new spy for each row, so the count of questions starts from zero.
    MESSAGE_BOX_SPY spy(c.Answer);
    TOOL_DOC doc;
    doc.SetModifiedFlag(c.Modified);
    doc.SavedListName = QString::fromUtf8(c.SavedName);
    doc.ListKind = QString::fromUtf8(c.Kind);
    EXPECT_TRUE(doc.SaveModified());
    EXPECT_EQ(spy.Texts.size(), c.Asks ? 1 : 0) << c.SavedName << c.Kind;
    if (c.Asks) {
      EXPECT_EQ(spy.Texts[0], QStringLiteral("Do you want to save the changes to the selection?"));
      EXPECT_EQ(spy.Styles[0], MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    }
    EXPECT_EQ(doc.SavedListName, QString::fromUtf8(c.NameAfter));
  }
}

TEST(UiDocument, CanCloseFrameFollowsTheFirstViewOnly) {
  QMdiArea area;
  // Declared after area, so it runs while area still exists. Subwindows that survive the closing
  // are deleted by hand, and the flush then carries out the deletions still waiting.
  const auto flush = qScopeGuard([&area] {
    area.closeAllSubWindows();
    qDeleteAll(area.subWindowList());
    FlushDeletes();
  });
  auto *doc = new TOOL_DOC;
  doc->ListKind = QStringLiteral("Tools");
  auto *first = new ASKING_VIEW(doc);
  auto *second = new ASKING_VIEW(doc);
  QMdiSubWindow *frame = area.addSubWindow(first);
  area.addSubWindow(second);
  EXPECT_EQ(first->GetParentFrame(), frame);

  // The first view decides, whichever frame closes; the second view is never asked.
  EXPECT_TRUE(doc->CanCloseFrame(frame));
  EXPECT_EQ(first->Asked, 1);
  first->Answer = false;
  EXPECT_FALSE(doc->CanCloseFrame(frame));
  first->Answer = true;
  second->Answer = false;
  // The second view would refuse, yet closing its own frame succeeds because the first view now
  // agrees.
  EXPECT_TRUE(doc->CanCloseFrame(second->GetParentFrame()));
  EXPECT_EQ(second->Asked, 0);

  // A modified saved list in its last frame is asked about first, and never refuses.
  MESSAGE_BOX_SPY spy(IDNO);
  doc->SetModifiedFlag();
  doc->SavedListName = QStringLiteral("Mine");
  EXPECT_TRUE(doc->CanCloseFrame(frame));  // another frame still shows it: no question
  EXPECT_TRUE(spy.Texts.isEmpty());
  // Three calls above and this one: the first view is asked even when no question about saving
  // comes up.
  EXPECT_EQ(first->Asked, 4);
  // Removing the inner widget leaves its subwindow empty in the area and the view without a frame,
  // until the next line puts it under the first view's frame.
  area.removeSubWindow(second);
  second->setParent(frame);  // now this frame holds every view of the document
  EXPECT_TRUE(doc->CanCloseFrame(frame));
  EXPECT_EQ(spy.Texts.size(), 1);
  EXPECT_TRUE(doc->SavedListName.isEmpty());
  EXPECT_EQ(first->Asked, 5);

  // The plain document's rule asks no view.
  UI_DOCUMENT plain;
  // The document is on the stack and its view is destroyed first, so deleting itself with the last
  // view would free memory that was never allocated with new.
  plain.SetAutoDelete(false);
  ASKING_VIEW only(&plain);
  only.Answer = false;
  EXPECT_TRUE(plain.CanCloseFrame(only.GetParentFrame()));
  EXPECT_EQ(only.Asked, 0);
}

TEST(UiDocument, StatusTextOnlyAfterALoad) {
  UI_DOCUMENT doc;
  EXPECT_EQ(doc.GetStatusText(), QString());
  doc.LoadTime = TIME64(1700000000);
  QString when;
  // The expected text goes through the same formatter, so the check does not depend on the date
  // format or time zone of the machine.
  TimeToShortDateText(doc.LoadTime, when, true, true);
  EXPECT_EQ(doc.GetStatusText(), QStringLiteral("Data loaded : ") + when);
}

TEST(UiDocument, StringToDoubleReadsEitherSeparatorWhateverTheLocale) {
  // With both separators present, the last one is the decimal mark: "1.234,5" and "1,234.5" both
  // give 1234.5. A single comma is decimal too, so "1,234" is 1.234 and not 1234. Text after the
  // number is ignored, and text without a number gives 0.
  const struct {
    const char *Text;
    double Value;
  } cases[] = {
      {"1.5", 1.5},
      {"1,5", 1.5},
      {"1,234", 1.234},
      {"1.234,5", 1234.5},
      {"1,234.5", 1234.5},
      {"-2,75", -2.75},
      {"42", 42},
      {"text", 0},
      {"", 0},
      {"12 Nm", 12},
      {"1.234.567,5", 1234567.5},
  };
  for (const char *locale : {"en_GB", "de_DE"}) {
    LOCALE_GUARD guard(locale);
    for (const auto &c : cases)
      EXPECT_DOUBLE_EQ(UI_DOCUMENT::StringToDouble(QString::fromUtf8(c.Text)), c.Value)
          << locale << " " << c.Text;
  }
  // The process locale does not matter either.
  if (TEST_ENV::SetCommaDecimalLocale()) {
    EXPECT_DOUBLE_EQ(UI_DOCUMENT::StringToDouble(u"1.234,5"), 1234.5);
    EXPECT_DOUBLE_EQ(UI_DOCUMENT::StringToDouble(u"1.5"), 1.5);
    // Puts the process locale back so that later tests do not inherit the decimal comma.
    TEST_ENV::RestoreCLocale();
  }
}

}  // namespace
