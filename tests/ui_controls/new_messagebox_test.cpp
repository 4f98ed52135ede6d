/*
 * Exercises the message box at two levels. The static helpers that turn a style word into buttons,
 * icon and layout are checked with plain numbers, while real boxes are run modally and driven by
 * synthetic keys and clicks. A modal call blocks, so the actions are queued on a zero timer first
 * and run inside the box's own event loop. Button texts, the help handler and the copy-and-pin
 * switch are shared by the whole class, so a test that changes one puts it back before it ends.
 */
#include "ui/controls/app_message_box.h"
#include "ui/controls/flat_button.h"
#include "ui/controls/new_messagebox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

using IDS = std::vector<int>;

// Reduces a button set to its ids in display order, so that one comparison checks both which
// buttons exist and how they are arranged.
IDS IdsOf(const NEW_MESSAGEBOX::BUTTON_SET &set) {
  IDS ids;
  for (const auto &b : set.Buttons) ids.push_back(b.Id);
  return ids;
}

TEST(MessageBoxStyles, ButtonSetsDefaultsAndEscapes) {
  // One row per style word. An Escape of -1 means that no button answers Escape, as with Yes/No; a
  // lone OK button answers it itself, even with Help beside it. A default-button flag pointing
  // past the last button falls back to the first: MB_YESNO with MB_DEFBUTTON3 gives IDYES. The
  // unassigned types 13 and 15 are treated as plain OK.
  struct CASE {
    uint32_t Style;
    IDS Buttons;
    int Default;
    int Escape;
  } cases[] = {
      {MB_OK, {IDOK}, IDOK, IDOK},
      {MB_OKCANCEL, {IDOK, IDCANCEL}, IDOK, IDCANCEL},
      {MB_OKCANCEL | MB_DEFBUTTON2, {IDOK, IDCANCEL}, IDCANCEL, IDCANCEL},
      {MB_ABORTRETRYIGNORE, {IDABORT, IDRETRY, IDIGNORE}, IDABORT, -1},
      {MB_YESNOCANCEL, {IDYES, IDNO, IDCANCEL}, IDYES, IDCANCEL},
      {MB_YESNOCANCEL | MB_DEFBUTTON2, {IDYES, IDNO, IDCANCEL}, IDNO, IDCANCEL},
      {MB_YESNOCANCEL | MB_YESTOALL | MB_NOTOALL, {IDYES, IDYESTOALL, IDNO, IDNOTOALL, IDCANCEL}, IDYES, IDCANCEL},
      {MB_YESNO, {IDYES, IDNO}, IDYES, -1},
      {MB_YESNO | MB_YESTOALL | MB_NOTOALL, {IDYES, IDYESTOALL, IDNO, IDNOTOALL}, IDYES, -1},
      {MB_YESNO | MB_YESTOALL, {IDYES, IDYESTOALL, IDNO}, IDYES, -1},
      {MB_RETRYCANCEL, {IDRETRY, IDCANCEL}, IDRETRY, IDCANCEL},
      {MB_CANCELTRYCONTINUE, {IDCANCEL, IDTRYAGAIN, IDCONTINUE}, IDCANCEL, IDCANCEL},
      {MB_CONTINUEABORT, {IDCONTINUE, IDABORT}, IDCONTINUE, -1},
      {MB_SKIPSKIPALLCANCEL, {IDSKIP, IDSKIPALL, IDCANCEL}, IDSKIP, IDCANCEL},
      {MB_IGNOREIGNOREALLCANCEL, {IDIGNORE, IDIGNOREALL, IDCANCEL}, IDIGNORE, IDCANCEL},
      {13, {IDOK}, IDOK, IDOK},
      {15 | MB_ICONSTOP, {IDOK}, IDOK, IDOK},
      {MB_OK | MB_DEFBUTTON4, {IDOK}, IDOK, IDOK},  // only one button: OK stays the default
      {MB_YESNO | MB_DEFBUTTON3, {IDYES, IDNO}, IDYES, -1},
      {MB_YESNO | 0x700, {IDYES, IDNO}, IDYES, -1},
      {MB_OK | MB_HELP, {IDOK, IDHELP}, IDOK, IDOK},
      {MB_YESNO | MB_HELP | MB_DEFBUTTON2, {IDYES, IDNO, IDHELP}, IDNO, -1},
  };
  for (const CASE &c : cases) {
    const auto set = NEW_MESSAGEBOX::BuildButtonSet(c.Style, {});
    // The style is printed in hex because the loop has no other way to tell which row failed.
    EXPECT_EQ(IdsOf(set), c.Buttons) << std::hex << c.Style;
    EXPECT_EQ(set.DefaultId, c.Default) << std::hex << c.Style;
    EXPECT_EQ(set.EscapeId, c.Escape) << std::hex << c.Style;
  }
  // The last flag marks the button that answers Escape: only 103 has it, and the three-button set
  // below reports 103 as its EscapeId.
  const std::vector<NEW_MESSAGEBOX::USER_BUTTON> user = {
      {101, "Save", false, false}, {102, "Print", false, false}, {103, "Discard", false, true}, {104, "Four", false, false}};
  // The style decides how many entries are taken from the front of the list, so two of the four
  // are used here and the rest are ignored.
  EXPECT_EQ(IdsOf(NEW_MESSAGEBOX::BuildButtonSet(MB_USERBUTTONS2, user)), (IDS{101, 102}));
  const auto three = NEW_MESSAGEBOX::BuildButtonSet(MB_USERBUTTONS3 | MB_DEFBUTTON2, user);
  EXPECT_EQ(IdsOf(three), (IDS{101, 102, 103}));
  EXPECT_EQ(three.DefaultId, 102);
  EXPECT_EQ(three.EscapeId, 103);
  EXPECT_EQ(three.Buttons[2].Text, QStringLiteral("Discard"));
  EXPECT_EQ(IdsOf(NEW_MESSAGEBOX::BuildButtonSet(MB_USERBUTTONS4, user)), (IDS{101, 102, 103, 104}));
}

