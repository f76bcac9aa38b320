#!/usr/bin/env python3
"""compare.py -- libzorle against BuDDy, CUDD and Sylvan, workload by workload.

Every run is a process of its own (a driver from bench/driver.cpp).  For each
workload the configurations run once as a warm-up and then RUNS times,
alternating; the order of the configurations is reversed every other round.
They are libzorle with its default sizes, libzorle with the sizes chosen for
the workload (through the C calls, and through the C++ interface), and each
peer twice: at sizes equal to libzorle's tuned ones where its interface has
such sizes, and at its own settings; Sylvan with one worker in both, and with
a worker on every core as a column of its own.  The drivers report their
build time, measured inside the process after the package has started, their
node counts, their satisfying-assignment counts and their peak resident
memory.  A peer whose driver was not built is left out.

Checks: the drivers refuse a wrong N-queens solution count, a reach-W that
misses states and a tictactoe-crosses-N count (N <= 6) that differs from the
count by enumeration; here every configuration must report the same
satisfying-assignment counts, output by output, in every run.  A mismatch
ends the comparison with status 1.

Writes RESULTS/comparison.csv, RESULTS/comparison.md (the tables for the
README), RESULTS/machine.txt, and, when gnuplot is installed, RESULTS/queens.svg.

    python3 bench/compare.py --build build-bench [--runs 5] [--only REGEX]
"""

import argparse
import csv
import datetime
import json
import os
import platform
import re
import resource
import shutil
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
CIRCUITS = os.path.join(HERE, "..", "data", "circuits")

# Primes for the tuned sizes: a user picks the one near the expected number
# of nodes alive at once.  They are the C++ sizing policy's, away from
# powers of two: the ITE table's index (node addresses summed, modulo the
# size) crowds its entries at sizes just below one.
PRIMES = [10007, 50021, 100043, 200003, 500057, 1000003, 2000003, 5000011, 10000019, 20000003]


def prime_near(nodes):
    """The smallest listed prime at or above nodes (the largest past them)."""
    for p in PRIMES:
        if p >= nodes:
            return p
    return PRIMES[-1]


class Workload:
    """One measured construction, with the sizes chosen for it and its bounds.
    max_runs caps the runs of a long workload, and warmup=False leaves out its
    warm-up round."""

    def __init__(self, name, args, expected_nodes, time_limit=300, memory_gib=16, plot_n=None, cache=None,
                 max_runs=None, warmup=True):
        self.name = name
        self.args = args
        self.expected_nodes = expected_nodes
        self.tuned = prime_near(expected_nodes)
        # The computed table: as large as the node table, unless the workload
        # reuses few results, where a table that stays in the processor's
        # caches is faster for every package.
        self.cache = self.tuned if cache is None else min(cache, self.tuned)
        self.time_limit = time_limit
        self.memory_gib = memory_gib
        self.plot_n = plot_n
        self.max_runs = max_runs
        self.warmup = warmup

    def runs(self, asked):
        return asked if self.max_runs is None else min(asked, self.max_runs)

    def configurations(self, drivers):
        """(label, driver, options, kind): kind is "zorle", "peer" (one
        thread) or "parallel"."""
        p, c = str(self.tuned), str(self.cache)
        # libzorle's quantification cache is never filled by the package
        # itself, so the tuned runs leave it empty.
        zorle = ["--nodes", p, "--cache", c, "--quant-cache", "0"]
        equal = ["--nodes", p, "--cache", c]
        configs = [
            ("libzorle default", "zorle", [], "zorle"),
            ("libzorle tuned", "zorle", zorle, "zorle"),
            # The C++ interface with the tuned sizes: its cost over the C calls.
            ("libzorle C++", "cxx", zorle, "zorle"),
            # The C++ package with nothing set (its tables grow with the
            # work), and with the expected number of nodes alone.
            ("libzorle auto", "cxx", [], "zorle"),
            ("libzorle expected", "cxx", ["--expected-nodes", str(self.expected_nodes)], "zorle"),
            # BuDDy's table grows by at most one such block at a time.
            ("BuDDy", "buddy", equal + ["--max-increase", p], "peer"),
            ("BuDDy own", "buddy", ["--defaults"], "peer"),
            ("CUDD", "cudd", equal, "peer"),
            ("CUDD own", "cudd", ["--defaults"], "peer"),
            ("Sylvan", "sylvan", equal + ["--workers", "1"], "peer"),
            ("Sylvan own", "sylvan", ["--defaults", "--workers", "1"], "peer"),
            ("Sylvan parallel", "sylvan", equal + ["--workers", "0"], "parallel"),
        ]
        return [config for config in configs if config[1] in drivers]


