"""Counts, assignments and N-queens: exact Python ints at any size."""

import random

import pytest

import zorle
from conftest import assignments, evaluate

QUEENS = {1: 1, 2: 0, 3: 0, 4: 2, 5: 10, 6: 4, 7: 40, 8: 92}


def queens(bdd, n):
    """The N-queens function as a Python user writes it: one variable per
    square, a queen in every row, no two queens attacking each other."""
    bdd.declare(*(f'x{i}_{j}' for i in range(n) for j in range(n)))
    x = [[bdd.var(f'x{i}_{j}') for j in range(n)] for i in range(n)]
    board = bdd.true
    for i in range(n):
        row = bdd.false
        for j in range(n):
            row |= x[i][j]
        board &= row
    for i in range(n):
        for j in range(n):
            attacked = [x[k][l] for k in range(n) for l in range(n)
                        if (k, l) != (i, j) and (k == i or l == j or abs(k - i) == abs(l - j))]
            free = bdd.true
            for y in attacked:
                free &= ~y
            board &= x[i][j].implies(free)
    return board


@pytest.mark.parametrize('n', sorted(QUEENS))
def test_queens_solutions(n):
    with zorle.BDD(block_size=1009, ite_cache_size=1009) as bdd:
        board = queens(bdd, n)
        assert bdd.count(board) == QUEENS[n]
        assert bdd.count(board, nvars=n * n) == QUEENS[n]
        solutions = list(bdd.pick_iter(board))
        assert len(solutions) == QUEENS[n]
        for s in solutions:
            assert sum(s.values()) == n and evaluate(board, s)


def test_queens_through_expressions_is_the_same_function():
    n = 5
    with zorle.BDD() as bdd:
        board = queens(bdd, n)
        x = lambda i, j: f'x{i}_{j}'
        rows = ' & '.join('(' + ' | '.join(x(i, j) for j in range(n)) + ')' for i in range(n))
        pairs = [f'~({x(i, j)} & {x(k, l)})' for i in range(n) for j in range(n) for k in range(n) for l in range(n)
                 if (i, j) < (k, l) and (k == i or l == j or abs(k - i) == abs(l - j))]
        assert bdd.add_expr(rows + ' & ' + ' /\\ '.join(pairs)) == board


def test_a_count_beyond_a_double_is_exact(bdd):
    names = [f'v{i}' for i in range(70)]
    bdd.declare(*names)
    any_of = bdd.false
    for n in names:
        any_of |= bdd.var(n)
    assert bdd.count(any_of) == 2**70 - 1
    # 2^70 - 1 is not a double: a count through floating point would say 2^70.
    assert float(2**70 - 1) == 2.0**70
    assert bdd.count(~any_of) == 1
    assert bdd.count(any_of, nvars=75) == (2**70 - 1) * 2**5
    parity = bdd.false
    for n in names:
        parity ^= bdd.var(n)
    assert bdd.count(parity) == 2**69
    assert bdd.count(bdd.true, nvars=200) == 2**200


@pytest.mark.parametrize('expr, nvars, expected', [
    ('TRUE', None, 1),
    ('FALSE', None, 0),
    ('FALSE', 3, 0),
    ('FALSE', 2**31 - 2, 0),  # the most variables a BDD can have
    ('TRUE', 3, 8),
    ('a', None, 1),
    ('a', 2, 2),
    ('c', None, 1),          # over its support alone, not the levels above it
    ('a & c', None, 1),
    ('a | c', None, 3),
    ('a | c', 3, 6),
    ('a ^ b ^ c', None, 4),
])
def test_count_over_the_support_or_nvars(bdd, expr, nvars, expected):
    bdd.declare('a', 'b', 'c')
    assert bdd.count(bdd.add_expr(expr), nvars=nvars) == expected
    assert bdd.add_expr(expr).count(nvars) == expected


def test_count_refuses_fewer_variables_than_the_support(bdd):
    bdd.declare('a', 'b')
    with pytest.raises(ValueError, match='less than the 2 variables'):
        bdd.count(bdd.add_expr('a & b'), nvars=1)
    with pytest.raises(TypeError):
        bdd.count(bdd.true, nvars='2')


def test_pick_and_pick_iter_over_care_vars(bdd):
    bdd.declare('a', 'b', 'c')
    u = bdd.add_expr('a | b')
    assert bdd.pick(bdd.false) is None
    assert list(bdd.pick_iter(bdd.false)) == []
    assert bdd.pick(bdd.true) == {}
    assert list(bdd.pick_iter(bdd.true)) == [{}]
    one = bdd.pick(u, care_vars=['a', 'b', 'c'])
    assert set(one) == {'a', 'b', 'c'} and (one['a'] or one['b'])
    all_of_them = list(bdd.pick_iter(u, care_vars={'a', 'b', 'c'}))
    expected = [a for a in assignments(['a', 'b', 'c']) if a['a'] or a['b']]
    assert sorted(map(sorted, map(dict.items, all_of_them))) == sorted(map(sorted, map(dict.items, expected)))
    # The dict lists the variables in the order.
    assert [list(d) for d in all_of_them] == [['a', 'b', 'c']] * 6


def test_care_vars_short_of_the_support_are_completed_and_logged(bdd, caplog):
    bdd.declare('a', 'b', 'c')
    u = bdd.add_expr('a | b')
    with caplog.at_level('WARNING', logger='zorle'):
        one = bdd.pick(u, care_vars=['a'])
        assert set(one) == {'a', 'b'} and (one['a'] or one['b'])
        assert "pick: care_vars lacks variables of the support, which are enumerated too: ['b']" in caplog.text
        caplog.clear()
        got = list(bdd.pick_iter(u, care_vars=['c']))
        assert "['a', 'b']" in caplog.text
    assert len(got) == 6 and all(set(d) == {'a', 'b', 'c'} and (d['a'] or d['b']) for d in got)


def test_pick_iter_holds_while_the_loop_computes_and_sifts():
    """The loop over pick_iter computes between its steps, with automatic
    sifting from a tiny table: the assignments are still the function's,
    each once, whatever the order becomes meanwhile."""
    rng = random.Random(5)
    with zorle.BDD(block_size=17, reordering=True, reorder_threshold=20) as bdd:
        names = [f'x{i}' for i in range(16)]
        bdd.declare(*names)
        x = [bdd.var(n) for n in names]
        u = (x[0] & x[3]) | (x[1] & x[4]) | (x[2] & x[5])
        sifted = bdd.statistics()['reorderings']
        acc = bdd.false
        seen = []
        for a in bdd.pick_iter(u):
            seen.append(tuple(sorted(a.items())))
            for _ in range(3):
                acc ^= x[rng.randrange(6, 16)] & x[rng.randrange(6, 16)] & x[rng.randrange(6, 16)]
        assert bdd.statistics()['reorderings'] > sifted
        expected = [tuple(sorted(a.items())) for a in assignments(names[:6]) if evaluate(u, a)]
        assert sorted(seen) == sorted(expected)


def test_pick_iter_is_lazy_over_many_care_vars(bdd):
    names = [f'v{i}' for i in range(80)]
    bdd.declare(*names)
    it = bdd.pick_iter(bdd.var('v0'), care_vars=names)
    first = [next(it) for _ in range(3)]
    assert all(d['v0'] for d in first) and len({tuple(d.values()) for d in first}) == 3
