#!/usr/bin/env python3
"""check.py -- the model-checking benchmark: zorle-check beside ABC.

Instances:
  * the families of bench/check_models.cpp (counters, shift registers,
    arbiters, token rings, FIFOs, arithmetic), safe and unsafe variants with
    the answer and the depth of the shortest witness known by construction;
  * the ISCAS-85 circuits of data/circuits/ against copies that ABC
    restructured (strash; resyn2), as equivalence pairs and as miters (a
    combinational model whose property is that some output pair differs);
  * the BLIF family: the same circuits written by ABC here as BLIF
    (write_blif), each against its restructured form also written as BLIF;
    and the arithmetic of bench/check_designs.cpp (array multipliers,
    restoring dividers, majority voters, written by zorle_model_write_blif)
    against their restructured forms, and their one-gate mutants against
    the restructured originals (different by construction; the voters'
    difference is one that random vectors practically never meet);
  * the architecture pairs of bench/check_designs.cpp: one function built
    two ways (array and Wallace multipliers of 6 to 16 bits, squarers as
    a multiplier and with folded partial products, ripple and prefix
    adders, restoring and non-restoring dividers and square roots, voters
    as an adder tree and as a carry-save tree, maxima of four words by
    subtraction and by a comparison tree), each side against the other
    (family arch); the second against what ABC makes of it with
    strash; dc2; if -K 6; strash; dc2; resyn2 (arch-deep); and the second
    with one gate changed (a gate's input inverted, chosen where many
    random patterns show it) against the first (arch-mutant);
  * the large models of bench/check_designs.cpp: tens of thousands of
    latches and inputs, most outside the property's cone, duplicate and
    constant latches inside it, safe and unsafe.

Each model runs with zorle-check, ABC's BDD reachability
(read_aiger m.aig; reach -B 100000000), ABC's pdr and ABC's bmc3; each pair
with zorle-check --equiv and ABC's cec; all with the same time limit.  ABC is a
black box run through its command line.  Per instance: the answer, the time
and the peak memory (the maximum resident set of the process, from
/usr/bin/time), and whether the answer is right.  Writes check.csv and
check.md to the output directory.

  python3 bench/check.py --build build-bench [--timeout 20] [--only REGEX] [--jobs N]

With --reach-frames N, reach runs with -F N in place of its own bound of
1000 images (past which it answers that the property holds only so far).
With --jobs N, N instances run at once (the tools of one instance one after
the other); the load average at the start and the end goes into check.md.
"""
import argparse
import concurrent.futures
import csv
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

RESYN2 = ("balance; rewrite; refactor; balance; rewrite; rewrite -z; balance; "
          "refactor -z; rewrite -z; balance")
CIRCUITS = ["c17", "c432", "c499", "c880", "c1355", "c1908", "c2670", "c3540",
            "c5315", "c6288", "c7552"]


def run(command, limit):
    """Runs command under /usr/bin/time with a time limit (the whole process
    group is killed limit + 5 seconds in); returns (stdout, status, seconds,
    peak MiB), status None when killed."""
    with tempfile.NamedTemporaryFile("r", suffix=".time") as figures:
        start = time.monotonic()
        p = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", figures.name] + command,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                             start_new_session=True, text=True)
        try:
            out, _ = p.communicate(timeout=limit + 5)
            status = p.returncode
        except subprocess.TimeoutExpired:
            os.killpg(p.pid, signal.SIGKILL)
            out, _ = p.communicate()
            status = None
        seconds = time.monotonic() - start
        figures.seek(0)
        kb = [int(line) for line in figures.read().split() if line.isdigit()]
    return out, status, seconds, (kb[-1] / 1024.0 if kb else float("nan"))


