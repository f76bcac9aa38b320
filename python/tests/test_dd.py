"""dd's names and conventions: apply's forms and operator names, the
successors of a node as dd gives them, node ids, add_var, membership,
find_or_add, quantify, ref, copying and pickling, configure and statistics
keys, and dd's JSON layout."""

import copy
import itertools
import json
import pickle

import pytest

import zorle
from conftest import SMALL, truth_table

NOT = lambda a: not a
OPS = [
    (('not', '!', '~'), 1, NOT),
    (('and', '&', '/\\'), 2, lambda a, b: a and b),
    (('or', '|', '\\/'), 2, lambda a, b: a or b),
    (('xor', '^', '#'), 2, lambda a, b: a != b),
    (('implies', '=>', '->'), 2, lambda a, b: not a or b),
    (('equiv', '<=>', '<->'), 2, lambda a, b: a == b),
    (('diff', '-'), 2, lambda a, b: a and not b),
    (('ite',), 3, lambda a, b, c: b if a else c),
]


@pytest.mark.parametrize('names, arity, python', OPS, ids=[o[0][0] for o in OPS])
def test_apply_takes_every_operator_name_and_arity(bdd, names, arity, python):
    bdd.declare('a', 'b', 'c')
    args = [bdd.var(n) for n in 'abc'[:arity]]
    expected = tuple(python(*bits) for bits in itertools.product((False, True), repeat=arity))
    for name in names:
        got = bdd.apply(name, *args)
        assert truth_table(got, list('abc'[:arity])) == expected
    with pytest.raises(TypeError, match=f'{names[0]} takes {arity}'):
        bdd.apply(names[0], *args[:-1]) if arity > 1 else bdd.apply(names[0], args[0], args[0])


def test_apply_refuses_unknown_operators_and_other_arguments(bdd):
    bdd.declare('a')
    a = bdd.var('a')
    with pytest.raises(ValueError, match="unknown operator 'nor'"):
        bdd.apply('nor', a, a)
    with pytest.raises(TypeError, match='operator is a str'):
        bdd.apply(1, a, a)
    with pytest.raises(TypeError, match='expected a Function, not int'):
        bdd.apply('and', a, 1)


def test_low_and_high_are_the_successors_of_the_node(bdd):
    bdd.declare('x', 'y')
    x, y = bdd.var('x'), bdd.var('y')
    assert (~x).low == bdd.false and (~x).high == bdd.true and (~x).negated
    assert (x ^ y).low == ~y and (x ^ y).high == y
    # The cofactors of the function itself, under their own names.
    assert (~x).low_cofactor == bdd.true and (x ^ y).low_cofactor == y and (x ^ y).high_cofactor == ~y
    for u in (x ^ y, ~(x | y), x & ~y):
        level, low, high = bdd.succ(u)
        assert (level, low, high) == (u.level, u.low, u.high)
        assert bdd.find_or_add(level, low, high) in (u, ~u)
    assert bdd.succ(bdd.true) == (2, None, None) and bdd.true.low is None


def test_node_ids_round_trip_and_negate(bdd):
    bdd.declare('x', 'y')
    x, y = bdd.var('x'), bdd.var('y')
    assert (int(bdd.true), int(bdd.false)) == (1, -1)
    for u in (x, ~x, x & y, ~(x ^ y), bdd.true, bdd.false):
        i = int(u)
        assert str(u) == f'@{i}' and int(~u) == -i
        assert bdd._add_int(i) == u and bdd._add_int(-i) == ~u
    # An id survives while its node lives, through collections and
    # reorderings; one that names no node is refused.
    u = x & ~y
    i = int(u)
    bdd.collect_garbage()
    bdd.reorder({'y': 0, 'x': 1})
    assert int(u) == i and bdd._add_int(i) == u
    for bad in (0, 2, 12345, i + 1, 2**62):
        with pytest.raises(ValueError, match='no node of this BDD has the id'):
            bdd._add_int(bad)
    with pytest.raises(OverflowError):
        bdd._add_int(2**70)
    with pytest.raises(TypeError):
        bdd._add_int('1')


def test_add_var_var_levels_and_membership(bdd):
    assert bdd.add_var('x') == 0 and bdd.add_var('y') == 1
    assert bdd.add_var('z', level=0) == 2
    assert bdd.var_levels == bdd.vars == {'z': 0, 'x': 1, 'y': 2}
    assert bdd.add_var('x') == 0 and bdd.add_var('x', 1) == 0
    with pytest.raises(ValueError, match="'x' is at level 1, not 2"):
        bdd.add_var('x', 2)
    with pytest.raises(ValueError, match=r'level 4 is not one of 0 \.\. 3'):
        bdd.add_var('w', 4)
    with pytest.raises(TypeError, match='level is an int or None'):
        bdd.add_var('w', '1')
    with pytest.raises(ValueError, match='cannot be empty'):
        bdd.add_var('')
    assert 'x' in bdd and 'w' not in bdd and bdd.var('x') in bdd and bdd.true in bdd
    with pytest.raises(TypeError, match='not int'):
        3 in bdd


