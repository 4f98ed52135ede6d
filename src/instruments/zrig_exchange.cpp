/*
 * Runs the link to the tester one command at a time, taken from a queue of short texts whose first
 * letter is what goes out. When nothing is in flight, Step sends the next command; it then reads
 * the reply, whose handler ends the command, sends the next chunk in lower case, or asks again.
 * Current, Transfer and SendPosition carry a list across those steps, while replies to Z and U put
 * further fetches at the front of the queue. QueueLock guards Queue alone, and the rest of the
 * progress is kept by the thread that runs Step.
 */
#include "instruments/zrig_exchange.h"

#include <QtEndian>
#include <cstring>
#include <ctime>

#include "foundation/clock.h"

namespace {

bool IsOneOf(char letter, const char *letters) {
  return letter != 0 && std::strchr(letters, letter) != nullptr;
}
char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

void AppendInt32(QByteArray &out, int32_t value) {
  char bytes[4];
  qToLittleEndian<int32_t>(value, bytes);
  out.append(bytes, 4);
}

}  // namespace

// ---- the queue ----

void ZRIG_EXCHANGE::QueueCommand(const QByteArray &command) {
  QMutexLocker lock(&QueueLock);
  Queue.append(command);
}

QList<QByteArray> ZRIG_EXCHANGE::TakeQueuedCommands() {
  QMutexLocker lock(&QueueLock);
  return std::exchange(Queue, {});
}

QList<QByteArray> ZRIG_EXCHANGE::GetQueue() const {
  QMutexLocker lock(&QueueLock);
  return Queue;
}

void ZRIG_EXCHANGE::ClearQueue() {
  QMutexLocker lock(&QueueLock);
  Queue.clear();
}

void ZRIG_EXCHANGE::QueueSynchronize() {
  QMutexLocker lock(&QueueLock);
  for (const char *c : {"X", "Z", "U", "F"})
    if (!QueueHoldsExactly(c)) Queue.append(QByteArray(c));
}

// Replaces whatever was waiting. Z> identifies the tester first, because the lists that follow are
// stamped under its serial; it skips the registration and planning of a plain Z, so no fetch is
// added. Department 12 gives C12, 0 gives a plain C.
void ZRIG_EXCHANGE::QueueSendUpdates(int32_t departmentId) {
  QMutexLocker lock(&QueueLock);
  Queue = {"X", "Z>", "A", "B", departmentId >= 1 ? "C" + QByteArray::number(departmentId) : QByteArray("C"),
           "E"};
}

void ZRIG_EXCHANGE::QueueSynchronizeDepartment(int32_t departmentId) {
  if (Host.AutomaticSync()) return;
  QMutexLocker lock(&QueueLock);
  Queue = {"X", "Z", "U"};
  if (departmentId > 0) Queue.append("L" + QByteArray::number(departmentId));
  Queue.append("F");
}

bool ZRIG_EXCHANGE::QueueHoldsExactly(const char *text) const {
  for (const QByteArray &c : Queue)
    if (c == text) return true;
  return false;
}

bool ZRIG_EXCHANGE::QueueContains(char letter) const {
  for (const QByteArray &c : Queue)
    if (c.contains(letter)) return true;
  return false;
}

void ZRIG_EXCHANGE::InsertFront(const char *text) { Queue.prepend(QByteArray(text)); }

// Bits 1, 2, 4 and 8 stand for T, R, D and L. Each goes to the front, so the last inserted runs
// first: mask 15 on a queue of F gives D, R, T, L, F.
void ZRIG_EXCHANGE::PlanChanges(int mask) {
  QMutexLocker lock(&QueueLock);
  if ((mask & 8) && !QueueContains('L')) InsertFront("L");
  if ((mask & 1) && !QueueHoldsExactly("T")) InsertFront("T");
  if ((mask & 2) && !QueueHoldsExactly("R")) InsertFront("R");
  if ((mask & 4) && !QueueHoldsExactly("D")) InsertFront("D");
}

