#!/usr/bin/env python3
"""Proves that programs the project runs for testing never touch the account's real ~/.odbc.ini.

usage: real_home_check.py [--exit=N] <program> [arguments...] [--- [--exit=N] <program> ...]...

Each program must end with exit code N (0 unless given); "{tmp}" in an argument is a folder of the
check's own.

unixODBC finds the user's data sources through the account's home in the password database, not
through $HOME, so a program that sets only HOME still rewrites the real file. This check puts a
sentinel ~/.odbc.ini into the real home (getpwuid), runs each program as a user's shell would
(HOME the real home, none of the test environment's ODBC or private-home variables), and fails when
the sentinel changed. The user's file is always put back:

- the original is moved aside (renamed, in the same folder, so it survives anything up to a
  reboot) to ~/.odbc.ini.zep-check-saved, or ~/.odbc.ini.zep-check-none marks that there was none;
- it is moved back at the end, also on failure, SIGTERM, SIGINT or SIGHUP;
- a run that was killed outright (SIGKILL) leaves those names behind, and the next run puts the
  original back before anything else;
- one lock per account (a file in the system's temporary folder) keeps two checks, of this build
  or of another checkout, from taking turns on the same file.

Exit codes: 0 the sentinel was left alone, 1 a program changed it or failed, 77 no usable home.
"""
import fcntl
import os
import pwd
import secrets
import signal
import subprocess
import sys
import tempfile
import time

PROGRAM_TIMEOUT = 240
LOCK_TIMEOUT = 600
SKIP = 77
# What the programs must not inherit from the test environment: they are to make their own.
PRIVATE_VARIABLES = ("ODBCINI", "ODBCSYSINI", "ODBCINSTINI", "ZEP_PRIVATE_HOME", "ZEP_DATA_DIR",
                     "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "TMPDIR")
SENTINEL_SECTION = b"[ZepRealHomeCheckSentinel]\n"


class Interrupted(Exception):
    pass


def on_signal(number, frame):
    raise Interrupted(f"signal {number}")


def commands(arguments):
    out, current = [], []
    for a in arguments:
        if a == "---":
            if current:
                out.append(current)
            current = []
        else:
            current.append(a)
    if current:
        out.append(current)
    return out


def recover(ini, saved, none):
    """Puts back what was moved aside, by this run or by an earlier one that was killed."""
    if os.path.exists(saved):
        os.replace(saved, ini)
    if os.path.exists(none):
        # There was no file: the sentinel goes; anything else written meanwhile is kept aside.
        try:
            with open(ini, "rb") as f:
                ours = f.read().startswith(SENTINEL_SECTION)
            if ours:
                os.remove(ini)
            else:
                os.replace(ini, ini + ".zep-check-changed")
                print(f"what was written to {ini} is kept as {ini}.zep-check-changed")
        except FileNotFoundError:
            pass
        os.remove(none)


def take_lock(uid):
    path = os.path.join("/tmp", f"zep-real-home-check-{uid}.lock")
    handle = open(path, "a")
    deadline = time.monotonic() + LOCK_TIMEOUT
    while True:
        try:
            fcntl.flock(handle, fcntl.LOCK_EX | fcntl.LOCK_NB)
            return handle
        except BlockingIOError:
            if time.monotonic() > deadline:
                raise Interrupted(f"{path} stayed locked for {LOCK_TIMEOUT} s")
            time.sleep(0.5)


def main(argv):
    runs = commands(argv[1:])
    if not runs:
        print(__doc__, file=sys.stderr)
        return 2
    account = pwd.getpwuid(os.getuid())
    home = account.pw_dir
    if not home or not os.path.isdir(home) or not os.access(home, os.W_OK):
        print(f"the account's home {home!r} is not a writable folder: nothing to check")
        return SKIP
    ini = os.path.join(home, ".odbc.ini")
    saved, none = ini + ".zep-check-saved", ini + ".zep-check-none"
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(number, on_signal)

    lock = take_lock(account.pw_uid)
    signals = {signal.SIGTERM, signal.SIGINT, signal.SIGHUP}
    try:
        sentinel = SENTINEL_SECTION + (
            b"Description=Left by the project's isolation check while it runs; your own file is "
            b"~/.odbc.ini.zep-check-saved until then\nToken=" + secrets.token_hex(16).encode() + b"\n")
        # The files change hands with the signals held back, so that none is left half done.
        signal.pthread_sigmask(signal.SIG_BLOCK, signals)
        recover(ini, saved, none)
        if os.path.lexists(ini):
            os.replace(ini, saved)
        else:
            open(none, "wb").close()
        try:
            with open(ini + ".zep-check-new", "wb") as f:
                f.write(sentinel)
            os.replace(ini + ".zep-check-new", ini)
            signal.pthread_sigmask(signal.SIG_UNBLOCK, signals)
            return run_all(runs, home, ini, sentinel)
        finally:
            signal.pthread_sigmask(signal.SIG_BLOCK, signals)
            recover(ini, saved, none)
            signal.pthread_sigmask(signal.SIG_UNBLOCK, signals)
    except Interrupted as e:
        print(f"interrupted ({e}); the real {ini} is back as it was", file=sys.stderr)
        return 1
    finally:
        lock.close()


def run_all(runs, home, ini, sentinel):
    environment = {k: v for k, v in os.environ.items() if k not in PRIVATE_VARIABLES}
    environment["HOME"] = home
    environment.setdefault("QT_QPA_PLATFORM", "offscreen")
    failed = False
    with tempfile.TemporaryDirectory(prefix="zep-real-home-check-") as tmp:
        for command in runs:
            expected = 0
            if command[0].startswith("--exit="):
                expected, command = int(command[0][len("--exit="):]), command[1:]
            command = [a.replace("{tmp}", tmp) for a in command]
            print("running:", " ".join(command), flush=True)
            try:
                result = subprocess.run(command, env=environment, cwd=tmp, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, timeout=PROGRAM_TIMEOUT)
                output, code = result.stdout.decode(errors="replace"), result.returncode
            except subprocess.TimeoutExpired as e:
                output, code = (e.output or b"").decode(errors="replace"), "time-out"
            if code != expected:
                failed = True
                print(f"{command[0]} ended with {code}, not {expected}:\n{output[-4000:]}")
            try:
                with open(ini, "rb") as f:
                    now = f.read()
            except FileNotFoundError:
                now = None
            if now != sentinel:
                print(f"FAILED: {command[0]} changed the account's real {ini}:")
                print(now.decode(errors="replace") if now is not None else "(deleted)")
                return 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
