#pragma once
// The connection pool: every database user takes a connection of its own for one operation and
// gives it back (POOLED_CONNECTION on the stack does both). Free connections are reused; a new
// one opens with the settings the pool took from the global application database when its first
// connection was made (kept until the pool is emptied), never read from a connection another
// thread may be using. Any thread; one pool lock guards the list and the settings, never held
// while a connection opens.
#include "database/app_database.h"
#include "foundation/win_types.h"

#include <memory>

// One pooled connection with its state; owned by the pool.
struct CONNECTION_DATA {
  bool InUse = false;
  TIME64 LastUse{0};
  VEXA_DATABASE Connection;
};

// A connection now marked in use; never null (it may be closed when the data source cannot be
// reached: its statements then fail and are reported).
VEXA_DATABASE *GetPooledConnection();
// Gives a connection back; one that is not in the pool, or not in use, changes nothing.
void ReleasePooledConnection(VEXA_DATABASE *connection);
// Closes and deletes every pooled connection, free or in use (callers stop the workers first).
void CloseAllPooledConnections();
// The same for every connection but `keep`.
void CloseOtherPooledConnections(VEXA_DATABASE *keep);
// Closes and deletes free connections idle for 10 minutes or more, keeping at least one.
void DropIdlePooledConnections();
// How many connections the pool holds (diagnostics and tests).
int PooledConnectionCount();

class POOLED_CONNECTION {
 public:
  POOLED_CONNECTION() : Connection(GetPooledConnection()) {}
  ~POOLED_CONNECTION() { ReleasePooledConnection(Connection); }
  POOLED_CONNECTION(const POOLED_CONNECTION &) = delete;
  POOLED_CONNECTION &operator=(const POOLED_CONNECTION &) = delete;

  VEXA_DATABASE *Get() const { return Connection; }
  VEXA_DATABASE *operator->() const { return Connection; }
  VEXA_DATABASE &operator*() const { return *Connection; }
  operator VEXA_DATABASE *() const { return Connection; }

 private:
  VEXA_DATABASE *Connection;
};
