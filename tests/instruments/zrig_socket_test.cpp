// The bench tester's TCP server: one client at a time, whom it serves (the rule as a table, and
// real connections from a non-loopback address of this machine), the bounded receive buffer, a
// peer that takes nothing, and the link thread's start on a taken port.
#include "instruments/zrig_socket.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkInterface>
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
  // The condition is tested before the clock, so one that already holds returns true without
  // handling a single event, and one that never holds returns false shortly after the limit.
  QElapsedTimer t;
  t.start();
  while (!condition()) {
    if (t.elapsed() > limitMs) return false;
    // Sockets that live in the test's own thread deliver their signals only while events are
    // handled here, so a plain sleep would leave the server and its client waiting for each other.
    // The call returns once no event is pending, and the short sleep after it keeps the loop from
    // spinning.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
  return true;
}

// Each test starts with a server listening on a port the system chose, and the lines it logs are
// gathered in Lines. Tests that need other settings put a new server in Server, and Connect then
// follows it because it asks the current one for its port.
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
    // Binding to a local address before connecting decides which peer address the server sees;
    // port 0 leaves the port to the system. Without an address the system picks the source itself.
    if (!from.isEmpty()) socket->bind(QHostAddress(from), 0);
    socket->connectToHost(QHostAddress::LocalHost, Server->GetPort());
    // The system completes the TCP handshake on behalf of a listening socket, so this can succeed
    // before the server has looked at the connection. That is why tests call Accept afterwards
    // rather than take a connected socket as an accepted one.
    EXPECT_TRUE(socket->waitForConnected(5000));
    return socket;
  }
  bool Accept() {
    // TakeAccepted is polled while events run, since the server learns of the connection only
    // through them. Tests that expect a refusal call TakeAccepted directly, because this would
    // wait out the whole limit.
    return PumpUntil([this] { return Server->TakeAccepted(); });
  }

  std::unique_ptr<LISTENING_SOCKET> Server;
  QStringList Lines;
};

// An interface of this machine that is up and has an address off the loopback, or none.
QNetworkInterface NonLoopbackInterface() {
  for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
    const auto flags = iface.flags();
    // Both flags are needed: an interface can be enabled and still have no working link, and then
    // it is of no use for real connections.
    if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning) ||
        (flags & QNetworkInterface::IsLoopBack))
      continue;
    for (const QNetworkAddressEntry &e : iface.addressEntries())
      if (!e.ip().isLoopback()) return iface;
  }
  // A default-constructed interface is invalid, which the callers test with isValid() to skip
  // rather than fail on a machine without a network.
  return {};
}

// A connection from the address to the same address (the peer the server sees is that address);
// none when this machine cannot bind it (an IPv6 address still being checked, say).
std::unique_ptr<QTcpSocket> ConnectFrom(const QHostAddress &address, uint16_t port) {
  auto socket = std::make_unique<QTcpSocket>();
  // Null stands for both a failed bind and a failed connect, so a caller can go on to the next
  // address of the interface.
  if (!socket->bind(address, 0)) return nullptr;
  socket->connectToHost(address, port);
  if (!socket->waitForConnected(5000)) return nullptr;
  return socket;
}

QNetworkAddressEntry Entry(const QString &ip, int prefix, const QString &scope = {}) {
  QHostAddress address(ip);
  // Only link-local IPv6 addresses need a scope. Their network is the same on every link, so
  // fe80::2 means something definite only together with an interface name such as usb0.
  if (!scope.isEmpty()) address.setScopeId(scope);
  QNetworkAddressEntry e;
  e.setIp(address);
  e.setPrefixLength(prefix);
  return e;
}

}  // namespace

