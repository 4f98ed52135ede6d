// The live torque and angle display: the 6-byte answer shown as "%f" and "%hd", the next
// request a second after an answer, and nothing more asked after a malformed or missing one.
#include "instruments/widgets/show_torque_angle_dialog.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <QtEndian>

#include "fake_tool_access.h"

namespace {

QByteArray Answer(float torque, int16_t angle) {
  QByteArray b(6, '\0');
  qToLittleEndian<float>(torque, b.data());
  qToLittleEndian<int16_t>(angle, b.data() + 4);
  return b;
}

TEST(ShowTorqueAngle, ShowsEachAnswerAndAsksAgainASecondLater) {
  FAKE_TOOL_ACCESS tools;
  tools.AddTool(u"T001"_qs, u"WT-200"_qs);
  SHOW_TORQUE_ANGLE_DIALOG dialog(nullptr, tools);
  dialog.UpdateData(false);
  EXPECT_EQ(tools.Calls, QStringList{u"A T001"_qs});
  EXPECT_EQ(tools.LastWindow, &dialog);

  tools.Reply('A', Answer(12.5f, -30));
  EXPECT_EQ(dialog.TorqueEdit()->text(), u"12.500000"_qs);
  EXPECT_EQ(dialog.AngleEdit()->text(), u"-30"_qs);
  EXPECT_EQ(tools.Calls.size(), 1);  // not at once: after the pause
  QTRY_COMPARE_WITH_TIMEOUT(tools.Calls.size(), 2, 10000);
  EXPECT_EQ(tools.Calls.last(), u"A T001"_qs);

  // Another letter, a 7-byte answer or none: the values stay and nothing more is asked.
  for (const auto &[letter, data] : std::vector<std::pair<char, std::optional<QByteArray>>>{
           {'G', Answer(1, 1)}, {'A', Answer(1, 1) + 'x'}, {'A', std::nullopt}}) {
    const qsizetype before = tools.Calls.size();
    tools.Reply(letter, data);
    QTest::qWait(SHOW_TORQUE_ANGLE_DIALOG::REPEAT_MS + 300);
    EXPECT_EQ(tools.Calls.size(), before);
    EXPECT_EQ(dialog.TorqueEdit()->text(), u"12.500000"_qs);
    EXPECT_EQ(dialog.AngleEdit()->text(), u"-30"_qs);
  }
}

TEST(ShowTorqueAngle, NoToolAsksNothingAndAClosedDialogGetsNothing) {
  FAKE_TOOL_ACCESS tools;
  {
    SHOW_TORQUE_ANGLE_DIALOG dialog(nullptr, tools);
    dialog.UpdateData(false);
    EXPECT_TRUE(tools.Calls.isEmpty());
    EXPECT_TRUE(dialog.TorqueEdit()->text().isEmpty());
  }
  tools.AddTool(u"T001"_qs, u"WT-200"_qs);
  {
    SHOW_TORQUE_ANGLE_DIALOG dialog(nullptr, tools);
    dialog.UpdateData(false);
  }
  // The reply arrives after the dialog is gone: the guarded window drops it.
  PostSerialToolReply(tools.LastWindow, 'A', SERIALTOOL_REPLY::Copy(Answer(1, 2)));
  QCoreApplication::processEvents();
  EXPECT_EQ(tools.Calls.size(), 1);
}

}  // namespace