# Peak live nodes measured with libzorle (Zorle_NodeTableMax); the tuned
# sizes follow from them.
QUEENS_PEAK = {4: 200, 5: 900, 6: 3000, 7: 12000, 8: 45000, 9: 200000, 10: 900000,
               11: 3500000, 12: 15000000, 13: 20000000}
CIRCUIT_PEAK = {"c17": 100, "c432": 30000, "c499": 150000, "c880": 1000000, "c1355": 150000,
                "c1908": 100000, "c2670": 20000000, "c3540": 2000000, "c5315": 20000000,
                "c7552": 20000000, "c6288": 20000000}
# Circuits that do not finish with the variables in the order of their INPUT
# lines: bench/reorder.py runs them, in that order among others.
BOUNDED = {"c2670", "c5315", "c7552", "c6288"}
CIRCUIT_NAMES = ["c17", "c432", "c499", "c880", "c1355", "c1908", "c2670", "c3540", "c5315", "c7552", "c6288"]


def circuit_path(name):
    return os.path.join(CIRCUITS, name + ".bench")


def workloads():
    result = []
    # N-queens finds about 3 % of its ITE results in the computed table.
    queens_cache = 65521
    for n in range(4, 14):
        # 12-queens takes half a minute and more per run and 13-queens is
        # there to see whether it finishes within the minute: each runs once.
        long = {12: dict(time_limit=120, max_runs=1, warmup=False),
                13: dict(time_limit=60, max_runs=1, warmup=False)}.get(n, {})
        result.append(Workload(f"queens-{n}", ["queens", str(n)], QUEENS_PEAK[n], plot_n=n, cache=queens_cache,
                               **long))
    for n in (10, 11):
        result.append(Workload(f"quantify-{n}", ["quantify", str(n)], QUEENS_PEAK[n], cache=queens_cache))
    # The companion library's tools against the peers': a set quantified in
    # one pass (bdd_exist, Cudd_bddExistAbstract, sylvan_exists), image
    # computation with the relational product (bdd_relprod,
    # Cudd_bddAndAbstract, sylvan_and_exists) and renaming (bdd_replace,
    # Cudd_bddPermute, sylvan_compose), counting every signal of a circuit
    # (bdd_satcount, Cudd_CountMinterm, mtbdd_satcount).
    for n in (10, 11):
        result.append(Workload(f"exists-{n}", ["exists", str(n)], QUEENS_PEAK[n], cache=queens_cache))
    result.append(Workload("reach-16", ["reach", "16"], 10000))
    # Tic-tac-toe: many conjunctions into one growing function.  The drawn
    # boards with 20 crosses; N crosses with no line of crosses, at 6 for the
    # drivers' check by enumeration and at 10 for the time.
    result.append(Workload("tictactoe-20", ["tictactoe", "20"], 1600000, max_runs=3))
    result.append(Workload("tictactoe-crosses-6", ["tictactoe-crosses", "6"], 63000))
    result.append(Workload("tictactoe-crosses-10", ["tictactoe-crosses", "10"], 3500000, max_runs=3))
    for c in ("c880", "c3540"):
        result.append(Workload(f"satcount-{c}", ["satcount", circuit_path(c)], CIRCUIT_PEAK[c]))
    for c in CIRCUIT_NAMES:
        if c not in BOUNDED:
            result.append(Workload(c, ["circuit", circuit_path(c)], CIRCUIT_PEAK[c]))
    return result


