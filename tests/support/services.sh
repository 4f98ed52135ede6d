# Services and data the tests need, set up by ./zep test and stopped when it ends. Sourced by ./zep.
# services_start <build dir>

services_start() {
  local build=$1
  # A comma-decimal locale for the tests that prove numbers never follow the process locale;
  # compiled into the build folder so the machine's own locales are left alone.
  if [ ! -d "$build/locale/de_DE.utf8" ] && command -v localedef >/dev/null; then
    mkdir -p "$build/locale"
    localedef -i de_DE -f UTF-8 "$build/locale/de_DE.utf8" >/dev/null 2>&1 || true
  fi
  export ZEP_TEST_LOCPATH="$build/locale"
  pg_start
  cups_start
}

services_stop() {
  pg_stop
  cups_stop
}

# A PostgreSQL server of our own for the database tests: a new cluster in a temporary folder,
# listening on loopback only at a free port, trust login for the user "zep". The tests read
# ZEP_TEST_PG_CONNECT (an ODBC connection string without a database) and make a database each.
ZEP_PG_DIR=
ZEP_PG_RUNAS=()

pg_bin() {
  local v
  for v in $(ls -1 /usr/lib/postgresql 2>/dev/null | sort -rn); do
    if [ -x "/usr/lib/postgresql/$v/bin/pg_ctl" ]; then
      echo "/usr/lib/postgresql/$v/bin"
      return 0
    fi
  done
  return 1
}

pg_odbc_driver() {
  local ini=${ODBCSYSINI:-/etc}/odbcinst.ini d
  for d in "PostgreSQL Unicode" "PostgreSQL ANSI"; do
    if grep -qF "[$d]" "$ini" 2>/dev/null; then
      echo "$d"
      return 0
    fi
  done
  return 1
}

pg_free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()'
}

pg_start() {
  unset ZEP_TEST_PG_CONNECT
  local bin driver port
  if ! bin=$(pg_bin); then
    echo "services: PostgreSQL is not installed; the PostgreSQL database tests will be skipped" >&2
    return 0
  fi
  if ! driver=$(pg_odbc_driver); then
    echo "services: no PostgreSQL ODBC driver registered; the PostgreSQL database tests will be skipped" >&2
    return 0
  fi
  ZEP_PG_RUNAS=()
  # The server refuses to run as root.
  if [ "$(id -u)" -eq 0 ]; then ZEP_PG_RUNAS=(runuser -u postgres --); fi
  pg_sweep_stale "$bin"
  # /tmp rather than TMPDIR: the server user must reach the folder. The owner file names this
  # run's process, so a later run can clear a server whose run was killed before it stopped it.
  ZEP_PG_DIR=$(mktemp -d /tmp/zep-pg-XXXXXX)
  echo $$ >"$ZEP_PG_DIR/owner"
  if [ "$(id -u)" -eq 0 ]; then chown postgres: "$ZEP_PG_DIR"; fi
  if ! "${ZEP_PG_RUNAS[@]}" "$bin/initdb" -D "$ZEP_PG_DIR/data" -U zep -A trust -E UTF8 \
      --locale=C.UTF-8 --no-sync >"$ZEP_PG_DIR/initdb.log" 2>&1; then
    echo "services: initdb failed (see below); the PostgreSQL database tests will be skipped" >&2
    tail -5 "$ZEP_PG_DIR/initdb.log" >&2
    pg_stop
    return 0
  fi
  local try
  for try in 1 2 3; do
    port=$(pg_free_port)
    if "${ZEP_PG_RUNAS[@]}" "$bin/pg_ctl" -D "$ZEP_PG_DIR/data" -l "$ZEP_PG_DIR/server.log" -w -t 30 \
        -o "-p $port -k $ZEP_PG_DIR -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" \
        start >/dev/null 2>&1; then
      export ZEP_TEST_PG_CONNECT="Driver={$driver};Server=127.0.0.1;Port=$port;Uid=zep;Pwd=;"
      export ZEP_TEST_PG_PORT=$port
      echo "services: PostgreSQL test server on 127.0.0.1:$port ($driver)"
      return 0
    fi
  done
  echo "services: the PostgreSQL test server did not start; the PostgreSQL database tests will be skipped" >&2
  tail -5 "$ZEP_PG_DIR/server.log" >&2 2>/dev/null || true
  pg_stop
}

# Stops and removes the servers of earlier runs whose process is gone (killed runs skip their
# EXIT trap); servers of runs still going are left alone.
pg_sweep_stale() {
  local bin=$1 d owner
  for d in /tmp/zep-pg-*; do
    [ -f "$d/owner" ] || continue
    owner=$(cat "$d/owner" 2>/dev/null) || continue
    if [ -n "$owner" ] && kill -0 "$owner" 2>/dev/null; then
      continue
    fi
    if [ -f "$d/data/postmaster.pid" ]; then
      "${ZEP_PG_RUNAS[@]}" "$bin/pg_ctl" -D "$d/data" -m immediate -w stop >/dev/null 2>&1 || true
    fi
    rm -rf "$d"
  done
}

pg_stop() {
  [ -n "$ZEP_PG_DIR" ] || return 0
  local bin
  if [ -f "$ZEP_PG_DIR/data/postmaster.pid" ] && bin=$(pg_bin); then
    "${ZEP_PG_RUNAS[@]}" "$bin/pg_ctl" -D "$ZEP_PG_DIR/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$ZEP_PG_DIR"
  ZEP_PG_DIR=
  unset ZEP_TEST_PG_CONNECT ZEP_TEST_PG_PORT
}

