/*
 * Accepts one TCP client at a time for the bench tester link, checks its address against the
 * served networks and buffers what it sends until the link reads it. OnAccept turns each pending
 * connection into either a refused socket or the new Client, and raises Accepted for the link to
 * collect. From there bytes flow from the Qt socket through OnReceive into Buffer, and out again
 * through Read. Outgoing bytes wait in Qt's write queue, and PendingSince records when that queue
 * last started or moved, which is what the stall check measures. Listen has to succeed before a
 * connection can arrive.
 */
#include "instruments/zrig_socket.h"

#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>
#include <cstring>

#include "foundation/clock.h"

// ---- whom the server serves ----

QHostAddress ZRigPlainAddress(const QHostAddress &address) {
  if (address.protocol() == QAbstractSocket::IPv6Protocol) {
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    if (mapped) return QHostAddress(v4);
  }
  return address;
}

bool IsZRigPeerPermitted(const QHostAddress &peer, const QList<QNetworkAddressEntry> &testerNetwork,
                         const QString &permittedNetwork) {
  const QHostAddress p = ZRigPlainAddress(peer);
  if (p.isNull()) return false;
  const QString setting = permittedNetwork.trimmed();
  if (!setting.isEmpty()) {
    const QPair<QHostAddress, int> subnet = QHostAddress::parseSubnet(setting);
    // A setting that does not parse gives a null network and refuses every peer, rather than
    // falling back to the default rule.
    return !subnet.first.isNull() && p.isInSubnet(subnet);
  }
  if (p.isLoopback()) return true;
  for (const QNetworkAddressEntry &entry : testerNetwork) {
    const QHostAddress own = ZRigPlainAddress(entry.ip());
    if (own.isNull() || own.protocol() != p.protocol()) continue;
    const int full = own.protocol() == QAbstractSocket::IPv4Protocol ? 32 : 128;
    // A negative prefix length means the system does not know it; the full length then matches
    // only the interface's own address.
    const int prefix = entry.prefixLength() < 0 ? full : entry.prefixLength();
    if (!p.isInSubnet(own, prefix)) continue;
    // fe80::/64 is on every link: a peer there counts only when it came over the tester's.
    if (p.isLinkLocal() && p.scopeId() != own.scopeId()) continue;
    return true;
  }
  return false;
}

// Names the system no longer knows are skipped, so an unplugged tester gives an empty list.
QList<QNetworkAddressEntry> NetworkEntriesOf(const QStringList &interfaces) {
  QList<QNetworkAddressEntry> entries;
  for (const QString &name : interfaces) {
    const QNetworkInterface iface = QNetworkInterface::interfaceFromName(name);
    if (iface.isValid()) entries += iface.addressEntries();
  }
  return entries;
}

// ---- CLIENT_SOCKET ----

CLIENT_SOCKET::CLIENT_SOCKET(QTcpSocket *socket, std::function<void(const QString &)> log)
    : Socket(socket), Log(std::move(log)), Buffer(BUFFER_SIZE, '\0') {
  // The server's pending sockets are its children; taking over the parent ties the socket's life
  // to this object instead.
  Socket->setParent(this);
  connect(Socket, &QTcpSocket::readyRead, this, &CLIENT_SOCKET::OnReceive);
  connect(Socket, &QTcpSocket::disconnected, this, &CLIENT_SOCKET::OnClose);
  // The peer is taking what is sent: its 5 s start again.
  connect(Socket, &QTcpSocket::bytesWritten, this, [this] { PendingSince = CLOCK::TickMs(); });
  // Bytes may have arrived before readyRead was connected, and no signal would announce them
  // again.
  OnReceive();
}

CLIENT_SOCKET::~CLIENT_SOCKET() {
  // Disconnected first, so that the abort does not call OnClose and log a disconnection while the
  // object is being destroyed.
  Socket->disconnect(this);
  Socket->abort();
}

bool CLIENT_SOCKET::IsValid() const { return !Closed && Socket->state() == QAbstractSocket::ConnectedState; }

QHostAddress CLIENT_SOCKET::PeerAddress() const { return Socket->peerAddress(); }

void CLIENT_SOCKET::OnReceive() {
  char block[BUFFER_SIZE];
  while (Socket->bytesAvailable() > 0) {
    const qint64 n = Socket->read(block, BUFFER_SIZE);
    if (n <= 0) return;
    QMutexLocker lock(&BufferLock);
    // A burst that would overflow replaces what was not read: the exchange then sees a wrong
    // frame and asks again.
    if (Count + n > BUFFER_SIZE) Count = 0;
    std::memcpy(Buffer.data() + Count, block, size_t(n));
    Count += int32_t(n);
  }
}

void CLIENT_SOCKET::OnClose() {
  if (Closed) return;
  // Set before the abort, so that a disconnected signal raised by it returns at once.
  Closed = true;
  Socket->abort();
  if (Log) Log(QStringLiteral("Disconnection required"));
}

// Takes bytes from the front and moves the rest down: with 10 buffered and 4 asked for, 4 are
// copied and 6 remain. Returns 0 both when nothing is buffered and when the socket is closed, even
// if unread bytes remain.
int32_t CLIENT_SOCKET::Read(char *buffer, int32_t count) {
  if (!IsValid() || count <= 0) return 0;
  QMutexLocker lock(&BufferLock);
  const int32_t n = std::min(count, Count);
  std::memcpy(buffer, Buffer.constData(), size_t(n));
  std::memmove(Buffer.data(), Buffer.constData() + n, size_t(Count - n));
  Count -= n;
  return n;
}

