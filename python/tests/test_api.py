"""The API beside the oracle: the reader's precedence and spellings, the
writer's forms, the graph accessors, apply, ite, cube, the order and the
statistics."""

import copy

import pytest

import zorle
from conftest import truth_table

NAMES = ['a', 'b', 'c']


@pytest.mark.parametrize('text, same_as', [
    # Precedence from the lowest: <->, -> (right to left), |, ^, &, ~.
    ('a <-> b -> c', '(a <-> (b -> c))'),
    ('a -> b <-> c', '((a -> b) <-> c)'),
    ('a -> b -> c', '(a -> (b -> c))'),
    ('a -> b | c', '(a -> (b | c))'),
    ('a | b ^ c', '(a | (b ^ c))'),
    ('a ^ b & c', '(a ^ (b & c))'),
    ('~a & b', '((~a) & b)'),
    ('a & b | c', '((a & b) | c)'),
    ('a <-> b <-> c', '((a <-> b) <-> c)'),
    # The quantifier reaches as far right as it can.
    ('\\E a: a & b | c', '\\E a: ((a & b) | c)'),
    ('c & \\A a: a | b', 'c & (\\A a: (a | b))'),
    ('~\\E a, b: a & b', '~(\\E a, b: (a & b))'),
    # Spellings.
    ('a /\\ b \\/ !c', '(a & b) | ~c'),
    ('a => b <=> c', '(a -> b) <-> c'),
    ('  a\t&\n b ', 'a & b'),
    ('~~a', 'a'),
    ('TRUE & a', 'a'),
    ('FALSE | a', 'a'),
])
def test_reader(bdd, text, same_as):
    bdd.declare(*NAMES)
    assert bdd.add_expr(text) == bdd.add_expr(same_as)


def test_right_associative_implication_differs_from_the_left(bdd):
    bdd.declare(*NAMES)
    assert bdd.add_expr('a -> b -> c') != bdd.add_expr('(a -> b) -> c')


@pytest.mark.parametrize('text, written', [
    ('TRUE', 'TRUE'),
    ('FALSE', 'FALSE'),
    ('a', 'a'),
    ('~a', '~a'),
    ('a & b', 'a & b'),
    ('~a & b', '~a & b'),
    ('a | b', 'a | b'),
    ('~a | b', '~a | b'),
    ('a ^ b', 'a ^ b'),
    ('a <-> b', 'a ^ ~b'),
    ('a & (b | c)', 'a & (b | c)'),
    ('a & b | ~a & c', 'a & b | ~a & c'),
    ('a ^ (b | c)', 'a ^ (b | c)'),
])
def test_infix_writer(bdd, text, written):
    bdd.declare(*NAMES)
    u = bdd.add_expr(text)
    assert bdd.to_expr(u, infix=True) == written
    assert u.to_expr(infix=True) == written
    assert bdd.add_expr(written) == u


@pytest.mark.parametrize('text, written', [
    ('TRUE', 'TRUE'),
    ('False', 'FALSE'),
    ('a', 'a'),
    ('~a', 'ite(a, FALSE, TRUE)'),
    ('a & b', 'ite(a, b, FALSE)'),
    ('a ^ b', 'ite(a, ite(b, FALSE, TRUE), b)'),
    ('a & b | ~a & c', 'ite(a, b, c)'),
])
def test_ite_writer_is_the_default_and_reads_back(bdd, text, written):
    bdd.declare(*NAMES)
    u = bdd.add_expr(text)
    assert bdd.to_expr(u) == written == u.to_expr()
    assert bdd.add_expr(written) == u


