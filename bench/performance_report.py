#!/usr/bin/env python3
"""Writes docs/PERFORMANCE.md from one `./zep bench` run: the machine, the goals P1-P5 with their
baselines and ratios, and every benchmark program's own output.
usage: performance_report.py <results folder> <output file>"""
import json
import os
import platform
import subprocess
import sys
import time


def load(folder, name, counters=None):
    path = os.path.join(folder, name + ".json")
    if not os.path.exists(path):
        return None
    try:
        with open(path) as f:
            data = json.load(f)
    except ValueError:
        return from_text(folder, name)  # a program stopped before its end: what it printed
    out = {}
    for b in data.get("benchmarks", []):
        if b.get("run_type", "iteration") != "iteration":
            continue
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b.get("time_unit", "ns")]
        out[b["name"]] = b["real_time"] * scale
        if counters is not None:
            counters.update({k: v for k, v in b.items() if k.endswith("_KiB")})
    return out


def from_text(folder, name):
    """The cases of the console table a program printed: name and real time."""
    path = os.path.join(folder, name + ".txt")
    if not os.path.exists(path):
        return None
    out = {}
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
    for line in open(path, errors="replace"):
        parts = line.split()
        if len(parts) >= 3 and parts[0].startswith(("BM_", "Tests", "Plain", "Worst")) and parts[2] in scale:
            try:
                out[parts[0]] = float(parts[1]) * scale[parts[2]]
            except ValueError:
                pass
    return out


def exact(results, name):
    """The case of exactly this name (the parts after it are Google Benchmark's own)."""
    if not results:
        return None
    for key, ms in results.items():
        if key == name or key.startswith(name + "/"):
            return ms
    return None


def find(results, prefix):
    if not results:
        return None
    for name, ms in results.items():
        if name.startswith(prefix):
            return ms
    return None


def text_value(folder, name, prefix):
    """The first number after the words "holds" in the program's output line that starts with prefix."""
    path = os.path.join(folder, name + ".txt")
    if not os.path.exists(path):
        return None
    for line in open(path, errors="replace"):
        if line.startswith(prefix) and " holds " in line:
            try:
                return float(line.split(" holds ", 1)[1].split()[0])
            except ValueError:
                return None
    return None


def machine():
    cpu = "?"
    try:
        for line in open("/proc/cpuinfo"):
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    except OSError:
        pass
    mem = "?"
    try:
        for line in open("/proc/meminfo"):
            if line.startswith("MemTotal"):
                mem = "%.1f GB" % (int(line.split()[1]) / 1048576)
    except OSError:
        pass
    load = os.getloadavg()
    return [
        "- Date: " + time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime()),
        "- CPU: %s, %d logical cores; memory %s" % (cpu, os.cpu_count() or 0, mem),
        "- System: %s %s; load average at the end %.1f / %.1f / %.1f" % (platform.system(), platform.release(), *load),
        "- Build: Release (-O2 via CMAKE_BUILD_TYPE=Release); SQLite through its C interface, PostgreSQL "
        "through psqlODBC (a private server started by `./zep bench`)",
    ]


def row(goal, what, ours, base, base_name, limit, ratio_limit=None, higher_better=False):
    if ours is None:
        return "| %s | %s | not measured | | | |" % (goal, what)
    ratio = ours / base if base else None
    met = ours <= limit if limit else True
    if ratio_limit is not None and ratio is not None:
        met = met and (ratio >= ratio_limit if higher_better else ratio <= ratio_limit)
    return "| %s | %s | %.1f ms | %s | %s | %s |" % (
        goal, what, ours, "%.1f ms (%s)" % (base, base_name) if base else "", "%.2f" % ratio if ratio else "",
        "met" if met else "**missed**")


