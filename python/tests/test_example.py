"""The example examples/python/equivalence.py, run as a user runs it, against
counts found by evaluating the circuit over every input assignment."""

import itertools
import os
import re
import subprocess
import sys
from functools import reduce
from operator import and_, or_, xor
from pathlib import Path

import pytest

import zorle

SOURCE = Path(os.environ.get('ZORLE_SOURCE_DIR', Path(__file__).resolve().parents[2]))
EXAMPLE = SOURCE / 'examples' / 'python' / 'equivalence.py'

KINDS = {'and': lambda v: reduce(and_, v), 'or': lambda v: reduce(or_, v), 'xor': lambda v: reduce(xor, v),
         'nand': lambda v: not reduce(and_, v), 'nor': lambda v: not reduce(or_, v),
         'xnor': lambda v: not reduce(xor, v), 'not': lambda v: not v[0], 'buf': lambda v: v[0]}


def simulate(circuit):
    """For each assignment of the inputs, the outputs' values."""
    for bits in itertools.product([False, True], repeat=len(circuit['inputs'])):
        values = dict(zip(circuit['inputs'], bits))
        for name, kind, fanin in circuit['gates']:
            values[name] = bool(KINDS[kind]([values[f] for f in fanin]))
        yield values


def run(*args):
    return subprocess.run([sys.executable, str(EXAMPLE), *map(str, args)], capture_output=True, text=True,
                          env=dict(os.environ), timeout=120)


MIXED = """INPUT(a)
INPUT(b)
INPUT(c)
OUTPUT(p)
OUTPUT(q)
OUTPUT(r)
OUTPUT(s)
p = nand(a, b)
na = not(a)
nb = NOT(b)
q = or(na, nb)
r = xnor(a, b, c)
t = nor(a, c)
s = buff(t)
"""


@pytest.fixture
def mixed(tmp_path):
    path = tmp_path / 'mixed.bench'
    path.write_text(MIXED)
    return path


@pytest.mark.parametrize('path', ['c17', 'mixed'])
def test_counts_and_verdict_match_simulation(path, mixed):
    path = SOURCE / 'data' / 'circuits' / 'c17.bench' if path == 'c17' else mixed
    circuit = zorle.read_bench(path)
    rows = list(simulate(circuit))
    result = run(path)
    assert result.returncode == 0, result.stderr
    for name in circuit['outputs']:
        ones = sum(row[name] for row in rows)
        assert re.search(rf'^  {re.escape(name)}: \d+ nodes, {ones} of 2\^{len(circuit["inputs"])} ',
                         result.stdout, re.M), (name, ones, result.stdout)
    a, b = circuit['outputs'][:2]
    differ = sum(row[a] != row[b] for row in rows)
    if differ == 0:
        assert f'{a} and {b} are equivalent' in result.stdout
    else:
        line = re.search(rf'^{a} and {b} differ on {differ} assignments, e\.g\. (.*)$', result.stdout, re.M)
        assert line, result.stdout
        witness = {k: v == '1' for k, v in (item.split('=') for item in line.group(1).split())}
        assert set(witness) == set(circuit['inputs'])
        row = next(r for r in rows if all(r[k] == witness[k] for k in witness))
        assert row[a] != row[b]


@pytest.mark.parametrize('pair, verdict', [
    (('p', 'q'), 'p and q are equivalent'),
    (('r', 's'), 'r and s differ on 4 assignments'),
])
def test_chosen_outputs(mixed, pair, verdict):
    result = run(mixed, *pair)
    assert result.returncode == 0, result.stderr
    assert verdict in result.stdout


@pytest.mark.parametrize('args, status, message', [
    ((), 2, 'usage: '),
    (('{mixed}', 'p'), 2, 'usage: '),
    (('{mixed}', 'p', 'nope'), 2, "no output named 'nope'; the outputs are p, q, r, s"),
    (('{missing}',), 1, 'missing.bench: cannot open'),
])
def test_refusals(mixed, tmp_path, args, status, message):
    args = [a.format(mixed=mixed, missing=tmp_path / 'missing.bench') for a in args]
    result = run(*args)
    assert result.returncode == status
    assert message in result.stderr
    assert result.stdout == ''