TEST(MessageBoxStyles, IconsAndButtonTexts) {
  // A style without icon bits gets the information icon, so having no icon must be asked for with
  // one of the otherwise unused values.
  EXPECT_EQ(NEW_MESSAGEBOX::EffectiveIconBits(MB_OK), MB_ICONINFORMATION);
  EXPECT_EQ(NEW_MESSAGEBOX::EffectiveIconBits(MB_ICONEXCLAMATION), MB_ICONEXCLAMATION);
  EXPECT_EQ(NEW_MESSAGEBOX::EffectiveIconBits(0x50), 0x50u);  // 0x50-0xF0: no icon
  EXPECT_EQ(NEW_MESSAGEBOX::ButtonText(IDNO), QStringLiteral("&No"));
  EXPECT_EQ(NEW_MESSAGEBOX::ButtonText(IDCONTINUE), QStringLiteral("C&ontinue"));
  // An id without a text yields a question mark rather than an empty label.
  EXPECT_EQ(NEW_MESSAGEBOX::ButtonText(12), QStringLiteral("?"));
  // Two overrides in a row show that the later one wins, and that the reset returns to the
  // built-in text instead of the first override. Without the reset, later tests would see the
  // changed label.
  NEW_MESSAGEBOX::SetButtonText(IDOK, QStringLiteral("Fine"));
  NEW_MESSAGEBOX::SetButtonText(IDOK, QStringLiteral("Agreed"));
  EXPECT_EQ(NEW_MESSAGEBOX::ButtonText(IDOK), QStringLiteral("Agreed"));
  NEW_MESSAGEBOX::ResetButtonTexts();
  EXPECT_EQ(NEW_MESSAGEBOX::ButtonText(IDOK), QStringLiteral("&OK"));
}

