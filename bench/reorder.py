#!/usr/bin/env python3
"""reorder.py -- the ISCAS-85 circuits in four ways, libzorle beside BuDDy and CUDD.

Each circuit is built with every gate kept to the end, the same gates in the
same order in every package (bench/driver.cpp, circuit FILE):

  input   the variables in the order of the INPUT lines
  dfs     the order of a depth-first walk from the outputs
          (zorle_circuit_order with ZORLE_ORDER_DFS), the same in each package
  weight  the dynamic weight order (ZORLE_ORDER_WEIGHT), likewise
  sift    from the INPUT order, automatic sifting: libzorle's
          zorle_reorder_automatic(THRESHOLD, NULL) before zorle_circuit_build,
          BuDDy's bdd_varblockall and bdd_autoreorder(BDD_REORDER_SIFT),
          CUDD's Cudd_AutodynEnable(dd, CUDD_REORDER_SIFT)

Sizes: in the fixed orders every package gets the tuned sizes of
compare.py's circuit workloads (the same node and cache sizes; CUDD spreads
the nodes over its per-variable tables); with sifting libzorle keeps its
default sizes, those zorle-demo runs with, and the peers get equal ones.

Each configuration runs once as a warm-up and then RUNS times, alternating,
under the bounds compare.py sets (60 s and 8 GiB for c2670, c5315, c7552 and
c6288, 300 s and 16 GiB for the rest); one that exceeds them is not run
again.  c6288 reports each output as it is complete, so that the table can
say how many outputs a run built within its time.  Reported: the build time
(median), the peak resident memory, and the nodes in each package's table
after the build as it counts them (libzorle Zorle_NodeTableNum, BuDDy
bdd_getnodenum after a collection, CUDD Cudd_ReadNodeCount).  Every
configuration must report the same satisfying-assignment count for every
output; a mismatch ends the run with status 1.

Writes RESULTS/reorder.csv and RESULTS/reorder.md.

    python3 bench/reorder.py --build build-bench [--runs 3] [--only REGEX] [--threshold 4004]
"""

import argparse
import csv
import os
import re
import statistics
import sys

from compare import (BOUNDED, CIRCUIT_NAMES, CIRCUIT_PEAK, HERE, NotFinished, circuit_path, find_drivers,
                     fmt_time, load_average, machine, prime_near, run_bounded, same_count, short_reason)

WAYS = ["input", "dfs", "weight", "sift"]
PACKAGES = [("libzorle", "zorle"), ("BuDDy", "buddy"), ("CUDD", "cudd")]
# libzorle's default sizes (zorleBlockSize, zorleIteCacheSize).
DEFAULT_NODES, DEFAULT_CACHE = 50021, 500057
# The circuits built: every ISCAS-85 circuit but the smallest.
CIRCUITS = [c for c in CIRCUIT_NAMES if c != "c17"]
# Circuits whose outputs are reported as they are complete.
PROGRESS = {"c6288"}


def options(circuit, way, package, threshold):
    """The driver's options for one configuration."""
    if way == "sift":
        nodes, cache = DEFAULT_NODES, DEFAULT_CACHE
        args = ["--reorder", "sift"]
        if package == "zorle":
            args += ["--reorder-threshold", str(threshold)]
    else:
        nodes = cache = prime_near(CIRCUIT_PEAK[circuit])
        args = ["--order", way]
    if package == "zorle":
        if way != "sift":
            args += ["--nodes", str(nodes), "--cache", str(cache), "--quant-cache", "0"]
    elif package == "buddy":
        args += ["--nodes", str(nodes), "--cache", str(cache), "--max-increase", str(nodes)]
    else:
        args += ["--nodes", str(nodes), "--cache", str(cache)]
    if circuit in PROGRESS:
        args.append("--progress")
    return args