def zorle_answer(out, status):
    """zorle-check's answer from its first line (and exit status), and the
    engine named in its comment lines."""
    lines = [x for x in out.splitlines() if not x.startswith("c ") and not x.startswith("note:")]
    first = lines[0] if lines else ""
    if status == 20 and first in ("0", "equivalent"):
        return "safe", None
    if status == 10 and first == "1":
        # The witness: 1, b0, the latches' line, one line per step, "."
        return "unsafe", len(lines) - 5
    if status == 10 and first == "not equivalent":
        return "unsafe", None
    return "unknown", None


def abc_answer(out):
    m = re.search(r"was asserted in frame (\d+)", out)
    if m:
        return "unsafe", int(m.group(1))
    if re.search(r"proved unreachable|Property proved|Networks are equivalent", out):
        return "safe", None
    if re.search(r"Networks are NOT EQUIVALENT", out):
        return "unsafe", None
    if "has no latches" in out:
        return "refused", None
    return "unknown", None


def zorle_engine(out):
    return "+".join(sorted({x.split()[-1] for x in out.splitlines() if x.startswith("c ")}))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default="build-bench")
    ap.add_argument("--timeout", type=float, default=20.0)
    ap.add_argument("--only", default="", help="a regular expression on the instance names")
    ap.add_argument("--out", default="bench/results")
    ap.add_argument("--jobs", type=int, default=1, help="instances run at once")
    ap.add_argument("--reach-frames", type=int, default=0,
                    help="reach -F N (0: reach's own bound of 1000 images, after which it says unknown)")
    ap.add_argument("--abc", default=shutil.which("berkeley-abc") or shutil.which("abc") or "")
    args = ap.parse_args()

    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    check = os.path.join(args.build, "apps", "zorle-check")
    generator = os.path.join(args.build, "bench", "zorle-bench-check-models")
    designs = os.path.join(args.build, "bench", "zorle-bench-check-designs")
    for program in (check, generator, designs):
        if not os.access(program, os.X_OK):
            sys.exit(f"check.py: {program} is missing; build with -DZORLE_BUILD_BENCH=ON and the examples")
    models = os.path.join(args.out, "check-models")
    os.makedirs(models, exist_ok=True)
    subprocess.run([generator, models], check=True)
    subprocess.run([designs, models], check=True)

    instances = []  # (name, kind, files, expected answer, expected depth, family)
    with open(os.path.join(models, "manifest.txt")) as manifest:
        for line in manifest:
            name, answer, depth = line.split()
            instances.append((name, "model", [os.path.join(models, name + ".aig")],
                              "safe" if answer == "0" else "unsafe", None if depth == "-1" else int(depth), "models"))
    if args.abc:
        for c in CIRCUITS:
            bench = os.path.join(root, "data", "circuits", c + ".bench")
            copy = os.path.join(models, c + ".resyn2.aig")
            miter = os.path.join(models, c + ".miter.aig")
            subprocess.run([args.abc, "-c", f"read_bench {bench}; strash; {RESYN2}; write_aiger -s {copy}; "
                            f"miter {bench} {copy}; write_aiger {miter}"],
                           check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            instances.append((c + "-equiv", "pair", [bench, copy], "safe", None, "iscas"))
            instances.append((c + "-miter", "model", [miter], "safe", None, "iscas"))
        # The BLIF family: the circuits as ABC writes them, read and
        # restructured.
        for c in CIRCUITS:
            bench = os.path.join(root, "data", "circuits", c + ".bench")
            read, copy = os.path.join(models, c + ".blif"), os.path.join(models, c + ".resyn2.blif")
            subprocess.run([args.abc, "-c", f"read_bench {bench}; write_blif {read}; strash; {RESYN2}; "
                            f"write_blif {copy}"], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            instances.append((c + "-blif", "pair", [read, copy], "safe", None, "blif-iscas"))
    else:
        print("check.py: ABC (berkeley-abc) is not installed: no ISCAS-85 pairs, and zorle-check alone")
    with open(os.path.join(models, "designs.txt")) as listing:
        for line in listing:
            words = line.split()
            if words[0] == "model":
                instances.append((words[1], "model", [words[2]], "safe" if words[3] == "0" else "unsafe",
                                  None if words[4] == "-1" else int(words[4]), "large"))
            elif args.abc:
                if words[0] == "pair":
                    instances.append((words[1], "pair", words[2:4], "safe", None, "arch"))
                    continue
                if words[0] == "differ":
                    instances.append((words[1], "pair", words[2:4], "unsafe", None, "arch-mutant"))
                    continue
                # The second architectures against a deeper restructuring:
                # LUT mapping and back between two rounds of dc2.
                original = words[2]
                second = original.endswith(".b.blif")
                copy = original[:-len(".blif")] + (".deep.blif" if second else ".resyn2.blif")
                script = f"strash; dc2; if -K 6; strash; dc2; {RESYN2}" if second else f"strash; {RESYN2}"
                if not os.path.exists(copy):
                    subprocess.run([args.abc, "-c", f"read_blif {original}; {script}; write_blif {copy}"],
                                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                if words[0] == "circuit":
                    instances.append((words[1], "pair", [original, copy], "safe", None,
                                      "arch-deep" if second else "blif-arith"))
                else:
                    instances.append((words[1], "pair", [copy, words[3]], "unsafe", None, "blif-mutant"))
    only = re.compile(args.only)
    instances = [i for i in instances if only.search(i[0])]

    t = args.timeout
    load_before = os.getloadavg()

    def measure(instance):
        name, kind, files, expected, depth, family = instance
        row = {"instance": name, "family": family, "kind": kind, "expected": expected,
               "depth": "" if depth is None else depth}
        if kind == "model":
            runs = {"zorle": [check, "--quiet", "--timeout", str(t), files[0]]}
            if args.abc:
                frames = f" -F {args.reach_frames}" if args.reach_frames > 0 else ""
                runs["reach"] = [args.abc, "-c", f"read_aiger {files[0]}; reach -B 100000000{frames} -T {int(t)}"]
                runs["pdr"] = [args.abc, "-c", f"read_aiger {files[0]}; pdr -T {int(t)}"]
                runs["bmc3"] = [args.abc, "-c", f"read_aiger {files[0]}; bmc3 -T {int(t)}"]
        else:
            runs = {"zorle": [check, "--quiet", "--timeout", str(t), "--equiv", files[0], files[1]]}
            if args.abc:
                runs["cec"] = [args.abc, "-c", f"cec -T {int(t)} {files[0]} {files[1]}"]
        for tool, command in runs.items():
            out, status, seconds, mib = run(command, t)
            answer, found = zorle_answer(out, status) if tool == "zorle" else abc_answer(out)
            if tool == "zorle":
                row["zorle_engine"] = zorle_engine(out)
            if seconds > t and answer in ("safe", "unsafe"):
                answer = "unknown"  # past the limit
            right = answer not in ("safe", "unsafe") or answer == expected
            # zorle-check's witnesses are the shortest there are.
            if tool == "zorle" and answer == "unsafe" and depth is not None and found is not None and found != depth:
                right = False
            row[tool] = answer
            row[tool + "_s"] = round(seconds, 3)
            row[tool + "_mib"] = round(mib, 1)
            row[tool + "_right"] = right
        print(name, " ".join(f"{k}={row[k]}/{row[k + '_s']}s" for k in runs), flush=True)
        return row

    with concurrent.futures.ThreadPoolExecutor(max_workers=max(args.jobs, 1)) as pool:
        rows = list(pool.map(measure, instances))
    load_after = os.getloadavg()

    tools = ["zorle", "reach", "pdr", "bmc3", "cec"]
    fields = (["instance", "family", "kind", "expected", "depth", "zorle_engine"] +
              [f"{x}{s}" for x in tools for s in ("", "_s", "_mib", "_right")])
    with open(os.path.join(args.out, "check.csv"), "w", newline="") as f:
        w = csv.DictWriter(f, fieldnames=fields, extrasaction="ignore")
        w.writeheader()
        for r in rows:
            w.writerow(r)

    def cell(r, tool):
        if tool not in r:
            return "—"
        mark = "" if r[tool + "_right"] else " **WRONG**"
        return f"{r[tool]}{mark} {r[tool + '_s']:.2f} s {r[tool + '_mib']:.0f} MiB"

    solved = lambda r, tool: tool in r and r[tool] in ("safe", "unsafe") and r[tool + "_right"]
    lines = [f"Time limit {t:g} s per instance and tool; peak memory is the process's maximum resident set; "
             f"{max(args.jobs, 1)} instance(s) at once on {os.cpu_count()} cores, load average "
             f"{load_before[0]:.1f} at the start, {load_after[0]:.1f} at the end; ABC's reach "
             + (f"with -F {args.reach_frames}." if args.reach_frames > 0 else "with its own bound of 1000 images."), "",
             "| instance | family | expected | zorle-check | engine | ABC reach | ABC pdr | ABC bmc3 | ABC cec |",
             "|---|---|---|---|---|---|---|---|---|"]
    for r in rows:
        lines.append(f"| {r['instance']} | {r['family']} | {r['expected']} | {cell(r, 'zorle')} | "
                     f"{r.get('zorle_engine', '')} | " + " | ".join(cell(r, x) for x in tools[1:]) + " |")
    lines.append("")
    families = []
    for r in rows:
        if (r["family"], r["kind"]) not in families:
            families.append((r["family"], r["kind"]))
    for family, kind in families:
        compare = ["reach", "pdr", "bmc3"] if kind == "model" else ["cec"]
        part = [r for r in rows if r["family"] == family and r["kind"] == kind]
        lines.append(f"Family {family}:")
        if family in ("blif-mutant", "arch-mutant"):
            fast = sum(solved(r, "zorle") and r["zorle_s"] <= 1.0 for r in part)
            lines.append(f"  Mutants told apart by zorle-check within 1 s: {fast} of {len(part)}.")
        counts = {x: sum(solved(r, x) for r in part) for x in ["zorle"] + compare}
        wrong = {x: sum(x in r and not r[x + "_right"] for r in part) for x in ["zorle"] + compare}
        lines.append(f"  {'Models' if kind == 'model' else 'Equivalence pairs'} ({len(part)}): solved " +
                     ", ".join(f"{x} {counts[x]}" for x in counts) + "; wrong " +
                     ", ".join(f"{x} {wrong[x]}" for x in wrong) + ".")
        for x in compare:
            both = [r for r in part if solved(r, "zorle") and solved(r, x)]
            if both:
                lines.append(f"  Solved by both zorle-check and {x}: {len(both)}; median time zorle-check "
                             f"{statistics.median(r['zorle_s'] for r in both):.3f} s, {x} "
                             f"{statistics.median(r[x + '_s'] for r in both):.3f} s; median peak memory "
                             f"zorle-check {statistics.median(r['zorle_mib'] for r in both):.1f} MiB, {x} "
                             f"{statistics.median(r[x + '_mib'] for r in both):.1f} MiB.")
        if kind == "model" and all(x in counts for x in ("reach", "pdr", "bmc3")):
            either = sum(solved(r, "reach") or solved(r, "pdr") or solved(r, "bmc3") for r in part)
            lines.append(f"  Solved by reach, pdr or bmc3: {either}.")
    with open(os.path.join(args.out, "check.md"), "w") as f:
        f.write("\n".join(lines) + "\n")
    print("\n".join(lines[lines.index("", 3) + 1:]))
    if any(not r[x + "_right"] for r in rows for x in tools if x in r):
        sys.exit("check.py: a wrong answer")


if __name__ == "__main__":
    main()
