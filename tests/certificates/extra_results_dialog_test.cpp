// The question that ends a run and the two dialogs of extra results, driven as the user would:
// buttons and the escape answer of the question, choosing and unchoosing sets with their
// certificate texts, the limit of three, and a certificate-text dialog that closes only with OK.
#include "certificates/widgets/extra_results_dialog.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "certificates/widgets/save_options_message.h"
#include "ui/controls/app_message_box.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/msgbox_styles.h"
#include "ui/lists/list_control.h"

namespace {

struct QUESTION_CASE {
  bool AllowReenter;
  std::vector<int> Ids;
  QStringList Texts;
  int EscapeAnswer;
};

TEST(SaveOptionsMessage, ButtonsAndTheAnswerOfEscape) {
  const QUESTION_CASE cases[] = {
      {true,
       {7547, 605, 606, 2},
       {u"&Save"_qs, u"Save and &Print"_qs, u"&Re-enter Last"_qs, u"&Don't Save"_qs},
       606},
      {false, {7547, 605, 2}, {u"&Save"_qs, u"Save and &Print"_qs, u"&Don't Save"_qs}, 2},
  };
  for (const QUESTION_CASE &c : cases) {
    SAVE_OPTIONS_MESSAGE box(nullptr, u"Test is complete, what do you want to do with the results?"_qs,
                             c.AllowReenter);
    std::vector<int> ids;
    QStringList texts;
    int defaultId = 0;
    QTimer::singleShot(0, &box, [&] {
      for (const auto &b : box.Buttons()) {
        ids.push_back(b.Id);
        texts << b.Text;
      }
      defaultId = box.DefaultId();
      QTest::keyClick(box.ButtonById(605), Qt::Key_Escape);
    });
    EXPECT_EQ(box.DoModal(), c.EscapeAnswer);
    EXPECT_EQ(ids, c.Ids);
    EXPECT_EQ(texts, c.Texts);
    EXPECT_EQ(defaultId, 605);
  }
}

class ExtraResults : public testing::Test {
 protected:
  void SetUp() override {
    APP_MESSAGE_BOX::InstallHandler([this](const QString &text, uint32_t style, uint32_t) {
      Messages << text;
      Styles << style;
      return IDOK;
    });
    // The certificate-text dialog answers with the next of Answers (OK).
    EXTRA_RESULTS_DIALOG::SetDialogRunner([this](QDialog *dialog) {
      auto *desc = static_cast<CERT_DESC_DIALOG *>(dialog);
      desc->show();
      Offered = QStringList();
      for (int i = 0; i < desc->Combo()->count(); ++i) Offered << desc->Combo()->itemText(i);
      ShownText << desc->Combo()->currentText();
      desc->Combo()->setEditText(Answers.takeFirst());
      desc->OnOK();
      return desc->result();
    });
  }
  void TearDown() override {
    APP_MESSAGE_BOX::InstallHandler({});
    EXTRA_RESULTS_DIALOG::SetDialogRunner({});
  }
  static void DoubleClick(EXTRA_RESULTS_DIALOG &dialog, int row) {
    dialog.GetListControl()->ClearSelection();
    dialog.GetListControl()->SelectItem(row, true);
    dialog.OnDblClk();
  }
  static bool PressOk(EXTRA_RESULTS_DIALOG &dialog) {
    dialog.OnOK();
    return !dialog.isVisible() && dialog.result() == QDialog::Accepted;
  }

  QStringList Messages;
  QList<uint32_t> Styles;
  QStringList Answers;
  QStringList Offered;
  QStringList ShownText;
};

TEST_F(ExtraResults, ChoosesUpToThreeSetsWithTheirTexts) {
  EXTRA_RESULTS_DIALOG dialog;
  dialog.Rows = {u"01/02/2026\t21"_qs, u"02/02/2026\t22"_qs, u"03/02/2026\t23"_qs, u"04/02/2026\t24"_qs};
  dialog.show();
  LIST_CONTROL &list = *dialog.GetListControl();
  ASSERT_EQ(list.GetItemCount(), 4);
  EXPECT_EQ(list.GetColumnTitle(0), u"Add"_qs);
  EXPECT_EQ(list.GetHeaderImage(0), -1);  // the candidates' order, no sort mark
  EXPECT_EQ(list.GetItemText(1, 0) + u'|' + list.GetItemText(1, 1) + u'|' + list.GetItemText(1, 2),
            u"No|02/02/2026|22"_qs);

  Answers = {u"As Found"_qs, QString(), u"Third text"_qs, u"Fourth"_qs, u"Again"_qs};
  for (int row = 0; row < 4; ++row) DoubleClick(dialog, row);
  EXPECT_EQ(Offered, (QStringList{u"As Found"_qs, u"As Left"_qs}));
  EXPECT_EQ(list.GetItemText(3, 0), u"Yes"_qs);
  // Four chosen: refused, the dialog stays.
  EXPECT_FALSE(PressOk(dialog));
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(Messages, QStringList{u"Too many Additional Calibrations"_qs});
  EXPECT_EQ(Styles.value(0) & MB_ICONMASK, uint32_t(MB_ICONSTOP));
  // Unchoosing keeps the row's text; choosing it again shows that text.
  DoubleClick(dialog, 3);
  EXPECT_EQ(list.GetItemText(3, 0), u"No"_qs);
  EXPECT_EQ(list.GetItemText(3, 3), u"Fourth"_qs);
  DoubleClick(dialog, 3);
  EXPECT_EQ(ShownText.last(), u"Fourth"_qs);
  DoubleClick(dialog, 3);
  ASSERT_TRUE(PressOk(dialog));
  // Chosen without a text: the candidate text itself; not chosen: empty.
  EXPECT_EQ(dialog.Rows, (QStringList{u"As Found"_qs, u"02/02/2026\t22"_qs, u"Third text"_qs, QString()}));
}

TEST_F(ExtraResults, TheCertificateTextClosesOnlyWithOk) {
  CERT_DESC_DIALOG dialog;
  dialog.Text = u"As Left"_qs;
  dialog.show();
  EXPECT_EQ(dialog.Combo()->currentText(), u"As Left"_qs);
  dialog.reject();
  dialog.OnCancel();
  QTest::keyClick(dialog.Combo(), Qt::Key_Escape);
  dialog.close();
  QCoreApplication::processEvents();
  EXPECT_TRUE(dialog.isVisible());
  // No longer than the column holds.
  dialog.Combo()->setEditText(QString(31, u'x'));
  EXPECT_EQ(dialog.Combo()->currentText().size(), 30);
  dialog.Combo()->setEditText(QString());
  dialog.OnOK();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_TRUE(dialog.Text.isEmpty());
}

}  // namespace
