"""Saving, loading and drawing."""

import shutil

import pytest

import zorle
from conftest import SMALL, truth_table

needs_dot = pytest.mark.skipif(shutil.which('dot') is None, reason="Graphviz's dot is not installed")


def test_dump_and_load_round_trip_with_names(bdd, tmp_path):
    bdd.declare('a', 'b', 'c')
    f = bdd.add_expr('a & ~b | c')
    g = bdd.add_expr('a ^ c')
    path = tmp_path / 'fg.bdd'
    bdd.dump(path, {'f': f, 'g': g})
    assert path.read_text().startswith('zorle-bdd 1\n')
    loaded = bdd.load(path)
    assert loaded == {'f': f, 'g': g}
    # A sequence comes back as a list, in order; str paths work as well.
    bdd.dump(str(path), [g, f, g])
    assert bdd.load(str(path)) == [g, f, g]
    bdd.dump(path, f)
    assert bdd.load(path) == [f]


def test_load_into_another_bdd_with_another_order(tmp_path):
    path = tmp_path / 'f.bdd'
    with zorle.BDD(**SMALL) as first:
        first.declare('a', 'b', 'c', 'q r')
        f = first.add_expr('(a -> b) & (c <-> "q r")')
        table = truth_table(f, ['a', 'b', 'c', 'q r'])
        first.dump(path, {'f': f})
    with zorle.BDD(**SMALL) as second:
        second.declare('c', 'x', 'a')
        loaded = second.load(path)['f']
        # The missing variables were made, after those there were.
        assert second.vars == {'c': 0, 'x': 1, 'a': 2, 'b': 3, 'q r': 4}
        assert truth_table(loaded, ['a', 'b', 'c', 'q r']) == table
        assert loaded == second.add_expr('(a -> b) & (c <-> "q r")')


def test_dot_text(bdd, tmp_path):
    bdd.declare('a', 'b')
    path = tmp_path / 'f.dot'
    bdd.dump(path, {'and': bdd.add_expr('a & b'), 'not a': ~bdd.var('a')})
    text = path.read_text()
    assert text.startswith('digraph') and '"and"' in text and '"not a"' in text
    # filetype wins over the suffix.
    other = tmp_path / 'f.txt'
    bdd.dump(other, [bdd.var('a')], filetype='dot')
    assert other.read_text().startswith('digraph')


@needs_dot
@pytest.mark.parametrize('suffix, magic', [('svg', b'<?xml'), ('pdf', b'%PDF'), ('png', b'\x89PNG')])
def test_drawings_through_graphviz(bdd, tmp_path, suffix, magic):
    bdd.declare('a', 'b')
    path = tmp_path / f'f.{suffix}'
    bdd.dump(path, [bdd.add_expr('a | ~b')])
    assert path.read_bytes().startswith(magic)


@needs_dot
def test_svg_for_notebooks(bdd):
    bdd.declare('a', 'b')
    svg = bdd.add_expr('a & b')._repr_svg_()
    assert svg.lstrip().startswith('<?xml') and '<svg' in svg


def test_read_bench(tmp_path):
    path = tmp_path / 'c.bench'
    path.write_text('# a comment\nINPUT(a)\nINPUT(b)\nOUTPUT(y)\ny = nand(t, b)\nt = not(a)\n')
    c = zorle.read_bench(path)
    assert c == {'inputs': ['a', 'b'], 'outputs': ['y'], 'gates': [('t', 'not', ['a']), ('y', 'nand', ['t', 'b'])]}