# A CUPS scheduler of our own for the printing tests: a private folder in /tmp, listening only on
# a local socket, with one raw queue whose jobs go to /dev/null while the scheduler keeps every
# job's document in its spool folder. The tests read ZEP_TEST_CUPS_SERVER (the socket, for
# CUPS_SERVER), ZEP_TEST_CUPS_QUEUE and ZEP_TEST_CUPS_SPOOL (job n's document is d<n, 5 digits>-001).
ZEP_CUPS_DIR=

cups_write_config() {
  local dir=$1 group
  group=$(id -gn)
  {
    echo "Listen $dir/cups.sock"
    echo "Browsing Off"
    echo "LogLevel warn"
    echo "WebInterface No"
    echo "DefaultAuthType None"
    echo "PreserveJobFiles Yes"
    echo "PreserveJobHistory Yes"
    echo "MaxJobs 0"
    echo "<Location />"
    echo "  Order allow,deny"
    echo "  Allow all"
    echo "</Location>"
    echo "<Policy default>"
    echo "  JobPrivateAccess all"
    echo "  JobPrivateValues none"
    echo "  SubscriptionPrivateAccess all"
    echo "  SubscriptionPrivateValues none"
    echo "  <Limit All>"
    echo "    Order deny,allow"
    echo "    Allow all"
    echo "  </Limit>"
    echo "</Policy>"
  } >"$dir/cupsd.conf"
  {
    echo "ServerRoot $dir"
    echo "RequestRoot $dir/spool"
    echo "TempDir $dir/tmp"
    echo "CacheDir $dir/cache"
    echo "StateDir $dir/state"
    echo "AccessLog $dir/access_log"
    echo "ErrorLog $dir/error_log"
    echo "PageLog $dir/page_log"
    echo "Printcap $dir/printcap"
    echo "FileDevice Yes"
    if [ "$(id -u)" -eq 0 ]; then
      echo "SystemGroup root"
    else
      echo "SystemGroup $group"
      echo "Group $group"
    fi
  } >"$dir/cups-files.conf"
}

cups_start() {
  unset ZEP_TEST_CUPS_SERVER ZEP_TEST_CUPS_QUEUE ZEP_TEST_CUPS_SPOOL
  if [ ! -x /usr/sbin/cupsd ] || ! command -v lpadmin >/dev/null || ! command -v lpstat >/dev/null; then
    echo "services: CUPS (cups-daemon, cups-client) is not installed; the printer tests will be skipped" >&2
    return 0
  fi
  cups_sweep_stale
  ZEP_CUPS_DIR=$(mktemp -d /tmp/zep-cups-XXXXXX)
  echo $$ >"$ZEP_CUPS_DIR/owner"
  chmod 0755 "$ZEP_CUPS_DIR"
  mkdir -p "$ZEP_CUPS_DIR/spool" "$ZEP_CUPS_DIR/tmp" "$ZEP_CUPS_DIR/cache" "$ZEP_CUPS_DIR/state"
  cups_write_config "$ZEP_CUPS_DIR"
  /usr/sbin/cupsd -f -c "$ZEP_CUPS_DIR/cupsd.conf" -s "$ZEP_CUPS_DIR/cups-files.conf" \
    >"$ZEP_CUPS_DIR/cupsd.out" 2>&1 &
  echo $! >"$ZEP_CUPS_DIR/pid"
  local try
  for try in $(seq 1 50); do
    if CUPS_SERVER="$ZEP_CUPS_DIR/cups.sock" lpstat -r 2>/dev/null | grep -q "is running"; then break; fi
    sleep 0.2
  done
  if ! CUPS_SERVER="$ZEP_CUPS_DIR/cups.sock" lpadmin -p zeptest -E -v file:///dev/null -m raw \
      >"$ZEP_CUPS_DIR/lpadmin.log" 2>&1 ||
     ! CUPS_SERVER="$ZEP_CUPS_DIR/cups.sock" lpstat -p zeptest >/dev/null 2>&1; then
    echo "services: the CUPS test scheduler did not start; the printer tests will be skipped" >&2
    tail -5 "$ZEP_CUPS_DIR/error_log" "$ZEP_CUPS_DIR/lpadmin.log" "$ZEP_CUPS_DIR/cupsd.out" >&2 2>/dev/null || true
    cups_stop
    return 0
  fi
  export ZEP_TEST_CUPS_SERVER="$ZEP_CUPS_DIR/cups.sock"
  export ZEP_TEST_CUPS_QUEUE=zeptest
  export ZEP_TEST_CUPS_SPOOL="$ZEP_CUPS_DIR/spool"
  echo "services: CUPS test scheduler on $ZEP_TEST_CUPS_SERVER (queue zeptest)"
}

# Stops the schedulers of earlier runs whose process is gone; those of runs still going stay.
cups_sweep_stale() {
  local d owner pid
  for d in /tmp/zep-cups-*; do
    [ -f "$d/owner" ] || continue
    owner=$(cat "$d/owner" 2>/dev/null) || continue
    if [ -n "$owner" ] && kill -0 "$owner" 2>/dev/null; then
      continue
    fi
    pid=$(cat "$d/pid" 2>/dev/null) || pid=
    if [ -n "$pid" ] && [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = cupsd ]; then
      kill "$pid" 2>/dev/null || true
    fi
    rm -rf "$d"
  done
}

cups_stop() {
  [ -n "$ZEP_CUPS_DIR" ] || return 0
  local pid
  pid=$(cat "$ZEP_CUPS_DIR/pid" 2>/dev/null) || pid=
  if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  rm -rf "$ZEP_CUPS_DIR"
  ZEP_CUPS_DIR=
  unset ZEP_TEST_CUPS_SERVER ZEP_TEST_CUPS_QUEUE ZEP_TEST_CUPS_SPOOL
}
