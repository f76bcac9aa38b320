"""Functions in a JSON file, in the layout of dd's JSON files:

    {
    "level_of_var": {"x": 0, "y": 1},
    "roots": [-3],
    "2": [1, -1, 1],
    "3": [0, 2, -2]
    }

level_of_var gives each variable's level; every other key but roots is a
node: its level and the references of its low and high successors.  A
reference is 1 for the constant true and -1 for false, a node's key as a
number, and negative for the complement.  roots is a list of references,
or a dict of names to references.  A node's successors lie at deeper
levels, and every node comes after its successors.  Loading finds the
variables by name and declares those the BDD lacks, so a file loads into a
BDD whose order differs."""

import json

__all__ = ['dump', 'load']


def dump(bdd, path, roots):
    named = hasattr(roots, 'items')
    items = list(roots.items()) if named else [(None, u) for u in roots]
    keys = {}     # node id to its number in the file
    entries = []  # (number, level, low, high)

    def reference(u):
        i = int(u)
        if i in (1, -1):
            return i
        k = keys[abs(i)]
        return k if i > 0 else -k

    for _, root in items:
        # Post-order over the nodes through succ, without recursion.
        stack = [(root, False)]
        while stack:
            u, expanded = stack.pop()
            i = abs(int(u))
            if i == 1 or i in keys:
                continue
            level, low, high = bdd.succ(u)
            if not expanded:
                stack.append((u, True))
                stack.append((high, False))
                stack.append((low, False))
                continue
            keys[i] = len(keys) + 2
            entries.append((keys[i], level, reference(low), reference(high)))
    levels = bdd.var_levels
    root_refs = ({name: reference(u) for name, u in items} if named else [reference(u) for _, u in items])
    with open(path, 'w', encoding='utf-8', errors='surrogateescape') as out:
        out.write('{\n')
        out.write('"level_of_var": ' + json.dumps(levels, ensure_ascii=False) + ',\n')
        out.write('"roots": ' + json.dumps(root_refs, ensure_ascii=False))
        for k, level, low, high in entries:
            out.write(f',\n"{k}": [{level}, {low}, {high}]')
        out.write('\n}\n')


def _fail(path, message):
    raise ValueError(f'{path}: {message}')


def load(bdd, path):
    with open(path, encoding='utf-8', errors='surrogateescape') as f:
        try:
            data = json.load(f)
        except json.JSONDecodeError as e:
            _fail(path, f'not JSON: {e}')
        except RecursionError:
            _fail(path, 'not a dumped BDD: its JSON nests too deep')
    if not isinstance(data, dict):
        _fail(path, 'expected a JSON object')
    levels = data.get('level_of_var')
    if not isinstance(levels, dict) or not all(
            isinstance(n, str) and type(v) is int and v >= 0 for n, v in levels.items()):
        _fail(path, '"level_of_var" must map names to levels')
    name_at = {v: n for n, v in levels.items()}
    if len(name_at) != len(levels):
        _fail(path, '"level_of_var" gives one level to two variables')
    if 'roots' not in data:
        _fail(path, 'no "roots"')
    roots = data['roots']
    nodes = {}
    for key, value in data.items():
        if key in ('level_of_var', 'roots'):
            continue
        if not key.isdigit() or int(key) < 2:
            _fail(path, f'{key!r} is not a node number (2, 3, ...)')
        if (not isinstance(value, list) or len(value) != 3 or not all(type(x) is int for x in value)):
            _fail(path, f'node {key} must be [level, low, high]')
        if value[0] not in name_at:
            _fail(path, f'node {key} lies at level {value[0]}, which no variable has')
        nodes[int(key)] = value

    def level_of(ref, where):
        if ref in (1, -1):
            return len(levels)
        if abs(ref) not in nodes:
            _fail(path, f'{where} refers to node {abs(ref)}, which the file does not define')
        return nodes[abs(ref)][0]

    for k, (level, low, high) in nodes.items():
        for ref in (low, high):
            if level_of(ref, f'node {k}') <= level:
                _fail(path, f'node {k} at level {level} has a successor at level {level_of(ref, "")}')
    refs = list(roots.values()) if isinstance(roots, dict) else roots
    if not isinstance(roots, (list, dict)) or not all(type(r) is int for r in refs):
        _fail(path, '"roots" must be a list of references or a dict of names to them')
    for r in refs:
        level_of(r, 'a root')
    # Checked: the variables the BDD lacks are declared, in the file's order.
    bdd.declare(*(name_at[v] for v in sorted(name_at) if name_at[v] not in bdd))
    built = {}
    true, false = bdd.true, bdd.false

    def function(ref):
        if ref == 1:
            return true
        if ref == -1:
            return false
        u = built[abs(ref)]
        return u if ref > 0 else ~u

    for k in sorted(nodes, key=lambda k: -nodes[k][0]):
        level, low, high = nodes[k]
        built[k] = bdd.ite(bdd.var(name_at[level]), function(high), function(low))
    if isinstance(roots, dict):
        return {name: function(r) for name, r in roots.items()}
    return [function(r) for r in roots]
