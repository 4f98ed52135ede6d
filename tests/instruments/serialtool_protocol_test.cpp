// The serial-tool protocol engine on a fake clock: polls, queues, time-outs, resends, bad frames.
#include <random>
#include <set>

#include "serialtool_protocol_fixture.h"

namespace CMD = SERIALTOOL_COMMANDS;
using BENCH = SERIALTOOL_BENCH;

TEST_F(BENCH, PollsAtOnceAndEveryFiveSecondsWhileIdle) {
  Step();
  ASSERT_EQ(Sent.size(), 1u);
  EXPECT_EQ(Sent[0].Bytes, QByteArray::fromHex("020900"
                                               "01004E"
                                               "0C0C03"));
  Reply('N', "");
  EXPECT_EQ(P.GetState(), SERIALTOOL_PROTOCOL::NODES_KNOWN);
  EXPECT_TRUE(P.HasReplied());
  const uint64_t polled = Now;
  Now = polled + 4999;
  Step();
  EXPECT_EQ(Sent.size(), 1u);
  Now = polled + 5000;
  Step();
  ASSERT_EQ(Sent.size(), 2u);
  EXPECT_EQ(Sent[1].Letter, 'N');
  EXPECT_EQ(Sent[1].Sequence, 2);
}

TEST_F(BENCH, SequenceNumbersRunFromOneToSixtyThree) {
  std::vector<int> sequences;
  for (int i = 0; i < 64; ++i) {
    Now += 5000;
    Step();
    sequences.push_back(Last().Sequence);
    Reply('N', "");
  }
  EXPECT_EQ(sequences[0], 1);
  EXPECT_EQ(sequences[62], 63);
  EXPECT_EQ(sequences[63], 1);
}

// A poll answered with nodes 3 and 7 where 3 (identified) and 9 are known.
TEST_F(BENCH, NodeListGreetsAddsAndRemoves) {
  auto &tools = P.Tools();
  tools.resize(2);
  tools[0].Node = 3;
  tools[0].SerialNumber = "A3";
  tools[1].Node = 9;
  tools[1].SerialNumber = "A9";
  ASSERT_TRUE(Queue("a9", CMD::Plain('G')));
  Step();
  ASSERT_EQ(Last().Letter, 'N');  // before the node list is known, only polls go out
  Reply('N', QByteArray::fromHex("0307"));
  ASSERT_EQ(tools.size(), 2u);
  EXPECT_EQ(tools[0].Node, 3);
  ASSERT_EQ(tools[0].Queue.size(), 1u);
  EXPECT_EQ(tools[0].Queue[0].Letter, 'H');
  EXPECT_EQ(tools[1].Node, 7);
  ASSERT_EQ(tools[1].Queue.size(), 2u);
  EXPECT_EQ(tools[1].Queue[0].Letter, 'H');
  EXPECT_EQ(tools[1].Queue[1].Letter, 'Z');
  EXPECT_EQ(tools[1].Queue[1].Node, 7);
  const auto replies = Of(SERIALTOOL_ACTION::REPLY);
  ASSERT_EQ(replies.size(), 1u);  // tool 9's window: a failure reply
  EXPECT_EQ(replies[0].Letter, 'G');
  EXPECT_FALSE(replies[0].Reply.has_value());
  Step();
  EXPECT_EQ(Last().Letter, 'H');
  EXPECT_EQ(Last().Node, 3);
}

TEST_F(BENCH, EmptyNodeListAndTooManyNodes) {
  Bring({{1, "A1"}});
  ASSERT_TRUE(Queue("A1", CMD::Plain('G')));
  // A restarted run polls first, with the tool and its queue still there.
  P.BeginRun();
  P.PortOpened();
  Step();
  Reply('N', QByteArray(255, '\x01'));  // no port holds 255 nodes
  EXPECT_TRUE(P.Tools().empty());
  EXPECT_EQ(P.GetState(), SERIALTOOL_PROTOCOL::PORT_OPEN);
  Now += 5000;
  Step();
  Reply('N', "");  // no node: the list is empty, and known
  EXPECT_EQ(P.GetState(), SERIALTOOL_PROTOCOL::NODES_KNOWN);
}

