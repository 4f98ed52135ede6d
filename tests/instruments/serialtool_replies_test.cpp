// What the serial-tool engine does with each answer: flags, identity, readings, clock, hand-offs.
#include <ctime>

#include "foundation/clock.h"
#include "foundation/dates.h"
#include "serialtool_protocol_fixture.h"
#include "support/test_env.h"

namespace CMD = SERIALTOOL_COMMANDS;
using BENCH = SERIALTOOL_BENCH;

// Drives the protocol engine one step at a time and plays the tools' side of the line. Bring
// introduces the tools, Queue hands over a command, Step lets the engine send it and Reply answers
// it, in that order. Step can also be given a raw frame, which is how readings nobody asked for
// arrive. Results are read from the frames in Sent, from the engine's tool list and from the
// actions it hands out, picked by kind through Of. Those actions pile up during a test, so a count
// includes what Bring caused and back() is the newest.
TEST_F(BENCH, OkAnswersGiveAOneByteFlag) {
  Bring({{1, "A1"}});
  struct CASE {
    SERIALTOOL_COMMAND_DATA command;
    const char *answer;
    // Success is the prefix "OK" in capitals: "OK done" gives 1, while "NO", "ok" and an empty
    // answer give 0.
    char flag;
  } cases[] = {{CMD::Options({}), "OK", 1}, {CMD::D('3'), "OK done", 1}, {CMD::E1(true), "NO", 0},
               {CMD::Target({}), "", 0},    {CMD::Plain('K'), "ok", 0},  {CMD::DWithByte('K', 2), "OK", 1}};
  for (const CASE &c : cases) {
    ASSERT_TRUE(Queue("A1", c.command));
    Step();
    ASSERT_EQ(Last().Letter, c.command.Letter);
    EXPECT_EQ(Last().Payload, c.command.Payload());
    Reply(c.command.Letter, c.answer);
    const SERIALTOOL_ACTION r = Of(SERIALTOOL_ACTION::REPLY).back();
    EXPECT_EQ(r.Letter, c.command.Letter);
    ASSERT_TRUE(r.Reply.has_value()) << c.answer;
    EXPECT_EQ(r.Reply->Size, 1u);
    EXPECT_EQ(r.Reply->Data, QByteArray(1, c.flag)) << c.answer;
  }
}

// Bring already contains one identity exchange, so the first block of checks, with one REGISTER
// and one DOWNLOAD, looks at its result.
TEST_F(BENCH, IdentityFillsTheToolAndHandsItOn) {
  Bring({{2, "SER-1"}});
  const SERIALTOOL_TOOL_DATA &t = P.Tools()[0];
  EXPECT_EQ(t.SerialNumber, QString("SER-1"));  // zero-filled field
  EXPECT_EQ(t.ModelNumber, QString("WT-200"));  // blank-filled field
  EXPECT_EQ(t.VersionText, QString("1.20"));
  EXPECT_EQ(t.RatedCapacity, 200);
  EXPECT_FLOAT_EQ(t.MaximumTorque, 123.5f);
  EXPECT_EQ(t.OptionFlags, 3);
  EXPECT_EQ(t.SoftwareVersion, 12);
  EXPECT_EQ(t.Units, 7);
  EXPECT_EQ(t.Capacity, 150);
  EXPECT_EQ(MainLines(),
            QStringList{"COM5: Found tool serial \"SER-1\", model \"WT-200\", version 12, node 2"});
  ASSERT_EQ(Of(SERIALTOOL_ACTION::REGISTER).size(), 1u);
  EXPECT_EQ(Of(SERIALTOOL_ACTION::REGISTER)[0].Text, QString("SER-1"));
  EXPECT_EQ(Of(SERIALTOOL_ACTION::REGISTER)[0].Model, QString("WT-200"));
  EXPECT_EQ(Of(SERIALTOOL_ACTION::REGISTER)[0].Version, 12);
  ASSERT_EQ(Of(SERIALTOOL_ACTION::DOWNLOAD).size(), 1u);

  // Asked again: registered again, but the same serial number starts no new download; a short
  // identity changes nothing; automatic synchronisation off starts none for a new serial.
  P.ReidentifyTools();
  Step();
  Reply('Z', IdentityPayload("SER-1"));
  EXPECT_EQ(Of(SERIALTOOL_ACTION::REGISTER).size(), 2u);
  EXPECT_EQ(Of(SERIALTOOL_ACTION::DOWNLOAD).size(), 1u);
  P.ReidentifyTools();
  Step();
  // Cut to 34 bytes, the payload is dropped as a whole: the old serial number stays.
  Reply('Z', IdentityPayload("OTHER").left(34));
  EXPECT_EQ(P.Tools()[0].SerialNumber, QString("SER-1"));
  AutoSync = false;
  P.ReidentifyTools();
  Step();
  Reply('Z', IdentityPayload("OTHER"));
  // The new serial number is taken over even with AutoSync off; only the download is held back.
  EXPECT_EQ(P.Tools()[0].SerialNumber, QString("OTHER"));
  EXPECT_EQ(Of(SERIALTOOL_ACTION::DOWNLOAD).size(), 1u);
}

