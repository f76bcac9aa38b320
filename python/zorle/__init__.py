r"""Binary decision diagrams with complement edges, over libzorle.

    import zorle
    bdd = zorle.BDD()
    bdd.declare('x', 'y', 'z')
    u = bdd.add_expr(r'x /\ ~y \/ z')
    v = bdd.var('x') & ~bdd.var('y') | bdd.var('z')
    assert u == v
    print(bdd.count(u), bdd.to_expr(u))

Many BDDs may be open at once, each with variables, levels and
reorderings of its own; a function of one used with another raises
ValueError, and bdd.copy(u, other) carries a function over by the names of
its variables.  The names and conventions follow dd's, so that a script
written for dd runs after ``from zorle import BDD``.  Every live Function
is a root and garbage is collected automatically; a Function keeps its BDD
open, and after bdd.close() (or the end of a ``with zorle.BDD() as bdd:``
block) using any of its functions raises RuntimeError.  The README's
section "Python" describes the whole API.
"""

import os

from ._zorle import BDD, Function, __version__, check, equivalent, read_bench
from . import _graphviz, _json

__all__ = ['BDD', 'Function', 'check', 'equivalent', 'read_bench', '__version__']


_SAVED = ('bdd', 'json')


def _filetype(path, filetype, types, who):
    """The file type: filetype, else the path's suffix; ValueError for one
    that is not among types."""
    if filetype is None:
        suffix = os.path.splitext(os.fsdecode(os.fspath(path)))[1].lower()
        filetype = suffix[1:]
        if filetype not in types:
            raise ValueError(f'{who}: unknown file extension {suffix!r} of {os.fsdecode(os.fspath(path))!r}; '
                             f'the extensions are ' + ', '.join('.' + t for t in types)
                             + ', or give filetype')
    if filetype not in types:
        raise ValueError(f'{who}: unknown filetype {filetype!r}; the types are ' + ', '.join(types))
    return filetype


def _dump(self, filename, roots=None, filetype=None):
    """Writes roots (a Function, a sequence of them, or a dict of names to
    them) to filename.  The type comes from filetype or the suffix:
    'bdd' (the saved-function format), 'json' (dd's JSON layout), 'dot'
    (Graphviz source), 'svg', 'pdf' and 'png' (drawn by Graphviz's dot,
    which must be installed).  ValueError for an unknown type, and for no
    roots or an empty sequence or dict of them."""
    self._check_open()
    filetype = _filetype(filename, filetype, _SAVED + tuple(sorted(_graphviz.FORMATS)), 'dump')
    if roots is None:
        raise ValueError(f'dump: a {filetype} file needs roots: a Function, a sequence or a dict of them')
    if filetype == 'bdd':
        self._save(filename, roots)
        return
    if isinstance(roots, Function):
        roots = [roots]
    if filetype == 'json':
        if not hasattr(roots, 'items'):
            roots = list(roots)
        if len(roots) == 0:
            raise ValueError('dump: no roots given; give at least one function')
        for u in (roots.values() if hasattr(roots, 'items') else roots):
            if not isinstance(u, Function):
                raise TypeError(f'dump: expected a Function, not {type(u).__name__}')
            if u not in self:
                raise ValueError('dump: the function belongs to another BDD')
        _json.dump(self, filename, roots)
        return
    text = self._dot(roots)
    if filetype == 'dot':
        with open(filename, 'w', encoding='utf-8', errors='surrogateescape') as out:
            out.write(text)
        return
    data = _graphviz.render(text, filetype)
    with open(filename, 'wb') as out:
        out.write(data)


def _load(self, filename, levels=True, filetype=None):
    """Reads the functions of a file that dump wrote: 'bdd' (the
    saved-function format) or 'json' (dd's JSON layout), by filetype or the
    suffix.  A dict of names to functions when the file's roots have names
    of their own, else a list.  The variables the BDD lacks are declared
    last, in the file's order; those it has keep their levels.  levels is
    dd's argument, accepted for its scripts: either value loads as above."""
    if not isinstance(levels, bool):
        raise TypeError(f'load: levels is a bool, not {type(levels).__name__}')
    self._check_open()
    filetype = _filetype(filename, filetype, _SAVED, 'load')
    if filetype == 'json':
        return _json.load(self, filename)
    return self._load_saved(filename)


def _repr_svg_(self):
    """The graph as SVG for notebooks; None when Graphviz is missing."""
    if self.bdd.closed or not _graphviz.available():
        return None
    return _graphviz.render(self.bdd._dot(self), 'svg').decode('utf-8')


BDD.dump = _dump
BDD.load = _load
Function._repr_svg_ = _repr_svg_
del _dump, _load, _repr_svg_