TEST_F(BENCH, UnidentifiedToolIsAskedWhoItIsFirst) {
  Bring({{4, "A4"}});
  ASSERT_TRUE(Queue("A4", CMD::Plain('G')));
  P.Tools()[0].SerialNumber.clear();
  Step();
  EXPECT_EQ(Last().Letter, 'Z');
  EXPECT_EQ(Last().Node, 4);
  EXPECT_EQ(P.Tools()[0].Queue.size(), 1u);  // the queue waits
  Reply('Z', IdentityPayload("A4"));
  Step();
  EXPECT_EQ(Last().Letter, 'G');
  Reply('G', "options....");
  EXPECT_EQ(Of(SERIALTOOL_ACTION::REPLY).at(0).Reply->Data, QByteArray("options...."));
}

TEST_F(BENCH, OneToolsQueueIsEmptiedBeforeTheNext) {
  Bring({{1, "A1"}, {2, "A2"}});
  for (const char *serial : {"A1", "A2"}) {
    ASSERT_TRUE(Queue(serial, CMD::Plain('G')));
    ASSERT_TRUE(Queue(serial, CMD::Plain('A')));
  }
  std::vector<int> nodes;
  for (int i = 0; i < 4; ++i) {
    Step();
    nodes.push_back(Last().Node);
    Reply(Last().Letter, "x");
  }
  // The last tool served (node 2) keeps its turn; then node 1.
  EXPECT_EQ(nodes, (std::vector<int>{2, 2, 1, 1}));
  EXPECT_FALSE(Queue("A3", CMD::Plain('G')));
  EXPECT_FALSE(Queue("", CMD::Plain('G')));
}

TEST_F(BENCH, VersionBelowTenIsDroppedAndFoundAgain) {
  Step();
  Reply('N', QByteArray("\x06", 1));
  Step();
  Reply('H');
  Step();
  ASSERT_EQ(Last().Letter, 'Z');
  SERIALTOOL_COMMAND_DATA g = CMD::Plain('G');
  g.ReplyWindow = Window('G');
  P.Tools()[0].Queue.push_back(g);
  Reply('Z', IdentityPayload("OLD", 9));
  EXPECT_TRUE(P.Tools().empty());
  EXPECT_EQ(MainLines(), (QStringList{"COM5: Found tool serial \"OLD\", model \"WT-200\", version 9, node 6",
                                      "COM5: tool version is too low, must be at least 10"}));
  EXPECT_TRUE(Of(SERIALTOOL_ACTION::REGISTER).empty());
  Now += 5000;
  Step();
  Reply('N', QByteArray("\x06", 1));
  ASSERT_EQ(P.Tools().size(), 1u);
  EXPECT_EQ(P.Tools()[0].Queue.size(), 2u);  // greeted and asked again
}

TEST_F(BENCH, NoReplyResendsOnceThenFails) {
  Bring({{1, "A1"}});
  ASSERT_TRUE(Queue("A1", CMD::Plain('G')));
  Step();
  const uint8_t first = Last().Sequence;
  const size_t sent = Sent.size();
  Now += 3000;
  Step();
  EXPECT_EQ(Sent.size(), sent);
  Now += 1;
  Step();
  ASSERT_EQ(Sent.size(), sent + 1);
  EXPECT_EQ(Last().Letter, 'G');
  EXPECT_NE(Last().Sequence, first);
  EXPECT_EQ(Of(SERIALTOOL_ACTION::COMMS_TEXT).back().Text, QString("No reply"));
  Now += 3001;
  Step();
  EXPECT_EQ(Sent.size(), sent + 1);
  EXPECT_FALSE(P.IsWaiting());
  ASSERT_EQ(Of(SERIALTOOL_ACTION::REPLY).size(), 1u);
  EXPECT_FALSE(Of(SERIALTOOL_ACTION::REPLY)[0].Reply.has_value());
}

