#!/usr/bin/env python3
"""scaling.py -- libzorle's operations and Sylvan's on 1, 2, 4, 8 and every
core: the speed-up curves of 12-queens and tictactoe-20.

Both with the workloads' tuned sizes (compare.py's), libzorle through the
companion library's operations on zorle_workers(k) (one worker: the
package's own calls), Sylvan with lace_start(k, 0).  Every point is the
median of RUNS processes, the configurations alternating; the load average
of the machine is written beside each point, since other processes share
the cores.  The speed-up of a package at k workers is its one-worker median
over its median at k.

Writes RESULTS/scaling.csv, RESULTS/scaling.md and, with gnuplot,
RESULTS/scaling.svg.

    python3 bench/scaling.py --build build-bench [--runs 3] [--workers 1,2,4,8,15]
"""

import argparse
import csv
import os
import shutil
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import compare  # noqa: E402  (the drivers, the bounds and the workloads' sizes)


def workloads():
    wanted = {"queens-12", "tictactoe-20"}
    return [w for w in compare.workloads() if w.name in wanted]


def options(backend, w, k):
    p, c = str(w.tuned), str(w.cache)
    sizes = ["--nodes", p, "--cache", c] + (["--quant-cache", "0"] if backend == "zorle" else [])
    return sizes + ["--workers", str(k)]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--workers", default=f"1,2,4,8,{os.cpu_count()}")
    parser.add_argument("--results", default=os.path.join(compare.HERE, "results"))
    args = parser.parse_args()
    counts = [int(k) for k in args.workers.split(",")]
    drivers = compare.find_drivers(args.build)
    backends = [b for b in ("zorle", "sylvan") if b in drivers]
    os.makedirs(args.results, exist_ok=True)
    host = compare.machine()

    points = []  # (workload, backend, k, median, rss MiB, load at the end)
    for w in workloads():
        times = {(b, k): [] for b in backends for k in counts}
        memory = {(b, k): 0.0 for b in backends for k in counts}
        for r in range(args.runs):
            order = [(b, k) for k in counts for b in backends]
            if r % 2 == 1:
                order.reverse()
            for b, k in order:
                try:
                    report, _ = compare.run_bounded(drivers[b], w.args + options(b, w, k), 300, 16)
                except compare.NotFinished as reason:
                    print(f"{w.name} {b} {k}: {reason}", flush=True)
                    continue
                times[(b, k)].append(report["build_s"])
                memory[(b, k)] = max(memory[(b, k)], report["peak_rss_kib"] / 1024.0)
                print(f"{w.name:<14} {b:<7} {k:>3} workers {report['build_s']:9.3f} s  "
                      f"load {compare.load_average()}", flush=True)
        for b in backends:
            for k in counts:
                if times[(b, k)]:
                    points.append((w.name, b, k, statistics.median(times[(b, k)]), memory[(b, k)],
                                   compare.load_average()))

    with open(os.path.join(args.results, "scaling.csv"), "w", newline="") as f:
        out = csv.writer(f)
        out.writerow(["workload", "package", "workers", "median_s", "speedup", "peak_rss_mib", "load_after"])
        for name, b, k, t, mib, load in points:
            one = next((p[3] for p in points if p[0] == name and p[1] == b and p[2] == 1), None)
            out.writerow([name, b, k, f"{t:.4f}", f"{one / t:.2f}" if one else "", f"{mib:.0f}", load])

    label = {"zorle": "libzorle", "sylvan": "Sylvan"}
    with open(os.path.join(args.results, "scaling.md"), "w") as f:
        f.write(f"Measured {host['date']} on {host['cpu']} ({host['cores']} cores), median of {args.runs} runs "
                f"in seconds, speed-up over the package's own one-worker median in parentheses; load average "
                f"at the start {host['load']}, at the end {compare.load_average()}.\n\n")
        head = ["workload", "package"] + [f"{k} worker{'s' if k > 1 else ''}" for k in counts] + ["peak MiB at 1 / all"]
        f.write("| " + " | ".join(head) + " |\n|---|---|" + "---:|" * (len(head) - 2) + "\n")
        for w in workloads():
            for b in backends:
                mine = {p[2]: p for p in points if p[0] == w.name and p[1] == b}
                one = mine.get(1)
                cells = []
                for k in counts:
                    p = mine.get(k)
                    cells.append("—" if p is None else
                                 f"{compare.fmt_time(p[3])} ({one[3] / p[3]:.1f}×)" if one else compare.fmt_time(p[3]))
                last = mine.get(counts[-1])
                cells.append(f"{one[4]:.0f} / {last[4]:.0f}" if one and last else "—")
                f.write("| " + " | ".join([w.name, label[b]] + cells) + " |\n")

    gnuplot = shutil.which("gnuplot")
    if gnuplot and points:
        script = ["set terminal svg size 720,480 dynamic font 'sans,12'",
                  f"set output '{os.path.join(args.results, 'scaling.svg')}'",
                  "set title 'Speed-up over one worker (median of the runs)'", "set xlabel 'workers'",
                  "set ylabel 'speed-up'", "set key top left", "set grid", "set logscale x 2",
                  f"set xtics ({', '.join(str(k) for k in counts)})", "set yrange [0:*]"]
        plots = []
        for w in workloads():
            for b in backends:
                mine = sorted((p[2], p[3]) for p in points if p[0] == w.name and p[1] == b)
                one = dict(mine).get(1)
                if not one:
                    continue
                data = os.path.join(args.results, f"scaling-{w.name}-{b}.dat")
                with open(data, "w") as d:
                    for k, t in mine:
                        d.write(f"{k} {one / t:.4f}\n")
                plots.append(f"'{data}' using 1:2 with linespoints title '{label[b]} {w.name}'")
        plots.append("x with lines dashtype 2 title 'linear'")
        script.append("plot " + ", ".join(plots))
        subprocess.run([gnuplot], input="\n".join(script) + "\n", text=True, check=True)
    print(f"wrote {args.results}/scaling.csv, scaling.md" + (", scaling.svg" if gnuplot else ""))


if __name__ == "__main__":
    main()