def test_ite_in_expressions(bdd):
    bdd.declare('a', 'b', 'ite')
    a, b, ite = (bdd.var(n) for n in ('a', 'b', 'ite'))
    assert bdd.add_expr('ite(a, b, ~b) & True') == ~(a ^ b)
    # ite is a name where no '(' follows.
    assert bdd.add_expr('ite & ite (a, TRUE, False)') == ite & a
    assert bdd.add_expr('ite(ite, a, b)') == bdd.ite(ite, a, b)
    for text, message in [('ite(a, b)', r"expected ',' in the ite\("), ('ite(a, b, a, b)', r"expected '\)'"),
                          ('ite(a b a)', "expected ','")]:
        with pytest.raises(SyntaxError, match=message):
            bdd.add_expr(text)


def test_names_that_need_quotes(bdd):
    names = ['x y', 'TRUE', 'FALSE', 'a"b', 'back\\slash', '3rd', 'é', '\udcff']
    bdd.declare(*names)
    u = bdd.false
    for n in names:
        u = u ^ bdd.var(n)
    text = bdd.to_expr(u)
    assert '"x y"' in text and '"TRUE"' in text and '"a\\"b"' in text and '"back\\\\slash"' in text
    assert bdd.add_expr(text) == u
    assert bdd.support(u) == set(names)


def test_a_deep_function_is_written_without_recursion(bdd):
    names = [f'v{i}' for i in range(20000)]
    bdd.declare(*names)
    u = bdd.true
    for n in reversed(names):
        u = bdd.var(n) & u
    text = bdd.to_expr(u, infix=True)
    assert text == ' & '.join(names)
    assert bdd.to_expr(u).startswith('ite(v0, ite(v1, ')
    assert bdd.add_expr(text) == u


@pytest.mark.parametrize('op, python', [
    ('and', lambda a, b: a and b), ('&', lambda a, b: a and b), ('/\\', lambda a, b: a and b),
    ('or', lambda a, b: a or b), ('|', lambda a, b: a or b), ('\\/', lambda a, b: a or b),
    ('xor', lambda a, b: a != b), ('^', lambda a, b: a != b),
    ('implies', lambda a, b: not a or b), ('->', lambda a, b: not a or b), ('=>', lambda a, b: not a or b),
    ('equiv', lambda a, b: a == b), ('<->', lambda a, b: a == b), ('<=>', lambda a, b: a == b),
    ('diff', lambda a, b: a and not b),
])
def test_apply(bdd, op, python):
    bdd.declare('a', 'b')
    u = bdd.apply(op, bdd.var('a'), bdd.var('b'))
    assert truth_table(u, ['a', 'b']) == tuple(python(a, b) for a in (False, True) for b in (False, True))


def test_ite_and_the_comparisons(bdd):
    bdd.declare(*NAMES)
    a, b, c = (bdd.var(n) for n in NAMES)
    assert bdd.ite(a, b, c) == (a & b) | (~a & c)
    assert (a & b) <= a and not (a <= a & b)
    assert (a & b) < a and not (a < a)
    assert a >= a & b and a > a & b and not (a > a)
    assert a.implies(b) == ~a | b and a.equiv(b) == ~(a ^ b)
    assert a != b and not (a == b)
    assert a == bdd.var('a') and hash(a) == hash(bdd.var('a'))
    assert len({a, bdd.var('a'), ~~a, b}) == 2


def test_graph_accessors(bdd):
    bdd.declare(*NAMES)
    u = bdd.add_expr('b & c | ~b & ~a')
    assert u.var == 'a' and u.level == 0
    assert u.high == bdd.add_expr('b & c') and u.low == bdd.add_expr('b & c | ~b')
    assert bdd.ite(bdd.var(u.var), u.high, u.low) == u
    assert bdd.true.var is None and bdd.true.low is None and bdd.false.high is None
    assert bdd.true.level == 3
    assert (~u).negated != u.negated
    assert u.dag_size == len(u) == 5
    assert bdd.true.dag_size == 1
    assert u.support == bdd.support(u) == {'a', 'b', 'c'}
    assert u.bdd is bdd
    assert copy.copy(u) is u and copy.deepcopy([u])[0] is u
    assert repr(u) == "<zorle.Function on 'a', 5 nodes>"
    assert repr(bdd.true) == '<zorle.Function TRUE>' and repr(bdd.false) == '<zorle.Function FALSE>'