TEST(ZRigPeerRule, LoopbackAndTheTestersNetworkUnlessAPermittedNetworkIsSet) {
  // The tester's USB interface "usb0" as the system gives it, and the tester unplugged.
  const QList<QNetworkAddressEntry> tester = {Entry(u"192.168.55.100"_qs, 24), Entry(u"fd00:55::2"_qs, 64),
                                              Entry(u"fe80::2"_qs, 64, u"usb0"_qs)};
  const QList<QNetworkAddressEntry> unplugged;
  // A prefix length of -1 is Qt's value for an unknown one, so no network can be worked out from
  // this entry.
  const QList<QNetworkAddressEntry> noPrefix = {Entry(u"192.168.55.100"_qs, -1)};
  struct ROW {
    const char *Peer;
    const char *Scope;
    const QList<QNetworkAddressEntry> *Network;
    const char *Setting;
    bool Served;
  };
  const ROW rows[] = {
      // No setting: the loopback and the tester's networks.
      {"192.168.55.1", "", &tester, "", true},
      {"192.168.55.254", "", &tester, "", true},
      {"::ffff:192.168.55.1", "", &tester, "", true},  // IPv4 on the dual-stack server
      {"192.168.56.1", "", &tester, "", false},
      {"10.0.0.5", "", &tester, "", false},
      {"::ffff:10.0.0.5", "", &tester, "", false},
      {"127.0.0.1", "", &tester, "", true},
      {"127.0.0.2", "", &unplugged, "", true},
      {"::1", "", &unplugged, "", true},
      {"::ffff:127.0.0.1", "", &unplugged, "", true},
      {"192.168.55.1", "", &unplugged, "", false},
      {"fd00:55::1", "", &tester, "", true},
      {"fd00:56::1", "", &tester, "", false},
      {"fe80::1", "usb0", &tester, "", true},
      {"fe80::1", "eth0", &tester, "", false},  // the same link-local network on another link
      {"fe80::1", "", &tester, "", false},
      {"192.168.55.100", "", &noPrefix, "", true},  // no prefix known: the address alone
      {"192.168.55.1", "", &noPrefix, "", false},
      {"", "", &tester, "", false},
      // The setting replaces the rule, loopback included.
      {"192.168.55.1", "", &tester, "192.168.55.1/32", true},
      {"192.168.55.2", "", &tester, "192.168.55.1/32", false},
      {"127.0.0.1", "", &tester, "192.168.55.1/32", false},
      {"10.1.2.3", "", &unplugged, "10.0.0.0/8", true},
      {"::ffff:10.1.2.3", "", &unplugged, "10.0.0.0/8", true},
      {"10.1.2.3", "", &unplugged, " 10.0.0.0/8 ", true},
      {"172.16.0.1", "", &unplugged, "0.0.0.0/0", true},
      {"fd00:55::1", "", &unplugged, "fd00:55::/64", true},
      {"127.0.0.1", "", &tester, "127.0.0.0/8", true},
      {"::1", "", &tester, "127.0.0.0/8", false},
      {"127.0.0.1", "", &tester, "no network", false},
  };
  for (const ROW &r : rows) {
    QHostAddress peer(QString::fromLatin1(r.Peer));
    // The scope is set apart from the address so that a row can give the same address with the
    // right link, a wrong one or none.
    if (*r.Scope) peer.setScopeId(QString::fromLatin1(r.Scope));
    EXPECT_EQ(IsZRigPeerPermitted(peer, *r.Network, QString::fromLatin1(r.Setting)), r.Served)
        << r.Peer << "%" << r.Scope << " with " << r.Network->size() << " tester entries, setting \""
        << r.Setting << "\"";
  }
}

