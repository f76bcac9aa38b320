"""Lifetimes: every live Function is a root, collection and reordering
happen under the functions without changing them, and a BDD lives as long
as its functions unless it is closed."""

import gc
import random

import pytest

import zorle
from conftest import SMALL, truth_table
from test_counts import queens

NAMES = [f'v{i}' for i in range(8)]


def random_function(bdd, rng, size=12):
    u = bdd.var(rng.choice(NAMES))
    for _ in range(size):
        v = bdd.var(rng.choice(NAMES))
        u = rng.choice([lambda: u & v, lambda: u | ~v, lambda: u ^ v, lambda: ~u])()
    return u


def test_kept_functions_survive_collections_that_free_the_rest(bdd):
    bdd.declare(*NAMES)
    rng = random.Random(7)
    kept = [random_function(bdd, rng) for _ in range(20)]
    tables = [truth_table(f, NAMES) for f in kept]
    for _ in range(300):
        random_function(bdd, rng)          # dropped at once
    before = bdd.statistics()
    bdd.collect_garbage()
    after = bdd.statistics()
    assert after['collections'] > before['collections']
    assert len(bdd) <= before['nodes']
    assert [truth_table(f, NAMES) for f in kept] == tables
    # The same functions built again are the same objects of the package.
    rng = random.Random(7)
    assert [random_function(bdd, rng) for _ in range(20)] == kept


def test_collection_is_automatic_and_the_table_stays_bounded(bdd):
    bdd.declare(*NAMES)
    rng = random.Random(1)
    kept = random_function(bdd, rng)
    table = truth_table(kept, NAMES)
    for _ in range(5000):
        random_function(bdd, rng, size=6)
    s = bdd.statistics()
    assert s['collections'] > 10
    # Only a few functions live at any time: the table holds a small part
    # of what was made.
    assert s['records'] * 10 < s['nodes_made']
    assert truth_table(kept, NAMES) == table


def test_a_function_keeps_its_bdd_open():
    def make():
        b = zorle.BDD(**SMALL)
        b.declare('x')
        return b.var('x')
    f = make()
    assert not f.bdd.closed
    with zorle.BDD(**SMALL) as other:
        other.declare('y')
        assert other.vars == {'y': 0} and other.statistics()['blocks'] == f.bdd.statistics()['blocks']
    assert f.bdd.count(f) == 1
    # Dropping the last function (and the BDD) shuts the package down: the
    # next BDD starts another, at its first generation.
    f.bdd.collect_garbage()
    assert f.bdd.statistics()['generation'] > 1
    del f
    gc.collect()
    with zorle.BDD(**SMALL) as b:
        assert b.vars == {} and b.statistics()['generation'] == 1


def test_close_ends_the_bdd_even_while_functions_live():
    b = zorle.BDD(**SMALL)
    b.declare('x')
    f = b.var('x')
    g = ~f
    b.close()
    assert b.closed and f.bdd is b
    with zorle.BDD(**SMALL) as c:
        c.declare('x')
        assert c.var('x') != c.false
    with pytest.raises(RuntimeError):
        g & g
    del f, g  # after their package has gone: nothing to free, nothing to crash


def test_functions_as_dict_keys_across_collections_and_reorderings(bdd):
    bdd.declare(*NAMES)
    rng = random.Random(3)
    table = {}
    for k in range(40):
        table[random_function(bdd, rng)] = k
    for _ in range(200):
        random_function(bdd, rng)
    bdd.collect_garbage()
    bdd.reorder(list(reversed(NAMES)))
    bdd.reorder()
    rng = random.Random(3)
    for k in range(40):
        f = random_function(bdd, rng)
        assert f in table
    assert len(table) == len(set(table))


def test_pick_iter_goes_on_through_collections_and_reorderings(bdd):
    bdd.declare(*NAMES)
    u = bdd.add_expr('(v0 | v3) & (v1 ^ v5) & ~(v2 & v7)')
    expected = {tuple(sorted(a.items())) for a in bdd.pick_iter(u)}
    it = bdd.pick_iter(u)
    seen = [tuple(sorted(next(it).items())) for _ in range(5)]
    rng = random.Random(5)
    del u  # the iterator holds what it needs
    for _ in range(200):
        random_function(bdd, rng)
    bdd.collect_garbage()
    bdd.reorder(list(reversed(NAMES)))
    seen += [tuple(sorted(a.items())) for a in it]
    assert len(seen) == len(set(seen))
    assert set(seen) == expected