TEST(MessageBoxLayout, FormulasHoldForInjectedUnits) {
  // 1.5 pixels per horizontal and 1.625 per vertical dialog unit: H(8) = 12, H(4) = 6,
  // V(8) = 13, V(4) = 6.
  NEW_MESSAGEBOX::LAYOUT_INPUT in;
  // Units are thousandths of a pixel, which keeps the arithmetic in integers: 8 * 1500 / 1000 =
  // 12.
  in.UnitsX = 1500;
  in.UnitsY = 1625;
  in.Icon = QSize(32, 32);
  in.Text = QSize(200, 26);
  in.Button = QSize(75, 23);
  in.ButtonCount = 2;
  auto out = NEW_MESSAGEBOX::LayOut(in);
  EXPECT_EQ(out.Client, QSize(280, 98));
  EXPECT_EQ(out.Icon, QPoint(12, 13));
  // Across: margin 12 + icon 32 + gap 12 = 56. Down: 13 + (32 - 26) / 2 = 16.
  EXPECT_EQ(out.Text, QPoint(56, 16));  // centred on the taller icon
  ASSERT_EQ(out.Buttons.size(), 2u);
  // The row is 75 + 6 + 75 = 156 wide, so centring gives (280 - 156) / 2 = 62 and the second
  // button starts at 62 + 75 + 6 = 143.
  EXPECT_EQ(out.Buttons[0], QPoint(62, 65));
  EXPECT_EQ(out.Buttons[1], QPoint(143, 65));
  in.RightButtons = true;
  // Right-aligned, the same row ends one margin before the edge: 280 - 12 - 156 = 112.
  EXPECT_EQ(NEW_MESSAGEBOX::LayOut(in).Buttons[0], QPoint(112, 65));

  NEW_MESSAGEBOX::LAYOUT_INPUT check;
  check.UnitsX = 1500;
  check.UnitsY = 1625;
  check.Text = QSize(100, 13);
  check.CheckBox = QSize(150, 16);
  check.Button = QSize(75, 23);
  out = NEW_MESSAGEBOX::LayOut(check);
  // Here the check box sets the width, not the text: it is indented by 18 on both sides, 18 + 150
  // + 18 = 186.
  EXPECT_EQ(out.Client, QSize(186, 96));
  EXPECT_EQ(out.Text, QPoint(12, 13));
  EXPECT_EQ(out.CheckBox, QPoint(18, 37));
  EXPECT_EQ(out.Buttons[0], QPoint(55, 63));

  // A short text still leaves room for every button; copy and pin widen the box.
  NEW_MESSAGEBOX::LAYOUT_INPUT many = check;
  many.CheckBox = QSize();
  many.Text = QSize(10, 13);
  many.ButtonCount = 4;
  EXPECT_EQ(NEW_MESSAGEBOX::LayOut(many).Client.width(), 3 * 6 + 4 * 75 + 24);
  many.CopyAndPin = true;
  many.PinWidth = 26;
  EXPECT_EQ(NEW_MESSAGEBOX::LayOut(many).Client.width(), 3 * 6 + 4 * 75 + 24 + 75 + 6 + 50);

  // The label 100 x 30 grows by 12 and 2. The label 30 x 13 would come to only 42 x 15 that way,
  // so the minimum size applies instead.
  EXPECT_EQ(NEW_MESSAGEBOX::ButtonSize(1500, 1625, QSize(30, 13)), QSize(78, 24));
  EXPECT_EQ(NEW_MESSAGEBOX::ButtonSize(1500, 1625, QSize(100, 30)), QSize(112, 32));
  EXPECT_EQ(NEW_MESSAGEBOX::MaxTextWidth(1024, 32, 1500, false), 556);
  EXPECT_EQ(NEW_MESSAGEBOX::MaxTextWidth(1024, 0, 1500, 20), 592);
}

// Finds the visible box among the top-level windows, for tests where the box is created inside the
// call and no reference to it is at hand. Returns null when none is open.
NEW_MESSAGEBOX *OpenBox() {
  for (QWidget *w : QApplication::topLevelWidgets())
    if (auto *b = qobject_cast<NEW_MESSAGEBOX *>(w); b && b->isVisible()) return b;
  return nullptr;
}

// Runs the box and acts on it once it is open; a box the actions leave open ends with 0.
int RunBox(NEW_MESSAGEBOX &box, const std::function<void(NEW_MESSAGEBOX &)> &act,
        const QString &check = QString(), bool *state = nullptr) {
  // Queued before the modal call, since nothing after that call runs until the box has closed.
  // Using the box as context drops the timer if the box is destroyed first.
  QTimer::singleShot(0, &box, [&box, act] {
    act(box);
    // Keeps a failed assertion or a forgotten answer from hanging the run: an ASSERT leaves only
    // the action, and the box would otherwise wait forever.
    if (box.isVisible()) box.done(0);
  });
  return check.isNull() ? box.DoModal() : box.DoModalWithCheckBox(check, state);
}

TEST(MessageBoxKeys, YesNoIgnoresEscapeAndCloseAndEnterOnNoAnswersNo) {
  NEW_MESSAGEBOX box(nullptr, QStringLiteral("Delete the tool?"), QStringLiteral("Zep"),
                     MB_YESNO | MB_ICONQUESTION | MB_NOBEEP);
  const int result = RunBox(box, [](NEW_MESSAGEBOX &b) {
    EXPECT_EQ(b.DefaultId(), IDYES);
    EXPECT_FALSE(b.windowFlags() & Qt::WindowCloseButtonHint);
    QTest::keyClick(b.ButtonById(IDYES), Qt::Key_Escape);
    EXPECT_TRUE(b.isVisible());
    b.close();
    EXPECT_TRUE(b.isVisible());
    QPushButton *no = b.ButtonById(IDNO);
    // Focus moves to No while Yes stays the default, so the result tells whether Enter follows the
    // focused button.
    no->setFocus();
    QTest::keyClick(no, Qt::Key_Return);
  });
  EXPECT_EQ(result, IDNO);
}

