"""Many BDDs in one process: each a view on the one package with its own
variables, levels, order, reorderings and statistics; a function of one
refused by another; copy between them."""

import gc
import random

import pytest

import zorle
from conftest import SMALL, truth_table


@pytest.fixture
def two():
    a, b = zorle.BDD(**SMALL), zorle.BDD(**SMALL)
    yield a, b
    a.close()
    b.close()


def test_each_bdd_has_its_own_variables_and_levels(two):
    a, b = two
    a.declare('x', 'y')
    b.declare('y', 'z', 'x')
    assert a.vars == {'x': 0, 'y': 1} and b.vars == {'y': 0, 'z': 1, 'x': 2}
    assert [b.var_at_level(k) for k in range(3)] == ['y', 'z', 'x']
    assert 'z' not in a and 'z' in b
    u, v = a.add_expr('x & ~y'), b.add_expr('x & ~y')
    assert u.level == 0 and v.level == 0 and v.var == 'y'
    assert a.true.level == 2 and b.false.level == 3
    assert truth_table(u, ['x', 'y']) == truth_table(v, ['x', 'y'])
    # A variable added to the first BDD, now in the middle of the package's
    # order, takes its place in the first BDD alone.
    a.add_var('w', 0)
    assert a.vars == {'w': 0, 'x': 1, 'y': 2} and b.vars == {'y': 0, 'z': 1, 'x': 2}
    assert u.level == 1 and v.level == 0 and u == a.add_expr('x & ~y')
    assert a.statistics()['n_vars'] == 3 and b.statistics()['n_vars'] == 3
    # The constants of two BDDs are two keys of one dict.
    assert len({a.true: 1, b.true: 2, a.false: 3, b.false: 4}) == 4


def test_a_function_of_one_bdd_is_refused_by_another(two):
    a, b = two
    a.declare('x', 'y')
    b.declare('x', 'y')
    u, v = a.var('x'), b.var('x')
    uses = [lambda: u & v, lambda: v | u, lambda: u ^ v, lambda: u == v, lambda: u.implies(v),
            lambda: b.ite(u, v, v), lambda: b.apply('and', v, u), lambda: b.apply('not', u),
            lambda: b.let({'x': u}, v), lambda: b.exist(['x'], u), lambda: b.count(u), lambda: b.to_expr(u),
            lambda: b.succ(u), lambda: b.find_or_add(0, b.false, u), lambda: b.quantify(u, ['x']),
            lambda: u in b, lambda: b.dump('/tmp/unused.json', [u]), lambda: b.dump('/tmp/unused.bdd', [u]),
            lambda: b._add_int(int(a.add_expr('x & y')))]
    for use in uses:
        with pytest.raises(ValueError, match='another BDD|different BDDs'):
            use()
    assert u != a.false and v != b.false


@pytest.mark.parametrize('names', [['a', 'b'], ['b', 'c', 'a']])
def test_copy_carries_a_function_over_by_names(two, names):
    a, b = two
    a.declare('a', 'b', 'c')
    b.declare(*names)
    u = a.add_expr('(a -> b) & (c ^ a)')
    v = a.copy(u, b)
    assert v.bdd is b and set(b.vars) == {'a', 'b', 'c'}
    assert v == b.add_expr('(a -> b) & (c ^ a)')
    # Called on the target, or on a third BDD, as well; and back again.
    with zorle.BDD(**SMALL) as c:
        assert b.copy(u, b) == v and c.copy(u, b) == v and b.copy(v, a) == u
    assert a.copy(a.true, b) == b.true and a.copy(~a.var('c'), b) == ~b.var('c')


def test_sifting_one_bdd_moves_its_variables_alone(two):
    a, b = two
    n = 8
    xs, ys = [f'x{i}' for i in range(n)], [f'y{i}' for i in range(n)]
    for bdd in (a, b):
        # The order that makes the sum of products exponential.
        bdd.declare(*xs, *ys)
    fa = a.add_expr(' | '.join(f'x{i} & y{i}' for i in range(n)))
    fb = b.add_expr(' | '.join(f'x{i} & y{i}' for i in range(n)))
    order_b = b.vars
    size = len(fa)
    a.reorder()
    assert b.vars == order_b and sorted(a.vars.values()) == list(range(2 * n))
    assert len(fa) < size and len(fb) == size
    assert fa == a.add_expr(' | '.join(f'x{i} & y{i}' for i in range(n)))
    assert a.statistics()['n_reorderings'] == 1 and b.statistics()['n_reorderings'] == 0
    # The order of a dict, in one BDD only.
    b.reorder({**{x: 2 * i for i, x in enumerate(xs)}, **{y: 2 * i + 1 for i, y in enumerate(ys)}})
    assert len(fb) == 2 * n + 1 and b.var_at_level(1) == 'y0'
    assert fb == b.add_expr(' | '.join(f'x{i} & y{i}' for i in range(n)))