TEST(ZRigPeerRule, ABadSettingKeepsTheServerFromListening) {
  ZRIG_LINK_SETTINGS s;
  s.Port = 0;
  // An IPv4 address has 32 bits, so a prefix of 33 is impossible. Listen must fail and name the
  // setting instead of opening the port under some other rule.
  s.PermittedNetwork = u"192.168.55.0/33"_qs;
  LISTENING_SOCKET bad(s);
  EXPECT_FALSE(bad.Listen());
  EXPECT_TRUE(bad.GetError().contains(u"Permitted Network"_qs)) << bad.GetError().toStdString();
  // The first bad setting is cleared so that the second failure can come only from the listen
  // address, whose last part, 300, is above 255.
  s.PermittedNetwork.clear();
  s.ListenAddress = u"192.168.55.300"_qs;
  LISTENING_SOCKET worse(s);
  EXPECT_FALSE(worse.Listen());
  EXPECT_TRUE(worse.GetError().contains(u"Listen Address"_qs)) << worse.GetError().toStdString();
}

TEST_F(ZRigSocket, TheTestersNetworkReachesTheServerFromEveryAddressOfItsInterface) {
  const QNetworkInterface iface = NonLoopbackInterface();
  if (!iface.isValid()) GTEST_SKIP() << "this machine has no address off the loopback";
  // The server as the program opens it: every local address, the tester's interface named by
  // the probe at each connection.
  QStringList testerInterfaces{iface.name()};
  ZRIG_LINK_SETTINGS s;
  s.Port = 0;
  // This replaces the fixture's server, so the port is a new one. The probe captures
  // testerInterfaces by reference; changing the list later changes the answer for the next
  // connection without a new server.
  Server = std::make_unique<LISTENING_SOCKET>(
      s, [this](const QString &line) { Lines.append(line); }, [&] { return testerInterfaces; });
  ASSERT_TRUE(Server->Listen());
  int reached = 0;
  QHostAddress first;
  std::unique_ptr<QTcpSocket> peer;  // the last one stays connected
  for (const QNetworkAddressEntry &e : iface.addressEntries()) {
    if (e.ip().isLoopback()) continue;
    auto next = ConnectFrom(e.ip(), Server->GetPort());
    if (!next) continue;
    // The new connection is already made when the previous client socket is destroyed here, so
    // from the second address on the server meets a newcomer while it still has a client.
    peer = std::move(next);
    EXPECT_TRUE(Accept()) << e.ip().toString().toStdString() << "\n" << Lines.join(u'\n').toStdString();
    EXPECT_TRUE(Server->IsConnected()) << e.ip().toString().toStdString() << "\n"
                                       << Lines.join(u'\n').toStdString();
    if (first.isNull()) first = e.ip();
    ++reached;
  }
  ASSERT_GT(reached, 0) << "no address of " << iface.name().toStdString() << " could connect";
  EXPECT_FALSE(Lines.join(u'\n').contains(u"Connection refused"_qs)) << Lines.join(u'\n').toStdString();

  // Unplugged, the same peer is a stranger: refused, logged, and the client stays.
  testerInterfaces.clear();
  // The stranger comes from an address that was served a moment ago. Only the probe's answer has
  // changed, so the refusal must come from asking it again and not from a remembered result.
  auto stranger = ConnectFrom(first, Server->GetPort());
  ASSERT_TRUE(stranger);
  EXPECT_TRUE(PumpUntil([&] {
    // The short wait drives the client's own socket so that it notices the close, while PumpUntil
    // runs the events of the server.
    stranger->waitForReadyRead(10);
    return stranger->state() == QAbstractSocket::UnconnectedState;
  }));
  EXPECT_FALSE(Server->TakeAccepted());
  EXPECT_TRUE(Lines.contains(u"Connection refused from "_qs + first.toString()))
      << Lines.join(u'\n').toStdString();
  EXPECT_TRUE(Server->IsConnected());
  EXPECT_EQ(peer->state(), QAbstractSocket::ConnectedState);
}

