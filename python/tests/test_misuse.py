"""Misuse that would end the interpreter: a BDD closed by the user's own
code while an entry point consumes it (a generator, items(), __fspath__, or
another thread meanwhile), a count over more variables than a BDD can have,
an object that __init__ never reached.  Each case runs in a child process,
so that a signal, an abort or a fatal message of the package fails the
case; the child prints what it raised, then opens a new BDD to show that
it went on."""

import os
import re
import subprocess
import sys
import textwrap

import pytest

import zorle

PRELUDE = '''
import threading
import zorle

bdd = zorle.BDD()
bdd.declare('a', 'b', 'c')
u = bdd.add_expr('a & b')
opened = []


def closing(items):
    """The items, then bdd.close() before the iteration ends."""
    yield from items
    bdd.close()


def closing_in_a_thread(items):
    """The items, then bdd.close() in another thread while this one waits."""
    yield from items
    closer = threading.Thread(target=bdd.close)
    closer.start()
    closer.join()


class ClosingItems:
    """A mapping whose items() close the BDD."""
    def __init__(self, items):
        self.pairs = items

    def items(self):
        return closing(self.pairs)


class ClosingPath:
    def __init__(self, path):
        self.path = path

    def __fspath__(self):
        bdd.close()
        return self.path


class OpeningPath:
    def __init__(self, path):
        self.path = path

    def __fspath__(self):
        opened.append(zorle.BDD())
        return self.path
'''

EPILOGUE = '''
for b in [bdd, *opened]:
    b.close()
with zorle.BDD() as again:
    again.declare('x')
    assert again.count(again.var('x')) == 1
print('went on')
'''


def run_child(code, cwd):
    """Runs code after PRELUDE in a child interpreter, which imports the zorle
    that this process imported; the exception it raises is printed."""
    script = (PRELUDE + 'try:\n' + textwrap.indent(textwrap.dedent(code).strip(), '    ') +
              '\nexcept Exception as e:\n    print(type(e).__name__ + ": " + str(e))\n' + EPILOGUE)
    env = dict(os.environ)
    package_root = os.path.dirname(os.path.dirname(zorle.__file__))
    env['PYTHONPATH'] = package_root + os.pathsep + env.get('PYTHONPATH', '')
    return subprocess.run([sys.executable, '-c', script], cwd=cwd, env=env, capture_output=True, text=True,
                          timeout=300)


def assert_child_raised(done, pattern):
    assert done.returncode == 0, f'status {done.returncode}\nstdout:\n{done.stdout}\nstderr:\n{done.stderr}'
    lines = done.stdout.splitlines()
    assert len(lines) == 2 and re.fullmatch(pattern, lines[0]) and lines[1] == 'went on', done.stdout + done.stderr


CLOSED = 'RuntimeError: this BDD has been closed; its functions can no longer be used'