void ZRIG_EXCHANGE::OnConnected() {
  {
    QMutexLocker lock(&QueueLock);
    Queue = {"H"};
  }
  // Called after the lock above is released, since QueueSynchronize takes the same non-recursive
  // mutex. The queue is then H, X, Z, U, F.
  if (Host.AutomaticSync()) QueueSynchronize();
  Reader.Reset();
  InFlight = false;
  Active = false;
  Host.DropPendingGraph();
}

// ---- the step ----

void ZRIG_EXCHANGE::Step() {
  if (!InFlight) {
    ChooseNext();
    ErrorCount = 0;
    Refusals = 0;
    InFlight = SendCommand();
  }
  bool decided = false;
  if (InFlight) ReadReply(decided);
  if (!decided && InFlight) CheckTime();
}

void ZRIG_EXCHANGE::ChooseNext() {
  static const char sendBack[2] = {'A', 'B'};
  bool notify = false;
  {
    QMutexLocker lock(&QueueLock);
    for (int kind = 0; kind < 3; ++kind) {
      if (!Host.IsMergeBusy(kind)) continue;
      // While the merge still runs, the tester is only polled with H and the queue is left as it
      // is.
      if (Host.IsMergeRunning(kind)) {
        Current = "H";
        return;
      }
      Host.ClearMergeBusy(kind);
      if (Host.MergeSendBack(kind)) {
        QByteArray command = kind < 2 ? QByteArray(1, sendBack[kind]) : Host.ToolFetchCommand();
        if (command.isEmpty()) command = "L";
        // The tools' fetch text becomes a send: L12 turns into C12, keeping the department, and an
        // empty one becomes a plain C.
        command[0] = kind < 2 ? sendBack[kind] : 'C';
        Queue.append(command);
      }
      break;
    }
    if (Queue.isEmpty()) {
      Current = "H";
      // Told once when a busy spell ends, not at every idle poll.
      notify = std::exchange(Active, false);
    } else {
      Current = Queue.takeFirst();
      Active = true;
    }
  }
  if (notify) Host.NotifyStateChanged();
}

bool ZRIG_EXCHANGE::SendCommand() {
  ChunkLength = 0;
  if (Current.isEmpty()) return false;
  const char letter = Current[0];
  // Only the upper-case letter reads the list. The lower-case ones go on sending from the same
  // Transfer, so the tester gets one consistent text even if the data changes meanwhile.
  if (IsOneOf(letter, "ABCE")) {
    QByteArray list;
    if (!Host.WriteList(Current, list)) {
      // Nothing half-read goes out, and nothing is stamped.
      Host.MainLogLine(
          QStringLiteral("ZRig: the list for '%1' could not be read; not sent").arg(QChar(letter)));
      return false;
    }
    Transfer = list;
    SendPosition = 0;
  } else if (letter == 'X') {
    Transfer = TimePayload();
    SendPosition = 0;
  } else if (letter == 'F') {
    if (TesterSerial.isEmpty()) return false;
    Transfer.clear();
    AppendInt32(Transfer, Host.NextTestId(TesterSerial, XL));
    SendPosition = 0;
  }
  // A 500-byte list goes out as chunks of 247, 247, 6 and 0 bytes; the empty one closes the list.
  if (IsOneOf(letter, "AaBbCcEeXF"))
    ChunkLength = std::min<int32_t>(int32_t(Transfer.size()) - SendPosition, ZRIG_FRAME::MAX_SENT_PAYLOAD);
  // An idle H forgets the tester, so a reply to U is ignored and F is not sent until Z names it
  // again. During a merge the serial is kept, for the stamp on a list sent back.
  if (letter == 'H' && !Host.IsMergeBusy(0) && !Host.IsMergeBusy(1) && !Host.IsMergeBusy(2))
    TesterSerial.clear();
  if (letter != 'F') Host.DropPendingGraph();
  Host.ClearReceived();
  Reader.Reset();
  Sequence = ZRIG_FRAME::NextSequence(Sequence);
  // Only the letter goes out: the 12 of L12 or the > of Z> stays on this side, for the host and
  // HandleIdentity.
  const QByteArray frame =
      ZRIG_FRAME::Build(Sequence, letter, QByteArrayView(Transfer).sliced(SendPosition, ChunkLength));
  Host.SendFrame(frame);
  SendTime = CLOCK::TickMs();
  // An upper-case fetch starts a new list, a lower-case one continues it. For sent data the
  // position moves on sending, not on the reply, so repeating a lower-case command would skip a
  // chunk; resends therefore go back to upper case.
  if (IsOneOf(letter, "TRLD"))
    Host.ResetReceivedList();
  else if (IsOneOf(letter, "AaBbCcEeXF"))
    SendPosition += ChunkLength;
  if (letter != 'H') Host.NotifyCommandSent(letter);
  Host.CommsData(frame, true);
  return true;
}