def test_variables_and_levels(bdd):
    bdd.declare('a', 'b')
    bdd.declare('b', 'c')       # declared ones are left as they are
    assert bdd.vars == {'a': 0, 'b': 1, 'c': 2}
    assert [bdd.var_at_level(k) for k in range(3)] == ['a', 'b', 'c']
    assert bdd.level_of_var('c') == 2
    u = bdd.add_expr('a & ~c')
    bdd.reorder({'c': 0, 'a': 1, 'b': 2})
    assert bdd.vars == {'c': 0, 'a': 1, 'b': 2}
    assert u.var == 'c' and u == bdd.add_expr('a & ~c')
    bdd.reorder(['b', 'c', 'a'])
    assert bdd.level_of_var('b') == 0 and u.var == 'c'
    bdd.reorder()
    assert sorted(bdd.vars.values()) == [0, 1, 2]


def test_let_quantifiers_and_cubes(bdd):
    bdd.declare(*NAMES)
    a, b, c = (bdd.var(n) for n in NAMES)
    u = bdd.add_expr('a & b | c')
    assert bdd.let({'a': True}, u) == b | c
    assert bdd.let({'a': False, 'c': False}, u) == bdd.false
    assert bdd.let({'a': 'c'}, u) == c
    assert bdd.let({'a': 'b', 'b': 'a'}, bdd.add_expr('a & ~b')) == bdd.add_expr('b & ~a')
    assert bdd.let({'c': a & b}, u) == a & b
    assert bdd.let({'c': True, 'a': c, 'b': c}, u) == bdd.true
    assert bdd.let({}, u) == u
    assert u.let({'c': False}) == a & b
    assert bdd.exist('c', u) == bdd.true and bdd.exist(['a', 'b'], u) == bdd.true
    assert bdd.forall({'c'}, u) == a & b and u.forall(['a']) == c
    assert u.exist(()) == u
    assert bdd.cube({'a': True, 'c': False}) == a & ~c
    assert bdd.cube(['b', 'a']) == a & b and bdd.cube({}) == bdd.true


def test_statistics_and_len(bdd):
    bdd.declare(*NAMES)
    s = bdd.statistics()
    assert s['variables'] == s['n_vars'] == 3 and s['nodes'] == len(bdd) == s['n_nodes'] == 4
    assert s['node_table_size'] == 97 and s['ite_cache_size'] == 61 and s['tool_cache_size'] == 31
    expected = {'variables', 'generation', 'node_table_size', 'nodes', 'peak_nodes', 'fortified', 'find_or_add',
                'compares', 'nodes_made', 'collections', 'records', 'blocks', 'buckets_used', 'longest_chain',
                'average_chain', 'ite_cache_size', 'ite_cache_lookups', 'ite_cache_hits', 'ite_cache_overwrites',
                'eax_cache_size', 'tool_cache_size', 'tool_cache_lookups', 'tool_cache_hits', 'reorderings',
                'reorder_swaps', 'reorder_seconds', 'next_reordering', 'fortified_freed',
                # dd's
                'n_vars', 'n_nodes', 'peak_nodes', 'peak_live_nodes', 'reordering_time', 'n_reorderings', 'mem',
                'unique_size', 'unique_used_fraction', 'expected_unique_used_fraction', 'cache_size',
                'cache_used_fraction', 'cache_lookups', 'cache_hits', 'cache_insertions', 'cache_collisions',
                'cache_deletions'}
    assert set(s) == expected
    before = s['ite_cache_lookups']
    bdd.add_expr('a & b | c')
    assert bdd.statistics()['ite_cache_lookups'] > before
    assert repr(bdd) == '<zorle.BDD, 3 variables, %d nodes>' % len(bdd)