def measure(circuit, drivers, runs, threshold):
    bounded = circuit in BOUNDED
    time_limit, memory_gib = (60, 8) if bounded else (300, 16)
    configs = [(way, label, backend) for way in WAYS for label, backend in PACKAGES if backend in drivers]
    results = {(way, label): {"runs": [], "failed": None, "outputs": None} for way, label, _ in configs}
    reference = None
    path = circuit_path(circuit)

    def one(way, label, backend, keep):
        nonlocal reference
        entry = results[(way, label)]
        if entry["failed"]:
            return
        args = ["circuit", path] + options(circuit, way, backend, threshold)
        try:
            report, progress = run_bounded(drivers[backend], args, time_limit, memory_gib)
        except NotFinished as reason:
            entry["failed"] = str(reason)
            built = [p["outputs_built"] for p in reason.progress if p["at_s"] <= time_limit]
            entry["outputs"] = max(built) if built else (0 if circuit in PROGRESS else None)
            return
        if progress:
            entry["outputs"] = max(p["outputs_built"] for p in progress)
        if reference is None:
            reference = (f"{label} {way}", report["counts"])
        elif len(report["counts"]) != len(reference[1]) or not all(
                same_count(a, b) for a, b in zip(report["counts"], reference[1])):
            sys.exit(f"error: {circuit}: {label} {way} counts {report['counts'][:8]} differ from "
                     f"{reference[0]} counts {reference[1][:8]}")
        if keep:
            entry["runs"].append(report)

    for way, label, backend in configs:  # warm-up
        one(way, label, backend, keep=False)
    for r in range(runs):
        order = configs if r % 2 == 0 else list(reversed(configs))
        for way, label, backend in order:
            one(way, label, backend, keep=True)
    return configs, results


def summary(entry):
    runs = entry["runs"]
    if entry["failed"] or not runs:
        return None
    times = sorted(r["build_s"] for r in runs)
    last = runs[-1]
    return {
        "median": statistics.median(times),
        "min": times[0],
        "max": times[-1],
        "rss_mib": max(r["peak_rss_kib"] for r in runs) / 1024.0,
        "table_nodes": last["table_nodes"],
        "result_nodes": last["result_nodes"],
        "reorderings": last["reorderings"],
        "sizes": last["sizes"],
        "counts": last["counts"],
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True, help="build folder configured with -DZORLE_BUILD_BENCH=ON")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--only", default="", help="run only the circuits whose name matches this regex")
    parser.add_argument("--threshold", type=int, default=4004,
                        help="libzorle's zorle_reorder_automatic threshold (default 4004)")
    parser.add_argument("--results", default=os.path.join(HERE, "results"))
    args = parser.parse_args()

    drivers = find_drivers(args.build)
    os.makedirs(args.results, exist_ok=True)
    host = machine()
    print(f"{host['cpu']}, {host['cores']} cores, {host['memory']}; {host['system']}; {host['compiler']}")
    print(f"{args.runs} runs after a warm-up, alternating; time = build, median; nodes = in the table after "
          f"the build; libzorle's threshold {args.threshold}\n")
    header = f"{'circuit':<8} {'way':<7} {'package':<9} {'median s':>9} {'peak MiB':>9} {'table nodes':>12} " \
             f"{'reorders':>8}  sizes"
    print(header)
    print("-" * len(header))
    rows = []
    for circuit in CIRCUITS:
        if args.only and not re.search(args.only, circuit):
            continue
        configs, results = measure(circuit, drivers, args.runs, args.threshold)
        for way, label, _ in configs:
            entry = results[(way, label)]
            s = summary(entry)
            rows.append({"circuit": circuit, "way": way, "package": label, "summary": s,
                         "reason": entry["failed"] or "", "outputs": entry["outputs"]})
            if s:
                print(f"{circuit:<8} {way:<7} {label:<9} {fmt_time(s['median']):>9} {s['rss_mib']:>9.1f} "
                      f"{s['table_nodes']:>12} {s['reorderings']:>8}  {s['sizes']}", flush=True)
            else:
                built = "" if entry["outputs"] is None else f", {entry['outputs']} outputs built"
                print(f"{circuit:<8} {way:<7} {label:<9} {entry['failed']}{built}", flush=True)
    write_outputs(args.results, host, rows, args.runs, args.threshold,
                  [label for label, backend in PACKAGES if backend in drivers])