def test_automatic_sifting_moves_only_the_bdds_that_turned_it_on():
    rng = random.Random(3)
    names = [f'v{i}' for i in range(12)]
    with zorle.BDD(**SMALL) as off, zorle.BDD(**SMALL) as on, zorle.BDD(**SMALL) as third:
        for bdd in (off, on, third):
            bdd.declare(*names)
        on.configure(reordering=True, reorder_threshold=30)
        kept = {off: [], on: [], third: []}
        for _ in range(40):
            for bdd in (off, on, third):
                i, j, k = rng.sample(range(12), 3)
                u = bdd.add_expr(f'(v{i} & v{j}) | (~v{k} ^ v{i})')
                kept[bdd].append((u, truth_table(u, names)))
                if len(kept[bdd]) > 6:
                    kept[bdd].pop(0)
        assert on.statistics()['n_reorderings'] > 0
        assert off.statistics()['n_reorderings'] == third.statistics()['n_reorderings'] == 0
        assert off.vars == third.vars == {n: i for i, n in enumerate(names)}
        assert sorted(on.vars.values()) == list(range(12)) and on.vars != off.vars
        for bdd, functions in kept.items():
            for u, table in functions:
                assert truth_table(u, names) == table


def test_closing_one_bdd_leaves_the_others_and_the_last_ends_the_package():
    a = zorle.BDD(**SMALL)
    b = zorle.BDD(**SMALL)
    a.declare('x')
    b.declare('x')
    u, v = a.var('x'), b.var('x')
    a.close()
    with pytest.raises(RuntimeError, match='closed'):
        ~u
    assert (v & ~v) == b.false and b.vars == {'x': 0}
    b.add_var('y', 0)
    assert b.vars == {'y': 0, 'x': 1} and v.level == 1
    with zorle.BDD(**SMALL) as c:
        c.declare('x', 'z')
        assert c.vars == {'x': 0, 'z': 1} and c.add_expr('x') != c.add_expr('z')
    b.collect_garbage()
    assert b.statistics()['generation'] > 1
    b.close()
    del u, v
    gc.collect()
    with zorle.BDD(**SMALL) as d:
        assert d.statistics()['generation'] == 1


def test_the_sizes_are_those_of_the_running_package(two):
    with pytest.raises(ValueError, match='sizes .* are the package'):
        zorle.BDD(block_size=101)
    # The workers are the package's too.
    with pytest.raises(ValueError, match='workers are the package'):
        zorle.BDD(**dict(SMALL, workers=SMALL.get('workers', 1) + 2))
    with zorle.BDD(**SMALL) as c:
        assert c.vars == {}
    # Left out, they are the running package's, whatever the defaults are.
    with zorle.BDD() as d:
        assert d.vars == {}


def test_counts_and_nodes_are_per_bdd(two):
    a, b = two
    a.declare('x', 'y', 'z')
    b.declare('p', 'q')
    u = a.add_expr('x & (y | z)')
    v = b.add_expr('p ^ q')
    assert a.count(u) == 3 and b.count(v) == 2 and b.count(v, nvars=3) == 4
    assert a.pick(a.add_expr('x & ~y'), care_vars=['x', 'y']) == {'x': True, 'y': False}
    assert len(list(b.pick_iter(v))) == 2
    # Two collections: a node made since the last generation goes at the second.
    a.collect_garbage()
    a.collect_garbage()
    b.collect_garbage()
    b.collect_garbage()
    # The constant, the variables' own nodes, and the nodes the functions
    # add: x & (y | z) two (y | z shares z's own node), p ^ q one.
    assert len(a) == a.statistics()['n_nodes'] == 1 + 3 + 2
    assert len(b) == b.statistics()['n_nodes'] == 1 + 2 + 1


def test_files_name_each_bdd_variables_by_its_own_names(two, tmp_path):
    a, b = two
    a.declare('x', 'y')
    b.declare('y', 'x')  # the package's names are taken: b's differ
    u = b.add_expr('x & ~y')
    for suffix in ('bdd', 'json'):
        path = tmp_path / f'u.{suffix}'
        b.dump(path, {'u': u})
        text = path.read_text()
        assert '"x"' in text and '"y"' in text and '@' not in text
        assert b.load(path) == {'u': u}
        assert a.load(path) == {'u': a.add_expr('x & ~y')}
        with zorle.BDD(**SMALL) as c:
            c.declare('x')
            assert c.load(path)['u'] == c.add_expr('x & ~y') and c.vars == {'x': 0, 'y': 1}
    b.dump(tmp_path / 'u.dot', [u])
    assert 'label="x"' in (tmp_path / 'u.dot').read_text() and '@' not in (tmp_path / 'u.dot').read_text()
    # A load that makes new variables of the second BDD keeps them there.
    a.declare('z')
    path = tmp_path / 'z.bdd'
    a.dump(path, [a.add_expr('z | x')])
    assert b.load(path) == [b.add_expr('z | x')] and b.vars == {'y': 0, 'x': 1, 'z': 2}
    assert a.vars == {'x': 0, 'y': 1, 'z': 2}


