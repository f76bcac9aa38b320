"""Every refusal of the API: what would end the process in C raises a
Python exception before the package is called, and the BDD goes on."""

import re

import pytest

import zorle
from conftest import SMALL


@pytest.mark.parametrize('settings, error, message', [
    (dict(block_size=1), ValueError, 'block_size must be from 2'),
    (dict(block_size=2**31), ValueError, 'block_size must be from 2 to 2147483647'),
    (dict(block_size='97'), TypeError, 'block_size must be an int'),
    (dict(block_size=True), TypeError, 'block_size must be an int'),
    (dict(ite_cache_size=0), ValueError, 'ite_cache_size must be from 1'),
    (dict(eax_cache_size=-1), ValueError, 'eax_cache_size must be from 0'),
    (dict(tool_cache_size=0), ValueError, 'tool_cache_size must be from 1'),
    (dict(reordering=1), TypeError, 'reordering must be a bool'),
    (dict(reorder_threshold=0), ValueError, 'reorder_threshold must be from 1'),
    (dict(max_growth=0.5), ValueError, 'max_growth must be a finite number of at least 1'),
    (dict(max_growth=float('nan')), ValueError, 'max_growth'),
    (dict(max_growth=float('inf')), ValueError, 'max_growth'),
    (dict(max_growth='2'), TypeError, 'max_growth must be a number'),
    (dict(memory='1G'), TypeError, 'memory must be an int'),
    (dict(memory=-1), ValueError, 'memory must be from 0'),
    (dict(growth=1), TypeError, 'growth must be a bool'),
    (dict(memory_limit=10), TypeError, "unknown setting 'memory_limit'"),
    # Beyond 64 bits: OverflowError, as Python raises for an int a C integer cannot hold.
    (dict(block_size=2**70), OverflowError, 'block_size must be from 2 to 2147483647, not 1180591620717411303424'),
    (dict(eax_cache_size=-2**64), OverflowError, 'eax_cache_size must be from 0 .* not -18446744073709551616'),
    (dict(reorder_threshold=2**200), OverflowError, 'reorder_threshold .* not an int of 201 bits'),
    (dict(max_growth=10**400), OverflowError, 'max_growth must be a finite number of at least 1, not an int of 1329 bits'),
])
def test_bad_settings_start_nothing(settings, error, message):
    with pytest.raises(error, match=message):
        zorle.BDD(**settings)
    # Nothing was started: a BDD can still be opened.
    zorle.BDD(**SMALL).close()


def test_configure_refuses_sizes_and_unknown_settings(bdd):
    with pytest.raises(TypeError, match="unknown setting 'block_size'"):
        bdd.configure(block_size=1000)
    with pytest.raises(ValueError):
        bdd.configure(reorder_threshold=-5)
    assert bdd.configure()['reordering'] is False


@pytest.mark.parametrize('names, error, message', [
    ((3,), TypeError, 'named by a str, not int'),
    (('',), ValueError, 'cannot be empty'),
    (('1',), ValueError, "'1' is the name of the package's constant"),
    (('a\0b',), ValueError, 'NUL'),
    (('fine', 7), TypeError, 'named by a str'),
])
def test_declare_refuses_bad_names_before_making_any(bdd, names, error, message):
    with pytest.raises(error, match=message):
        bdd.declare(*names)
    assert bdd.vars == {}


class Items:
    """A mapping in name only: items() gives what it was made with."""
    def __init__(self, items):
        self.given = items

    def items(self):
        return iter(self.given)


