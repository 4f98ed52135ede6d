// The bench-tester exchange engine against a scripted host: frames on the wire, reply checking
// and resends, list chunks both ways, time-outs on the fake clock, and the planning of a
// synchronisation from the tester's answers.
#include "instruments/zrig_exchange.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include "foundation/clock.h"
#include "foundation/crc16.h"

namespace {

QByteArray Hex(const char *text) { return QByteArray::fromHex(text); }

// The link as the engine sees it: bytes in and out, lists, tests and the tester's row recorded.
class FAKE_HOST : public ZRIG_EXCHANGE_HOST {
 public:
  // Bytes waiting for the engine. Tests append to it, and ReadBytes takes from the front.
  QByteArray Inbox;
  // Whole frames in the order they went out; the last one is the frame a test answers.
  QList<QByteArray> Sent;
  QMap<char, QByteArray> Lists;  // what the writers give, by letter
  bool WriterFails = false;
  bool RefuseLists = false;
  QByteArray ReceivedList;  // the chunks gathered since the list started
  QList<QByteArray> FinishedLists;
  // Indexed by merge kind. Busy stays set until the engine clears it through ClearMergeBusy, while
  // Running is switched off by the test to let a merge finish.
  bool Busy[3] = {false, false, false}, Running[3] = {false, false, false},
       SendBack[3] = {false, false, false};
  bool Never[4] = {false, false, false, false};
  bool AutoSync = false;
  // The id that the next F asks for. OnTestRecord raises it, which stands in for a stored test.
  int32_t NextId = 1;
  QList<QByteArray> Records;
  int Ends = 0;
  QList<char> Stamps;
  int StateChanges = 0;
  QList<char> CommandsSent;
  QStringList MainLog, CommsLines;
  QByteArray Serial;
  bool Xl = false;

  int32_t ReadBytes(char *buffer, int32_t count) override {
    // Hands over what is there, down to 0 bytes, and keeps the rest, so a reply can arrive over
    // several steps.
    const int32_t n = std::min<int32_t>(count, int32_t(Inbox.size()));
    std::memcpy(buffer, Inbox.constData(), size_t(n));
    Inbox.remove(0, n);
    return n;
  }
  void ClearReceived() override { Inbox.clear(); }
  void SendFrame(const QByteArray &frame) override { Sent.append(frame); }
  bool ReceiveList(const QByteArray &, const char *data, int32_t length, bool &done) override {
    done = false;
    if (RefuseLists) return false;
    // Length 0 closes the list, as with the real receiver. The gathered bytes are kept until
    // ResetReceivedList, so a restart without a reset would show up as a doubled list.
    if (length == 0) {
      FinishedLists.append(ReceivedList);
      done = true;
      return true;
    }
    ReceivedList.append(data, length);
    return true;
  }
  void ResetReceivedList() override { ReceivedList.clear(); }
  bool WriteList(const QByteArray &command, QByteArray &list) override {
    // A letter without an entry gives an empty array, which is a valid empty list and not a
    // failure.
    list = Lists.value(command[0]);
    return !WriterFails;
  }
  bool IsMergeBusy(int kind) override { return Busy[kind]; }
  void ClearMergeBusy(int kind) override { Busy[kind] = false; }
  bool IsMergeRunning(int kind) override { return Running[kind]; }
  bool MergeSendBack(int kind) override { return SendBack[kind]; }
  // The 7 turns up again in the C7 that sends merged tools back.
  QByteArray ToolFetchCommand() override { return "L7"; }
  void OnIdentified(const QByteArray &serial, bool xl) override {
    Serial = serial;
    Xl = xl;
  }
  void RegisterTester(const QByteArray &, bool, bool never[4]) override {
    for (int i = 0; i < 4; ++i) never[i] = Never[i];
  }
  int32_t NextTestId(const QByteArray &, bool) override { return NextId; }
  bool OnTestRecord(const char *data, int32_t length) override {
    Records.append(QByteArray(data, length));
    ++NextId;
    return true;
  }
  void EndOfUpload() override { ++Ends; }
  void DropPendingGraph() override {}
  void StampReceived(char letter, const QByteArray &, bool) override { Stamps.append(letter); }
  bool AutomaticSync() const override { return AutoSync; }
  void NotifyStateChanged() override { ++StateChanges; }
  void NotifyCommandSent(char letter) override { CommandsSent.append(letter); }
  void CommsData(const QByteArray &, bool) override {}
  void CommsLine(const QString &line) override { CommsLines.append(line); }
  void MainLogLine(const QString &line) override { MainLog.append(line); }
};

class ZRigExchange : public ::testing::Test {
 protected:
  void SetUp() override {
    // Time stands still unless a test advances it, so no reply can time out by accident on a slow
    // machine.
    CLOCK::SetFakeNow(TIME64(1800000000));
    // The state is set directly and not through OnConnected, which would fill the queue; the tests
    // start with an empty one.
    E.SetState(ZRIG_EXCHANGE::STATE_CONNECTED);
  }
  void TearDown() override { CLOCK::ClearFake(); }

