// The bench tester's TCP server on loopback: one client at a time, the permitted network, the
// bounded receive buffer, a peer that takes nothing, and the link thread's start on a taken port.
#include "instruments/zrig_socket.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include "foundation/clock.h"
#include "foundation/edition.h"
#include "foundation/log.h"
#include "instruments/zrig_list_interface.h"
#include "support/test_env.h"

namespace {

// Processes events until the condition holds (or a generous limit passes, so a fault fails
// rather than hangs).
template <typename F>
bool PumpUntil(F condition, int limitMs = 10000) {
  QElapsedTimer t;
  t.start();
  while (!condition()) {
    if (t.elapsed() > limitMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
  return true;
}

class ZRigSocket : public ::testing::Test {
 protected:
  void SetUp() override {
    ZRIG_LINK_SETTINGS s;
    s.Port = 0;  // any free port
    Server = std::make_unique<LISTENING_SOCKET>(s, [this](const QString &line) { Lines.append(line); });
    ASSERT_TRUE(Server->Listen());
  }
  std::unique_ptr<QTcpSocket> Connect(const QString &from = QString()) {
    auto socket = std::make_unique<QTcpSocket>();
    if (!from.isEmpty()) socket->bind(QHostAddress(from), 0);
    socket->connectToHost(QHostAddress::LocalHost, Server->GetPort());
    EXPECT_TRUE(socket->waitForConnected(5000));
    return socket;
  }
  bool Accept() {
    return PumpUntil([this] { return Server->TakeAccepted(); });
  }

  std::unique_ptr<LISTENING_SOCKET> Server;
  QStringList Lines;
};

}  // namespace

TEST_F(ZRigSocket, ASecondClientReplacesTheFirst) {
  auto first = Connect();
  ASSERT_TRUE(Accept());
  first->write("ab");
  ASSERT_TRUE(PumpUntil([this] { return Server->GetClient()->GetBufferedCount() == 2; }));
  auto second = Connect();
  ASSERT_TRUE(Accept());
  EXPECT_TRUE(PumpUntil([&] {
    first->waitForReadyRead(10);
    return first->state() == QAbstractSocket::UnconnectedState;
  }));
  EXPECT_TRUE(Server->IsConnected());
  EXPECT_EQ(Server->GetClient()->GetBufferedCount(), 0);  // nothing of the first remains
  second->write("xyz");
  ASSERT_TRUE(PumpUntil([this] { return Server->GetClient()->GetBufferedCount() == 3; }));
  char byte = 0;
  EXPECT_EQ(Server->Read(&byte, 1), 1);
  EXPECT_EQ(byte, 'x');
  char rest[8] = {};
  EXPECT_EQ(Server->Read(rest, 8), 2);
  EXPECT_EQ(QByteArray(rest, 2), "yz");
  EXPECT_EQ(Lines.count(u"Incoming Connection"_qs), 2);

  second->disconnectFromHost();
  EXPECT_TRUE(PumpUntil([this] { return !Server->IsConnected(); }));
  EXPECT_EQ(Server->Read(&byte, 1), 0);
  EXPECT_TRUE(Lines.contains(u"Disconnection required"_qs));
}

TEST_F(ZRigSocket, APeerOutsideThePermittedNetworkIsRefusedAndKeepsNoClientOut) {
  ZRIG_LINK_SETTINGS s;
  s.Port = 0;
  s.PermittedNetwork = QStringLiteral("127.0.0.1/32");
  Server = std::make_unique<LISTENING_SOCKET>(s, [this](const QString &line) { Lines.append(line); });
  ASSERT_TRUE(Server->Listen());
  auto tester = Connect();
  ASSERT_TRUE(Accept());
  auto stranger = Connect(QStringLiteral("127.0.0.2"));
  EXPECT_TRUE(PumpUntil([&] {
    stranger->waitForReadyRead(10);
    return stranger->state() == QAbstractSocket::UnconnectedState;
  }));
  EXPECT_FALSE(Server->TakeAccepted());
  EXPECT_TRUE(Lines.contains(u"Connection refused from 127.0.0.2"_qs)) << Lines.join(u'\n').toStdString();
  EXPECT_EQ(tester->state(), QAbstractSocket::ConnectedState);
  EXPECT_TRUE(Server->IsConnected());
}

TEST_F(ZRigSocket, ABurstThatWouldOverflowReplacesWhatWasNotRead) {
  auto client = Connect();
  ASSERT_TRUE(Accept());
  client->write(QByteArray(20000, 'a'));
  ASSERT_TRUE(PumpUntil([this] { return Server->GetClient()->GetBufferedCount() == 20000; }));
  client->write(QByteArray(20000, 'b'));
  PumpUntil([] { return false; }, 500);  // lets the second burst arrive
  QByteArray all(40000, '\0');
  const int32_t n = Server->Read(all.data(), 40000);
  EXPECT_EQ(n, 20000);
  EXPECT_EQ(all.left(n), QByteArray(20000, 'b'));
}

TEST_F(ZRigSocket, APeerThatTakesNothingIsCut) {
  CLOCK::SetFakeNow(TIME64(1800000000));
  auto client = Connect();
  client->setReadBufferSize(1);
  ASSERT_TRUE(Accept());
  // Frames until the network holds no more: the peer never reads.
  const QByteArray frame(255, 'f');
  for (int i = 0; i < 200000 && !Server->GetClient()->IsSendStalled(); ++i) {
    Server->Send(frame);
    if (i % 1000 == 0) QCoreApplication::processEvents();
    if (i % 1000 == 0 && i > 0) CLOCK::AdvanceFake(6);
  }
  EXPECT_TRUE(Server->CutStalledClient());
  EXPECT_FALSE(Server->IsConnected());
  EXPECT_TRUE(Lines.contains(u"Forced Disconnection"_qs));
  CLOCK::ClearFake();
}

TEST(ZRigLinkThread, ATakenPortLeavesStateOneAndALogLine) {
  EDITION::SetProduct(EDITION::PRODUCT::VEXA);
  QTcpServer holder;
  ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
  LOG log;
  const QString logFile = TEST_ENV::MakeTempDir(u"zriglog"_qs) + u"/main.log"_qs;
  ASSERT_TRUE(log.Open(logFile, LOG_OPEN_LINE));
  ZRIG_INTERFACE link;
  ZRIG_LINK_SETTINGS s;
  s.Port = holder.serverPort();
  link.SetLinkSettings(s);
  link.SetMainLog(&log);
  link.SetPresenceProbe(std::make_unique<FIXED_PRESENCE_PROBE>(true));
  // Start answers as soon as the thread runs, which may be before its initialisation has
  // failed; the thread then ends by itself.
  link.Start();
  QElapsedTimer waited;
  waited.start();
  while (link.IsRunning() && waited.elapsed() < 20000) QThread::msleep(2);
  EXPECT_FALSE(link.IsRunning());
  EXPECT_TRUE(link.IsFailed());
  EXPECT_EQ(link.GetState(), 1);
  log.Close(false);
  QFile f(logFile);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(f.readAll().constData()));
  EXPECT_TRUE(text.contains(QStringLiteral("RUN: Failed to listen on port %1").arg(s.Port)));
  EDITION::Reset();
}

TEST(ZRigLinkThread, StopReturnsWhileAPeerTakesNothing) {
  EDITION::SetProduct(EDITION::PRODUCT::VEXA);
  ZRIG_INTERFACE link;
  ZRIG_LINK_SETTINGS s;
  s.Port = 0;
  link.SetLinkSettings(s);
  link.SetPresenceProbe(std::make_unique<FIXED_PRESENCE_PROBE>(true));
  ASSERT_TRUE(link.Start());
  ASSERT_TRUE(PumpUntil([&] { return link.GetListeningPort() != 0; }));
  QTcpSocket peer;
  peer.setReadBufferSize(1);
  peer.connectToHost(QHostAddress::LocalHost, link.GetListeningPort());
  ASSERT_TRUE(peer.waitForConnected(5000));
  EXPECT_TRUE(PumpUntil([&] { return link.GetState() == 3; }));
  EXPECT_TRUE(link.Stop(5000, false));
  EXPECT_FALSE(link.IsRunning());
  EDITION::Reset();
}

TEST(ZRigLinkThread, OutsideVexaTheThreadEndsAtOnceAndNothingListens) {
  EDITION::SetProduct(EDITION::PRODUCT::ZEP);
  // A free port of our own: a Vexa program or test elsewhere on the machine may hold the default.
  QTcpServer probe;
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
  ZRIG_LINK_SETTINGS s;
  s.Port = probe.serverPort();
  probe.close();
  ZRIG_INTERFACE link;
  link.SetLinkSettings(s);
  link.SetPresenceProbe(std::make_unique<FIXED_PRESENCE_PROBE>(true));
  link.Start();
  EXPECT_TRUE(PumpUntil([&] { return !link.IsRunning(); }));
  EXPECT_EQ(link.GetState(), 0);
  EXPECT_EQ(link.GetListeningPort(), 0);
  QTcpSocket peer;
  peer.connectToHost(QHostAddress::LocalHost, s.Port);
  EXPECT_FALSE(peer.waitForConnected(2000));
  EXPECT_EQ(peer.error(), QAbstractSocket::ConnectionRefusedError);
  EDITION::Reset();
}

TEST(ZRigPresence, TheTestersVendorWithABoundNetworkInterfaceIsPresent) {
  const QString root = TEST_ENV::MakeTempDir(u"usb"_qs);
  QDir dir(root);
  const auto device = [&](const QString &name, const QByteArray &vendor) {
    dir.mkpath(name);
    QFile f(dir.filePath(name + u"/idVendor"_qs));
    f.open(QIODevice::WriteOnly);
    f.write(vendor + '\n');
  };
  SYSFS_PRESENCE_PROBE probe(root);
  EXPECT_FALSE(probe.IsPresent());
  device(u"1-1"_qs, "046d");  // another maker's device with a network interface
  dir.mkpath(u"1-1:1.0/net/usb0"_qs);
  EXPECT_FALSE(probe.IsPresent());
  device(u"2-3"_qs, "045E");  // the tester, its interface not yet bound to a network driver
  dir.mkpath(u"2-3:1.0"_qs);
  EXPECT_FALSE(probe.IsPresent());
  dir.mkpath(u"2-3:1.1/net/usb1"_qs);
  EXPECT_TRUE(probe.IsPresent());
  EXPECT_FALSE(SYSFS_PRESENCE_PROBE(root + u"/missing"_qs).IsPresent());
}