TEST_F(ZRigSocket, ASecondClientReplacesTheFirst) {
  auto first = Connect();
  ASSERT_TRUE(Accept());
  first->write("ab");
  // The two bytes must be in the server's buffer before the second client comes; otherwise the
  // later check for an empty buffer would prove nothing.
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
  // Of the three bytes, the first read takes x. The second asks for eight and gets the two that
  // are left, so Read keeps the order and returns what is there instead of waiting for more.
  EXPECT_EQ(Server->Read(&byte, 1), 1);
  EXPECT_EQ(byte, 'x');
  char rest[8] = {};
  EXPECT_EQ(Server->Read(rest, 8), 2);
  EXPECT_EQ(QByteArray(rest, 2), "yz");
  EXPECT_EQ(Lines.count(u"Incoming Connection"_qs), 2);

  second->disconnectFromHost();
  EXPECT_TRUE(PumpUntil([this] { return !Server->IsConnected(); }));
  // With the client gone, Read answers 0 and does not fail, so a caller need not check the
  // connection first.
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
  // The first burst must be buffered whole and unread before the second is sent, or the two could
  // mix in a way the test does not control.
  ASSERT_TRUE(PumpUntil([this] { return Server->GetClient()->GetBufferedCount() == 20000; }));
  client->write(QByteArray(20000, 'b'));
  // The condition never holds, so this takes the full 500 ms, and its false result is expected and
  // ignored.
  PumpUntil([] { return false; }, 500);  // lets the second burst arrive
  QByteArray all(40000, '\0');
  // The read has room for both bursts, 40000 bytes in all. Getting 20000, all of them b, shows
  // that the unread first burst was dropped whole and not cut or joined to the second.
  const int32_t n = Server->Read(all.data(), 40000);
  EXPECT_EQ(n, 20000);
  EXPECT_EQ(all.left(n), QByteArray(20000, 'b'));
}

TEST_F(ZRigSocket, APeerThatTakesNothingIsCut) {
  // With a fake clock, the time a send has been stuck passes only through AdvanceFake below, so
  // the test need not wait in real time.
  CLOCK::SetFakeNow(TIME64(1800000000));
  auto client = Connect();
  // Qt would otherwise go on reading into its own memory without limit. With one byte allowed, the
  // system's buffers fill up and the server's sends come to a stop.
  client->setReadBufferSize(1);
  ASSERT_TRUE(Accept());
  // Frames until the network holds no more: the peer never reads.
  const QByteArray frame(255, 'f');
  // The count only bounds the loop: 200000 frames of 255 bytes are 51 MB, and a stall normally
  // ends it earlier. Every 1000 frames events are handled and, except at the first, the fake clock
  // moves on by 6.
  for (int i = 0; i < 200000 && !Server->GetClient()->IsSendStalled(); ++i) {
    Server->Send(frame);
    if (i % 1000 == 0) QCoreApplication::processEvents();
    if (i % 1000 == 0 && i > 0) CLOCK::AdvanceFake(6);
  }
  EXPECT_TRUE(Server->CutStalledClient());
  EXPECT_FALSE(Server->IsConnected());
  EXPECT_TRUE(Lines.contains(u"Forced Disconnection"_qs));
  // The fake time would otherwise remain in force for the tests that run later in the same
  // process.
  CLOCK::ClearFake();
}

TEST(ZRigLinkThread, ATakenPortLeavesStateOneAndALogLine) {
  EDITION::SetProduct(EDITION::PRODUCT::VEXA);
  QTcpServer holder;
  // The holder stays in scope to the end of the test, so the port is taken for as long as the link
  // thread tries to open it.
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
  // The log is closed before the file is read back, so that the lines are on disk by then.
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
  // With port 0 the number is known only once the link thread is listening; until then
  // GetListeningPort gives 0, and there is nothing to connect to.
  ASSERT_TRUE(PumpUntil([&] { return link.GetListeningPort() != 0; }));
  QTcpSocket peer;
  peer.setReadBufferSize(1);
  peer.connectToHost(QHostAddress::LocalHost, link.GetListeningPort());
  ASSERT_TRUE(peer.waitForConnected(5000));
  // Stop is called only after the link has reached state 3 with this peer, so it has to end a live
  // connection and not an idle server.
  EXPECT_TRUE(PumpUntil([&] { return link.GetState() == 3; }));
  EXPECT_TRUE(link.Stop(5000, false));
  EXPECT_FALSE(link.IsRunning());
  EDITION::Reset();
}