def test_automatic_reordering_under_the_operators():
    with zorle.BDD(block_size=1009, ite_cache_size=1009, reordering=True, reorder_threshold=200) as bdd:
        board = queens(bdd, 6)
        assert bdd.count(board) == 4
        assert bdd.statistics()['reorderings'] > 0
        # Switched off, the order stays.
        bdd.configure(reordering=False)
        order = bdd.vars
        queens_again = queens(bdd, 6)
        assert queens_again == board and bdd.vars == order


def test_configure_turns_automatic_reordering_on_at_run_time():
    with zorle.BDD(block_size=1009, ite_cache_size=1009) as bdd:
        before = bdd.configure(reordering=True, reorder_threshold=150, max_growth=1.5)
        assert before['reordering'] is False
        assert bdd.configure() == {**before, 'reordering': True, 'reorder_threshold': 150, 'max_growth': 1.5}
        board = queens(bdd, 6)
        s = bdd.statistics()
        assert s['reorderings'] > 0 and s['next_reordering'] > 0
        assert bdd.count(board) == 4
        bdd.configure(reordering=False)
        assert bdd.statistics()['next_reordering'] == 0


def test_with_nothing_set_the_tables_start_small_and_grow():
    with zorle.BDD() as bdd:
        start = bdd.statistics()
        assert start['node_table_size'] < 20000 and start['ite_cache_size'] < 20000
        # Two 16-bit words equal, every bit of the first above the second:
        # some 2^17 nodes.
        xs = [f'x{i}' for i in range(16)]
        ys = [f'y{i}' for i in range(16)]
        bdd.declare(*xs, *ys)
        f = bdd.true
        for x, y in zip(xs, ys):
            f = f & ~(bdd.var(x) ^ bdd.var(y))
        s = bdd.statistics()
        assert len(f) > 100000
        assert s['node_table_size'] > 50000
        assert s['records'] > start['records']
    with zorle.BDD(growth=False, block_size=1009) as bdd:
        xs = [f'x{i}' for i in range(12)]
        ys = [f'y{i}' for i in range(12)]
        bdd.declare(*xs, *ys)
        f = bdd.true
        for x, y in zip(xs, ys):
            f = f & ~(bdd.var(x) ^ bdd.var(y))
        assert bdd.statistics()['node_table_size'] == 1009


METHODS = ['sift', 'sift-converge', 'symmetric', 'symmetric-converge', 'group', 'group-converge', 'window2',
           'window3', 'window4', 'window2-converge', 'window3-converge', 'window4-converge', 'exact', 'block',
           'block-converge']


@pytest.mark.parametrize('method', METHODS)
def test_every_method_by_name_keeps_the_functions(method):
    with zorle.BDD(block_size=101) as bdd:
        board = queens(bdd, 5)
        names = list(bdd.vars)
        bdd.reorder(list(reversed(names)))
        before = bdd.count(board)
        bdd.reorder(method=method)
        assert bdd.count(board) == before == 10
        assert sorted(bdd.vars.values()) == list(range(len(names)))
        # Automatic reordering with the method builds the same function.
        bdd.configure(reordering=True, reorder_threshold=50, reorder_method=method)
        assert bdd.configure()['reorder_method'] == method
        assert queens(bdd, 5) == board


def test_a_method_is_named_by_a_known_str():
    with zorle.BDD() as bdd:
        bdd.declare('a', 'b')
        with pytest.raises(ValueError, match="no method 'window5'; the methods: sift, sift-converge"):
            bdd.reorder(method='window5')
        with pytest.raises(TypeError, match='must be a method'):
            bdd.reorder(method=3)
        with pytest.raises(TypeError, match='not both'):
            bdd.reorder(['a', 'b'], method='sift')
        with pytest.raises(ValueError, match='reorder_method: no method'):
            bdd.configure(reorder_method='Sift')