def test_find_or_add_refuses_what_is_not_a_node(bdd):
    bdd.declare('x', 'y')
    y = bdd.var('y')
    assert bdd.find_or_add(0, bdd.false, y) == bdd.var('x') & y
    with pytest.raises(ValueError, match='low function lies at level 1, not below level 1'):
        bdd.find_or_add(1, y, bdd.true)
    with pytest.raises(ValueError, match=r'level 2 is not one of 0 \.\. 1'):
        bdd.find_or_add(2, bdd.false, bdd.true)
    with pytest.raises(TypeError, match='level is an int'):
        bdd.find_or_add(None, bdd.false, bdd.true)


def test_quantify_ref_copy_and_pickle(bdd):
    bdd.declare('x', 'y')
    u = bdd.add_expr('x & ~y')
    assert bdd.quantify(u, ['x']) == bdd.exist(['x'], u) == ~bdd.var('y')
    assert bdd.quantify(u, {'y'}, forall=True) == bdd.forall(['y'], u) == bdd.false
    assert u.ref == 1
    v = bdd.add_expr('x & ~y')
    assert u.ref == v.ref == 2 and (~u).ref == 3
    del v
    assert u.ref == 1
    assert copy.copy(u) == u and copy.deepcopy(u) == u and copy.deepcopy([u])[0] == u
    for thing in (u, bdd):
        with pytest.raises(TypeError, match='cannot be pickled'):
            pickle.dumps(thing)


def test_configure_and_statistics_keys(bdd):
    dd_configure = {'reordering', 'garbage_collection', 'max_memory', 'loose_up_to', 'max_cache_soft',
                    'max_cache_hard', 'min_hit', 'max_growth', 'max_swaps', 'max_vars'}
    before = bdd.configure(max_cache_hard=1000, garbage_collection=False, max_swaps=10)
    assert dd_configure <= set(before) and before['garbage_collection'] is True and before['max_cache_hard'] is None
    now = bdd.configure()
    assert (now['max_cache_hard'], now['garbage_collection'], now['max_swaps']) == (1000, False, 10)
    for settings, error in [({'max_swaps': -1}, ValueError), ({'max_vars': 1.5}, TypeError),
                            ({'garbage_collection': 1}, TypeError), ({'no_such_key': 1}, TypeError)]:
        with pytest.raises(error):
            bdd.configure(**settings)
    bdd.declare(*[f'v{i}' for i in range(6)])
    u = bdd.add_expr('v0 & v3 | v1 & v4 | v2 & v5')
    s = bdd.statistics()
    assert s['n_vars'] == 6 and s['n_nodes'] == len(bdd) and s['peak_nodes'] >= s['n_nodes']
    assert s['unique_size'] == 97 and s['cache_size'] == 61 and s['mem'] > 97 * 8
    assert 0 < s['unique_used_fraction'] <= 1 and 0 < s['expected_unique_used_fraction'] <= 1
    assert 0 < s['cache_used_fraction'] <= 1
    assert s['cache_lookups'] == s['cache_hits'] + s['cache_insertions'] and s['cache_collisions'] >= 0
    assert s['cache_deletions'] >= 0 and s['n_reorderings'] == 0
    bdd.reorder()
    s = bdd.statistics()
    assert s['n_reorderings'] == 1 and s['reordering_time'] > 0 and s['cache_used_fraction'] == 0
    assert len(u) < 13


def test_json_round_trip_in_dd_layout(bdd, tmp_path):
    bdd.declare('a', 'b', 'c')
    f, g = bdd.add_expr('a & ~b | c'), bdd.add_expr('~(a ^ c)')
    path = tmp_path / 'fg.json'
    bdd.dump(path, [f, g, ~f])
    data = json.loads(path.read_text())
    assert data['level_of_var'] == {'a': 0, 'b': 1, 'c': 2} and len(data['roots']) == 3
    assert all(len(v) == 3 for k, v in data.items() if k not in ('level_of_var', 'roots'))
    assert bdd.load(path) == [f, g, ~f]
    bdd.dump(path, {'f': f, 'true': bdd.true})
    assert bdd.load(path) == {'f': f, 'true': bdd.true}
    # Into a BDD with another order and variables of its own.
    with zorle.BDD(**SMALL) as other:
        other.declare('c', 'z')
        loaded = other.load(path)['f']
        assert other.vars == {'c': 0, 'z': 1, 'a': 2, 'b': 3}
        assert truth_table(loaded, ['a', 'b', 'c']) == truth_table(f, ['a', 'b', 'c'])