TEST(ZRigLinkThread, ATesterOnItsUsbNetworkConnects) {
  const QNetworkInterface iface = NonLoopbackInterface();
  if (!iface.isValid()) GTEST_SKIP() << "this machine has no address off the loopback";
  EDITION::SetProduct(EDITION::PRODUCT::VEXA);
  ZRIG_INTERFACE link;
  ZRIG_LINK_SETTINGS s;
  s.Port = 0;
  link.SetLinkSettings(s);
  auto probe = std::make_unique<FIXED_PRESENCE_PROBE>(true, QStringList{iface.name()});
  link.SetPresenceProbe(std::move(probe));
  ASSERT_TRUE(link.Start());
  ASSERT_TRUE(PumpUntil([&] { return link.GetListeningPort() != 0; }));
  std::unique_ptr<QTcpSocket> tester;
  // The addresses are tried in turn until one connects; once tester is set, the rest are passed
  // over.
  for (const QNetworkAddressEntry &e : iface.addressEntries())
    if (!tester && !e.ip().isLoopback()) tester = ConnectFrom(e.ip(), link.GetListeningPort());
  ASSERT_TRUE(tester);
  EXPECT_TRUE(PumpUntil([&] { return link.GetState() == 3; }));
  EXPECT_TRUE(link.Stop(5000, false));
  EDITION::Reset();
}

TEST(ZRigLinkThread, OutsideVexaTheThreadEndsAtOnceAndNothingListens) {
  EDITION::SetProduct(EDITION::PRODUCT::ZEP);
  // A free port of our own: a Vexa program or test elsewhere on the machine may hold the default.
  QTcpServer probe;
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
  ZRIG_LINK_SETTINGS s;
  s.Port = probe.serverPort();
  // Closing the holder frees the port again, so the number is known and nothing listens on it
  // unless the link does.
  probe.close();
  ZRIG_INTERFACE link;
  link.SetLinkSettings(s);
  link.SetPresenceProbe(std::make_unique<FIXED_PRESENCE_PROBE>(true));
  link.Start();
  EXPECT_TRUE(PumpUntil([&] { return !link.IsRunning(); }));
  // State 0 sets this apart from a failed start, which leaves state 1 as in the taken-port test.
  EXPECT_EQ(link.GetState(), 0);
  EXPECT_EQ(link.GetListeningPort(), 0);
  QTcpSocket peer;
  peer.connectToHost(QHostAddress::LocalHost, s.Port);
  EXPECT_FALSE(peer.waitForConnected(2000));
  // A refusal, unlike a timeout, shows that the machine answered and that nothing was listening on
  // the port.
  EXPECT_EQ(peer.error(), QAbstractSocket::ConnectionRefusedError);
  EDITION::Reset();
}

TEST(ZRigPresence, TheTestersVendorWithABoundNetworkInterfaceIsPresent) {
  const QString root = TEST_ENV::MakeTempDir(u"usb"_qs);
  QDir dir(root);
  // Lays out a device as sysfs does: a directory with an idVendor file that ends in a newline. The
  // directory has to be made first, since opening a file does not create it.
  const auto device = [&](const QString &name, const QByteArray &vendor) {
    dir.mkpath(name);
    QFile f(dir.filePath(name + u"/idVendor"_qs));
    f.open(QIODevice::WriteOnly);
    f.write(vendor + '\n');
  };
  // One probe is asked again after each change to the tree, so it has to read the directories at
  // every call and not just when it is made.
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
  EXPECT_EQ(probe.NetworkInterfaces(), QStringList{u"usb1"_qs});  // not the other maker's usb0
  // A root that does not exist counts as no tester present.
  EXPECT_FALSE(SYSFS_PRESENCE_PROBE(root + u"/missing"_qs).IsPresent());
}