TEST(MessageBoxKeys, OkAnswersEnterAndEscapeAndHelpLeavesTheBoxOpen) {
  NEW_MESSAGEBOX plain(nullptr, QStringLiteral("Done."), QString(), MB_OK | MB_NOBEEP);
  EXPECT_EQ(RunBox(plain, [](NEW_MESSAGEBOX &b) { QTest::keyClick(b.ButtonById(IDOK), Qt::Key_Escape); }), IDOK);
  NEW_MESSAGEBOX enter(nullptr, QStringLiteral("Done."), QString(), MB_OK | MB_NOBEEP);
  EXPECT_EQ(RunBox(enter, [](NEW_MESSAGEBOX &b) { QTest::keyClick(b.ButtonById(IDOK), Qt::Key_Return); }), IDOK);

  uint32_t helped = 0;
  // The handler captures a local by reference, so it is removed again before the test returns.
  NEW_MESSAGEBOX::SetHelpHandler([&](uint32_t id) { helped = id; });
  NEW_MESSAGEBOX help(nullptr, QStringLiteral("Help?"), QString(), MB_OKCANCEL | MB_HELP | MB_NOBEEP, 77);
  const int result = RunBox(help, [](NEW_MESSAGEBOX &b) {
    EXPECT_EQ(b.Buttons().back().Id, IDHELP);
    b.ButtonById(IDHELP)->click();
    EXPECT_TRUE(b.isVisible());
    // The key goes to the OK button, yet Escape must answer Cancel whichever button has the focus.
    QTest::keyClick(b.ButtonById(IDOK), Qt::Key_Escape);
  });
  NEW_MESSAGEBOX::SetHelpHandler(nullptr);
  EXPECT_EQ(helped, 77u);
  EXPECT_EQ(result, IDCANCEL);
}

TEST(MessageBoxCheck, StateIsShownAndWrittenBackAndEnterOnItAnswersTheDefault) {
  // Starts as true and is cleared in the box, so both directions are covered: a state not passed
  // in fails inside the box, one not written back fails at the end.
  bool state = true;
  NEW_MESSAGEBOX box(nullptr, QStringLiteral("Question"), QString(), MB_YESNOCANCEL | MB_NOBEEP);
  const int result = RunBox(
      box,
      [](NEW_MESSAGEBOX &b) {
        ASSERT_NE(b.CheckBoxControl(), nullptr);
        EXPECT_TRUE(b.CheckBoxControl()->isChecked());
        b.CheckBoxControl()->setChecked(false);
        b.CheckBoxControl()->setFocus();
        QTest::keyClick(b.CheckBoxControl(), Qt::Key_Return);
      },
      QStringLiteral("Don't show this message again"), &state);
  EXPECT_EQ(result, IDYES);
  EXPECT_FALSE(state);
}

TEST(MessageBoxCheck, RememberedAnswerIsUsedNextTimeButCancelIsNotRemembered) {
  const QString key = QStringLiteral("Software\\Zentu\\ZEP\\Questions");
  const QString check = QStringLiteral("Don't show this message again");
  // Must be called before the box is shown, as it only schedules the tick and the click for the
  // next box to open.
  auto tickAnd = [](int id) {
    QTimer::singleShot(0, [id] {
      NEW_MESSAGEBOX *b = OpenBox();
      ASSERT_NE(b, nullptr);
      b->CheckBoxControl()->setChecked(true);
      b->ButtonById(id)->click();
    });
  };
  tickAnd(IDNO);
  EXPECT_EQ(APP_MESSAGE_BOX::ShowWithMemory(QStringLiteral("Sync now?"), MB_YESNOCANCEL | MB_NOBEEP,
                                            key, QString(), check),
            IDNO);
  {
    // No box this time: a box would be closed by this timer with 0. The timer dies with the
    // block, so it cannot touch the next box.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
      if (NEW_MESSAGEBOX *b = OpenBox()) b->done(0);
    });
    guard.start(0);
    EXPECT_EQ(APP_MESSAGE_BOX::ShowWithMemory(QStringLiteral("Sync now?"), MB_YESNOCANCEL | MB_NOBEEP,
                                              key, QString(), check),
              IDNO);
  }
  tickAnd(IDCANCEL);
  EXPECT_EQ(APP_MESSAGE_BOX::ShowWithMemory(QStringLiteral("Other?"), MB_YESNOCANCEL | MB_NOBEEP,
                                            key, QStringLiteral("Other"), check),
            IDCANCEL);
  // Cancel was ticked just before with the same arguments. Getting Yes now proves that the box
  // opened again instead of repeating a stored Cancel.
  tickAnd(IDYES);
  EXPECT_EQ(APP_MESSAGE_BOX::ShowWithMemory(QStringLiteral("Other?"), MB_YESNOCANCEL | MB_NOBEEP,
                                            key, QStringLiteral("Other"), check),
            IDYES);
}