class NotFinished(Exception):
    def __init__(self, reason, progress=()):
        super().__init__(reason)
        self.progress = list(progress)


def run_once(driver, workload, extra):
    """One process; returns the driver's report, or raises NotFinished."""
    report, _ = run_bounded(driver, workload.args + extra, workload.time_limit, workload.memory_gib)
    return report


def run_bounded(driver, args, time_limit, memory_gib):
    """One process under the bounds: returns (report, progress), progress
    being the lines the driver printed before its report; raises NotFinished
    with the progress lines seen when it did not finish."""
    limit = memory_gib << 30

    def bound():
        resource.setrlimit(resource.RLIMIT_AS, (limit, limit))

    command = [driver] + args
    try:
        done = subprocess.run(command, capture_output=True, text=True, timeout=time_limit, preexec_fn=bound)
    except subprocess.TimeoutExpired as e:
        out = e.stdout.decode(errors="replace") if isinstance(e.stdout, bytes) else (e.stdout or "")
        raise NotFinished(f"not finished within {time_limit} s", progress_lines(out))
    if done.returncode == 3:
        sys.exit(f"error: wrong answer from {' '.join(command)}:\n{done.stderr.strip()}")
    if done.returncode < 0:
        raise NotFinished(f"ended by signal {-done.returncode}", progress_lines(done.stdout))
    if done.returncode != 0:
        text = (done.stderr.strip() or done.stdout.strip()).splitlines()
        reason = text[0] if text else f"status {done.returncode}"
        raise NotFinished(f"failed within {memory_gib} GiB ({reason})", progress_lines(done.stdout))
    lines = done.stdout.strip().splitlines()
    return json.loads(lines[-1]), progress_lines(done.stdout)


def progress_lines(text):
    """The drivers' progress reports: {"outputs_built": k, "at_s": t}."""
    found = []
    for line in (text or "").splitlines():
        if line.startswith('{"outputs_built"'):
            try:
                found.append(json.loads(line))
            except ValueError:
                pass  # a line cut off by the end of the process
    return found


def same_count(a, b):
    """Counts as printed: integers compare exactly; where either is a
    rounded double, both must agree to double precision."""
    exact_a, exact_b = re.fullmatch(r"\d+", a), re.fullmatch(r"\d+", b)
    if exact_a and exact_b:
        return int(a) == int(b)
    x, y = float(a), float(b)
    if max(x, y) < 2.0 ** 53:
        return x == y  # both are exact below 2^53
    return abs(x - y) <= 1e-12 * max(x, y)


def measure(workload, drivers, runs):
    configs = workload.configurations(drivers)
    results = {label: {"runs": [], "failed": None} for label, _, _, _ in configs}
    reference = None  # (label, counts) that every run must match

    def one(label, backend, extra, keep):
        nonlocal reference
        entry = results[label]
        if entry["failed"]:
            return
        try:
            report = run_once(drivers[backend], workload, extra)
        except NotFinished as reason:
            entry["failed"] = str(reason)
            return
        if reference is None:
            reference = (label, report["counts"])
        elif len(report["counts"]) != len(reference[1]) or not all(
                same_count(a, b) for a, b in zip(report["counts"], reference[1])):
            sys.exit(f"error: {workload.name}: {label} counts {report['counts'][:8]} differ from "
                     f"{reference[0]} counts {reference[1][:8]}")
        if keep:
            entry["runs"].append(report)

    if workload.warmup:
        for label, backend, extra, _ in configs:
            one(label, backend, extra, keep=False)
    for r in range(workload.runs(runs)):
        order = configs if r % 2 == 0 else list(reversed(configs))
        for label, backend, extra, _ in order:
            one(label, backend, extra, keep=True)
    return configs, results


def best_peer(configs, summaries, which=lambda label: True):
    """The fastest one-thread peer configuration that finished, among those
    which() admits: (label, median)."""
    best = None
    for label, _, _, kind in configs:
        s = summaries.get(label)
        if kind == "peer" and which(label) and s and (best is None or s["median"] < best[1]):
            best = (label, s["median"])
    return best


