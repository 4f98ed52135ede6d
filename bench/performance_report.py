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


def load(folder, name):
    path = os.path.join(folder, name + ".json")
    if not os.path.exists(path):
        return None
    with open(path) as f:
        data = json.load(f)
    out = {}
    for b in data.get("benchmarks", []):
        if b.get("run_type", "iteration") != "iteration":
            continue
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b.get("time_unit", "ns")]
        out[b["name"]] = b["real_time"] * scale
    return out


def find(results, prefix):
    if not results:
        return None
    for name, ms in results.items():
        if name.startswith(prefix):
            return ms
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
        "- Build: Release (-O2 via CMAKE_BUILD_TYPE=Release), SQLite through the SQLite3 ODBC driver",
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
    lines.append(row("P1 < 500 ms, <= 3x", "start to main window, tree filled (2,000 tools, 200,000 tests)",
                     find(s, "BM_StartToMainWindow"), find(s, "BM_Sqlite3TreeQueries"), "sqlite3, tree queries",
                     500, 3))
    t = r["tests_list_bench"]
    lines.append(row("P2 < 300 ms", "tests list of 50,000 rows opened", find(t, "TestsWindow/FirstOpen"),
                     find(t, "PlainTable"), "plain QTableView", 300))
    ls = r["list_sort_bench"]
    sorts = [v for k, v in (ls or {}).items() if k.startswith("BM_ListSort")]
    plain = [v for k, v in (ls or {}).items() if k.startswith("BM_PlainSort")]
    lines.append(row("P2 < 100 ms", "report list of 100,000 rows (twice the goal's 50,000) sorted, slowest column",
                     max(sorts) if sorts else None,
                     max(plain) if plain else None, "std::sort of the same rows", 100))
    a = r["audit_import_bench"]
    imp = find(a, "BM_AuditImportIndexed")
    imp = imp if imp is not None else find(a, "BM_AuditImport")
    cli = find(a, "BM_Sqlite3SameRows")
    if imp is not None and cli is not None:
        lines.append("| P3 >= 50 %% of sqlite3 | audit import of 100,000 records | %.1f ms | %.1f ms (sqlite3, one "
                     "transaction) | throughput %.0f %% | %s |" % (imp, cli, 100 * cli / imp,
                                                                 "met" if cli / imp >= 0.5 else "**missed**"))
    else:
        lines.append("| P3 >= 50 % of sqlite3 | audit import of 100,000 records | not measured (no audit_import_bench "
                     "in this build) | | | |")
    c = r["certificate_bench"]
    lines.append(row("P4 < 100 ms", "worst-case certificate counted and printed to PDF",
                     find(c, "WorstCertificate/CAL_CERT_FORM"), find(c, "WorstCertificate/QPainter"),
                     "QPainter on QPdfWriter", 100))
    st = r["statistics_bench"]
    page, hist = find(st, "BM_StatisticsPage"), find(st, "BM_TorqueHistogram")
    lines.append(row("P5 < 50 ms", "statistics page and histogram of 100,000 readings",
                     page + hist if page is not None and hist is not None else None, find(st, "BM_FormatOnly"),
                     "formatting the readings alone", 50))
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