void CLIENT_SOCKET::ClearBuffer() {
  QMutexLocker lock(&BufferLock);
  Count = 0;
}

int32_t CLIENT_SOCKET::GetBufferedCount() {
  QMutexLocker lock(&BufferLock);
  return Count;
}

bool CLIENT_SOCKET::Send(const QByteArray &bytes) {
  if (!IsValid()) return false;
  // The clock starts only on an empty queue; restarting it at every send would keep a peer that
  // reads nothing from ever counting as stalled.
  if (Socket->bytesToWrite() == 0) PendingSince = CLOCK::TickMs();
  return Socket->write(bytes) == bytes.size();
}

bool CLIENT_SOCKET::IsSendStalled() {
  if (!IsValid() || Socket->bytesToWrite() == 0) return false;
  // Hand what can go to the network now; the rest waits for the peer to read.
  Socket->flush();
  if (Socket->bytesToWrite() == 0) return false;
  // Exactly 5000 ms is not yet a stall; 5001 ms is.
  return CLOCK::TickMs() - PendingSince > SEND_STALL_MS;
}

// ---- LISTENING_SOCKET ----

LISTENING_SOCKET::LISTENING_SOCKET(const ZRIG_LINK_SETTINGS &settings,
                                   std::function<void(const QString &)> log,
                                   std::function<QStringList()> testerInterfaces)
    : Settings(settings), Log(std::move(log)), TesterInterfaces(std::move(testerInterfaces)) {}

LISTENING_SOCKET::~LISTENING_SOCKET() {
  Client.reset();
  Server.reset();
}

bool LISTENING_SOCKET::Listen() {
  const QString listen = Settings.ListenAddress.trimmed();
  const QString permitted = Settings.PermittedNetwork.trimmed();
  // Dual stack: IPv4 peers arrive on the IPv6 socket as mapped addresses.
  const QHostAddress address = listen.isEmpty() ? QHostAddress(QHostAddress::Any) : QHostAddress(listen);
  if (address.isNull()) {
    Error = QStringLiteral("the Listen Address \"%1\" is no address").arg(listen);
    return false;
  }
  // Checked before listening, because an unreadable network would otherwise only show as every
  // peer being refused.
  if (!permitted.isEmpty() && QHostAddress::parseSubnet(permitted).first.isNull()) {
    Error = QStringLiteral("the Permitted Network \"%1\" is no network").arg(permitted);
    return false;
  }
  Server = std::make_unique<QTcpServer>();
  connect(Server.get(), &QTcpServer::newConnection, this, &LISTENING_SOCKET::OnAccept);
  if (!Server->listen(address, Settings.Port)) {
    Error = Server->errorString();
    Server.reset();
    return false;
  }
  return true;
}

// The port actually bound, which differs from the setting when that is 0 and the system picks one.
uint16_t LISTENING_SOCKET::GetPort() const { return Server ? Server->serverPort() : 0; }

void LISTENING_SOCKET::OnAccept() {
  while (Server && Server->hasPendingConnections()) {
    QTcpSocket *socket = Server->nextPendingConnection();
    if (!socket) return;
    const QHostAddress peer = ZRigPlainAddress(socket->peerAddress());
    // The tester's interface is looked up now: it comes and goes with the USB cable.
    const QList<QNetworkAddressEntry> testerNetwork =
        Settings.PermittedNetwork.trimmed().isEmpty() && !peer.isLoopback() && TesterInterfaces
            ? NetworkEntriesOf(TesterInterfaces())
            : QList<QNetworkAddressEntry>();
    // A peer the server does not serve never reaches the link, nor replaces its tester.
    if (!IsZRigPeerPermitted(peer, testerNetwork, Settings.PermittedNetwork)) {
      if (Log) Log(QStringLiteral("Connection refused from %1").arg(peer.toString()));
      socket->abort();
      // The refused socket is still the server's child and would otherwise stay until the server
      // is destroyed.
      socket->deleteLater();
      continue;
    }
    if (Log) Log(QStringLiteral("Incoming Connection"));
    // The new client is built before the old one is destroyed; the old connection is aborted
    // without a log line and its unread bytes go with it.
    Client = std::make_unique<CLIENT_SOCKET>(socket, Log);
    // Raised after Client is in place; several connections accepted before the link looks count as
    // one.
    Accepted.store(true);
  }
}

void LISTENING_SOCKET::ForceDisconnect() {
  if (!Client) return;
  Client.reset();
  if (Log) Log(QStringLiteral("Forced Disconnection"));
}

bool LISTENING_SOCKET::IsConnected() const { return Client && Client->IsValid(); }

int32_t LISTENING_SOCKET::Read(char *buffer, int32_t count) {
  return Client ? Client->Read(buffer, count) : 0;
}

void LISTENING_SOCKET::ClearReceived() {
  if (Client) Client->ClearBuffer();
}

void LISTENING_SOCKET::Send(const QByteArray &bytes) {
  if (Client) Client->Send(bytes);
}

// The class runs no timer, so a stall is noticed only when this is called.
bool LISTENING_SOCKET::CutStalledClient() {
  if (!Client || !Client->IsSendStalled()) return false;
  if (Log) Log(QStringLiteral("Send stalled: the peer takes no data"));
  ForceDisconnect();
  return true;
}
