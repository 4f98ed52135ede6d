#!/usr/bin/env python3
"""A product's program as a user starts it: on a fresh account it defines the data source
"VornZEP2" in the user's odbc.ini, creates its SQLite database, shows its main window (offscreen)
and ends with exit code 0 on SIGTERM. On an account whose "VornZEP2" already names a file
elsewhere, that entry is left exactly as it was and the program works on that file.

usage: product_start_check.py <program> <product name>
Every folder the program touches (HOME, XDG folders, TMPDIR, ODBCINI, ODBCSYSINI) is private.
"""
import configparser
import glob
import os
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time

# A start under the sanitizers on a loaded machine may take long; this only guards against a hang.
HANG_GUARD_S = 240


def private_account(root):
    home = os.path.join(root, "home")
    env = dict(os.environ)
    for key in list(env):
        if key.startswith(("ODBC", "XDG_", "ZEP_")):
            del env[key]
    odbc = os.path.join(home, "odbc")
    tmp = os.path.join(home, "tmp")
    for folder in (odbc, tmp, os.path.join(home, ".config"), os.path.join(home, ".local", "share")):
        os.makedirs(folder, mode=0o700, exist_ok=True)
    # The driver list comes from the installed one; the user's data sources are the account's own.
    shutil.copy("/etc/odbcinst.ini", os.path.join(odbc, "odbcinst.ini"))
    env.update({
        "HOME": home,
        "XDG_CONFIG_HOME": os.path.join(home, ".config"),
        "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
        "XDG_CACHE_HOME": os.path.join(home, ".cache"),
        "XDG_RUNTIME_DIR": tmp,
        "TMPDIR": tmp,
        "ODBCSYSINI": odbc,
        "ODBCINSTINI": "odbcinst.ini",
        "ODBCINI": os.path.join(home, ".odbc.ini"),
        "QT_QPA_PLATFORM": "offscreen",
        "QT_NO_GLIB": "1",
    })
    return env


def main_log_lines(env):
    lines = []
    for path in sorted(glob.glob(os.path.join(env["TMPDIR"], "*", "vexa-*.log"))):
        with open(path, "rb") as f:
            lines += f.read().decode("utf-16-le", errors="replace").split("\r\n")
    return lines


def run_program(program, env):
    """Starts the program, waits until its main window is shown, stops it as the session's end
    would (SIGTERM) and answers its exit code and main log."""
    proc = subprocess.Popen([program], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    deadline = time.monotonic() + HANG_GUARD_S
    shown = False
    while time.monotonic() < deadline and proc.poll() is None:
        if any(line.endswith("Main window shown.") for line in main_log_lines(env)):
            shown = True
            break
        time.sleep(0.1)
    if proc.poll() is None:
        proc.send_signal(signal.SIGTERM)
    try:
        output, _ = proc.communicate(timeout=HANG_GUARD_S)
    except subprocess.TimeoutExpired:
        proc.kill()
        output, _ = proc.communicate()
    return shown, proc.returncode, main_log_lines(env), output.decode("utf-8", errors="replace")


def read_odbc_ini(env):
    ini = configparser.ConfigParser(interpolation=None, strict=False)
    ini.optionxform = str
    ini.read(env["ODBCINI"])
    return ini


def check(condition, what, failures):
    if not condition:
        failures.append(what)


def check_database(path, failures, label):
    check(os.path.isfile(path), f"{label}: no database file at {path}", failures)
    if not os.path.isfile(path):
        return
    db = sqlite3.connect(f"file:{path}?mode=ro", uri=True)
    tables = {row[0] for row in db.execute("select name from sqlite_master where type='table'")}
    version = db.execute("select Value from System_Parameters where Name='DBVERSION'").fetchone()
    info = db.execute("select Value from System_Parameters where Name='PROGRAM_INFO'").fetchone()
    db.close()
    check({"Tests", "Tools", "Departments", "Certificate_Tests2"} <= tables, f"{label}: tables {tables}", failures)
    check(version == ("4",), f"{label}: DBVERSION {version}", failures)
    check(info is not None and info[0].startswith("Program version="), f"{label}: PROGRAM_INFO {info}", failures)


def check_run(program, env, failures, label):
    before = len(failures)
    shown, code, log, output = run_program(program, env)
    check(shown, f"{label}: the main window was never shown", failures)
    check(code == 0, f"{label}: exit code {code}", failures)
    check(any(line.endswith("Log Closed") for line in log[-3:]), f"{label}: the main log does not end with Log Closed",
          failures)
    if len(failures) > before:
        failures.append(f"{label}: program output:\n{output}\nmain log:\n" + "\n".join(log))


def main():
    program, product = sys.argv[1], sys.argv[2]
    failures = []
    with tempfile.TemporaryDirectory(prefix=f"start-{product}-") as root:
        # A fresh account.
        env = private_account(os.path.join(root, "fresh"))
        check_run(program, env, failures, f"{product} fresh")
        ini = read_odbc_ini(env)
        own = os.path.join(env["XDG_DATA_HOME"], "Vorn", "ZEP.sqlite")
        check(ini.has_section("VornZEP2"), f"{product}: odbc.ini has no VornZEP2: {ini.sections()}", failures)
        if ini.has_section("VornZEP2"):
            check(ini["VornZEP2"].get("Database") == own,
                  f"{product}: VornZEP2 Database is {ini['VornZEP2'].get('Database')}", failures)
            check(ini["VornZEP2"].get("Driver") == "SQLite3", f"{product}: driver {ini['VornZEP2'].get('Driver')}",
                  failures)
        check_database(own, failures, f"{product} fresh")

        # An account whose VornZEP2 names a file elsewhere: the entry stays as it was, the program
        # works on that file, and the program's own file is never made.
        env = private_account(os.path.join(root, "elsewhere"))
        elsewhere = os.path.join(root, "elsewhere", "lab files", "shared.sqlite")
        os.makedirs(os.path.dirname(elsewhere))
        entry = ("[VornZEP2]\nDriver=SQLite3\nDescription=the lab's file\nDatabase=" + elsewhere +
                 "\nTimeout=30000\nStepAPI=0\n")
        with open(env["ODBCINI"], "w") as f:
            f.write(entry)
        before = read_odbc_ini(env)
        check_run(program, env, failures, f"{product} elsewhere")
        after = read_odbc_ini(env)
        check(dict(after["VornZEP2"]) == dict(before["VornZEP2"]) if after.has_section("VornZEP2") else False,
              f"{product}: the entry changed: {dict(after['VornZEP2']) if after.has_section('VornZEP2') else None}",
              failures)
        check_database(elsewhere, failures, f"{product} elsewhere")
        check(not os.path.exists(os.path.join(env["XDG_DATA_HOME"], "Vorn", "ZEP.sqlite")),
              f"{product}: the program's own file was made although the data source names another", failures)
    if failures:
        print("\n".join(failures))
        return 1
    print(f"{product}: started on a fresh account and on an account with its own file; both ended with 0")
    return 0


if __name__ == "__main__":
    sys.exit(main())
