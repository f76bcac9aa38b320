r"""Binary decision diagrams with complement edges, over libzorle.

    import zorle
    bdd = zorle.BDD()
    bdd.declare('x', 'y', 'z')
    u = bdd.add_expr(r'x /\ ~y \/ z')
    v = bdd.var('x') & ~bdd.var('y') | bdd.var('z')
    assert u == v
    print(bdd.count(u), bdd.to_expr(u))

One BDD per process: a second zorle.BDD() while one is open raises
RuntimeError.  Every live Function is a root and garbage is collected
automatically; a Function keeps its BDD open, and after bdd.close() (or the
end of a ``with zorle.BDD() as bdd:`` block) using any of its functions
raises RuntimeError.  The README's section "Python" describes the whole API.
"""

from ._zorle import BDD, Function, __version__, check, equivalent, read_bench
from . import _graphviz

__all__ = ['BDD', 'Function', 'check', 'equivalent', 'read_bench', '__version__']


def _dump(self, path, roots, filetype=None):
    """Writes roots (a Function, a sequence of them, or a dict of names to
    them) to path.  The type comes from filetype or the path's suffix:
    'dot' (Graphviz source), 'svg', 'pdf' and 'png' (drawn by Graphviz's
    dot, which must be installed), and otherwise the saved-function format
    that load reads."""
    import os
    if filetype is None:
        suffix = os.path.splitext(os.fspath(path))[1].lower()
        filetype = suffix[1:] if suffix[1:] in _graphviz.FORMATS else 'bdd'
    if filetype == 'bdd':
        self._save(path, roots)
        return
    if filetype not in _graphviz.FORMATS:
        raise ValueError(f'dump: unknown filetype {filetype!r}; the types are bdd, '
                         + ', '.join(sorted(_graphviz.FORMATS)))
    text = self._dot(roots)
    if filetype == 'dot':
        with open(path, 'w', encoding='utf-8', errors='surrogateescape') as out:
            out.write(text)
        return
    data = _graphviz.render(text, filetype)
    with open(path, 'wb') as out:
        out.write(data)


def _repr_svg_(self):
    """The graph as SVG for notebooks; None when Graphviz is missing."""
    if self.bdd.closed or not _graphviz.available():
        return None
    return _graphviz.render(self.bdd._dot(self), 'svg').decode('utf-8')


BDD.dump = _dump
Function._repr_svg_ = _repr_svg_
del _dump, _repr_svg_