@pytest.mark.parametrize('call, error, message', [
    (lambda b: b.var('z'), ValueError, "var: no variable is called 'z'"),
    (lambda b: b.var('1'), ValueError, "no variable is called '1'"),
    (lambda b: b.var(0), TypeError, 'named by a str, not int'),
    (lambda b: b.level_of_var('z'), ValueError, 'no variable'),
    (lambda b: b.var_at_level(2), ValueError, r'level 2 is not one of 0 \.\. 1'),
    (lambda b: b.var_at_level(-1), ValueError, 'level -1'),
    (lambda b: b.var_at_level('1'), TypeError, 'var_at_level: the level must be an int, not str'),
    (lambda b: b.exist(['a', 'z'], b.var('a')), ValueError, "exist: no variable is called 'z'"),
    (lambda b: b.forall([1], b.var('a')), TypeError, 'forall: a variable is named by a str'),
    (lambda b: b.exist('a', 'a'), TypeError, ''),
    (lambda b: b.let({'z': True}, b.var('a')), ValueError, "let: no variable is called 'z'"),
    (lambda b: b.let({'a': 'z'}, b.var('a')), ValueError, "let: no variable is called 'z'"),
    (lambda b: b.let({'a': 1}, b.var('a')), TypeError, "the value for 'a' must be a bool, a Function or a variable name, not int"),
    (lambda b: b.let({'a': None}, b.var('a')), TypeError, 'not NoneType'),
    (lambda b: b.let({'a': [b.var('b')]}, b.var('a')), TypeError, 'not list'),
    (lambda b: b.let([('a', True)], b.var('a')), TypeError, 'expected a mapping'),
    (lambda b: b.let({3: True}, b.var('a')), TypeError, 'named by a str'),
    (lambda b: b.let(Items([7]), b.var('a')), TypeError, r'let: items\(\) must give \(key, value\) pairs, not int'),
    (lambda b: b.let(Items([('a', True, False)]), b.var('a')), TypeError, 'pairs, not tuple'),
    (lambda b: b.dump('/tmp/unused.bdd', Items(['f'])), TypeError, r'dump: items\(\) must give \(key, value\) pairs'),
    (lambda b: b.count(b.var('a'), nvars=2**70), OverflowError, 'nvars = 1180591620717411303424 is more than the 2147483646'),
    (lambda b: b.var('a').count(-2**70), OverflowError, 'nvars = -1180591620717411303424 is less than the 1 variable '),
    (lambda b: b.count(b.false, nvars=2**31 - 1), ValueError, 'nvars = 2147483647 is more than the 2147483646 variables'),
    (lambda b: b.reorder({'a': 2**70, 'b': 0}), OverflowError, "level 1180591620717411303424 of 'a' is not one of 0"),
    (lambda b: b.var_at_level(2**70), OverflowError, r'var_at_level: level 1180591620717411303424 is not one of 0 \.\. 1'),
    (lambda b: b.configure(max_growth=-10**400), OverflowError, 'max_growth must be a finite number'),
    (lambda b: b.cube({'a': 1}), TypeError, 'cube: the values are bools'),
    (lambda b: b.cube(['a', 'q']), ValueError, "no variable is called 'q'"),
    (lambda b: b.apply('nand', b.var('a'), b.var('b')), ValueError, "unknown operator 'nand'"),
    (lambda b: b.apply('and', b.var('a'), True), TypeError, ''),
    (lambda b: b.ite(b.var('a'), b.var('b'), 0), TypeError, ''),
    (lambda b: b.var('a') & 1, TypeError, 'unsupported operand'),
    (lambda b: b.var('a') | 'b', TypeError, 'unsupported operand'),
    (lambda b: ~b.var('a') ^ None, TypeError, 'unsupported operand'),
    (lambda b: b.var('a') <= 1, TypeError, 'not supported'),
    (lambda b: b.var('a').implies(True), TypeError, 'implies: expected a Function, not bool'),
    (lambda b: b.var('a').equiv(None), TypeError, 'equiv: expected a Function, not NoneType'),
    (lambda b: bool(b.var('a')), TypeError, 'truth value of a Function is ambiguous'),
    (lambda b: b.var('a') and b.var('b'), TypeError, 'truth value'),
    (lambda b: zorle.Function(), TypeError, 'Functions come from a BDD'),
    (lambda b: b.reorder({'a': 0}), ValueError, r"must place every variable; missing \['b'\]"),
    (lambda b: b.reorder({'a': 0, 'b': 0}), ValueError, "level 0 is given to both 'a' and 'b'"),
    (lambda b: b.reorder({'a': 0, 'b': 2}), ValueError, r"level 2 of 'b' is not one of 0 \.\. 1"),
    (lambda b: b.reorder({'a': 0, 'b': '1'}), TypeError, "the level of 'b' must be an int"),
    (lambda b: b.reorder({'a': 0, 'z': 1}), ValueError, "no variable is called 'z'"),
    (lambda b: b.reorder(['b']), ValueError, r"missing \['a'\]"),
    (lambda b: b.reorder(['b', 'a', 'a']), ValueError, 'more variables than the BDD has'),
    (lambda b: b.reorder(['b', 'b']), ValueError, "'b' is placed twice, at levels 0 and 1"),
    (lambda b: b.reorder('ab'), TypeError, 'a dict of names to levels or a sequence of names'),
    (lambda b: b.dump('/nonexistent/dir/f.bdd', [b.var('a')]), FileNotFoundError, ''),
    (lambda b: b.dump('/tmp/unused.bdd', [1]), TypeError, 'dump: expected a Function, not int'),
    (lambda b: b.dump('/tmp/unused.bdd', {'f': 'a'}), TypeError, 'expected a Function, not str'),
    (lambda b: b.dump('/tmp/unused.bdd', 'a'), TypeError, 'roots must be functions'),
    (lambda b: b.dump('/tmp/unused.x', [b.var('a')], filetype='gif'), ValueError, "unknown filetype 'gif'"),
    (lambda b: b.load('/nonexistent.bdd'), FileNotFoundError, ''),
    (lambda b: b.load('/tmp', filetype='bdd'), IsADirectoryError, ''),
    (lambda b: zorle.read_bench('/nonexistent.bench'), ValueError, '/nonexistent.bench: cannot'),
])
def test_refusals(bdd, call, error, message):
    bdd.declare('a', 'b')
    before = bdd.vars
    with pytest.raises(error, match=message):
        call(bdd)
    # The BDD is untouched and works on.
    assert bdd.vars == before
    assert bdd.add_expr('a & b') == bdd.var('a') & bdd.var('b')