  const QByteArray &Last() const { return H.Sent.last(); }
  static char Letter(const QByteArray &frame) { return frame[4]; }
  static QByteArray Payload(const QByteArray &frame) { return ZRIG_FRAME::Payload(frame).toByteArray(); }
  QString Letters() const {
    QString s;
    for (const QByteArray &f : H.Sent) s += QChar(Letter(f));
    return s;
  }
  // The tester's good answer to the frame in flight.
  void Answer(QByteArrayView payload) {
    // The reply copies the letter and sequence number of the frame in flight, so something must
    // have been sent before. It is just queued; the next Step reads it.
    H.Inbox += ZRIG_FRAME::Build(E.GetSequence(), Letter(Last()), payload);
  }
  // Steps until a frame goes out (the engine sends at most one new command per step).
  void StepUntilSent() {
    // Five steps bound the wait. If nothing goes out, the loop ends and the caller's own check
    // fails.
    const qsizetype before = H.Sent.size();
    for (int i = 0; i < 5 && H.Sent.size() == before; ++i) E.Step();
  }
  // Identifies the tester without planning ("Z>").
  void Identify(const char *serial = "12345") {
    // Needs a link with nothing in flight. The prefix XL marks the model and is not part of the
    // serial number, so it is cut off before comparing.
    E.QueueCommand("Z>");
    StepUntilSent();
    Answer(serial);
    E.Step();
    ASSERT_EQ(E.GetTesterSerial(),
              QByteArray(serial).startsWith("XL") ? QByteArray(serial + 2) : QByteArray(serial));
  }
  QList<QByteArray> Queue() const { return E.GetQueue(); }

  // The engine refers to the host, so the host is declared first: it is built before the engine
  // and destroyed after it.
  FAKE_HOST H;
  ZRIG_EXCHANGE E{H};
};

}  // namespace

TEST(ZRigFrame, BytesOnTheWire) {
  // A frame is 02, the length low byte first, the sequence number, the letter, the payload, the
  // checksum low byte first, and 03. The length counts the whole frame: 8 without a payload, 12
  // with the four bytes of F below.
  EXPECT_EQ(ZRIG_FRAME::Build(1, 'H', {}), Hex("02080001485E0603"));
  EXPECT_EQ(ZRIG_FRAME::Build(1, 'F', Hex("01000000")), Hex("020C000146010000009A2703"));
  EXPECT_EQ(ZRIG_FRAME::NextSequence(0), 1);
  EXPECT_EQ(ZRIG_FRAME::NextSequence(62), 63);
  // The number wraps to 1, so 0 is not used after the start.
  EXPECT_EQ(ZRIG_FRAME::NextSequence(63), 1);
}

TEST_F(ZRigExchange, SequenceRunsOneToSixtyThreeAndAgain) {
  for (int i = 1; i <= 64; ++i) {
    // With an empty queue a step sends the poll H. The reply has to be read by a second step
    // before the next poll may go.
    E.Step();
    ASSERT_EQ(uint8_t(Last()[3]), i <= 63 ? i : 1) << i;
    Answer("OK");
    E.Step();
  }
  EXPECT_EQ(Letters(), QString(64, u'H'));
  EXPECT_EQ(H.CommandsSent.size(), 0);  // polls open no synchronisation window
}

