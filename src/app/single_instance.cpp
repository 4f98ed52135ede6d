#include "app/single_instance.h"

#include <QDir>
#include <QLocalSocket>

namespace {
constexpr QByteArrayView kRaiseRequest = "raise\n";
constexpr QByteArrayView kRaisedAnswer = "raised\n";
constexpr int kAnswerWaitMs = 3000;
}  // namespace

SINGLE_INSTANCE::SINGLE_INSTANCE(const QString &folder, std::function<void()> raise)
    : LockPath(QDir(folder).filePath(QStringLiteral("instance.lock"))),
      SocketPath(QDir(folder).filePath(QStringLiteral("instance.sock"))),
      Raise(std::move(raise)) {
  connect(&Server, &QLocalServer::newConnection, this, &SINGLE_INSTANCE::OnNewConnection);
}

SINGLE_INSTANCE::~SINGLE_INSTANCE() {
  Server.close();
  if (Lock) Lock->unlock();
}

bool SINGLE_INSTANCE::Claim(bool *raised) {
  if (raised) *raised = false;
  Lock = std::make_unique<QLockFile>(LockPath);
  // No age limit: a lock is stale only when the process that holds it is gone.
  Lock->setStaleLockTime(0);
  if (Lock->tryLock(0)) {
    // A socket left by a program that was killed is in the way of ours.
    QLocalServer::removeServer(SocketPath);
    Server.setSocketOptions(QLocalServer::UserAccessOption);
    Server.listen(SocketPath);  // without it later starts still see the lock, and only the raise is lost
    return true;
  }
  if (Lock->error() != QLockFile::LockFailedError) return true;  // cannot tell: better to start
  Lock.reset();
  const bool answered = AskOtherToRaise();
  if (raised) *raised = answered;
  return false;
}

bool SINGLE_INSTANCE::AskOtherToRaise() {
  QLocalSocket socket;
  socket.connectToServer(SocketPath);
  if (!socket.waitForConnected(kAnswerWaitMs)) return false;
  socket.write(kRaiseRequest.data(), kRaiseRequest.size());
  if (!socket.waitForBytesWritten(kAnswerWaitMs)) return false;
  QByteArray answer;
  while (!answer.endsWith('\n') && answer.size() < 64 && socket.waitForReadyRead(kAnswerWaitMs))
    answer += socket.readAll();
  return answer == kRaisedAnswer;
}

void SINGLE_INSTANCE::OnNewConnection() {
  while (QLocalSocket *socket = Server.nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      // Anything but the one request closes the connection unanswered.
      if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > 64) socket->disconnectFromServer();
        return;
      }
      const QByteArray request = socket->readLine(64);
      if (request == kRaiseRequest) {
        if (Raise) Raise();
        socket->write(kRaisedAnswer.data(), kRaisedAnswer.size());
        socket->flush();
      }
      socket->disconnectFromServer();
    });
  }
}