@pytest.mark.parametrize('text, offset, message', [
    ('', 1, 'expected a name, TRUE, FALSE'),
    ('a &', 4, 'found the end of the text'),
    ('a & & b', 5, "found '&'"),
    ('(a | b', 7, "expected '\\)' for the '\\(' at position 0"),
    ('a b', 3, "expected an operator or the end of the text, found the name 'b'"),
    ('a)', 2, "found '\\)'"),
    ('a $ b', 3, "unexpected character '\\$'"),
    ('a - b', 3, "unexpected character '-'"),
    ('a < b', 3, "unexpected character '<'"),
    ('"a', 1, "the quoted name has no closing"),
    ('"a\\n"', 3, "may escape only"),
    ('\\E : a', 4, 'expected the name of a quantified variable'),
    ('\\E a b', 6, "expected ',' or ':'"),
    ('\\A a,: b', 6, 'expected the name of a quantified variable'),
    ('~', 2, 'found the end of the text'),
    ('a <- b', 3, "unexpected character '<'"),
    ('(' * 1001 + 'a' + ')' * 1001, 1001, 'nests deeper than 1000 levels'),
    # Positions count characters, not bytes.
    ('"é" & é', 7, "unexpected character 'é'"),
    ('\udcff', 1, "unexpected character '.udcff'"),
])
def test_syntax_errors_give_the_position(bdd, text, offset, message):
    bdd.declare('a', 'b', 'é')
    with pytest.raises(SyntaxError, match=message) as caught:
        bdd.add_expr(text)
    assert caught.value.offset == offset
    assert caught.value.text == text