def own(label):
    """A peer at its own settings."""
    return label.endswith(" own")


def summary(entry):
    runs = entry["runs"]
    if entry["failed"] or not runs:
        return None
    # A quantification or counting workload is timed on that phase alone.
    times = sorted(r["quantify_s"] if r["quantify_s"] >= 0 else r["build_s"] for r in runs)
    quantify = [r["quantify_s"] for r in runs if r["quantify_s"] >= 0]
    last = runs[-1]
    median = statistics.median(times)
    return {
        "median": median,
        "min": times[0],
        "max": times[-1],
        "spread": (times[-1] - times[0]) / median if median > 0 else 0.0,
        "quantify": statistics.median(quantify) if quantify else None,
        "build": statistics.median(r["build_s"] for r in runs),
        "rss_mib": max(r["peak_rss_kib"] for r in runs) / 1024.0,
        "nodes": last["result_nodes"],
        "records": last["records"],
        "peak_nodes": last["peak_nodes"],
        "sizes": last["sizes"],
        "grown": last.get("grown", ""),
        "floor_mib": last.get("floor_mib", -1.0),
        "counts": last["counts"],
        "version": last["version"],
    }


def machine():
    info = {}
    try:
        for line in subprocess.run(["lscpu"], capture_output=True, text=True).stdout.splitlines():
            key, _, value = line.partition(":")
            info[key.strip()] = value.strip()
    except OSError:
        pass
    memory = ""
    try:
        with open("/proc/meminfo") as f:
            kib = int(f.readline().split()[1])
            memory = f"{kib / 1024 / 1024:.0f} GiB"
    except OSError:
        pass
    compiler = subprocess.run(["c++", "--version"], capture_output=True, text=True).stdout.splitlines()
    return {
        "cpu": info.get("Model name", platform.processor() or "unknown"),
        "cores": str(os.cpu_count()),
        "memory": memory,
        "system": f"{platform.system()} {platform.release()}",
        "compiler": compiler[0] if compiler else "unknown",
        "date": datetime.datetime.now().strftime("%Y-%m-%d %H:%M"),
        "load": load_average(),
    }


def load_average():
    """The machine's load average over 1, 5 and 15 minutes: other processes
    running beside the benchmark show here."""
    try:
        return " / ".join(f"{x:.1f}" for x in os.getloadavg())
    except OSError:
        return "unknown"


def fmt_time(s):
    if s is None:
        return "—"
    return f"{s:.2f}" if s >= 1 else f"{s:.4f}" if s >= 0.01 else f"{s:.6f}"


BACKENDS = ("zorle", "cxx", "buddy", "cudd", "sylvan")
# Where each peer's driver comes from, for the message when it is missing.
MISSING = {"buddy": "BuDDy (Debian package libbdd-dev)", "cudd": "CUDD (bench/peers.sh)",
           "sylvan": "Sylvan (bench/peers.sh)"}