TEST(MessageBoxCopy, ClipboardGetsExactlyTheMessageText) {
  // The line break, the accents and the ampersand must survive; an ampersand is easily lost where
  // labels treat it as a shortcut marker.
  const QString text = QStringLiteral("Line one\nLine two, \u00e9t\u00e9 & more");
  NEW_MESSAGEBOX::EnableCopyAndPin(QString(), QString(), QStringLiteral("Software\\Zentu\\ZEP\\Pinned"));
  // A known earlier content ensures that the match below can only come from the click.
  QApplication::clipboard()->setText(QStringLiteral("before"));
  NEW_MESSAGEBOX box(nullptr, text, QStringLiteral("Caption"), MB_OKCANCEL | MB_NOBEEP);
  const int result = RunBox(box, [&](NEW_MESSAGEBOX &b) {
    ASSERT_NE(b.CopyButton(), nullptr);
    EXPECT_EQ(b.CopyButton()->text(), QStringLiteral("Copy"));
    b.CopyButton()->click();
    EXPECT_TRUE(b.isVisible());
    EXPECT_EQ(QApplication::clipboard()->text(), text);
    QTest::keyClick(b.ButtonById(IDOK), Qt::Key_Return);
  });
  NEW_MESSAGEBOX::DisableCopyAndPin();
  EXPECT_EQ(result, IDOK);
}

TEST(MessageBoxPin, PinnedWindowKeepsItsPositionInTheSettings) {
  const QString key = QStringLiteral("Software\\Zentu\\ZEP\\Pinned");
  {
    // Allocated with new because closing the window deletes it; the pointer must not be used after
    // close().
    auto *w = new NEW_MESSAGEBOX_FLOAT_WND(QStringLiteral("Pinned text"), QFont(), MakeRgb(234, 234, 234),
                                           key, QString(), QString());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Pinned Message"));
    w->show();
    w->setGeometry(120, 140, 300, 180);
    w->CopyButton()->click();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Pinned text"));
    w->close();  // deletes itself and stores its placement
  }
  // Never shown or closed, so the geometry must already be restored by the constructor, and the
  // window has to be deleted by hand.
  auto *again = new NEW_MESSAGEBOX_FLOAT_WND(QStringLiteral("x"), QFont(), COLOUR_UNSET, key,
                                             QString(), QString());
  EXPECT_EQ(again->geometry().size(), QSize(300, 180));
  EXPECT_EQ(again->geometry().topLeft(), QPoint(120, 140));
  delete again;
}

TEST(MessageBoxLayout, LongTextWrapsAndButtonsKeepTheirMinimumWidth) {
  QString text;
  for (int i = 0; i < 60; ++i) text += QStringLiteral("calibration ");
  NEW_MESSAGEBOX box(nullptr, text, QString(), MB_YESNOCANCEL | MB_NOBEEP);
  RunBox(box, [](NEW_MESSAGEBOX &b) {
    const QFontMetrics fm(b.font());
    EXPECT_GT(b.TextControl()->height(), 2 * fm.height());
    const QSize units = NEW_MESSAGEBOX::DialogUnits(b.font());
    // The dialog units come from the box's own font, so the minimum of 44 units holds whatever
    // font the machine supplies.
    EXPECT_GE(b.ButtonById(IDNO)->width(), 44 * units.width() / 1000);
    // Cancel is the last button in the row, so if it fits inside the box the ones before it do
    // too.
    EXPECT_LE(b.ButtonById(IDCANCEL)->geometry().right(), b.width());
  });
}

}  // namespace