TEST_F(ZRigExchange, ListsGoOutInChunksOfAtMost247) {
  Identify();
  struct CASE {
    int Size;
    // A list ends with an empty frame, so 247 bytes need two frames and 248 need three. An empty
    // list is a single empty frame that opens and closes it.
    QList<int> Chunks;
  } cases[] = {{0, {0}}, {247, {247, 0}}, {248, {247, 1, 0}}};
  for (const CASE &c : cases) {
    H.Sent.clear();
    H.Stamps.clear();
    H.Lists['A'] = QByteArray(c.Size, 'x');
    E.QueueCommand("A");
    StepUntilSent();
    QList<int> chunks;
    QString letters;
    for (int i = 0; i < 5 && E.IsInFlight(); ++i) {
      chunks.append(int(Payload(Last()).size()));
      letters += QChar(Letter(Last()));
      Answer("OK");
      E.Step();
    }
    EXPECT_EQ(chunks, c.Chunks) << c.Size;
    // The capital letter opens the list and the small one continues it.
    EXPECT_EQ(letters, QStringLiteral("A") + QString(c.Chunks.size() - 1, u'a')) << c.Size;
    // The stamp comes once for the list, not for each chunk.
    EXPECT_EQ(H.Stamps, QList<char>{'A'}) << c.Size;
  }
}

TEST_F(ZRigExchange, EachCorruptReplyGivesDataErrorAndOneResendWithANewNumber) {
  const auto corrupt = [](QByteArray f, const char *how) {
    const QByteArray what(how);
    if (what == "seq") f[3] = char(f[3] - 1);
    if (what == "etx") f[f.size() - 1] = 0x04;
    if (what == "case") {
      f[4] = char(f[4] | 0x20);
      // The checksum is made valid again over all but the last three bytes, so the wrong letter is
      // the sole reason to refuse the reply.
      const uint16_t crc = Crc16(f.left(f.size() - 3), 0xFFFF);
      f[f.size() - 3] = char(crc & 0xFF);
      f[f.size() - 2] = char(crc >> 8);
    }
    if (what == "crc") f[f.size() - 2] = char(f[f.size() - 2] ^ 0x55);
    // 7 is less than the shortest frame of 8 bytes.
    if (what == "len7") f = Hex("02070001484f4b0000");
    // The bytes 40 9C are 0x9C40, or 40000. Taken at its word, such a length would keep the engine
    // waiting for bytes that do not come.
    if (what == "len40000") f = Hex("02409c01484f4b0000");
    return f;
  };
  for (const char *how : {"seq", "etx", "case", "crc", "len7", "len40000"}) {
    H.Sent.clear();
    E.SetState(ZRIG_EXCHANGE::STATE_CONNECTED);
    E.Step();  // H
    ASSERT_EQ(H.Sent.size(), 1);
    const uint8_t seq = uint8_t(Last()[3]);
    H.Inbox += corrupt(ZRIG_FRAME::Build(seq, 'H', "OK"), how);
    // One step both rejects the reply and sends the command again.
    E.Step();
    EXPECT_EQ(E.GetState(), ZRIG_EXCHANGE::STATE_DATA_ERROR) << how;
    ASSERT_EQ(H.Sent.size(), 2) << how;
    EXPECT_EQ(Letter(Last()), 'H') << how;
    // The new number keeps a late answer to the first sending from passing for the answer to the
    // second.
    EXPECT_EQ(uint8_t(Last()[3]), ZRIG_FRAME::NextSequence(seq)) << how;
    // The resent command's good answer completes it.
    E.SetState(ZRIG_EXCHANGE::STATE_CONNECTED);
    Answer("OK");
    E.Step();
    EXPECT_FALSE(E.IsInFlight()) << how;
  }
}