def find_drivers(build):
    drivers = {}
    for backend in BACKENDS:
        path = os.path.join(build, "bench", f"zorle-bench-{backend}")
        if os.access(path, os.X_OK):
            drivers[backend] = path
    if "zorle" not in drivers:
        sys.exit(f"error: no driver in {build}/bench: configure with -DZORLE_BUILD_BENCH=ON and build")
    for backend, what in MISSING.items():
        if backend not in drivers:
            print(f"driver for {what} not built: left out")
    return drivers


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True, help="build folder configured with -DZORLE_BUILD_BENCH=ON")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--only", default="", help="run only the workloads whose name matches this regex")
    parser.add_argument("--results", default=os.path.join(HERE, "results"))
    args = parser.parse_args()

    drivers = find_drivers(args.build)
    os.makedirs(args.results, exist_ok=True)
    host = machine()
    print(f"{host['cpu']}, {host['cores']} cores, {host['memory']}; {host['system']}; {host['compiler']}")
    print(f"{args.runs} runs after a warm-up, alternating (fewer for the long workloads); time = build "
          "(quantification or counting alone where the workload says), median, spread = (max - min) / median; "
          "ratio = to the best one-thread peer\n")

    rows = []
    header = f"{'workload':<20} {'configuration':<17} {'median s':>9} {'spread':>7} {'ratio':>6} " \
             f"{'peak MiB':>9} {'nodes':>9} {'records':>10}  sizes"
    print(header)
    print("-" * len(header))
    for w in workloads():
        if args.only and not re.search(args.only, w.name):
            continue
        configs, results = measure(w, drivers, args.runs)
        summaries = {label: summary(results[label]) for label, _, _, _ in configs}
        best = best_peer(configs, summaries)
        best_own = best_peer(configs, summaries, own)
        best_equal = best_peer(configs, summaries, lambda label: not own(label))

        def over(s, b):
            return s["median"] / b[1] if s and b and b[1] > 0 else None

        for label, _, _, kind in configs:
            s = summaries[label]
            zorle = kind != "peer"
            row = {"workload": w.name, "configuration": label, "kind": kind, "finished": s is not None,
                   "reason": results[label]["failed"] or "", "ratio": over(s, best) if zorle else None,
                   "ratio_own": over(s, best_own) if zorle else None,
                   "ratio_equal": over(s, best_equal) if zorle else None, "best": best[0] if best else "",
                   "best_own": best_own[0] if best_own else "", "best_equal": best_equal[0] if best_equal else "",
                   "summary": s, "plot_n": w.plot_n, "runs": w.runs(args.runs)}
            rows.append(row)
            ratio = row["ratio"]
            if s:
                print(f"{w.name:<20} {label:<17} {fmt_time(s['median']):>9} {100 * s['spread']:>6.1f}% "
                      f"{'' if ratio is None else f'{ratio:.2f}':>6} {s['rss_mib']:>9.1f} {s['nodes']:>9} "
                      f"{s['records']:>10}  {s['sizes']}", flush=True)
            else:
                print(f"{w.name:<20} {label:<17} {results[label]['failed']}", flush=True)

    write_outputs(args.results, host, rows, args.runs)