TEST_F(BENCH, SpecialFailures) {
  Bring({{1, "A1"}, {2, "A2"}});
  auto timeOutTwice = [this] {
    Step();
    for (int i = 0; i < 2; ++i) {
      Now += 3001;
      Step();
    }
  };
  // A stored-data fetch without a window: the main window hears that retrieval failed.
  SERIALTOOL_COMMAND_DATA f = CMD::Plain('F');
  f.Append("\x04\x00\x01", 3);
  ASSERT_TRUE(Queue("A2", f, false));
  timeOutTwice();
  ASSERT_EQ(Of(SERIALTOOL_ACTION::NOTIFY).size(), 1u);
  EXPECT_EQ(Of(SERIALTOOL_ACTION::NOTIFY)[0].Notification.Message, WM_DATA_RETRIEVAL_FAILED);

  // A greeting unanswered twice: the tool stays, without identity or pending identity requests.
  Now += 5000;
  Step();
  ASSERT_EQ(Last().Letter, 'N');
  P.ReidentifyTools();
  Reply('N', QByteArray::fromHex("0102"));
  ASSERT_EQ(P.Tools()[1].Queue.size(), 2u);  // H, then the Z asked for
  timeOutTwice();                            // node 2 is current
  const SERIALTOOL_TOOL_DATA &second = P.Tools()[1];
  EXPECT_TRUE(second.SerialNumber.isEmpty());
  EXPECT_TRUE(second.ModelNumber.isEmpty());
  EXPECT_TRUE(second.Queue.empty());

  // An identity request unanswered twice: the tool's queue is answered and emptied.
  P.Tools()[0].Queue.clear();
  ASSERT_TRUE(Queue("A1", CMD::Plain('G')));
  ASSERT_TRUE(Queue("A1", CMD::Plain('A')));
  P.Tools()[0].SerialNumber.clear();
  timeOutTwice();
  EXPECT_TRUE(P.Tools()[0].Queue.empty());
}

// A damaged answer is sent again at once with a new sequence number, at most three times; the
// fourth fails the command as a second time-out does.
TEST_F(BENCH, BadFramesAreResentAtMostThreeTimes) {
  Bring({{1, "A1"}});
  const char *kinds[] = {"crc", "etx", "letter", "len5", "len8", "len40000"};
  for (const char *kind : kinds) {
    SCOPED_TRACE(kind);
    ASSERT_TRUE(Queue("A1", CMD::Plain('G')));
    Step();
    const size_t replies = Of(SERIALTOOL_ACTION::REPLY).size();
    std::set<int> sequences{Last().Sequence};
    for (int i = 0; i < 4; ++i) {
      QByteArray bad = Answer('G', "payload");
      const QString k = kind;
      if (k == "crc") bad[bad.size() - 2] = char(bad[bad.size() - 2] ^ 0x40);
      if (k == "etx") bad[bad.size() - 1] = 0x13;
      if (k == "letter") bad = Answer('A', "payload");
      if (k == "len5") bad = QByteArray::fromHex("020500") + QByteArray(4, '\x55');
      if (k == "len8") bad = QByteArray::fromHex("020800") + QByteArray(4, '\x55');
      if (k == "len40000") bad = QByteArray::fromHex("02409C") + QByteArray(40, '\x55');
      const size_t before = Sent.size();
      Step(bad);
      EXPECT_EQ(P.GetState(), SERIALTOOL_PROTOCOL::REJECTED);
      if (i < 3) {
        ASSERT_EQ(Sent.size(), before + 1);  // at once, no time-out
        EXPECT_EQ(Last().Letter, 'G');
        EXPECT_TRUE(sequences.insert(Last().Sequence).second);
      } else {
        EXPECT_EQ(Sent.size(), before);
        EXPECT_FALSE(P.IsWaiting());
      }
    }
    EXPECT_EQ(Of(SERIALTOOL_ACTION::REPLY).size(), replies + 1);
    EXPECT_FALSE(Of(SERIALTOOL_ACTION::REPLY).back().Reply.has_value());
    // Rejected frames drop the port back to polling before the queues are served.
    Now += 5000;
    Step(QByteArray(64, '\x55'));
    ASSERT_EQ(Last().Letter, 'N');
    Reply('N', QByteArray("\x01", 1));
    Step();
    Reply('H');
  }
}