TEST_F(ZRigExchange, ReplySplitInThreePacketsAfterJunkReadsAlike) {
  E.QueueCommand("Z>");
  E.Step();
  const QByteArray reply = ZRIG_FRAME::Build(E.GetSequence(), 'Z', "XL778");
  // The length is given because the junk begins with a zero byte, which would end a C string. The
  // first packet stops in the middle of the length field.
  H.Inbox += QByteArray("\x00\xff junk\x03", 8) + reply.left(2);
  E.Step();
  // Now the header is complete and one payload byte has come, but the frame is still short.
  H.Inbox += reply.mid(2, 4);
  E.Step();
  EXPECT_TRUE(E.IsInFlight());
  H.Inbox += reply.mid(6);
  E.Step();
  EXPECT_FALSE(E.IsInFlight());
  EXPECT_EQ(E.GetState(), ZRIG_EXCHANGE::STATE_CONNECTED);
  EXPECT_EQ(H.Serial, "778");
  EXPECT_TRUE(H.Xl);
  // Neither the junk nor the waiting caused a resend.
  EXPECT_EQ(H.Sent.size(), 1);
}

TEST_F(ZRigExchange, IdentityMustBeOneToTwentyPrintableBytes) {
  // The cases are an empty reply, a prefix with no serial behind it, 21 bytes, a control byte and
  // a byte above 0x7F.
  for (const QByteArray &bad :
       {QByteArray(), QByteArray("XL"), QByteArray(21, '1'), QByteArray("12\x01"), QByteArray("ab\xe9")}) {
    H.Sent.clear();
    E.SetState(ZRIG_EXCHANGE::STATE_CONNECTED);
    E.QueueCommand("Z>");
    StepUntilSent();
    Answer(bad);
    E.Step();
    EXPECT_EQ(E.GetState(), ZRIG_EXCHANGE::STATE_DATA_ERROR) << bad.toHex().constData();
    EXPECT_EQ(Letters(), "ZZ") << bad.toHex().constData();
    E.SetState(ZRIG_EXCHANGE::STATE_CONNECTED);
    // A good answer ends the repeated Z, so the next case starts with nothing in flight.
    Answer("OK1");
    E.Step();
  }
  Identify("XL12345678901234567");  // 20 bytes in all
  EXPECT_TRUE(H.Xl);
}

TEST_F(ZRigExchange, FirstSeenTesterFetchesEveryListBeforeItsTests) {
  // None of the four lists has ever been received from this tester.
  for (bool &n : H.Never) n = true;
  E.QueueSynchronize();
  EXPECT_EQ(Queue(), (QList<QByteArray>{"X", "Z", "U", "F"}));
  StepUntilSent();
  EXPECT_EQ(Letter(Last()), 'X');
  EXPECT_EQ(Payload(Last()).size(), 36);
  Answer("OK");
  E.Step();
  StepUntilSent();
  Answer("12345");
  E.Step();
  // U is gone from the queue: every list is fetched anyway, so asking which ones changed is
  // pointless. F stays last, behind the lists its tests refer to.
  EXPECT_EQ(Queue(), (QList<QByteArray>{"D", "R", "T", "L", "F"}));
  EXPECT_TRUE(H.Stamps.isEmpty());  // X stamps nothing
}

TEST_F(ZRigExchange, ChangeMaskPlansTheFetches) {
  // Mask 0 fetches nothing and 15 fetches the four lists; silence counts as 15. A fetch already
  // queued is kept and not doubled: L5 stands in for L, and mask 9 adds L in front of the waiting
  // T.
  struct CASE {
    QList<QByteArray> Queued;
    int Mask;  // -1: no answer within 3 s
    // Mask 0 fetches nothing and 15 fetches all four lists; silence counts as 15.
    QList<QByteArray> Expected;
  } cases[] = {
      {{"U", "F"}, 0, {"F"}},
      {{"U", "F"}, 15, {"D", "R", "T", "L", "F"}},
      {{"U", "F"}, -1, {"D", "R", "T", "L", "F"}},
      {{"U", "L5", "F"}, 15, {"D", "R", "T", "L5", "F"}},
      {{"U", "T", "F"}, 9, {"L", "T", "F"}},
  };
  Identify();
  for (const CASE &c : cases) {
    E.ClearQueue();
    for (const QByteArray &q : c.Queued) E.QueueCommand(q);
    StepUntilSent();
    ASSERT_EQ(Letter(Last()), 'U');
    if (c.Mask >= 0) {
      Answer(QByteArray(1, char(c.Mask)));
    } else {
      CLOCK::AdvanceFake(4);
    }
    E.Step();
    // After silence U is given up and not sent again, unlike the other commands that time out
    // below.
    EXPECT_FALSE(E.IsInFlight());
    EXPECT_EQ(Queue(), c.Expected) << c.Mask;
  }
}