def write_outputs(folder, host, rows, runs):
    with open(os.path.join(folder, "machine.txt"), "w") as f:
        for k, v in host.items():
            f.write(f"{k}: {v}\n")

    with open(os.path.join(folder, "comparison.csv"), "w", newline="") as f:
        out = csv.writer(f)
        out.writerow(["workload", "configuration", "finished", "runs", "median_s", "min_s", "max_s", "spread",
                      "build_median_s", "quantify_median_s", "best_one_thread_peer", "ratio_to_best_peer",
                      "peak_rss_mib", "result_nodes", "node_records", "peak_live_nodes", "sizes", "counts",
                      "best_own_peer", "ratio_to_best_own", "best_equal_peer", "ratio_to_best_equal", "grown",
                      "floor_mib", "note"])
        for r in rows:
            s = r["summary"]
            if s:
                out.writerow([r["workload"], r["configuration"], 1, r["runs"], f"{s['median']:.6f}",
                              f"{s['min']:.6f}", f"{s['max']:.6f}", f"{s['spread']:.4f}", f"{s['build']:.6f}",
                              "" if s["quantify"] is None else f"{s['quantify']:.6f}", r["best"],
                              "" if r["ratio"] is None else f"{r['ratio']:.4f}", f"{s['rss_mib']:.1f}",
                              s["nodes"], s["records"], "" if s["peak_nodes"] < 0 else s["peak_nodes"],
                              s["sizes"], " ".join(s["counts"]), r["best_own"],
                              "" if r["ratio_own"] is None else f"{r['ratio_own']:.4f}", r["best_equal"],
                              "" if r["ratio_equal"] is None else f"{r['ratio_equal']:.4f}", s["grown"],
                              f"{s['floor_mib']:.1f}" if s["floor_mib"] >= 0 else "", ""])
            else:
                out.writerow([r["workload"], r["configuration"], 0, r["runs"]] + [""] * 6 + [r["best"]] +
                             [""] * 7 + [r["best_own"], "", r["best_equal"], "", "", "", r["reason"]])

    # The tables for the README: one line per workload.
    by, labels = {}, []
    for r in rows:
        by.setdefault(r["workload"], {})[r["configuration"]] = r
        if r["configuration"] not in labels:
            labels.append(r["configuration"])
    peers = [label for label in labels if not label.startswith("libzorle")]

    def cell(configs, label):
        r = configs.get(label)
        if r is None:
            return "—"
        if not r["summary"]:
            return "did not finish" + short_reason(r["reason"])
        return f"{fmt_time(r['summary']['median'])} ±{50 * r['summary']['spread']:.0f} %"

    def ratio(configs, label, key="ratio"):
        r = configs.get(label)
        return f"{r[key]:.2f}" if r and r[key] is not None else "—"

    def figure(configs, label, key, form):
        r = configs.get(label)
        return form(r["summary"][key]) if r and r["summary"] else "—"

    def over_tuned(configs, label):
        """A libzorle configuration's median over the tuned C calls'."""
        c, t = configs.get(label), configs.get("libzorle tuned")
        if c is None or t is None or not t["summary"] or t["summary"]["median"] <= 0:
            return "—"
        if not c["summary"]:
            return "did not finish" + short_reason(c["reason"])
        return f"{c['summary']['median'] / t['summary']['median']:.2f}"

    def tuned_sizes(configs):
        tuned = configs.get("libzorle tuned")
        if not (tuned and tuned["summary"]):
            return "—"
        sizes = tuned["summary"]["sizes"]
        return (re.search(r"zorleBlockSize (\d+)", sizes).group(1) + " / " +
                re.search(r"zorleIteCacheSize (\d+)", sizes).group(1))

    with open(os.path.join(folder, "comparison.md"), "w") as f:
        f.write(f"Measured {host['date']} on {host['cpu']} ({host['cores']} cores, {host['memory']}), "
                f"{host['system']}, {host['compiler']}; median of {runs} runs after a warm-up (fewer where the "
                "CSV says so), in seconds (the build; for quantify-N and exists-N the quantification alone, for "
                "satcount-C the counting alone), ± half the spread (max − min) / median. A peer without a suffix "
                "has the tuned sizes where its interface takes them, *own* its own settings; *best* is the "
                "fastest one-thread peer configuration, *best own* the fastest at its own settings and *best "
                "equal* the fastest with libzorle's tuned sizes, and the ratios are libzorle's medians over "
                "theirs; *auto* is the C++ package with nothing set, its tables growing with the work; C++ / C "
                "is the C++ interface with the tuned sizes (as starting sizes) over the C calls with them fixed; "
                "*expected* is the C++ package with `expected_nodes` alone (the workload's peak), over the tuned "
                "C calls. Load average (1 / 5 / 15 "
                f"minutes) at the start {host['load']}, at the end {load_average()}.\n\n")
        head = ["workload", "libzorle auto", "libzorle tuned", "auto / tuned", "C++ / C", "expected / tuned",
                "libzorle default"] + peers + ["best own", "auto / best own", "best equal", "auto / best equal",
                                               "tuned / best equal"]
        f.write("| " + " | ".join(head) + " |\n")
        f.write("|---|" + "---:|" * (len(head) - 1) + "\n")
        for name, configs in by.items():
            best_own = next((r["best_own"] for r in configs.values() if r["best_own"]), "—")
            best_equal = next((r["best_equal"] for r in configs.values() if r["best_equal"]), "—")
            line = [name, cell(configs, "libzorle auto"), cell(configs, "libzorle tuned"),
                    over_tuned(configs, "libzorle auto"), over_tuned(configs, "libzorle C++"),
                    over_tuned(configs, "libzorle expected"), cell(configs, "libzorle default")]
            line += [cell(configs, label) for label in peers]
            line += [best_own, ratio(configs, "libzorle auto", "ratio_own"), best_equal,
                     ratio(configs, "libzorle auto", "ratio_equal"), ratio(configs, "libzorle tuned", "ratio_equal")]
            f.write("| " + " | ".join(line) + " |\n")

        f.write("\nPeak resident memory in MiB (VmHWM) and the nodes of the result (summed over the outputs), "
                "with libzorle's tuned sizes (buckets / ITE cache entries); *auto floor* is what the tables of "
                "*auto* take at the sizes they grew to (node records × 72 bytes, buckets × 8, ITE entries × 48, "
                "tools' entries × 32), and *auto / floor* its peak over that:\n\n")
        memory = ["libzorle auto"]
        memory_after = ["libzorle default", "libzorle tuned", "libzorle expected"] + peers
        counted = ["libzorle tuned"] + [label for label in peers if not label.endswith(" own")
                                        and label != "Sylvan parallel"]
        head = ["workload", "MiB libzorle auto", "auto floor", "auto / floor", "auto grew to (buckets / records / ITE / tools')"] + \
               [f"MiB {label}" for label in memory_after] + \
               ["result nodes (" + " / ".join(counted) + ")", "tuned sizes"]
        f.write("| " + " | ".join(head) + " |\n")
        f.write("|---|" + "---:|" * (len(head) - 1) + "\n")

        def floor(configs):
            r = configs.get("libzorle auto")
            return r["summary"] if r and r["summary"] and r["summary"]["floor_mib"] > 0 else None

        def grew_to(configs):
            a = floor(configs)
            if a is None:
                return "—"
            m = re.search(r"buckets (\d+), records (\d+), ITE entries (\d+), tools' entries (\d+)", a["grown"])
            return " / ".join(m.groups()) if m else "—"

        for name, configs in by.items():
            a = floor(configs)
            line = [name, figure(configs, "libzorle auto", "rss_mib", lambda v: f"{v:.0f}"),
                    f"{a['floor_mib']:.1f}" if a else "—", f"{a['rss_mib'] / a['floor_mib']:.2f}" if a else "—",
                    grew_to(configs)]
            line += [figure(configs, label, "rss_mib", lambda v: f"{v:.0f}") for label in memory_after]
            line.append(" / ".join(figure(configs, label, "nodes", str) for label in counted))
            line.append(tuned_sizes(configs))
            f.write("| " + " | ".join(line) + " |\n")

    plot(folder, rows)
    print(f"\nwrote {folder}/comparison.csv, comparison.md, machine.txt")