def test_nesting_up_to_the_limit_reads(bdd):
    bdd.declare('a')
    assert bdd.add_expr('(' * 999 + 'a' + ')' * 999) == bdd.var('a')
    assert bdd.add_expr('~' * 100001 + 'a') == ~bdd.var('a')
    assert bdd.add_expr(' -> '.join(['a'] * 100000)) == bdd.true


def test_unknown_variables_in_expressions(bdd):
    bdd.declare('a', 'é')
    with pytest.raises(ValueError, match="unknown variable 'q' at position 4"):
        bdd.add_expr('a & q')
    with pytest.raises(ValueError, match="unknown variable 'q' at position 3"):
        bdd.add_expr('\\E q: a')
    with pytest.raises(ValueError, match="unknown variable 'TRUE'"):
        bdd.add_expr('"TRUE"')
    with pytest.raises(ValueError, match="unknown variable 'ü' at position 6"):
        bdd.add_expr('"é" | "ü"')
    with pytest.raises(TypeError, match='must be a str'):
        bdd.add_expr(b'a')


def closed_function_uses():
    return [
        ('&', lambda f, b: f & f),
        ('|', lambda f, b: f | f),
        ('^', lambda f, b: f ^ f),
        ('~', lambda f, b: ~f),
        ('==', lambda f, b: f == f),
        ('!=', lambda f, b: f != f),
        ('<=', lambda f, b: f <= f),
        ('hash', lambda f, b: hash(f)),
        ('len', lambda f, b: len(f)),
        ('implies', lambda f, b: f.implies(f)),
        ('equiv', lambda f, b: f.equiv(f)),
        ('var', lambda f, b: f.var),
        ('level', lambda f, b: f.level),
        ('low', lambda f, b: f.low),
        ('high', lambda f, b: f.high),
        ('negated', lambda f, b: f.negated),
        ('dag_size', lambda f, b: f.dag_size),
        ('support', lambda f, b: f.support),
        ('to_expr', lambda f, b: f.to_expr()),
        ('count', lambda f, b: f.count()),
        ('pick', lambda f, b: f.pick()),
        ('exist', lambda f, b: f.exist(['a'])),
        ('let', lambda f, b: f.let({'a': True})),
        ('BDD.to_expr', lambda f, b: b.to_expr(f)),
        ('BDD.var', lambda f, b: b.var('a')),
        ('BDD.true', lambda f, b: b.true),
        ('BDD.declare', lambda f, b: b.declare('c')),
        ('BDD.add_expr', lambda f, b: b.add_expr('a')),
        ('BDD.vars', lambda f, b: b.vars),
        ('BDD.len', lambda f, b: len(b)),
        ('BDD.statistics', lambda f, b: b.statistics()),
        ('BDD.collect_garbage', lambda f, b: b.collect_garbage()),
        ('BDD.reorder', lambda f, b: b.reorder()),
        ('BDD.configure', lambda f, b: b.configure(reordering=True)),
        ('BDD.load', lambda f, b: b.load('/nonexistent.bdd')),
        ('BDD.pick_iter', lambda f, b: b.pick_iter(f)),
        # dd's names
        ('BDD.succ', lambda f, b: b.succ(f)),
        ('BDD.find_or_add', lambda f, b: b.find_or_add(0, f, f)),
        ('BDD.quantify', lambda f, b: b.quantify(f, ['a'])),
        ('BDD.add_var', lambda f, b: b.add_var('c')),
        ('BDD.var_levels', lambda f, b: b.var_levels),
        ('BDD.in', lambda f, b: 'a' in b),
        ('BDD._add_int', lambda f, b: b._add_int(1)),
        ('BDD.copy', lambda f, b: b.copy(f, b)),
        ('BDD.apply not', lambda f, b: b.apply('not', f)),
        ('BDD.dump json', lambda f, b: b.dump('/tmp/unused.json', [f])),
        ('BDD.load json', lambda f, b: b.load('/nonexistent.json')),
        ('ref', lambda f, b: f.ref),
        ('node', lambda f, b: f.node),
        ('int', lambda f, b: int(f)),
        ('str', lambda f, b: str(f)),
        ('low_cofactor', lambda f, b: f.low_cofactor),
    ]


