#pragma once
// The bench tester's TCP server: LISTENING_SOCKET listens on every local address (or the
// configured one) and port, takes one client at a time from the peers it serves (a new one
// replaces the old; any other peer is closed at once and logged) and hands out what the client
// sent; CLIENT_SOCKET is that client with its bounded receive buffer. Both are made, used and
// destroyed on the link thread, whose event processing delivers their notifications; the buffer
// has its own lock.
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QNetworkAddressEntry>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class QTcpServer;
class QTcpSocket;

// Where the server listens and whom it serves (settings "Listen Address", "Permitted Network"
// and "Port" under Settings\ZRig).
struct ZRIG_LINK_SETTINGS {
  // Empty: every local address, IPv4 and IPv6.
  QString ListenAddress;
  // Empty: the loopback and the networks of the tester's USB network interface; otherwise the
  // one network ("192.168.55.0/24", "fd00::/64") served instead.
  QString PermittedNetwork;
  uint16_t Port = 33322;
};

// The peer as the rule and the log see it: an IPv4 peer of the dual-stack server arrives as
// ::ffff:a.b.c.d.
QHostAddress ZRigPlainAddress(const QHostAddress &address);
// Whether the server serves the peer: inside the permitted network when that setting is given,
// else on the loopback or on a network of the tester's interface (its address entries; a
// link-local network only on the tester's own link).
bool IsZRigPeerPermitted(const QHostAddress &peer, const QList<QNetworkAddressEntry> &testerNetwork,
                         const QString &permittedNetwork);
// The address entries of the named interfaces as the system has them now.
QList<QNetworkAddressEntry> NetworkEntriesOf(const QStringList &interfaces);

class CLIENT_SOCKET : public QObject {
  Q_OBJECT
 public:
  static constexpr int32_t BUFFER_SIZE = 32768;
  // A peer that takes no frame within this time is cut.
  static constexpr uint64_t SEND_STALL_MS = 5000;

  CLIENT_SOCKET(QTcpSocket *socket, std::function<void(const QString &)> log);
  ~CLIENT_SOCKET() override;

  bool IsValid() const;
  int32_t Read(char *buffer, int32_t count);
  void ClearBuffer();
  int32_t GetBufferedCount();
  // Hands the bytes to the network without waiting; false when the socket is closed.
  bool Send(const QByteArray &bytes);
  // True while bytes handed over earlier have not left for longer than SEND_STALL_MS.
  bool IsSendStalled();
  // The peer's address.
  QHostAddress PeerAddress() const;

 private:
  void OnReceive();
  void OnClose();

  QTcpSocket *Socket;
  std::function<void(const QString &)> Log;
  QMutex BufferLock;
  QByteArray Buffer;
  int32_t Count = 0;
  uint64_t PendingSince = 0;
  bool Closed = false;
};

class LISTENING_SOCKET : public QObject {
  Q_OBJECT
 public:
  // testerInterfaces names the tester's USB network interfaces at the moment a peer connects.
  explicit LISTENING_SOCKET(const ZRIG_LINK_SETTINGS &settings, std::function<void(const QString &)> log = {},
                            std::function<QStringList()> testerInterfaces = {});
  ~LISTENING_SOCKET() override;

  // Creates the server and listens; false (with the reason in GetError) when either fails.
  bool Listen();
  QString GetError() const { return Error; }
  uint16_t GetPort() const;

  // Set by every accepted connection; the link reads and clears it.
  bool TakeAccepted() { return Accepted.exchange(false); }
  void ForceDisconnect();
  bool IsConnected() const;
  int32_t Read(char *buffer, int32_t count);
  void ClearReceived();
  void Send(const QByteArray &bytes);
  // Cuts a client that has taken nothing for SEND_STALL_MS; true when it did.
  bool CutStalledClient();
  CLIENT_SOCKET *GetClient() const { return Client.get(); }

 private:
  void OnAccept();

  ZRIG_LINK_SETTINGS Settings;
  std::function<void(const QString &)> Log;
  std::function<QStringList()> TesterInterfaces;
  std::unique_ptr<QTcpServer> Server;
  std::unique_ptr<CLIENT_SOCKET> Client;
  std::atomic<bool> Accepted{false};
  QString Error;
};