CLOSING_CASES = [
    ('pick', "bdd.pick(u, care_vars=closing(['a', 'b', 'c']))"),
    ('pick, another thread', "bdd.pick(u, care_vars=closing_in_a_thread(['a', 'b']))"),
    ('Function.pick', "u.pick(care_vars=closing(['a', 'b']))"),
    ('pick_iter', "bdd.pick_iter(u, care_vars=closing(['a', 'b']))"),
    ('exist', "bdd.exist(closing(['a']), u)"),
    ('forall, another thread', "bdd.forall(closing_in_a_thread(['a']), u)"),
    ('Function.exist', "u.exist(closing(['a']))"),
    ('cube', "bdd.cube(closing(['a', 'c']))"),
    ('cube, another thread', "bdd.cube(closing_in_a_thread(['a', 'c']))"),
    ('reorder', "bdd.reorder(closing(['c', 'b', 'a']))"),
    ('reorder, another thread', "bdd.reorder(closing_in_a_thread(['c', 'b', 'a']))"),
    ('let restriction', "bdd.let(ClosingItems([('a', True)]), u)"),
    ('let composition', "bdd.let(ClosingItems([('a', bdd.var('c')), ('b', 'a')]), u)"),
    ('Function.let', "u.let(ClosingItems([('a', False)]))"),
    ('dump', "bdd.dump('f.bdd', closing([u, ~u]))"),
    ('dump, another thread', "bdd.dump('f.bdd', closing_in_a_thread([u]))"),
    ('dump named', "bdd.dump('f.bdd', ClosingItems([('f', u)]))"),
    ('dump DOT', "bdd.dump('f.dot', closing([u]))"),
    ('load, __fspath__', "bdd.dump('g.bdd', u)\nbdd.load(ClosingPath('g.bdd'))"),
    ('dump JSON', "bdd.dump('f.json', closing([u]))"),
    ('load JSON, __fspath__', "bdd.dump('g.json', [u])\nbdd.load(ClosingPath('g.json'))"),
    ('quantify', "bdd.quantify(u, closing(['a']))"),
    ('pick, a logging handler', "import logging\n"
                                "class Closer(logging.Handler):\n"
                                "    def emit(self, record):\n"
                                "        bdd.close()\n"
                                "logging.getLogger('zorle').addHandler(Closer())\n"
                                "bdd.pick(u, care_vars=['a'])"),
]


@pytest.mark.parametrize('code', [c for _, c in CLOSING_CASES], ids=[i for i, _ in CLOSING_CASES])
def test_closing_while_an_entry_point_consumes_raises(tmp_path, code):
    assert_child_raised(run_child(code, tmp_path), re.escape(CLOSED))
    # What the entry point had taken was not written.
    assert not any((tmp_path / f'f.{suffix}').exists() for suffix in ('bdd', 'dot', 'json'))


@pytest.mark.parametrize('call', ['zorle.check(OpeningPath("m.aag"))',
                                  'zorle.equivalent("m.aag", OpeningPath("m.aag"))'])
def test_a_path_that_opens_a_bdd_stops_a_checking_job(tmp_path, call):
    (tmp_path / 'm.aag').write_text('aag 1 1 0 1 0\n2\n2\n')
    assert_child_raised(run_child('bdd.close()\n' + call, tmp_path),
                        r'RuntimeError: (check|equivalent): a zorle.BDD is open; .* close it first')


@pytest.mark.parametrize('nvars', [2**33, 2**40])
def test_count_over_more_variables_than_a_bdd_can_have(tmp_path, nvars):
    assert_child_raised(run_child(f'bdd.count(u, nvars={nvars})', tmp_path),
                        f'ValueError: count: nvars = {nvars} is more than the 2147483646 variables a BDD can have')


NEVER_OPENED = 'RuntimeError: this BDD was never opened \\(zorle.BDD.__new__ without __init__\\): .*'


@pytest.mark.parametrize('code, pattern', [
    ('n = zorle.BDD.__new__(zorle.BDD)\nn.close()\nn.close()\nprint(n.closed, repr(n))',
     r'True <zorle.BDD, closed>'),
    ('with zorle.BDD.__new__(zorle.BDD) as n:\n    print(n.closed)', r'True'),
    ("zorle.BDD.__new__(zorle.BDD).declare('a')", NEVER_OPENED),
    ("zorle.BDD.__new__(zorle.BDD).var('a')", NEVER_OPENED),
    ('len(zorle.BDD.__new__(zorle.BDD))', NEVER_OPENED),
    ('zorle.BDD.__new__(zorle.BDD).true', NEVER_OPENED),
    ('zorle.BDD.__new__(zorle.BDD).statistics()', NEVER_OPENED),
    ('zorle.BDD.__new__(zorle.BDD).reorder()', NEVER_OPENED),
])
def test_a_bdd_never_initialised_is_closed(tmp_path, code, pattern):
    assert_child_raised(run_child(code, tmp_path), pattern)