// After a configuration the tool may have a new serial number, so its identity is read again
// before other work. 'G' is queued before the first Step and still goes out last: clock,
// configuration, identity, then 'G'.
TEST_F(BENCH, ConfigurationAcceptedIsReadBackFirst) {
  Bring({{5, "A5"}});
  SERIALTOOL_COMMAND_DATA s = CMD::Configuration("NEW", "M", "V", 1, false, 0, 1);
  s.ReplyWindow = Window('S');
  ASSERT_TRUE(P.QueueConfiguration(5, CMD::Clock(CLOCK::Now()), s));
  // No tool was brought up on node 6, so the call is refused.
  EXPECT_FALSE(P.QueueConfiguration(6, CMD::Clock(CLOCK::Now()), s));
  ASSERT_TRUE(Queue("A5", CMD::Plain('G')));
  std::string letters;
  for (int i = 0; i < 4; ++i) {
    Step();
    letters += Last().Letter;
    if (Last().Letter == 'Z')
      Reply('Z', IdentityPayload("NEW"));
    else
      Reply(Last().Letter, Last().Letter == 'G' ? "opts" : "OK");
  }
  EXPECT_EQ(letters, "XSZG");
  EXPECT_EQ(P.Tools()[0].SerialNumber, QString("NEW"));
}

TEST_F(BENCH, ReadingsAreAcknowledgedAndNeverEndAnotherWait) {
  Bring({{1, "A1"}, {2, "A2"}});
  ASSERT_TRUE(Queue("A1", CMD::Plain('J')));
  Step();
  Reply('J');
  // Later readings go to the window that asked for 'J', so it is taken from the reply to that
  // command.
  QObject *streaming = Of(SERIALTOOL_ACTION::REPLY).back().Window.data();

  const uint8_t reading[] = {0x00, 0x00, 0x20, 0x41, 0x05, 0x00};
  const QByteArray r40 = BuildSerialToolFrame('R', 1, 40, reading, 6);
  for (int i = 0; i < 2; ++i) Step(r40);  // the second is a repeat
  // The repeat is not delivered again, yet it is acknowledged again, so a tool that missed the
  // first acknowledgement still gets one.
  ASSERT_EQ(RepliesTo(streaming, 'R'), 1);
  EXPECT_EQ(RepliesTo(streaming).back().Reply->Data, QByteArray(reinterpret_cast<const char *>(reading), 6));
  for (size_t i = Sent.size() - 2; i < Sent.size(); ++i) {
    EXPECT_EQ(Sent[i].Letter, 'R');
    EXPECT_EQ(Sent[i].Node, 1);
    EXPECT_EQ(Sent[i].Sequence, 40);
    // A frame has 6 bytes before the payload and 3 after it, the CRC first. With 6 bytes of
    // reading the CRC starts at 6 + 6 = 12.
    EXPECT_EQ(Sent[i].Payload, r40.mid(12, 2));  // the reading's CRC bytes
    EXPECT_FALSE(Sent[i].ExpectReply);
  }

  // A target for the other tool: readings keep coming while it waits, and its answer is taken.
  ASSERT_TRUE(Queue("A2", CMD::Target({})));
  Step();
  ASSERT_EQ(Last().Letter, 'T');
  EXPECT_EQ(Last().Sequence, 41);  // the acknowledgement of reading 40 was the last frame sent
  // This reading arrives while 'T' is outstanding. It must reach the streaming window without
  // being taken for the answer, or the command to A2 would end too early.
  Step(BuildSerialToolFrame('R', 1, 41, reading, 6));
  EXPECT_TRUE(P.IsWaiting());
  EXPECT_EQ(RepliesTo(streaming, 'R'), 2);
  // Without a payload the fixture's answer counts as an OK, hence the flag byte 1 below.
  Reply('T');
  EXPECT_FALSE(P.IsWaiting());
  EXPECT_EQ(Of(SERIALTOOL_ACTION::REPLY).back().Reply->Data, QByteArray(1, 1));

  // The end of the run tells the streaming window that the port closed.
  P.EndRun();
  Collect();
  const SERIALTOOL_ACTION closed = RepliesTo(streaming).back();
  // The notice comes under the letter 'K' although no 'K' was queued. A window has to ask
  // IsPortClosed before it treats such a reply as the tool's answer.
  EXPECT_EQ(closed.Letter, 'K');
  ASSERT_TRUE(closed.Reply.has_value());
  EXPECT_TRUE(closed.Reply->IsPortClosed());
}