def test_a_bdd_whose_middle_variable_is_unused_keeps_its_order_through_another_sifting(two):
    a, b = two
    b.declare('b0', 'b1', 'b2', 'b3')
    kept = b.add_expr('b0 & b3 | ~b0 & ~b3')  # b1 and b2 in no node but their own
    a.declare(*[f'x{i}' for i in range(6)], *[f'y{i}' for i in range(6)])
    u = a.add_expr(' | '.join(f'x{i} & y{i}' for i in range(6)))
    for sift in (a.reorder, lambda: a.configure(reordering=True) and a.reorder()):
        sift()
        assert b.vars == {'b0': 0, 'b1': 1, 'b2': 2, 'b3': 3}
        assert sorted(a.vars.values()) == list(range(12)) and len(u) == 13
    assert kept == b.add_expr('b0 <-> b3')


def test_declaring_while_automatic_sifting_is_due_keeps_every_bdd_whole():
    """Variables declared into both BDDs in turn, the first sifting
    automatically from a tiny table: a sifting may come due while a
    variable is being made, before it has a region."""
    rng = random.Random(11)
    with zorle.BDD(**SMALL, reordering=True, reorder_threshold=20) as a, zorle.BDD(**SMALL) as b:
        kept = []
        for step in range(60):
            for bdd in (a, b):
                bdd.declare(f'v{step}')
                names = list(bdd.vars)
                i, j, k = (rng.choice(names) for _ in range(3))
                u = bdd.add_expr(f'({i} & {j}) | ~{k}')
                kept.append((u, sorted({i, j, k}), truth_table(u, sorted({i, j, k}))))
            kept = kept[-20:]
        assert a.statistics()['n_reorderings'] > 0 and b.statistics()['n_reorderings'] == 0
        assert b.vars == {f'v{i}': i for i in range(60)}
        assert sorted(a.vars.values()) == list(range(60))
        for u, names, table in kept:
            assert truth_table(u, names) == table


@pytest.mark.parametrize('seed', range(4))
def test_random_programs_over_three_bdds_keep_each_one_whole(seed):
    """Declarations at any level, functions, called and automatic
    reorderings, copies and reopened BDDs, in random turns: every BDD keeps
    levels 0 .. n - 1, every function its truth table, and a BDD that does
    not reorder keeps the order that its own calls gave it."""
    rng = random.Random(seed)
    bdds = [zorle.BDD(**SMALL) for _ in range(3)]
    expected_order = {}   # id of a BDD that does not reorder: its names by level
    kept = []             # (function, names, truth table)
    made = 0

    def order_of(bdd):
        return sorted(bdd.vars, key=bdd.vars.get)

    for step in range(150):
        bdd = rng.choice(bdds)
        changed = {id(bdd)}  # the BDDs whose own calls may change their order
        names = list(bdd.vars)
        action = rng.random()
        if action < 0.25 or len(names) < 3:
            made += 1
            name = f'v{made}'
            level = rng.randint(0, len(names)) if rng.random() < 0.5 else None
            bdd.add_var(name, level)
        elif action < 0.6:
            i, j, k = rng.sample(names, 3)
            u = bdd.add_expr(f'({i} & ~{j}) | ({k} ^ {i})')
            kept.append((u, [i, j, k], truth_table(u, [i, j, k])))
        elif action < 0.7:
            if rng.random() < 0.5:
                bdd.reorder()
            else:
                shuffled = names[:]
                rng.shuffle(shuffled)
                bdd.reorder(shuffled)
        elif action < 0.8:
            on = not bdd.configure()['reordering']
            bdd.configure(reordering=on, reorder_threshold=25)
        elif action < 0.9 and kept:
            u, vars_, table = rng.choice(kept)
            if not u.bdd.closed:
                other = rng.choice(bdds)
                changed.add(id(other))  # it declares what it lacks
                v = u.bdd.copy(u, other)
                kept.append((v, vars_, table))
        else:
            i = bdds.index(bdd)
            bdd.close()
            bdds[i] = zorle.BDD(**SMALL)
            changed.add(id(bdds[i]))  # a new one, which may have the closed one's id
        kept = [entry for entry in kept if not entry[0].bdd.closed][-30:]
        for b in bdds:
            if not b.configure()['reordering']:
                if id(b) in expected_order and id(b) not in changed:
                    assert order_of(b) == expected_order[id(b)]
                expected_order[id(b)] = order_of(b)
            else:
                expected_order.pop(id(b), None)
            assert sorted(b.vars.values()) == list(range(len(b.vars)))
        for u, vars_, table in kept:
            assert truth_table(u, vars_) == table
    for b in bdds:
        b.close()
