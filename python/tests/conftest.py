"""Fixtures of the Python tests: a small BDD, closed after each test.

The tables are tiny, so that collections and cache conflicts happen within
a few operations."""

import itertools

import pytest

import zorle

SMALL = dict(block_size=97, ite_cache_size=61, eax_cache_size=0, tool_cache_size=31)


@pytest.fixture
def bdd():
    b = zorle.BDD(**SMALL)
    yield b
    b.close()


def evaluate(u, values):
    """u's value under values (a dict of names to bools), walking its graph
    through var and the cofactors: nothing but the accessors."""
    while u.var is not None:
        u = u.high_cofactor if values[u.var] else u.low_cofactor
    return u == u.bdd.true


def assignments(names):
    """Every assignment of names, as dicts."""
    for bits in itertools.product((False, True), repeat=len(names)):
        yield dict(zip(names, bits))


def truth_table(u, names):
    return tuple(evaluate(u, a) for a in assignments(names))
