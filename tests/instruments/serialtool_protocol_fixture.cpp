/*
 * Drives the protocol engine without a thread or a port. A step lets the engine choose what to
 * send at the fake time, records its actions, and, if it is busy, hands it the bytes that have
 * arrived and records again. Answers are built from the recorded frames, so a request must be
 * collected before it can be answered. Teardown ends the run and then checks the ledger of
 * windows.
 */
#include "serialtool_protocol_fixture.h"

#include <cstring>

QByteArray IdentityPayload(const QByteArray &serial, uint8_t software, const QByteArray &model) {
  // Padding and cutting to a fixed width keep the later fields in place: "A1" becomes two letters
  // and ten zero bytes.
  QByteArray p = serial.leftJustified(12, '\0', true);
  p += model.leftJustified(6, ' ', true);
  p += QByteArray("1.20").leftJustified(6, ' ');
  // Low byte first: C8 00 is 200.
  p += QByteArray::fromHex("C800");
  const float maximum = 123.5f;
  uint32_t bits;
  std::memcpy(&bits, &maximum, 4);
  // Shifting gives the low byte first on any host: 123.5 is 0x42F70000 and goes out as 00 00 F7
  // 42.
  for (int i = 0; i < 4; ++i) p += char(bits >> (8 * i));
  p += char(3);
  p += char(software);
  p += char(7);
  p += QByteArray::fromHex("9600");
  return p;
}

void SERIALTOOL_BENCH::SetUp() {
  SERIALTOOL_PROTOCOL::OPTIONS o;
  o.PortNumber = 5;
  o.RegisterTools = true;
  // Read at each call, so a test can change AutoSync during a run.
  o.AutomaticSync = [this] { return AutoSync; };
  o.Identity = &Handler;
  P.SetOptions(o);
  P.BeginRun();
  P.PortOpened();
}

void SERIALTOOL_BENCH::TearDown() {
  P.EndRun();
  // Ending the run answers the commands still queued; those replies must be collected before the
  // ledger is checked.
  Collect();
  for (const auto &[window, letter] : Ledger)
    EXPECT_EQ(RepliesTo(window, letter), 1) << "replies for " << letter;
}

QObject *SERIALTOOL_BENCH::Window(char letter) {
  Windows.push_back(std::make_unique<QObject>());
  Ledger.emplace_back(Windows.back().get(), letter);
  return Windows.back().get();
}

bool SERIALTOOL_BENCH::Queue(const QString &serial, SERIALTOOL_COMMAND_DATA command, bool windowed) {
  if (windowed) command.ReplyWindow = Window(command.Letter);
  const bool queued = P.QueueCommand(serial, command);
  if (!queued && windowed) Ledger.pop_back();  // refused: owes no reply
  return queued;
}

void SERIALTOOL_BENCH::Step(const QByteArray &arriving) {
  Pending += arriving;
  P.Choose(Now);
  Collect();
  if (!P.IsBusy()) return;  // the thread reads only while it waits or a tool streams
  const int taken =
      P.Service(reinterpret_cast<const uint8_t *>(Pending.constData()), int(Pending.size()), Now);
  // Bytes the engine did not take stay in front of the next arrivals, so a frame may be split over
  // several steps.
  Pending.remove(0, taken);
  Collect();
}

void SERIALTOOL_BENCH::Collect() {
  for (SERIALTOOL_ACTION &a : P.TakeActions()) {
    if (a.Kind == SERIALTOOL_ACTION::WRITE) {
      const QByteArray &b = a.Bytes;
      // Six bytes precede the payload and three follow it, so an empty poll such as 02 09 00 01 00
      // 4E 0C 0C 03 has 9: sequence 1, node 0, letter N.
      EXPECT_GE(b.size(), 9);
      SENT_FRAME f;
      f.Letter = b[5];
      f.Node = uint8_t(b[4]);
      f.Sequence = uint8_t(b[3]);
      f.Payload = b.mid(6, b.size() - 9);
      f.Bytes = b;
      f.ExpectReply = a.ExpectReply;
      Sent.push_back(f);
    } else if (a.Kind == SERIALTOOL_ACTION::STORED_DATA) {
      Handler.Record(a);
      P.StoredDataHandled();
    }
    // Moved only now, because the branches above still read the action.
    All.push_back(std::move(a));
  }
}

QByteArray SERIALTOOL_BENCH::Answer(char letter, const QByteArray &payload) const {
  const SENT_FRAME &last = Last();
  return BuildSerialToolFrame(letter, last.Node, last.Sequence,
                              reinterpret_cast<const uint8_t *>(payload.constData()), int(payload.size()));
}

const SENT_FRAME &SERIALTOOL_BENCH::Last() const {
  for (auto it = Sent.rbegin(); it != Sent.rend(); ++it)
    if (it->ExpectReply) return *it;
  // Static, so the returned reference outlives the call when nothing awaits an answer.
  static const SENT_FRAME none;
  return none;
}

void SERIALTOOL_BENCH::Bring(const std::vector<std::pair<uint8_t, QByteArray>> &tools) {
  Step();
  ASSERT_EQ(Last().Letter, 'N');
  QByteArray nodes;
  for (const auto &t : tools) nodes += char(t.first);
  Reply('N', nodes);
  // Two requests per tool, greeting and identity, plus two spare rounds: 6 for two tools. The
  // bound stops an endless exchange.
  for (size_t i = 0; i < 2 * tools.size() + 2; ++i) {
    Step();
    if (!P.IsWaiting()) break;
    const SENT_FRAME &s = Last();
    if (s.Letter == 'H') {
      Reply('H', "OK");
    } else {
      ASSERT_EQ(s.Letter, 'Z');
      for (const auto &t : tools)
        if (t.first == s.Node) Reply('Z', IdentityPayload(t.second));
    }
  }
  ASSERT_FALSE(P.IsWaiting());
  ASSERT_EQ(P.GetState(), SERIALTOOL_PROTOCOL::NODES_KNOWN);
}

std::vector<SERIALTOOL_ACTION> SERIALTOOL_BENCH::Of(SERIALTOOL_ACTION::KIND kind) const {
  std::vector<SERIALTOOL_ACTION> out;
  for (const SERIALTOOL_ACTION &a : All)
    if (a.Kind == kind) out.push_back(a);
  return out;
}

std::vector<SERIALTOOL_ACTION> SERIALTOOL_BENCH::RepliesTo(const QObject *window) const {
  std::vector<SERIALTOOL_ACTION> out;
  for (const SERIALTOOL_ACTION &a : All)
    if (a.Kind == SERIALTOOL_ACTION::REPLY && a.Window.data() == window) out.push_back(a);
  return out;
}

int SERIALTOOL_BENCH::RepliesTo(const QObject *window, char letter) const {
  int n = 0;
  for (const SERIALTOOL_ACTION &a : RepliesTo(window))
    if (a.Letter == letter) ++n;
  return n;
}

QStringList SERIALTOOL_BENCH::MainLines() const {
  QStringList lines;
  for (const SERIALTOOL_ACTION &a : Of(SERIALTOOL_ACTION::MAIN_TEXT)) lines << a.Text;
  return lines;
}
