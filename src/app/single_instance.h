#pragma once
// SINGLE_INSTANCE: one running program per user. The first start holds a lock file in the
// user's private temporary folder and listens on a local socket beside it; a later start finds
// the lock held and asks the running program, over the socket, to come to the front. A lock left
// by a killed program is stale (its process is gone) and is taken over. Owned by APP; UI thread.
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class SINGLE_INSTANCE : public QObject {
  Q_OBJECT

 public:
  // folder: where the lock and the socket live (the private temporary folder); raise: brings
  // this program's main window to the front when another start asks.
  SINGLE_INSTANCE(const QString &folder, std::function<void()> raise);
  ~SINGLE_INSTANCE() override;

  // True when this process is now the one running program. False when another one runs: it was
  // asked to come to the front, and *raised says whether it answered that it did.
  bool Claim(bool *raised = nullptr);

 private:
  void OnNewConnection();
  bool AskOtherToRaise();

  QString LockPath;
  QString SocketPath;
  std::unique_ptr<QLockFile> Lock;
  QLocalServer Server;
  std::function<void()> Raise;
};
