#!/usr/bin/env python3
"""The Python package against the C++ interface: N-queens built the way a
Python user writes it, timed beside the same construction in C++ (the
program zorle-bench-python-cxx), and the cost per call of small operations
from Python beside the same calls in C++.

    python3 bench/python/compare.py --cxx PROGRAM [--n 10] [--runs 5] [--calls 1000000]

bench/python/run.sh builds both in Release and runs this.  Every figure is
the best of its runs (the least disturbed by other work on the machine);
the median follows it.  The Python figures are taken twice: with one BDD
open, and with a second BDD open beside it, holding variables and a
function of its own (the package is shared by the two).
"""

import argparse
import os
import statistics
import subprocess
import sys
import time

import zorle

SOLUTIONS = {4: 2, 5: 10, 6: 4, 7: 40, 8: 92, 9: 352, 10: 724, 11: 2680, 12: 14200}


def queens(bdd, n):
    """The N-queens function, written as a Python user writes it."""
    names = [[f'x{i}.{j}' for j in range(n)] for i in range(n)]
    bdd.declare(*(name for row in names for name in row))
    x = [[bdd.var(name) for name in row] for row in names]
    board = bdd.true
    for i in range(n):
        row = bdd.false
        for j in range(n):
            row |= x[i][j]
        board &= row
    for i in range(n):
        for j in range(n):
            free = bdd.true
            for k in range(n):
                d = k - i
                if k != j:
                    free &= ~x[i][k]
                if k != i:
                    free &= ~x[k][j]
                if d != 0 and 0 <= j + d < n:
                    free &= ~x[k][j + d]
                if d != 0 and 0 <= j - d < n:
                    free &= ~x[k][j - d]
            board &= ~x[i][j] | free
    return board


class Beside:
    """A second BDD, open while the figures are taken, with variables and a
    function of its own; nothing when off."""
    def __init__(self, on):
        self.on = on

    def __enter__(self):
        if self.on:
            self.other = zorle.BDD()
            self.other.declare(*(f'y{i}' for i in range(20)))
            self.kept = self.other.add_expr(' | '.join(f'y{i} & y{i + 10}' for i in range(10)))
        return self

    def __exit__(self, *exc):
        if self.on:
            del self.kept
            self.other.close()


def python_queens(n, runs, beside=False):
    times = []
    for _ in range(runs):
        with Beside(beside), zorle.BDD() as bdd:
            start = time.perf_counter()
            board = queens(bdd, n)
            times.append(time.perf_counter() - start)
            nodes = board.dag_size
            if n in SOLUTIONS and bdd.count(board, nvars=n * n) != SOLUTIONS[n]:
                sys.exit(f'{n}-queens from Python: wrong count {bdd.count(board, nvars=n * n)}')
            del board
    return times, nodes


def cxx_queens(program, n, runs):
    out = subprocess.run([program, 'queens', str(n), str(runs)], check=True, capture_output=True, text=True).stdout
    rows = [line.split() for line in out.splitlines()]
    return [float(s) for s, _ in rows], int(rows[-1][1])