// The tool takes the frame after an acknowledgement by its number: 'K' after readings acknowledged
// with 5 and then 62 carries 63, and the next command wraps to 1.
TEST_F(BENCH, StopAfterReadingsFollowsTheLastAcknowledgement) {
  Bring({{1, "A1"}});
  ASSERT_TRUE(Queue("A1", CMD::Plain('J')));
  Step();
  Reply('J');
  const uint8_t reading[] = {0x00, 0x00, 0x20, 0x41, 0x05, 0x00};
  // The reading numbers jump from 5 to 62: gaps do not matter, only the number acknowledged last
  // does.
  Step(BuildSerialToolFrame('R', 1, 5, reading, 6));
  Step(BuildSerialToolFrame('R', 1, 62, reading, 6));
  EXPECT_EQ(Sent.back().Sequence, 62);  // the acknowledgement
  ASSERT_TRUE(Queue("A1", CMD::Plain('K')));
  Step();
  ASSERT_EQ(Last().Letter, 'K');
  EXPECT_EQ(Last().Sequence, 63);
  Reply('K');
  EXPECT_EQ(Of(SERIALTOOL_ACTION::REPLY).back().Reply->Data, QByteArray(1, 1));
  ASSERT_TRUE(Queue("A1", CMD::Plain('G')));
  Step();
  EXPECT_EQ(Last().Sequence, 1);
}

TEST_F(BENCH, ReadingWithoutAWindowStopsTheTool) {
  Bring({{1, "A1"}});
  SERIALTOOL_COMMAND_DATA j = CMD::Plain('J');
  auto gone = std::make_unique<QObject>();
  // The window belongs to the test instead of the fixture, so that it can be destroyed in the
  // middle of the stream.
  j.ReplyWindow = gone.get();
  ASSERT_TRUE(P.QueueCommand("A1", j));
  Step();
  Reply('J');
  gone.reset();  // the dialog closed
  const uint8_t reading[] = {1, 2};
  Step(BuildSerialToolFrame('R', 1, 9, reading, 2));
  ASSERT_FALSE(P.Tools()[0].Queue.empty());
  // The reading that finds its window gone makes the engine queue the stop command itself; nothing
  // in the test asks for it.
  EXPECT_EQ(P.Tools()[0].Queue.back().Letter, 'K');
  Step();
  EXPECT_EQ(Last().Letter, 'K');  // 'K' goes out even while the tool streams
  Reply('K');
  EXPECT_FALSE(P.AnyStreaming());
}