def main():
    folder, output = sys.argv[1], sys.argv[2]
    r = {n: load(folder, n) for n in ("startup_bench", "tests_list_bench", "list_sort_bench", "audit_import_bench",
                                      "certificate_bench", "statistics_bench")}
    lines = ["# Performance", "",
             "Written by `./zep bench` (bench/performance_report.py) from one run of every program under bench/; "
             "each figure is the mean time per iteration, beside its baseline measured in the same run.", "",
             "## Machine", ""] + machine() + ["", "## Goals", "",
             "| Goal | Case | Ours | Baseline | Ratio | Goal met |", "|---|---|---|---|---|---|"]
    s = r["startup_bench"]
    lines.append(row("P1 < 500 ms, <= 2x", "start to main window, tree filled, recalibration check done "
                     "(2,000 tools, 200,000 tests)", find(s, "BM_StartToMainWindow"), find(s, "BM_CApiStartQueries"),
                     "C API, the same queries", 500, 2))
    t = r["tests_list_bench"]
    lines.append(row("P2 < 300 ms, <= 2x", "tests list of 50,000 tests opened, columns sized",
                     find(t, "TestsWindow/FirstOpen"), find(t, "PlainTable"),
                     "C API into a plain QAbstractTableModel in a QTableView", 300, 2))
    lines.append(row("P2 < 100 ms", "the same list sorted by its slowest column",
                     find(t, "TestsWindow/SortSlowestColumn"), None, "", 100))
    memory = text_value(folder, "tests_list_bench", "memory: the tests window of")
    if memory is not None:
        lines.append("| Memory < 100 MB | the tests list of 50,000 tests open, above the program before it opened "
                     "(resident set) | %.1f MiB | | | %s |" % (memory, "met" if memory * 1.048576 < 100 else
                                                            "**missed**"))
    else:
        lines.append("| Memory < 100 MB | the tests list of 50,000 tests open | not measured | | | |")
    a = r["audit_import_bench"]
    imp, capi = exact(a, "BM_AuditImport"), find(a, "BM_CApiSameRows")
    if imp is not None and capi is not None:
        lines.append("| P3 >= 50 %% of the C API | audit import of 100,000 records, duplicate check per record | "
                     "%.1f ms | %.1f ms (C API, one prepared insert, one transaction) | throughput %.0f %% | %s |" % (
                         imp, capi, 100 * capi / imp, "met" if capi / imp >= 0.5 else "**missed**"))
    else:
        lines.append("| P3 >= 50 % of the C API | audit import of 100,000 records | not measured | | | |")
    c = r["certificate_bench"]
    lines.append(row("P4 < 100 ms", "worst-case certificate counted and printed to PDF",
                     find(c, "WorstCertificate/CAL_CERT_FORM"), find(c, "WorstCertificate/QPainter"),
                     "QPainter on QPdfWriter", 100))
    st = r["statistics_bench"]
    page, hist = find(st, "BM_StatisticsPage"), find(st, "BM_TorqueHistogram")
    lines.append(row("P5 < 30 ms", "statistics page and histogram of 100,000 readings",
                     page + hist if page is not None and hist is not None else None, find(st, "BM_FormatOnly"),
                     "formatting the readings alone", 30))
    # The PostgreSQL import is named with its record count (BM_AuditImportPostgres/<records>).
    pg_import = next(((int(k.split("/")[1]), v) for k, v in (a or {}).items()
                      if k.startswith("BM_AuditImportPostgres/")), (None, None))
    pg = [(what, ms) for what, ms in [
        ("P2 tests list of 50,000 tests opened, columns sized", find(t, "PostgreSQL/TestsWindow/FirstOpen")),
        ("P3 audit import of {:,} records ({:,.0f} records a second)".format(
            pg_import[0], pg_import[0] / pg_import[1] * 1000) if pg_import[1] else "", pg_import[1])]
          if ms is not None]
    if pg:
        lines += ["", "The same on the PostgreSQL test server through ODBC (no goal): " +
                  "; ".join("%s %.1f ms" % (what, ms) for what, ms in pg) + "."]
    ls = r["list_sort_bench"]
    sorts = [v for k, v in (ls or {}).items() if k.startswith("BM_ListSort")]
    if sorts:
        lines += ["", "Beside the goals: the report list of 100,000 rows (list_sort_bench) sorted by its slowest "
                  "column in %.1f ms." % max(sorts)]
    lines += ["", "## Database layer", "",
              "Goals of the database layer (db_bench: 200,000 rows read, 100,000 inserted in one transaction, "
              "2,000 lookups), each a ratio to the SQLite C API doing the same in the same run.", "",
              "| Goal | Case | Ours | Baseline | Ratio | Goal met |", "|---|---|---|---|---|---|"]
    peaks = {}
    d = load(folder, "db_bench", peaks)
    for goal, what, ours, base, base_name, limit in [
            ("D1 <= 1.3x", "read every column of 200,000 rows through RECORDSET's getters", "ReadAll/RECORDSET",
             "ReadAll/C_API", "C API", 1.3),
            ("D2 <= 1.3x", "the same with the time column as TIME64", "ReadAll/RECORDSET_TIME64",
             "ReadAll/C_API_TIME64", "C API, same conversion", 1.3),
            ("D3 <= 1.2x", "insert 100,000 rows in one transaction, prepared with bound values", "Insert/prepared",
             "Insert/C_API_bound", "C API, bound values", 1.2),
            ("D4 <= 1.2x", "2,000 prepared single-row lookups", "Lookup/RECORDSET_prepared", "Lookup/C_API_prepared",
             "C API, prepared", 1.2)]:
        o, b = exact(d, ours), exact(d, base)
        if o is None or b is None:
            lines.append("| %s | %s | not measured | | | |" % (goal, what))
        else:
            lines.append("| %s | %s | %.1f ms | %.1f ms (%s) | %.2f | %s |" % (
                goal, what, o, b, base_name, o / b, "met" if o / b <= limit else "**missed**"))
    ours_kib, base_kib = peaks.get("recordset_KiB"), peaks.get("capi_KiB")
    if ours_kib and base_kib:
        lines.append("| D5 <= 2x | peak memory of the 200,000-row read (whole process) | %.1f MiB | %.1f MiB (C API) "
                     "| %.2f | %s |" % (ours_kib / 1024, base_kib / 1024, ours_kib / base_kib,
                                        "met" if ours_kib / base_kib <= 2 else "**missed**"))
    else:
        lines.append("| D5 <= 2x | peak memory of the 200,000-row read | not measured | | | |")
    pg = [(what, exact(d, name)) for what, name in [
        ("read all, RECORDSET", "PostgreSQL/ReadAll/RECORDSET"),
        ("read all, TIME64", "PostgreSQL/ReadAll/RECORDSET_TIME64"),
        ("insert 100,000, prepared", "PostgreSQL/Insert/prepared"),
        ("2,000 prepared lookups", "PostgreSQL/Lookup/RECORDSET_prepared")]]
    if any(ms is not None for _, ms in pg):
        lines += ["", "The same operations on PostgreSQL through ODBC (no goal): " + "; ".join(
            "%s %.1f ms" % (what, ms) for what, ms in pg if ms is not None) + (
            "; peak memory of the read %.1f MiB." % (peaks["pg_recordset_KiB"] / 1024)
            if peaks.get("pg_recordset_KiB") else ".")]
    notes = os.path.join(os.path.dirname(os.path.abspath(__file__)), "performance_notes.md")
    if os.path.exists(notes):
        lines += ["", open(notes).read().strip()]
    lines += ["", "## Every program's output", ""]
    for name in sorted(f[:-4] for f in os.listdir(folder) if f.endswith(".txt")):
        with open(os.path.join(folder, name + ".txt"), errors="replace") as f:
            text = "\n".join(l for l in f.read().splitlines()
                             if not l.startswith(("QWidget::", "This plugin", "***WARNING***")))
        lines += ["### " + name, "", "```", text.strip(), "```", ""]
    with open(output, "w") as f:
        f.write("\n".join(lines).rstrip() + "\n")


if __name__ == "__main__":
    main()