def write_outputs(folder, host, rows, runs, threshold, packages):
    with open(os.path.join(folder, "reorder.csv"), "w", newline="") as f:
        out = csv.writer(f)
        out.writerow(["circuit", "way", "package", "finished", "median_s", "min_s", "max_s", "peak_rss_mib",
                      "table_nodes", "result_nodes", "reorderings", "outputs_built", "sizes", "counts", "note"])
        for r in rows:
            s = r["summary"]
            outputs = "" if r["outputs"] is None else r["outputs"]
            if s:
                out.writerow([r["circuit"], r["way"], r["package"], 1, f"{s['median']:.6f}", f"{s['min']:.6f}",
                              f"{s['max']:.6f}", f"{s['rss_mib']:.1f}", s["table_nodes"], s["result_nodes"],
                              s["reorderings"], outputs, s["sizes"], " ".join(s["counts"]), ""])
            else:
                out.writerow([r["circuit"], r["way"], r["package"], 0] + [""] * 7 + [outputs, "", "",
                                                                                       r["reason"]])

    by = {}
    for r in rows:
        by.setdefault(r["way"], {}).setdefault(r["circuit"], {})[r["package"]] = r

    def time_cell(r):
        if r is None:
            return "—"
        if r["summary"]:
            return fmt_time(r["summary"]["median"])
        built = "" if r["outputs"] is None else f", {r['outputs']} outputs built"
        return "did not finish" + short_reason(r["reason"]) + built

    def figure(r, key, form):
        return form(r["summary"][key]) if r and r["summary"] else "—"

    titles = {
        "input": "Variables in the order of the INPUT lines, no reordering",
        "dfs": "Depth-first order from the outputs (ZORLE_ORDER_DFS), no reordering",
        "weight": "Dynamic weight order (ZORLE_ORDER_WEIGHT), no reordering",
        "sift": f"Automatic sifting from the INPUT order (libzorle: zorle_reorder_automatic({threshold}, NULL); "
                "BuDDy: bdd_varblockall, bdd_autoreorder(BDD_REORDER_SIFT); CUDD: "
                "Cudd_AutodynEnable(dd, CUDD_REORDER_SIFT))",
    }
    with open(os.path.join(folder, "reorder.md"), "w") as f:
        f.write(f"Measured {host['date']} on {host['cpu']} ({host['cores']} cores, {host['memory']}), "
                f"{host['system']}, {host['compiler']}; median of {runs} runs after a warm-up, build time in "
                "seconds; nodes in each package's table after the build as it counts them (libzorle "
                "`Zorle_NodeTableNum`, BuDDy `bdd_getnodenum` after `bdd_gbc`, CUDD `Cudd_ReadNodeCount`); "
                "peak resident memory in MiB (VmHWM). Bounds per run: 60 s and 8 GiB for c2670, c5315, c7552 "
                "and c6288, 300 s and 16 GiB for the others. Load average (1 / 5 / 15 minutes) at the start "
                f"{host['load']}, at the end {load_average()}.\n")
        for way in WAYS:
            circuits = by.get(way)
            if not circuits:
                continue
            f.write(f"\n{titles[way]}:\n\n")
            head = ["circuit"] + [f"{p} s" for p in packages] + [f"{p} nodes" for p in packages] + \
                   ["MiB (" + " / ".join(packages) + ")"]
            if way == "sift":
                head.append("reorderings (" + " / ".join(packages) + ")")
            f.write("| " + " | ".join(head) + " |\n")
            f.write("|---|" + "---:|" * (len(head) - 1) + "\n")
            for circuit, cells in circuits.items():
                line = [circuit] + [time_cell(cells.get(p)) for p in packages]
                line += [figure(cells.get(p), "table_nodes", str) for p in packages]
                line.append(" / ".join(figure(cells.get(p), "rss_mib", lambda v: f"{v:.0f}") for p in packages))
                if way == "sift":
                    line.append(" / ".join(figure(cells.get(p), "reorderings", str) for p in packages))
                f.write("| " + " | ".join(line) + " |\n")
    print(f"\nwrote {folder}/reorder.csv, reorder.md")


if __name__ == "__main__":
    main()