TEST_F(ZRigExchange, QueueingOperations) {
  E.QueueSendUpdates(-1);
  EXPECT_EQ(Queue(), (QList<QByteArray>{"X", "Z>", "A", "B", "C", "E"}));
  // C turns into C7 in its old place, and the other entries are not doubled.
  E.QueueSendUpdates(7);
  EXPECT_EQ(Queue(), (QList<QByteArray>{"X", "Z>", "A", "B", "C7", "E"}));
  // A synchronisation replaces the waiting sends and asks for the tools of department 4 alone.
  E.QueueSynchronizeDepartment(4);
  EXPECT_EQ(Queue(), (QList<QByteArray>{"X", "Z", "U", "L4", "F"}));
  H.AutoSync = true;
  // With automatic synchronisation on, a change of department leaves the queue as it is.
  E.QueueSynchronizeDepartment(9);
  EXPECT_EQ(Queue(), (QList<QByteArray>{"X", "Z", "U", "L4", "F"}));
  E.QueueSynchronize();  // nothing it holds is added twice
  EXPECT_EQ(Queue(), (QList<QByteArray>{"X", "Z", "U", "L4", "F"}));
  E.OnConnected();
  EXPECT_EQ(Queue(), (QList<QByteArray>{"H", "X", "Z", "U", "F"}));
}

TEST_F(ZRigExchange, AfterAnIdlePollTestsWaitForTheNextIdentification) {
  Identify();
  E.Step();  // an idle H forgets the tester
  Answer("OK");
  E.Step();
  E.QueueCommand("F");
  // Two steps give F its chance, but the tester is no longer known, so a poll is what goes out.
  E.Step();
  E.Step();
  EXPECT_FALSE(Letters().contains(u'F'));
  EXPECT_EQ(Letter(Last()), 'H');
}

TEST_F(ZRigExchange, APollWhileAListMergesKeepsTheTester) {
  Identify();
  H.Busy[0] = H.Running[0] = true;
  E.QueueCommand("F");
  StepUntilSent();
  EXPECT_EQ(Letter(Last()), 'H');
  Answer("OK");
  E.Step();
  // Busy is still set here; the engine sees that the merge has stopped and lets F go without a new
  // identification.
  H.Running[0] = false;
  StepUntilSent();
  EXPECT_EQ(Letter(Last()), 'F');
  EXPECT_EQ(qFromLittleEndian<int32_t>(Payload(Last()).constData()), 1);
}

TEST_F(ZRigExchange, UploadAsksAgainUntilTheTesterHasNoMore) {
  Identify();
  E.QueueCommand("F");
  StepUntilSent();
  Answer("rec1");
  E.Step();
  ASSERT_EQ(Letter(Last()), 'F');
  // Storing rec1 raised the next id to 2, and the same step asks for it. The empty answer below
  // ends the upload.
  EXPECT_EQ(qFromLittleEndian<int32_t>(Payload(Last()).constData()), 2);
  Answer("");
  E.Step();
  EXPECT_EQ(H.Records, QList<QByteArray>{"rec1"});
  EXPECT_EQ(H.Ends, 1);
  EXPECT_FALSE(E.IsInFlight());
}