def short_reason(reason):
    """The bound that a run exceeded, for a table cell: " (60 s)"."""
    bound = re.search(r"within (\d+ (?:s|GiB))", reason)
    if bound:
        return f" ({bound.group(1)})"
    signal = re.search(r"signal \d+", reason)
    return f" ({signal.group(0)})" if signal else ""


def plot(folder, rows):
    gnuplot = shutil.which("gnuplot")
    if gnuplot is None:
        print("gnuplot not installed: no plot")
        return
    series = {}
    for r in rows:
        # One line per package and sizes; the C++ interface and the peers'
        # own settings stay in the tables.
        if r["configuration"] in ("libzorle C++", "libzorle expected") or r["configuration"].endswith(" own"):
            continue
        if r["plot_n"] is not None and r["summary"]:
            series.setdefault(r["configuration"], []).append((r["plot_n"], r["summary"]["median"]))
    if not series:
        return
    script = ["set terminal svg size 720,480 dynamic font 'sans,12'",
              f"set output '{os.path.join(folder, 'queens.svg')}'",
              "set title 'N-queens: build time, median of the runs'", "set xlabel 'N'",
              "set ylabel 'seconds'", "set logscale y", "set key top left", "set grid",
              "set xtics 1"]
    names = list(series)
    for i, name in enumerate(names):
        with open(os.path.join(folder, f"queens-{i}.dat"), "w") as f:
            for n, t in sorted(series[name]):
                f.write(f"{n} {t:.6f}\n")
    script.append("plot " + ", ".join(
        f"'{os.path.join(folder, f'queens-{i}.dat')}' using 1:2 with linespoints title '{name}'"
        for i, name in enumerate(names)))
    subprocess.run([gnuplot], input="\n".join(script) + "\n", text=True, check=True)
    print(f"wrote {folder}/queens.svg")


if __name__ == "__main__":
    main()
