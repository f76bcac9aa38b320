"""Scripts written for dd, run as they stand after `from zorle import BDD`
(in place of `from dd.autoref import BDD`): N-queens, a reachability
fixpoint, expressions and files round trips, and two managers at once."""

import itertools

import pytest


def queens(n):
    from zorle import BDD

    def var(i, j):
        return f'x{i}_{j}'

    bdd = BDD()
    bdd.declare(*(var(i, j) for i in range(n) for j in range(n)))
    u = bdd.true
    for i in range(n):
        u &= bdd.add_expr(r' \/ '.join(var(i, j) for j in range(n)))
    for i, j in itertools.product(range(n), repeat=2):
        x = bdd.var(var(i, j))
        others = bdd.false
        for k, m in itertools.product(range(n), repeat=2):
            if (k, m) != (i, j) and (k == i or m == j or abs(k - i) == abs(m - j)):
                others |= bdd.var(var(k, m))
        u &= bdd.apply('->', x, ~others)
    return bdd, u


@pytest.mark.parametrize('n, solutions', [(4, 2), (5, 10), (6, 4)])
def test_n_queens(n, solutions):
    bdd, u = queens(n)
    assert bdd.count(u, nvars=n * n) == solutions
    picks = list(bdd.pick_iter(u, care_vars=bdd.vars))
    assert len(picks) == solutions
    for d in picks:
        placed = [k for k, v in d.items() if v]
        assert len(placed) == n
        assert bdd.let(d, u) == bdd.true


def test_reachability_of_a_counter():
    from zorle import BDD
    bdd = BDD()
    bdd.declare('x0', 'x0p', 'x1', 'x1p')
    # A 2-bit counter that stops at 2: 00 -> 01 -> 10 -> 10.
    trans = bdd.add_expr(r"(~ (x1 /\ ~ x0)) => ((x0p <=> ~ x0 /\ ~ x1) /\ (x1p <=> (x1 ^ x0)))")
    trans &= bdd.add_expr(r"(x1 /\ ~ x0) => (x1p /\ ~ x0p)")
    init = bdd.add_expr(r"~ x0 /\ ~ x1")
    prime = {'x0': 'x0p', 'x1': 'x1p'}
    unprime = {v: k for k, v in prime.items()}
    qvars = {'x0', 'x1'}
    reached, frontier, steps = init, init, 0
    while frontier != bdd.false:
        nxt = bdd.quantify(frontier & trans, qvars)
        nxt = bdd.let(unprime, nxt)
        frontier = nxt & ~reached
        reached |= nxt
        steps += 1
    assert steps == 3
    assert reached == bdd.add_expr(r"~ (x0 /\ x1)")
    assert bdd.count(reached, nvars=2) == 3
    assert bdd.support(reached) == {'x0', 'x1'}
    states = {(d['x1'], d['x0']) for d in bdd.pick_iter(reached, care_vars=['x0', 'x1'])}
    assert states == {(False, False), (False, True), (True, False)}
    assert bdd.exist(['x0p', 'x1p'], trans) == bdd.true


@pytest.mark.parametrize('text', [
    r'x /\ y', r'x \/ ~ y', r'(x => y) /\ (y => z)', 'x ^ y ^ z', r'(x <=> y) \/ z', 'ite(x, y, z)',
    r'~ (x /\ (y \/ ~ z))', 'TRUE', 'FALSE', r'\E y: x /\ y', r'\A z: z \/ x',
])
def test_expression_round_trips(text, tmp_path):
    from zorle import BDD
    bdd = BDD()
    bdd.declare('x', 'y', 'z')
    u = bdd.add_expr(text)
    s = bdd.to_expr(u)
    assert bdd.add_expr(s) == u
    assert u.to_expr() == s
    bdd.dump(str(tmp_path / 'u.json'), roots=[u])
    v, = bdd.load(str(tmp_path / 'u.json'))
    assert v == u
    assert bdd._add_int(int(u)) == u and str(u) == f'@{int(u)}'


def test_two_managers_in_one_process():
    from zorle import BDD
    a = BDD()
    b = BDD()
    a.declare('x', 'y')
    b.declare('y', 'x', 'w')
    u = a.add_expr(r'x /\ ~ y')
    v = b.add_expr(r'x /\ ~ y')
    assert a.var_levels == {'x': 0, 'y': 1} and b.var_levels == {'y': 0, 'x': 1, 'w': 2}
    assert u in a and 'w' in b and 'w' not in a
    with pytest.raises(ValueError):
        u & v
    with pytest.raises(ValueError):
        u in b
    w = a.copy(u, b)
    assert w == v and w.bdd is b
    b.reorder({'w': 0, 'x': 1, 'y': 2})
    assert a.var_levels == {'x': 0, 'y': 1}
    assert b.copy(v, a) == u
    a.configure(reordering=True)
    assert b.configure()['reordering'] is False
    assert a.statistics()['n_vars'] == 2 and b.statistics()['n_vars'] == 3