@pytest.mark.parametrize('text, message', [
    ('[1]', 'expected a JSON object'),
    ('{"roots": [1]}', 'level_of_var'),
    ('{"level_of_var": {"a": 0}}', 'no "roots"'),
    ('{"level_of_var": {"a": 0}, "roots": [2]}', 'refers to node 2'),
    ('{"level_of_var": {"a": 0}, "roots": [2], "2": [0, 3, 1]}', 'node 2 refers to node 3'),
    ('{"level_of_var": {"a": 0, "b": 1}, "roots": [2], "2": [1, 3, 1], "3": [0, -1, 1]}', 'successor at level 0'),
    ('{"level_of_var": {"a": 0}, "roots": [2], "2": [5, -1, 1]}', 'level 5, which no variable has'),
    ('{"level_of_var": {"a": 0}, "roots": [2], "x": [0, -1, 1]}', "'x' is not a node number"),
    ('{"level_of_var": {"a": 0}, "roots": "2"}', '"roots" must be'),
    ('{"level_of_var": {"a": 0, "b": 0}, "roots": [1]}', 'one level to two variables'),
    ('{"level_of', 'not JSON'),
    ('[' * 100000, 'nests too deep'),
])
def test_malformed_json_is_refused_before_any_variable_is_made(bdd, tmp_path, text, message):
    path = tmp_path / 'bad.json'
    path.write_text(text)
    with pytest.raises(ValueError, match=message):
        bdd.load(path)
    assert bdd.vars == {}


def test_dump_and_load_refuse_what_dd_refuses(bdd, tmp_path):
    bdd.declare('a')
    a = bdd.var('a')
    for path, roots, message in [('f.txt', [a], r"unknown file extension '\.txt'"),
                                 ('f', [a], "unknown file extension ''"),
                                 ('f.json', None, 'a json file needs roots'),
                                 ('f.bdd', None, 'a bdd file needs roots'),
                                 ('f.dot', None, 'needs roots'),
                                 ('f.json', [], 'no roots'), ('f.json', {}, 'no roots'),
                                 ('f.bdd', [], 'no roots'), ('f.bdd', {}, 'no roots'), ('f.dot', [], 'no roots')]:
        with pytest.raises(ValueError, match=message):
            bdd.dump(tmp_path / path, roots)
    with pytest.raises(ValueError, match="unknown filetype 'pickle'"):
        bdd.dump(tmp_path / 'f.json', [a], filetype='pickle')
    with pytest.raises(ValueError, match="unknown file extension '.png'"):
        bdd.load(tmp_path / 'f.png')
    bdd.dump(tmp_path / 'f.txt', [a], filetype='json')
    assert bdd.load(tmp_path / 'f.txt', filetype='json') == [a]


def test_the_forms_dd_writes_for_methods_of_functions(bdd):
    bdd.declare('x', 'y', 'z')
    u = bdd.add_expr('x & y | z')
    assert u.exist('x', 'y') == u.exist(['x', 'y']) == bdd.exist(['x', 'y'], u)
    assert u.forall('z') == bdd.forall(['z'], u)
    assert u.let(x=True, z=False) == u.let({'x': True, 'z': False}) == bdd.var('y')
    with pytest.raises(TypeError, match='not both'):
        u.let({'x': True}, z=False)
    assert u.node == int(u) and u.manager is bdd
    assert bdd.support(u, as_levels=True) == {0, 1, 2} and bdd.support(bdd.var('y'), as_levels=True) == {1}
    assert bdd.find_or_add('x', bdd.false, bdd.var('y')) == bdd.add_expr('x & y')
    assert bdd.add_expr('x # y') == bdd.var('x') ^ bdd.var('y')
    assert bdd.statistics(exact_node_count=True)['n_vars'] == 3
    assert bdd.load is not None and bdd.dump is not None


def test_a_bdd_made_with_levels():
    with zorle.BDD({'y': 1, 'x': 0, 'z': 2}, **SMALL) as bdd:
        assert bdd.vars == {'x': 0, 'y': 1, 'z': 2}
        u = bdd.add_expr('x & z')
        assert list(u.pick_iter()) == [{'x': True, 'z': True}]
        bdd.reorder(var_order={'z': 0, 'y': 1, 'x': 2})
        assert bdd.var_at_level(0) == 'z'
    for levels, error, message in [({'x': 1}, ValueError, r'levels must be 0 \.\. 0, each once; not 1'),
                                   ({'x': 0, 'y': 0}, ValueError, "not 0 for 'y'"),
                                   ({'x': '0'}, TypeError, 'must be an int'), (['x'], TypeError, 'dict')]:
        with pytest.raises(error, match=message):
            zorle.BDD(levels, **SMALL)