void ZRIG_EXCHANGE::ReadReply(bool &decided) {
  char byte = 0;
  while (InFlight && !decided && !Host.IsStopping() && Host.ReadBytes(&byte, 1) == 1) {
    const ZRIG_FRAME_READER::RESULT r = Reader.Feed(uint8_t(byte));
    if (r == ZRIG_FRAME_READER::RESULT::MORE) continue;
    decided = true;
    const QByteArray frame = Reader.Frame().toByteArray();
    Reader.Reset();
    Host.CommsData(frame, false);
    if (r == ZRIG_FRAME_READER::RESULT::FRAMING_ERROR ||
        ZRIG_FRAME::Check(frame, Sequence, Current[0]) != ZRIG_FRAME::CHECK::GOOD) {
      WrongReply();
      return;
    }
    InFlight = false;
    HandleReply(ZRIG_FRAME::Payload(frame));
  }
}

void ZRIG_EXCHANGE::CheckTime() {
  const uint64_t waited = CLOCK::TickMs() - SendTime;
  // No answer to U within 3 seconds is taken as everything changed, so fetches of all four lists
  // are queued.
  if (Current == "U" && waited > CHANGES_TIMEOUT_MS) {
    PlanChanges(15);
    InFlight = false;
    return;
  }
  if (waited <= REPLY_TIMEOUT_MS) return;
  if (Reader.GetCount() > 0) Host.CommsData(Reader.Frame().toByteArray(), false);
  Host.CommsLine(QStringLiteral("No reply"));
  Host.Beep();
  ++ErrorCount;
  // A list in either direction starts again, so that no chunk is lost or skipped.
  if (IsOneOf(Current[0], "abcetrld")) Current[0] = Upper(Current[0]);
  Resend();
}

void ZRIG_EXCHANGE::WrongReply() {
  State.store(STATE_DATA_ERROR);
  Resend();
}

void ZRIG_EXCHANGE::Resend() {
  if (State.load() == STATE_DATA_ERROR && IsOneOf(Current[0], "trldabce")) Current[0] = Upper(Current[0]);
  InFlight = SendCommand();
}

// ---- replies ----

void ZRIG_EXCHANGE::HandleReply(QByteArrayView payload) {
  const char letter = Current[0];
  const bool ok = payload.startsWith("OK");
  switch (Upper(letter)) {
    case 'H':
      if (!ok) return WrongReply();
      State.store(STATE_CONNECTED);
      return;
    case 'T':
    case 'R':
    case 'L':
    case 'D':
      return HandleList(payload);
    case 'Z':
      return HandleIdentity(payload);
    case 'U':
      if (payload.size() != 1) return WrongReply();
      if (!TesterSerial.isEmpty()) PlanChanges(uint8_t(payload[0]));
      return;
    case 'F':
      if (payload.isEmpty()) {
        Host.EndOfUpload();
        State.store(STATE_CONNECTED);
        return;
      }
      if (Host.OnTestRecord(payload.data(), int32_t(payload.size()))) {
        InFlight = SendCommand();
        return;
      }
      State.store(STATE_CONNECTED);
      return;
    case 'A':
    case 'B':
    case 'C':
    case 'E':
    case 'X':
      return HandleSendReply(payload);
    default:
      return;
  }
}