TEST_F(BENCH, ClockMoreThanTwelveHoursOffIsReported) {
  // The clock fields are local time, so the zone is pinned to keep the offsets exact on any
  // machine.
  TEST_ENV::TIME_ZONE_GUARD zone("UTC");
  CLOCK::SetFakeNow(TIME64(1900000000));
  Bring({{1, "A1"}});
  auto answerClock = [this](int64_t offset) {
    std::tm tm{};
    LocalTime64(TIME64(1900000000 + offset), tm);
    // Month counts from 1 and year from 2000. The fake now is 17 March 2030, 17:46:40, so offset
    // 43201 gives 41, 46, 5, 18, 3, 30.
    const char fields[6] = {char(tm.tm_sec),  char(tm.tm_min),     char(tm.tm_hour),
                            char(tm.tm_mday), char(tm.tm_mon + 1), char(tm.tm_year - 100)};
    ASSERT_TRUE(Queue("A1", CMD::Plain('Y'), false));
    Step();
    // Bytes after the six fields are ignored.
    Reply('Y', QByteArray(fields, 6) + "extra");
  };
  answerClock(43200);
  answerClock(-43200);
  // Exactly twelve hours, 43200 seconds either way, is still accepted; one second more is
  // reported.
  EXPECT_TRUE(Of(SERIALTOOL_ACTION::NOTIFY).empty());
  answerClock(43201);
  answerClock(-43201);
  const auto notes = Of(SERIALTOOL_ACTION::NOTIFY);
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0].Notification.Message, WM_TOOL_CLOCK_DIFFERS);
  // WParam carries the tool's time itself, not the difference.
  EXPECT_EQ(notes[0].Notification.WParam, uint64_t(1900000000 + 43201));
  EXPECT_EQ(notes[0].Notification.LParam, 0);
  EXPECT_EQ(notes[1].Notification.WParam, uint64_t(1900000000 - 43201));
  // Too short, or no real date: nothing.
  ASSERT_TRUE(Queue("A1", CMD::Plain('Y'), false));
  Step();
  Reply('Y', QByteArray("\x01\x02\x03\x04\x05", 5));
  ASSERT_TRUE(Queue("A1", CMD::Plain('Y'), false));
  Step();
  // The length is passed because the text starts with zero bytes and would otherwise end at once.
  Reply('Y', QByteArray("\x00\x00\x00\x1F\x02\x10", 6));  // 31 February
  EXPECT_EQ(Of(SERIALTOOL_ACTION::NOTIFY).size(), 2u);
  CLOCK::ClearFake();
}

TEST_F(BENCH, StoredDataRepliesGoToTheHandlerOrAreRejected) {
  Bring({{3, "A3"}});
  ASSERT_TRUE(Queue("A3", CMD::Plain('f'), false));
  Step();
  const size_t sent = Sent.size();
  Reply('f', "\x01\x00\x02");  // too short: rejected and asked again
  EXPECT_EQ(Sent.size(), sent + 1);
  EXPECT_TRUE(Handler.Calls.isEmpty());
  Reply('f', QByteArray::fromHex("04000900"));
  // The earlier rejection outlasts the good answer. The time jump and the 'N' and 'H' exchanges
  // below bring the engine back to serving its queues, and only then can 'F' go out.
  EXPECT_EQ(P.GetState(), SERIALTOOL_PROTOCOL::REJECTED);  // polls before serving queues again
  Now += 5000;
  Step();
  Reply('N', QByteArray("\x03", 1));
  Step();
  Reply('H');
  SERIALTOOL_COMMAND_DATA f = CMD::Plain('F');
  f.Append("\x04\x00\x01", 3);
  ASSERT_TRUE(Queue("A3", f, false));
  Step();
  Reply('F', QByteArray(31, 'B'));  // a 40-byte frame
  // Framing adds 9 bytes: 31 + 9 = 40 is rejected, 32 + 9 = 41 is passed on, and 41 is the length
  // the handler records.
  Reply('F', QByteArray(32, 'B'));
  EXPECT_EQ(Handler.Calls, (QStringList{"f 3 04000900", "F 3 41"}));
}

// The 'B' frame is matched by how its text begins, and it clears the running flag only. The 'D'
// command keeps waiting for its own answer.
TEST_F(BENCH, SelfTestDoneClearsTheFlagOnly) {
  Bring({{1, "A1"}});
  ASSERT_TRUE(Queue("A1", CMD::D('3')));
  P.SetSelfTestRunning(true);
  Step();
  const QByteArray done = "SelfTestDone and more";
  Step(BuildSerialToolFrame('B', 1, 50, reinterpret_cast<const uint8_t *>(done.constData()),
                            int(done.size())));
  EXPECT_FALSE(P.IsSelfTestRunning());
  EXPECT_TRUE(P.IsWaiting());
  Reply('D');
}