@pytest.mark.parametrize('what, use', closed_function_uses(), ids=[w for w, _ in closed_function_uses()])
def test_a_closed_bdd_and_its_functions_raise(what, use):
    b = zorle.BDD(**SMALL)
    b.declare('a', 'b')
    f = b.add_expr('a & ~b')
    b.close()
    with pytest.raises(RuntimeError, match='closed'):
        use(f, b)
    assert repr(f) == '<zorle.Function of a closed BDD>'
    assert repr(b) == '<zorle.BDD, closed>'
    b.close()  # a second close does nothing


def test_functions_of_a_bdd_closed_while_another_is_open_are_refused():
    """The package runs on for the other BDD: the closed one's functions
    still hold their nodes, and are refused all the same."""
    with zorle.BDD(**SMALL) as other:
        other.declare('a')
        b = zorle.BDD(**SMALL)
        b.declare('a', 'b')
        f = b.add_expr('a & ~b')
        b.close()
        for what, use in closed_function_uses():
            with pytest.raises(RuntimeError, match='closed'):
                use(f, b)
        with pytest.raises(RuntimeError, match='closed'):
            other.copy(f, other)
        with pytest.raises(RuntimeError, match='closed'):
            other.copy(other.var('a'), b)
        assert other.var('a') != other.false


def test_functions_of_a_closed_bdd_are_refused_by_the_next_one():
    old = zorle.BDD(**SMALL)
    old.declare('a')
    f = old.var('a')
    iterator = old.pick_iter(f)
    old.close()
    with zorle.BDD(**SMALL) as new:
        new.declare('a')
        g = new.var('a')
        for use in (lambda: f & g, lambda: g | f, lambda: g == f, lambda: new.ite(g, f, g),
                    lambda: new.let({'a': f}, g), lambda: new.exist(['a'], f), lambda: new.count(f),
                    lambda: new.dump('/tmp/unused.bdd', [f]), lambda: new.apply('and', g, f),
                    lambda: next(iterator)):
            with pytest.raises(RuntimeError, match='closed'):
                use()
        assert g & g == g


def test_graphviz_missing(bdd, monkeypatch, tmp_path):
    bdd.declare('a')
    monkeypatch.setenv('PATH', '')
    with pytest.raises(RuntimeError, match="needs Graphviz's dot program"):
        bdd.dump(tmp_path / 'a.svg', [bdd.var('a')])
    assert bdd.var('a')._repr_svg_() is None
    # DOT text needs no program.
    bdd.dump(tmp_path / 'a.dot', [bdd.var('a')])
    assert (tmp_path / 'a.dot').read_text().startswith('digraph')


@pytest.mark.parametrize('content, message', [
    ('nonsense\n', 'line 1: '),
    ('zorle-bdd 1\nvar 1 "a"\nnode 1 1 ~0 7\nroot "" 1\nend\n', 'line 3: '),
    ('zorle-bdd 1\nvar 1 "a"\nroot "" 1\nend\n', 'line 3: '),
])
def test_malformed_files_make_nothing(bdd, tmp_path, content, message):
    path = tmp_path / 'bad.bdd'
    path.write_text(content)
    with pytest.raises(ValueError, match=re.escape(str(path)) + ': ' + message):
        bdd.load(path)
    assert bdd.vars == {}


def test_malformed_circuits_name_the_line(tmp_path):
    path = tmp_path / 'bad.bench'
    path.write_text('INPUT(a)\nOUTPUT(y)\ny = frob(a)\n')
    with pytest.raises(ValueError, match=r'bad\.bench:3: '):
        zorle.read_bench(path)
