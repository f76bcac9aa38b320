"""Random expressions, evaluated by the package and by Python.

Each expression is a tree; Python evaluates it on every assignment, and the
package builds it twice, from its text through add_expr and through the
operators.  Both must give the same function (the same object, as the
package is canonical) with Python's truth table, and to_expr, count,
pick_iter, support, exist, forall and let must agree with the tree."""

import itertools

from hypothesis import given, settings, strategies as st, HealthCheck

import zorle
from conftest import SMALL, assignments, truth_table

# Names that use every character an identifier may hold, one that needs
# quotes, and one spelt like a keyword.
NAMES = ['a', "b'", 'c.1', '_d', 'e_2', 'f g', 'TRUE']
OPERATORS = ['and', 'or', 'xor', 'implies', 'equiv']
SPELLINGS = {'not': ['~', '!'], 'and': ['&', '/\\'], 'or': ['|', '\\/'], 'xor': ['^'],
             'implies': ['->', '=>'], 'equiv': ['<->', '<=>']}


def trees(names):
    leaves = st.one_of(st.sampled_from(names).map(lambda n: ('var', n)),
                       st.booleans().map(lambda b: ('const', b)))

    def extend(children):
        return st.one_of(
            children.map(lambda e: ('not', e)),
            st.tuples(st.sampled_from(OPERATORS), children, children),
            st.tuples(st.sampled_from(['exists', 'forall']),
                      st.lists(st.sampled_from(names), min_size=1, max_size=3), children))
    return st.recursive(leaves, extend, max_leaves=14)


def value(e, env):
    kind = e[0]
    if kind == 'var':
        return env[e[1]]
    if kind == 'const':
        return e[1]
    if kind == 'not':
        return not value(e[1], env)
    if kind in ('exists', 'forall'):
        names = sorted(set(e[1]))
        results = (value(e[2], {**env, **dict(zip(names, bits))})
                   for bits in itertools.product((False, True), repeat=len(names)))
        return any(results) if kind == 'exists' else all(results)
    a, b = value(e[1], env), value(e[2], env)
    return {'and': a and b, 'or': a or b, 'xor': a != b,
            'implies': (not a) or b, 'equiv': a == b}[kind]


def name_text(name):
    plain = name.replace('_', 'a').replace('.', 'a').replace("'", 'a').isalnum()
    if plain and not name[0].isdigit() and name not in ('TRUE', 'FALSE'):
        return name
    return '"' + name.replace('\\', '\\\\').replace('"', '\\"') + '"'


def text(e, draw_spelling):
    """e in add_expr's syntax, every operation in parentheses."""
    kind = e[0]
    if kind == 'var':
        return name_text(e[1])
    if kind == 'const':
        return 'TRUE' if e[1] else 'FALSE'
    if kind == 'not':
        return draw_spelling('not') + text(e[1], draw_spelling)
    if kind in ('exists', 'forall'):
        q = '\\E ' if kind == 'exists' else '\\A '
        return '(' + q + ', '.join(name_text(n) for n in e[1]) + ': ' + text(e[2], draw_spelling) + ')'
    return '(' + text(e[1], draw_spelling) + ' ' + draw_spelling(kind) + ' ' + text(e[2], draw_spelling) + ')'


def build(bdd, e):
    """e through the operators and the quantifiers of the API."""
    kind = e[0]
    if kind == 'var':
        return bdd.var(e[1])
    if kind == 'const':
        return bdd.true if e[1] else bdd.false
    if kind == 'not':
        return ~build(bdd, e[1])
    if kind == 'exists':
        return bdd.exist(e[1], build(bdd, e[2]))
    if kind == 'forall':
        return bdd.forall(e[1], build(bdd, e[2]))
    a, b = build(bdd, e[1]), build(bdd, e[2])
    return {'and': lambda: a & b, 'or': lambda: a | b, 'xor': lambda: a ^ b,
            'implies': lambda: a.implies(b), 'equiv': lambda: a.equiv(b)}[kind]()