void ZRIG_EXCHANGE::HandleList(QByteArrayView payload) {
  bool done = false;
  if (!Host.ReceiveList(Current, payload.data(), int32_t(payload.size()), done)) {
    // A list the receiver refuses (past its cap) is asked for again; a tester that keeps sending
    // one is given up after the error limit.
    if (++Refusals > ERROR_LIMIT) {
      // Reached at the sixth refusal. InFlight is already false, so returning here drops the
      // command and a later step picks another.
      Host.MainLogLine(QStringLiteral("ZRig: the list for '%1' was refused %2 times; abandoned")
                           .arg(QChar(Upper(Current[0])))
                           .arg(Refusals));
      State.store(STATE_DATA_ERROR);
      return;
    }
    return WrongReply();
  }
  if (done) return;
  Current[0] = Lower(Current[0]);
  InFlight = SendCommand();
}

void ZRIG_EXCHANGE::HandleIdentity(QByteArrayView payload) {
  QByteArrayView serial = payload;
  const bool xl = serial.startsWith("XL");
  // XL123 gives serial 123 with the flag set; XL alone leaves an empty serial and is refused. The
  // 20-byte limit below covers the prefix too.
  if (xl) serial = serial.sliced(2);
  // 1 to 20 printable bytes; anything else is no identity.
  bool valid = payload.size() <= 20 && !serial.isEmpty();
  for (char c : serial) valid = valid && c >= 0x20 && c <= 0x7E;
  if (!valid) return WrongReply();
  XL = xl;
  TesterSerial = serial.toByteArray();
  Host.OnIdentified(TesterSerial, XL);
  State.store(STATE_CONNECTED);
  if (Current == "Z>") return;
  bool never[4] = {true, true, true, true};
  Host.RegisterTester(TesterSerial, XL, never);
  QMutexLocker lock(&QueueLock);
  // A tester that has never received a list has all four fetched anyway, so asking with U what
  // changed is needless.
  if (never[0] && never[1] && never[2] && never[3]) Queue.removeAll(QByteArray("U"));
  if (never[3] && !QueueContains('L')) InsertFront("L");
  if (never[0] && !QueueHoldsExactly("T")) InsertFront("T");
  if (never[1] && !QueueHoldsExactly("R")) InsertFront("R");
  if (never[2] && !QueueHoldsExactly("D")) InsertFront("D");
}

void ZRIG_EXCHANGE::HandleSendReply(QByteArrayView payload) {
  if (!payload.startsWith("OK")) return WrongReply();
  const char letter = Current[0];
  // An acknowledged empty chunk means the whole list has gone over, and only then is it stamped; X
  // fits one frame and ends at once.
  if (ChunkLength == 0 || letter == 'X') {
    State.store(STATE_CONNECTED);
    if (!TesterSerial.isEmpty() && letter != 'X') Host.StampReceived(Upper(letter), TesterSerial, XL);
    return;
  }
  Current[0] = Lower(letter);
  InFlight = SendCommand();
}

QByteArray ZRIG_EXCHANGE::TimePayload() {
  const time_t now = time_t(CLOCK::Now().Seconds);
  struct tm t = {};
  localtime_r(&now, &t);
  QByteArray out;
  // Nine values of 4 bytes give 36. They follow struct tm, with months from 0 and years from 1900,
  // so March 2024 is sent as 2 and 124.
  for (int v :
       {t.tm_sec, t.tm_min, t.tm_hour, t.tm_mday, t.tm_mon, t.tm_year, t.tm_wday, t.tm_yday, t.tm_isdst})
    AppendInt32(out, v);
  return out;
}