def per_call(calls, beside=False):
    """Nanoseconds per call of each small operation from Python, on
    functions whose results the tables already hold."""
    with Beside(beside), zorle.BDD() as bdd:
        bdd.declare('x', 'y', 'z')
        x, y, z = bdd.var('x'), bdd.var('y'), bdd.var('z')
        cases = {
            'x & y': lambda: x & y,
            '~x': lambda: ~x,
            'x == y': lambda: x == y,
            'bdd.ite(x, y, z)': lambda: bdd.ite(x, y, z),
            "bdd.apply('and', x, y)": lambda: bdd.apply('and', x, y),
            'x.implies(y)': lambda: x.implies(y),
            "bdd.var('x')": lambda: bdd.var('x'),
            "bdd.let({'x': True}, x & y)": None,
        }
        u = x & y
        cases["bdd.let({'x': True}, x & y)"] = lambda: bdd.let({'x': True}, u)
        results = {}
        for label, call in cases.items():
            code = compile(f'for _ in loop: call()', label, 'exec')
            best = float('inf')
            for _ in range(3):
                namespace = {'loop': range(calls), 'call': call}
                start = time.perf_counter()
                exec(code, namespace)
                best = min(best, time.perf_counter() - start)
            results[label] = best * 1e9 / calls
        # The loop and the lambda's own call, without the package.
        empty = lambda: None
        best = float('inf')
        for _ in range(3):
            start = time.perf_counter()
            for _ in range(calls):
                empty()
            best = min(best, time.perf_counter() - start)
        results['(the loop and an empty lambda)'] = best * 1e9 / calls
        del x, y, z, u, cases
    return results


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--cxx', required=True, help='the program zorle-bench-python-cxx')
    parser.add_argument('--n', type=int, default=10)
    parser.add_argument('--runs', type=int, default=5)
    parser.add_argument('--calls', type=int, default=1_000_000)
    args = parser.parse_args()

    print(f'Python {sys.version.split()[0]} ({sys.executable}), zorle {zorle.__version__}, '
          f'load average {os.getloadavg()[0]:.2f}')
    c_times, c_nodes = cxx_queens(args.cxx, args.n, args.runs)
    p_times, p_nodes = python_queens(args.n, args.runs)
    if c_nodes != p_nodes:
        sys.exit(f'{args.n}-queens: {p_nodes} nodes from Python, {c_nodes} from C++')
    print(f'\n{args.n}-queens, {p_nodes} nodes, {args.runs} runs     best s   median s')
    print(f'  C++ (zorle.hpp)               {min(c_times):8.3f}   {statistics.median(c_times):8.3f}')
    print(f'  Python (zorle)                {min(p_times):8.3f}   {statistics.median(p_times):8.3f}')
    print(f'  Python / C++                  {min(p_times) / min(c_times):8.2f}x  '
          f'{statistics.median(p_times) / statistics.median(c_times):8.2f}x')

    print(f'\nper call, {args.calls} calls, best of 3          ns')
    c_and = float(subprocess.run([args.cxx, 'and', str(args.calls)], check=True, capture_output=True,
                                 text=True).stdout)
    c_ite = float(subprocess.run([args.cxx, 'ite', str(args.calls)], check=True, capture_output=True,
                                 text=True).stdout)
    results = per_call(args.calls)
    loop = results.pop('(the loop and an empty lambda)')
    print(f'  C++ x & y                          {c_and:8.1f}')
    print(f'  C++ ite(x, y, z)                   {c_ite:8.1f}')
    for label, ns in results.items():
        print(f'  {label:34} {ns:8.1f}   ({ns - loop:.1f} beyond the loop)')
    print(f'  the Python loop and an empty call  {loop:8.1f}')
    print(f'\noverhead of x & y from Python: {results["x & y"] - loop - c_and:.1f} ns a call '
          f'beyond the loop, against C++')

    print(f'\nwith a second BDD open beside it')
    b_times, b_nodes = python_queens(args.n, args.runs, beside=True)
    if b_nodes != p_nodes:
        sys.exit(f'{args.n}-queens beside another BDD: {b_nodes} nodes, {p_nodes} alone')
    print(f'  {args.n}-queens, Python                {min(b_times):8.3f} s   {statistics.median(b_times):8.3f} s'
          f'   ({min(b_times) / min(p_times):.2f}x alone, {min(b_times) / min(c_times):.2f}x C++)')
    beside = per_call(args.calls, beside=True)
    beside_loop = beside.pop('(the loop and an empty lambda)')
    for label, ns in beside.items():
        print(f'  {label:34} {ns:8.1f}   ({ns - beside_loop:.1f} beyond the loop, '
              f'{(ns - beside_loop) / (results[label] - loop) - 1:+.0%} against one BDD)')


if __name__ == '__main__':
    main()