TEST_F(ZRigExchange, SilenceOnAContinuationStartsTheListAgain) {
  Identify();
  // 300 bytes make chunks of 247 and 53, so the second one is in flight when the time runs out.
  H.Lists['B'] = QByteArray(300, 'b');
  E.QueueCommand("B");
  StepUntilSent();
  Answer("OK");
  E.Step();
  ASSERT_EQ(Letter(Last()), 'b');
  CLOCK::AdvanceFake(61);
  E.Step();
  // The tester may have lost its place, so the list restarts with the capital letter and the full
  // first chunk.
  EXPECT_EQ(Letter(Last()), 'B');
  EXPECT_EQ(Payload(Last()).size(), 247);
  EXPECT_EQ(E.GetErrorCount(), 1);
  EXPECT_TRUE(H.CommsLines.contains(u"No reply"_qs));

  E.ClearQueue();
  E.QueueCommand("T");
  // Answers the rest of B first, because T cannot go out while a frame is in flight.
  for (int i = 0; i < 5 && E.IsInFlight(); ++i) {
    Answer("OK");
    E.Step();
  }
  StepUntilSent();
  ASSERT_EQ(Letter(Last()), 'T');
  Answer("first");
  E.Step();
  ASSERT_EQ(Letter(Last()), 't');
  CLOCK::AdvanceFake(61);
  E.Step();
  EXPECT_EQ(Letter(Last()), 'T');
  Answer("whole");
  E.Step();
  Answer("");
  E.Step();
  // "first" from the broken attempt must be dropped, or the list would read "firstwhole".
  EXPECT_EQ(H.FinishedLists.last(), "whole");
}

TEST_F(ZRigExchange, SixTimeOutsInARowReachTheDisconnectLimit) {
  E.Step();
  for (int i = 1; i <= 6; ++i) {
    CLOCK::AdvanceFake(61);
    E.Step();
    EXPECT_EQ(E.GetErrorCount(), i);
  }
  // The first poll and six resends: the engine counts the errors and goes on sending.
  EXPECT_EQ(H.Sent.size(), 7);
}

TEST_F(ZRigExchange, AWriterThatFailsSendsAndStampsNothing) {
  Identify();
  H.WriterFails = true;
  const qsizetype before = H.Sent.size();
  E.QueueCommand("C3");
  E.Step();
  EXPECT_EQ(H.Sent.size(), before);
  EXPECT_FALSE(E.IsInFlight());
  EXPECT_TRUE(H.Stamps.isEmpty());
  EXPECT_EQ(H.MainLog.size(), 1);
}

TEST_F(ZRigExchange, AListRefusedPastItsCapIsAskedAgainThenAbandoned) {
  Identify();
  H.RefuseLists = true;
  E.QueueCommand("R");
  StepUntilSent();
  // Ten rounds bound the loop in case the engine does not give up.
  for (int i = 0; i < 10 && E.IsInFlight(); ++i) {
    E.SetState(ZRIG_EXCHANGE::STATE_CONNECTED);
    Answer("chunk");
    E.Step();
  }
  EXPECT_FALSE(E.IsInFlight());
  // The first request and five more, then the command is dropped with one line in the main log.
  EXPECT_EQ(Letters().count(u'R'), 6);
  EXPECT_EQ(H.MainLog.size(), 1);
  E.SetState(ZRIG_EXCHANGE::STATE_CONNECTED);
  E.Step();
  EXPECT_EQ(Letter(Last()), 'H');  // the exchange goes on
}

TEST_F(ZRigExchange, MergesKeepTheTesterPollingAndSendBackTheirLists) {
  Identify();
  H.Busy[2] = H.Running[2] = true;
  H.SendBack[2] = true;
  E.QueueCommand("F");
  StepUntilSent();
  EXPECT_EQ(Letter(Last()), 'H');
  Answer("OK");
  E.Step();
  H.Running[2] = false;
  // One step queues the send-back and sends F, which was waiting ahead of it.
  E.Step();
  EXPECT_EQ(Queue(), QList<QByteArray>{"C7"});
  EXPECT_EQ(Letter(Last()), 'F');
  Answer("");
  E.Step();
  StepUntilSent();
  EXPECT_EQ(Letter(Last()), 'C');  // as "C7": the department the tools came from
}

TEST_F(ZRigExchange, MainFrameIsToldWhenABusySpellEndsNotAtEveryPoll) {
  for (int i = 0; i < 3; ++i) {
    E.Step();
    Answer("OK");
    E.Step();
  }
  EXPECT_EQ(H.StateChanges, 0);
  E.QueueCommand("Z>");
  StepUntilSent();
  Answer("1");
  E.Step();
  for (int i = 0; i < 3; ++i) {
    E.Step();
    Answer("OK");
    E.Step();
  }
  // The three idle polls before gave no notice. The single one belongs to the spell begun by Z>,
  // and the polls after it add none.
  EXPECT_EQ(H.StateChanges, 1);
}
