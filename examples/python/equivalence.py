#!/usr/bin/env python3
r"""Checks two outputs of a .bench circuit for equivalence.

    PYTHONPATH=build/python python3 examples/python/equivalence.py \
        data/circuits/c17.bench [OUTPUT OUTPUT]

Builds every gate of the circuit over one variable per input, prints each
output's node count and number of satisfying input assignments, then says
whether the two outputs (the first two by default) are the same function.
When they differ it prints how many assignments tell them apart and one of
them.  Exits 0 on either verdict, 1 on a circuit that cannot be read, 2 on a
wrong command line.
"""

import functools
import operator
import sys

import zorle

GATES = {
    'and': lambda fs: functools.reduce(operator.and_, fs),
    'or': lambda fs: functools.reduce(operator.or_, fs),
    'xor': lambda fs: functools.reduce(operator.xor, fs),
    'buf': lambda fs: fs[0],
}
for kind in ('and', 'or', 'xor'):
    GATES['n' + kind] = lambda fs, plain=GATES[kind]: ~plain(fs)
GATES['xnor'] = GATES.pop('nxor')
GATES['not'] = lambda fs: ~fs[0]


def build(bdd, circuit):
    """The function of every signal of circuit, by name."""
    bdd.declare(*circuit['inputs'])
    signals = {name: bdd.var(name) for name in circuit['inputs']}
    for name, kind, fanin in circuit['gates']:
        signals[name] = GATES[kind]([signals[f] for f in fanin])
    return signals


def main(argv):
    if len(argv) not in (2, 4):
        print(f'usage: {argv[0]} CIRCUIT.bench [OUTPUT OUTPUT]', file=sys.stderr)
        return 2
    try:
        circuit = zorle.read_bench(argv[1])
    except ValueError as error:
        print(error, file=sys.stderr)
        return 1
    outputs = circuit['outputs']
    if len(argv) == 4:
        pair = argv[2:]
        missing = [name for name in pair if name not in outputs]
        if missing:
            print(f'{argv[1]}: no output named {missing[0]!r}; the outputs are {", ".join(outputs)}',
                  file=sys.stderr)
            return 2
    elif len(outputs) >= 2:
        pair = outputs[:2]
    else:
        print(f'{argv[1]}: {len(outputs)} output(s); two are needed', file=sys.stderr)
        return 2

    nvars = len(circuit['inputs'])
    with zorle.BDD() as bdd:
        signals = build(bdd, circuit)
        print(f'{argv[1]}: {nvars} inputs, {len(circuit["gates"])} gates, {len(outputs)} outputs')
        for name in outputs:
            u = signals[name]
            print(f'  {name}: {u.dag_size} nodes, {bdd.count(u, nvars=nvars)} of 2^{nvars} assignments')
        a, b = (signals[name] for name in pair)
        if a == b:
            print(f'{pair[0]} and {pair[1]} are equivalent')
        else:
            differ = a ^ b
            witness = bdd.pick(differ, care_vars=circuit['inputs'])
            shown = ' '.join(f'{name}={int(value)}' for name, value in witness.items())
            print(f'{pair[0]} and {pair[1]} differ on {bdd.count(differ, nvars=nvars)} assignments, e.g. {shown}')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
