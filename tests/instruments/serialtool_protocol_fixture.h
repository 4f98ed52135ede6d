#pragma once
// A test bench for the serial-tool protocol engine: it steps the engine as the port thread does
// (choose, then read while busy) on a fake millisecond clock, plays the tool's answers, and keeps
// every action. Every command queued with a window is entered in a ledger, and the bench checks
// at the end (after the engine's end of run) that each got exactly one reply.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "instruments/serialtool_commands.h"
#include "instruments/serialtool_protocol.h"

struct SENT_FRAME {
  char Letter = 0;
  uint8_t Node = 0;
  uint8_t Sequence = 0;
  QByteArray Payload;
  QByteArray Bytes;
  bool ExpectReply = false;
};

class FAKE_IDENTITY_HANDLER : public SERIALTOOL_IDENTITY_HANDLER {
 public:
  void RegisterTool(SERIALTOOL_INTERFACE &, const QString &, const QString &, uint8_t) override {}
  void StartDownload(SERIALTOOL_INTERFACE &, const QString &) override {}
  void OnLastDataIdReply(SERIALTOOL_INTERFACE &, uint8_t, const QByteArray &) override {}
  void OnStoredDataReply(SERIALTOOL_INTERFACE &, uint8_t, const QByteArray &, int) override {}
  // The bench has no port thread: it records the engine's STORED_DATA actions here.
  void Record(const SERIALTOOL_ACTION &a) {
    if (a.Letter == 'f')
      Calls.push_back(QStringLiteral("f %1 %2").arg(a.Version).arg(QString::fromLatin1(a.Bytes.toHex())));
    else
      Calls.push_back(QStringLiteral("F %1 %2").arg(a.Version).arg(a.FrameLength));
  }
  QStringList Calls;
};

// The 35-byte identity: serial (zero-filled), model and version text (blank-filled), rated
// capacity 200, maximum torque 123.5, options 3, the software version, unit 7, capacity 150.
QByteArray IdentityPayload(const QByteArray &serial, uint8_t software = 12,
                           const QByteArray &model = "WT-200");

class SERIALTOOL_BENCH : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A window for one command, entered in the ledger under the command's letter.
  QObject *Window(char letter);
  // Queues a command with a fresh window (or none) for the tool with that serial number.
  bool Queue(const QString &serial, SERIALTOOL_COMMAND_DATA command, bool windowed = true);
  // One step of the port thread at the current time, these bytes having arrived.
  void Step(const QByteArray &arriving = {});
  // The tool's answer to the last frame that expects one (its node and sequence number).
  QByteArray Answer(char letter, const QByteArray &payload) const;
  void Reply(char letter, const QByteArray &payload = "OK") { Step(Answer(letter, payload)); }
  // A poll answered with these nodes, then greeting and identity for each (node, serial).
  void Bring(const std::vector<std::pair<uint8_t, QByteArray>> &tools);

  const SENT_FRAME &Last() const;
  size_t SentCount() const { return Sent.size(); }
  std::vector<SERIALTOOL_ACTION> Of(SERIALTOOL_ACTION::KIND kind) const;
  std::vector<SERIALTOOL_ACTION> RepliesTo(const QObject *window) const;
  QStringList MainLines() const;
  int RepliesTo(const QObject *window, char letter) const;

  // Takes what the engine decided outside a step.
  void Collect();

  SERIALTOOL_PROTOCOL P;
  FAKE_IDENTITY_HANDLER Handler;
  bool AutoSync = true;
  uint64_t Now = 1000000;
  std::vector<SENT_FRAME> Sent;  // every frame written, answers expected or not
  std::vector<SERIALTOOL_ACTION> All;

 private:
  QByteArray Pending;
  std::vector<std::unique_ptr<QObject>> Windows;
  std::vector<std::pair<const QObject *, char>> Ledger;
};
