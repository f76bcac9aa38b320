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
the nodes over its per-variable tables); with sifting libzorle starts from
its default sizes with its tables growing with the work (--growth), as
zorle-demo's grow and as CUDD's unique tables grow, and the peers start from
equal ones.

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

Then, with every gate kept and automatic reordering from the INPUT order
(--parts, all by default: ways,methods,spread,swaps,c6288):

  methods  c2670, c5315 and c7552 with every method of libzorle
           (zorle_reorder_automatic_method) and the same methods of CUDD
           (Cudd_AutodynEnable with CUDD_REORDER_SIFT, _SIFT_CONVERGE,
           _SYMM_SIFT, _SYMM_SIFT_CONV, _GROUP_SIFT, _GROUP_SIFT_CONV,
           _WINDOW2 .. 4 and their _CONV forms), RUNS times after a warm-up
           within 20 s (the windows and exact 10 s) and 8 GiB each
  spread   sifting with the first reordering at 1000, 2000, 4004, 8000,
           16000, 32000 and 50000 live nodes (libzorle's threshold,
           CUDD's Cudd_SetNextReordering), RUNS times each after a warm-up
  swaps    one sifting run of each circuit: libzorle's swaps, nodes
           rewritten and reordering time beside the swap steps of CUDD
           built with DD_COUNT (Cudd_ReadSwapSteps) and its reordering
           time (Cudd_ReadReorderingTime)
  c6288    the outputs of c6288 built within 60 s and 8 GiB with every
           method of each package (BuDDy: sifting), once each, four runs
           at a time

Writes RESULTS/reorder.csv and RESULTS/reorder.md (and reorder-methods.csv,
reorder-spread.csv, reorder-swaps.csv, reorder-c6288.csv).

    python3 bench/reorder.py --build build-bench [--runs 3] [--only REGEX] [--threshold 4004] [--parts LIST]
"""

import argparse
import concurrent.futures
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
# The reordering methods by libzorle's names (zorle_reorder_method_name);
# CUDD's driver maps every one but exact and the block methods to its own.
METHODS = ["sift", "sift-converge", "symmetric", "symmetric-converge", "group", "group-converge", "window2",
           "window3", "window4", "window2-converge", "window3-converge", "window4-converge", "exact", "block",
           "block-converge"]
CUDD_METHODS = [m for m in METHODS if m != "exact" and not m.startswith("block")]
METHOD_CIRCUITS = ["c2670", "c5315", "c7552"]
THRESHOLDS = [1000, 2000, 4004, 8000, 16000, 32000, 50000]
PARTS = ["ways", "methods", "spread", "swaps", "c6288"]


def options(circuit, way, package, threshold):
    """The driver's options for one configuration."""
    if way == "sift":
        nodes, cache = DEFAULT_NODES, DEFAULT_CACHE
        args = ["--reorder", "sift"]
        if package == "zorle":
            args += ["--reorder-threshold", str(threshold), "--growth"]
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
    parser.add_argument("--parts", default=",".join(PARTS), help="of " + ",".join(PARTS))
    args = parser.parse_args()
    parts = [p for p in args.parts.split(",") if p]
    for p in parts:
        if p not in PARTS:
            sys.exit(f"error: no part {p!r}; the parts: {', '.join(PARTS)}")

    drivers = find_drivers(args.build)
    count_driver = os.path.join(args.build, "bench", "zorle-bench-cudd-count")
    if os.access(count_driver, os.X_OK):
        drivers["cudd-count"] = count_driver
    os.makedirs(args.results, exist_ok=True)
    host = machine()
    print(f"{host['cpu']}, {host['cores']} cores, {host['memory']}; {host['system']}; {host['compiler']}")
    print(f"{args.runs} runs after a warm-up, alternating; time = build, median; nodes = in the table after "
          f"the build; libzorle's threshold {args.threshold}\n")
    header = f"{'circuit':<8} {'way':<7} {'package':<9} {'median s':>9} {'peak MiB':>9} {'table nodes':>12} " \
             f"{'reorders':>8}  sizes"
    rows = []
    if "ways" in parts:
        print(header)
        print("-" * len(header))
    for circuit in CIRCUITS if "ways" in parts else []:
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
    packages = [label for label, backend in PACKAGES if backend in drivers]
    if rows:
        write_outputs(args.results, host, rows, args.runs, args.threshold, packages)
    extra = {}
    selected = [c for c in METHOD_CIRCUITS if not args.only or re.search(args.only, c)]
    if "methods" in parts:
        extra["methods"] = methods_part(selected, drivers, args.runs)
    if "spread" in parts:
        extra["spread"] = spread_part(selected, drivers, args.runs)
    if "swaps" in parts:
        extra["swaps"] = swaps_part(selected, drivers)
    if "c6288" in parts and (not args.only or re.search(args.only, "c6288")):
        extra["c6288"] = c6288_part(drivers)
    if extra:
        write_extra(args.results, host, args.runs, extra, fresh=not rows)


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


def reorder_args(circuit, method, backend, threshold=None):
    """The driver's options for automatic reordering from the INPUT order,
    from the default sizes of libzorle (its tables growing) and the same ones
    for the peers, as the sift way has them."""
    args = ["circuit", circuit_path(circuit), "--reorder", method]
    if threshold is not None:
        args += ["--reorder-threshold", str(threshold)]
    if backend == "zorle":
        args.append("--growth")
    elif backend == "buddy":
        args += ["--nodes", str(DEFAULT_NODES), "--cache", str(DEFAULT_CACHE), "--max-increase", str(DEFAULT_NODES)]
    else:
        args += ["--nodes", str(DEFAULT_NODES), "--cache", str(DEFAULT_CACHE)]
    return args


def repeated(driver, args, runs, time_limit, memory_gib):
    """A warm-up and runs runs: the reports, or the reason it stopped."""
    reports = []
    for r in range(runs + 1):
        try:
            report, _ = run_bounded(driver, args, time_limit, memory_gib)
        except NotFinished as reason:
            return reports, str(reason)
        if r > 0:
            reports.append(report)
    return reports, None


def cell(reports, failed):
    if failed or not reports:
        return {"finished": False, "reason": failed or "no run"}
    times = sorted(r["build_s"] for r in reports)
    last = reports[-1]
    return {"finished": True, "median": statistics.median(times), "min": times[0], "max": times[-1],
            "nodes": last["table_nodes"], "reorderings": last["reorderings"], "reorder_s": last["reorder_s"],
            "swaps": last["reorder_swaps"], "steps": last["swap_steps"], "counts": last["counts"]}


def checked(circuit, label, c, reference):
    """Ends the run when a configuration's counts differ from the first's."""
    if not c["finished"]:
        return reference
    if reference is None:
        return (label, c["counts"])
    if len(c["counts"]) != len(reference[1]) or not all(same_count(a, b) for a, b in zip(c["counts"], reference[1])):
        sys.exit(f"error: {circuit}: {label} counts {c['counts'][:8]} differ from {reference[0]}")
    return reference


def methods_part(circuits, drivers, runs):
    print("\n== every method, automatic from the INPUT order (20 s, windows and exact 10 s; 8 GiB)")
    rows = []
    for circuit in circuits:
        reference = None
        for package, backend, methods in (("libzorle", "zorle", METHODS), ("CUDD", "cudd", CUDD_METHODS)):
            if backend not in drivers:
                continue
            for method in methods:
                bound = 20 if "window" not in method and method != "exact" else 10
                c = cell(*repeated(drivers[backend], reorder_args(circuit, method, backend), runs, bound, 8))
                reference = checked(circuit, f"{package} {method}", c, reference)
                rows.append({"circuit": circuit, "package": package, "method": method, **c})
                print(f"{circuit:<6} {package:<8} {method:<18} " +
                      (f"{fmt_time(c['median']):>9} {c['nodes']:>8} nodes {c['reorderings']:>3} reorderings"
                       if c["finished"] else short_reason(c["reason"])), flush=True)
    return rows


def spread_part(circuits, drivers, runs):
    print("\n== sifting, the first reordering at each threshold")
    rows = []
    for circuit in circuits:
        reference = None
        for package, backend in (("libzorle", "zorle"), ("CUDD", "cudd")):
            if backend not in drivers:
                continue
            for t in THRESHOLDS:
                c = cell(*repeated(drivers[backend], reorder_args(circuit, "sift", backend, t), runs, 60, 8))
                reference = checked(circuit, f"{package} sift {t}", c, reference)
                rows.append({"circuit": circuit, "package": package, "threshold": t, **c})
                print(f"{circuit:<6} {package:<8} {t:>6} " +
                      (f"{fmt_time(c['median']):>9} {c['nodes']:>8} nodes" if c["finished"] else
                       short_reason(c["reason"])), flush=True)
    return rows


def swaps_part(circuits, drivers):
    print("\n== swaps and swap steps of one sifting run")
    rows = []
    for circuit in circuits:
        for package, backend in (("libzorle", "zorle"), ("CUDD", "cudd-count")):
            if backend not in drivers:
                continue
            try:
                report, _ = run_bounded(drivers[backend], reorder_args(circuit, "sift", backend), 60, 8)
            except NotFinished as reason:
                rows.append({"circuit": circuit, "package": package, "finished": False, "reason": str(reason)})
                continue
            rows.append({"circuit": circuit, "package": package, "finished": True, "swaps": report["reorder_swaps"],
                         "steps": report["swap_steps"], "reorder_s": report["reorder_s"],
                         "reorderings": report["reorderings"], "nodes": report["table_nodes"],
                         "peak_nodes": report["peak_nodes"]})
            r = rows[-1]
            print(f"{circuit:<6} {package:<8} swaps {r['swaps']} steps {r['steps']:.0f} in {r['reorder_s']:.3f} s, "
                  f"{r['reorderings']} reorderings", flush=True)
    return rows


def c6288_part(drivers):
    print("\n== c6288: outputs built within 60 s and 8 GiB, four runs at a time")
    jobs = []
    for package, backend, methods in (("libzorle", "zorle", METHODS), ("CUDD", "cudd", CUDD_METHODS),
                                      ("BuDDy", "buddy", ["sift"])):
        if backend in drivers:
            jobs += [(package, backend, m) for m in methods]

    def one(job):
        package, backend, method = job
        args = reorder_args("c6288", method, backend) + ["--progress"]
        try:
            report, progress = run_bounded(drivers[backend], args, 60, 8)
            built = max((p["outputs_built"] for p in progress), default=32)
            return {"package": package, "method": method, "outputs": built, "finished": True,
                    "time": report["build_s"]}
        except NotFinished as reason:
            built = [p["outputs_built"] for p in reason.progress if p["at_s"] <= 60]
            return {"package": package, "method": method, "outputs": max(built) if built else 0, "finished": False,
                    "reason": str(reason)}

    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        rows = list(pool.map(one, jobs))
    for r in rows:
        print(f"c6288  {r['package']:<8} {r['method']:<18} {r['outputs']} outputs" +
              (f", all in {fmt_time(r['time'])} s" if r["finished"] else ""), flush=True)
    return rows


def write_extra(folder, host, runs, extra, fresh):
    """The methods, the spread, the swaps and c6288, after the ways in
    reorder.md (alone in it when the ways part did not run)."""
    path = os.path.join(folder, "reorder.md")
    with open(path, "w" if fresh else "a") as f:
        f.write(f"\nMeasured {host['date']} on {host['cpu']} ({host['cores']} cores, {host['memory']}), "
                f"{host['system']}, {host['compiler']}; load average at the start {host['load']}, at the end "
                f"{load_average()}. Automatic reordering from the INPUT order from libzorle's default sizes, "
                "its tables growing, and the same sizes for the peers, every gate kept.\n")
        if "methods" in extra:
            rows = extra["methods"]
            f.write(f"\nEvery method (median of {runs} runs after a warm-up, within 20 s, the windows and exact within "
                    f"10 s, and 8 GiB; build time in "
                    "seconds and table nodes after the build):\n\n")
            circuits = list(dict.fromkeys(r["circuit"] for r in rows))
            head = ["method"] + [f"{c} {p}" for c in circuits for p in ("libzorle", "CUDD")]
            f.write("| " + " | ".join(head) + " |\n|---|" + "---:|" * (len(head) - 1) + "\n")
            by = {(r["circuit"], r["package"], r["method"]): r for r in rows}
            for m in METHODS:
                line = [m]
                for c in circuits:
                    for p in ("libzorle", "CUDD"):
                        r = by.get((c, p, m))
                        line.append("—" if r is None else (f"{fmt_time(r['median'])} s, {r['nodes']}" if r["finished"]
                                                           else "did not finish" + short_reason(r["reason"])))
                f.write("| " + " | ".join(line) + " |\n")
            write_csv(os.path.join(folder, "reorder-methods.csv"), rows,
                      ["circuit", "package", "method", "finished", "median", "min", "max", "nodes", "reorderings",
                       "reorder_s", "swaps", "reason"])
        if "spread" in extra:
            rows = extra["spread"]
            f.write(f"\nSifting with the first reordering at each threshold (median of {runs} runs after a warm-up; "
                    "time in seconds, table nodes):\n\n")
            head = ["circuit", "package"] + [str(t) for t in THRESHOLDS] + ["time max / min", "nodes min – max"]
            f.write("| " + " | ".join(head) + " |\n|---|---|" + "---:|" * (len(head) - 2) + "\n")
            keys = list(dict.fromkeys((r["circuit"], r["package"]) for r in rows))
            for c, p in keys:
                cells = [r for r in rows if r["circuit"] == c and r["package"] == p]
                line = [c, p] + [f"{fmt_time(r['median'])}, {r['nodes']}" if r["finished"] else "did not finish"
                                 for r in cells]
                done = [r for r in cells if r["finished"]]
                if done:
                    times = [r["median"] for r in done]
                    nodes = [r["nodes"] for r in done]
                    line += [f"{max(times) / min(times):.1f}", f"{min(nodes)} – {max(nodes)}"]
                else:
                    line += ["—", "—"]
                f.write("| " + " | ".join(line) + " |\n")
            write_csv(os.path.join(folder, "reorder-spread.csv"), rows,
                      ["circuit", "package", "threshold", "finished", "median", "min", "max", "nodes", "reorderings",
                       "reorder_s", "reason"])
        if "swaps" in extra:
            rows = extra["swaps"]
            f.write("\nOne sifting run (threshold 4004): libzorle's swaps of adjacent levels and the nodes they "
                    "rewrote, CUDD's swap steps (a build with DD_COUNT, `Cudd_ReadSwapSteps`; it does not count "
                    "swaps), and the time spent reordering:\n\n")
            f.write("| circuit | package | reorderings | peak nodes | swaps | swaps / s | nodes rewritten or swap steps "
                    "| per s | reordering s |\n|---|---|---:|---:|---:|---:|---:|---:|---:|\n")
            for r in rows:
                if not r["finished"]:
                    f.write(f"| {r['circuit']} | {r['package']} | did not finish | | | | | | |\n")
                    continue
                t = r["reorder_s"] if r["reorder_s"] > 0 else float("nan")
                swaps = f"{r['swaps']}" if r["swaps"] >= 0 else "—"
                rate = f"{r['swaps'] / t:,.0f}" if r["swaps"] >= 0 else "—"
                f.write(f"| {r['circuit']} | {r['package']} | {r['reorderings']} | {r['peak_nodes']} | {swaps} | "
                        f"{rate} | {r['steps']:,.0f} | {r['steps'] / t:,.0f} | {r['reorder_s']:.3f} |\n")
            write_csv(os.path.join(folder, "reorder-swaps.csv"), rows,
                      ["circuit", "package", "finished", "reorderings", "peak_nodes", "swaps", "steps", "reorder_s",
                       "reason"])
        if "c6288" in extra:
            rows = extra["c6288"]
            f.write("\nc6288, outputs built within 60 s and 8 GiB (of 32), automatic reordering from the INPUT "
                    "order, once each, four runs at a time:\n\n| method | libzorle | CUDD | BuDDy |\n"
                    "|---|---:|---:|---:|\n")
            by = {(r["package"], r["method"]): r for r in rows}
            for m in METHODS:
                line = [m] + [str(by[(p, m)]["outputs"]) if (p, m) in by else "—" for p in ("libzorle", "CUDD", "BuDDy")]
                f.write("| " + " | ".join(line) + " |\n")
            write_csv(os.path.join(folder, "reorder-c6288.csv"), rows,
                      ["package", "method", "outputs", "finished", "time", "reason"])
    print(f"\nwrote {path} and the parts' CSV files")


def write_csv(path, rows, fields):
    with open(path, "w", newline="") as f:
        out = csv.DictWriter(f, fieldnames=fields, extrasaction="ignore")
        out.writeheader()
        for r in rows:
            out.writerow(r)


if __name__ == "__main__":
    main()