def oracle_table(e, names):
    return tuple(value(e, env) for env in assignments(names))


def depends_on(e, name, names):
    return any(value(e, env) != value(e, {**env, name: not env[name]}) for env in assignments(names))


SETTINGS = settings(max_examples=300, deadline=None, suppress_health_check=[HealthCheck.too_slow])


@SETTINGS
@given(tree=trees(NAMES), data=st.data())
def test_expressions_agree_with_python(tree, data):
    def spelling(kind):
        return data.draw(st.sampled_from(SPELLINGS[kind]))
    with zorle.BDD(**SMALL) as bdd:
        bdd.declare(*NAMES)
        source = text(tree, spelling)
        u = bdd.add_expr(source)
        assert u == build(bdd, tree), source
        expected = oracle_table(tree, NAMES)
        assert truth_table(u, NAMES) == expected, source
        # Read back from its own text.
        assert bdd.add_expr(bdd.to_expr(u)) == u, bdd.to_expr(u)
        # Counts, every assignment once, the support.
        assert bdd.count(u, nvars=len(NAMES)) == sum(expected)
        rows = [tuple(a[n] for n in NAMES) for a in bdd.pick_iter(u, care_vars=NAMES)]
        assert len(rows) == len(set(rows))
        assert set(rows) == {tuple(env[n] for n in NAMES) for env in assignments(NAMES) if value(tree, env)}
        assert bdd.support(u) == {n for n in NAMES if depends_on(tree, n, NAMES)}
        one = bdd.pick(u)
        if one is None:
            assert u == bdd.false
        else:
            assert set(one) == bdd.support(u)
            assert bdd.let(one, u) == bdd.true


@SETTINGS
@given(tree=trees(NAMES), quantified=st.lists(st.sampled_from(NAMES), max_size=4),
       definitions=st.dictionaries(st.sampled_from(NAMES),
                                   st.one_of(st.booleans(), st.sampled_from(NAMES), trees(NAMES[:3])),
                                   max_size=4))
def test_quantifiers_and_let_agree_with_python(tree, quantified, definitions):
    with zorle.BDD(**SMALL) as bdd:
        bdd.declare(*NAMES)
        u = build(bdd, tree)
        for kind, op in (('exists', bdd.exist), ('forall', bdd.forall)):
            q = op(quantified, u)
            if quantified:
                assert truth_table(q, NAMES) == oracle_table((kind, quantified, tree), NAMES)
            else:
                assert q == u

        # Simultaneous substitution: every variable of the mapping takes
        # its value in the original assignment.
        mapping = {}
        for name, d in definitions.items():
            mapping[name] = d if isinstance(d, (bool, str)) else build(bdd, d)
        substituted = bdd.let(mapping, u)

        def substitute(env):
            new = dict(env)
            for name, d in definitions.items():
                new[name] = d if isinstance(d, bool) else env[d] if isinstance(d, str) else value(d, env)
            return value(tree, new)
        assert truth_table(substituted, NAMES) == tuple(substitute(env) for env in assignments(NAMES))


@settings(max_examples=60, deadline=None)
@given(trees_=st.lists(trees(NAMES), min_size=1, max_size=6), orders=st.lists(st.permutations(NAMES), max_size=3))
def test_functions_keep_their_meaning_through_reordering(trees_, orders):
    with zorle.BDD(**SMALL, reordering=True, reorder_threshold=20) as bdd:
        bdd.declare(*NAMES)
        functions = [build(bdd, t) for t in trees_]
        hashes = [hash(f) for f in functions]
        for order in orders:
            bdd.reorder(order)
            assert [bdd.var_at_level(k) for k in range(len(NAMES))] == list(order)
            bdd.reorder()
        for f, t, h in zip(functions, trees_, hashes):
            assert truth_table(f, NAMES) == oracle_table(t, NAMES)
            assert hash(f) == h
            assert build(bdd, t) == f
            assert bdd.add_expr(bdd.to_expr(f)) == f