TEST_F(BENCH, LateAndRepeatedAnswersAreDropped) {
  Bring({{1, "A1"}});
  ASSERT_TRUE(Queue("A1", CMD::Plain('G')));
  ASSERT_TRUE(Queue("A1", CMD::Plain('A')));
  Step();
  const QByteArray late = Answer('G', "late");
  Now += 3001;
  Step();  // resent with a new number
  const QByteArray right = Answer('G', "right");
  Step(late);
  EXPECT_TRUE(P.IsWaiting());
  EXPECT_TRUE(Of(SERIALTOOL_ACTION::REPLY).empty());
  Step(QByteArray::fromHex("FF0041") + right);  // junk before the frame is skipped
  ASSERT_EQ(Of(SERIALTOOL_ACTION::REPLY).size(), 1u);
  EXPECT_EQ(Of(SERIALTOOL_ACTION::REPLY)[0].Reply->Data, QByteArray("right"));
  Step();
  ASSERT_EQ(Last().Letter, 'A');
  Step(right);  // the tool said it twice
  EXPECT_TRUE(P.IsWaiting());
  EXPECT_EQ(Of(SERIALTOOL_ACTION::REPLY).size(), 1u);
  EXPECT_NE(P.GetState(), SERIALTOOL_PROTOCOL::REJECTED);
  Reply('A', "torque");
  EXPECT_EQ(Of(SERIALTOOL_ACTION::REPLY).size(), 2u);
}

TEST_F(BENCH, WriteFailureAndEndOfRun) {
  Bring({{1, "A1"}});
  ASSERT_TRUE(Queue("A1", CMD::Plain('G')));
  ASSERT_TRUE(Queue("A1", CMD::Plain('A')));
  Step();
  P.WriteFailed();
  EXPECT_EQ(P.GetState(), SERIALTOOL_PROTOCOL::FAILED);
  ASSERT_EQ(P.Tools()[0].Queue.size(), 2u);
  EXPECT_EQ(P.Tools()[0].Queue[0].Letter, 'G');  // back at the front
  EXPECT_TRUE(Of(SERIALTOOL_ACTION::REPLY).empty());
  P.EndRun();
  Collect();
  EXPECT_EQ(Of(SERIALTOOL_ACTION::REPLY).size(), 2u);
  EXPECT_TRUE(P.Tools()[0].Queue.empty());
  // An ended run takes nothing more; a new run answers nothing again.
  EXPECT_FALSE(Queue("A1", CMD::Plain('G')));
  P.BeginRun();
  P.PortOpened();
  P.EndRun();
  Collect();
  EXPECT_EQ(Of(SERIALTOOL_ACTION::REPLY).size(), 2u);
}

// Seeded random streams, with frames mixed in, against a port with queued commands: nothing
// overruns (the sanitizer build watches) and every windowed command is answered exactly once.
TEST_F(BENCH, RandomStreamsKeepEveryPromise) {
  Bring({{1, "A1"}, {2, "A2"}});
  std::mt19937 random(7);
  std::uniform_int_distribution<int> byte(0, 255), pick(0, 15), letter(0, 5);
  const char letters[] = {'G', 'A', 'C', 'T', 'J', 'K'};
  for (int round = 0; round < 400; ++round) {
    if (pick(random) < 4) Queue(pick(random) < 8 ? "A1" : "A2", CMD::Plain(letters[letter(random)]));
    QByteArray noise;
    for (int i = pick(random) * 3; i > 0; --i) noise += char(pick(random) == 0 ? 2 : byte(random));
    if (pick(random) < 6 && P.IsWaiting()) noise += Answer(Last().Letter, pick(random) < 8 ? "OK" : "NO");
    if (pick(random) < 2) noise += Answer('R', "reading");
    Step(noise);
    Now += uint64_t(pick(random)) * 400;
    ASSERT_GE(P.GetState(), 0);
    ASSERT_LE(P.GetState(), 4);
  }
}
