"""The checking jobs from Python: reachability answers with witnesses that
the test replays itself, equivalence with a distinguishing input that the
test evaluates itself, and the refusals."""

import pytest

import zorle

# A latch that toggles from 0, bad when it is 1: unsafe at step 1.
TOGGLE = 'aag 1 0 1 1 0\n2 3\n2\n'
# A latch that keeps its 0: never bad.
STUCK = 'aag 1 0 1 1 0\n2 2\n2\n'
# No latch: bad when both inputs are 1, at step 0.
BOTH = 'aag 3 2 0 1 1\n2\n4\n6\n6 2 4\n'
# Two latches counting modulo 4 from 00 (low' = not low, high' = high xor
# low), bad at 11, step 3: a witness of four steps without inputs.
COUNTER = 'aag 6 0 2 1 4\n2 3\n4 13\n10\n6 2 5\n8 3 4\n10 2 4\n12 7 9\n'


def write(tmp_path, name, text):
    path = tmp_path / name
    path.write_text(text)
    return path


def replay_counter(witness):
    """The two-bit counter run along the witness: whether it ends at 11."""
    low, high = witness['initial']
    for _ in witness['steps'][1:]:
        low, high = not low, high != low
    return low and high


@pytest.mark.parametrize('text, answer, depth', [
    (TOGGLE, 'unsafe', 1),
    (STUCK, 'safe', None),
    (BOTH, 'unsafe', 0),
    (COUNTER, 'unsafe', 3),
])
def test_check_answers(tmp_path, text, answer, depth):
    result = zorle.check(write(tmp_path, 'm.aag', text))
    [p] = result['properties']
    assert (p['answer'], p['depth']) == (answer, depth)
    assert p['engine'] in ('bdd', 'bmc', 'sweep')
    if answer == 'unsafe':
        assert len(p['witness']['steps']) == depth + 1
    else:
        assert p['witness'] is None


def test_check_witness_replays(tmp_path):
    [p] = zorle.check(write(tmp_path, 'counter.aag', COUNTER))['properties']
    assert p['witness']['initial'] == [False, False]
    assert replay_counter(p['witness'])
    [q] = zorle.check(write(tmp_path, 'both.aag', BOTH))['properties']
    assert q['witness']['steps'] == [[True, True]]


AND = 'INPUT(a)\nINPUT(b)\nOUTPUT(y)\ny = AND(a, b)\n'
NOT_NAND = 'INPUT(a)\nINPUT(b)\nOUTPUT(y)\nn = NAND(a, b)\ny = NOT(n)\n'
OR = 'INPUT(a)\nINPUT(b)\nOUTPUT(y)\ny = OR(a, b)\n'


def test_equivalent(tmp_path):
    a, b, c = (write(tmp_path, n, t) for n, t in (('and.bench', AND), ('nn.bench', NOT_NAND), ('or.bench', OR)))
    same = zorle.equivalent(a, b)
    assert (same['answer'], same['outputs'], same['difference']) == ('equivalent', None, None)
    differ = zorle.equivalent(a, c)
    assert differ['answer'] == 'different' and differ['outputs'] == (0, 0)
    assert same['engine'] in ('structure', 'bdd sweep', 'sat') and differ['engine'] == 'simulation'
    [[x, y]] = differ['difference']['steps']
    assert (x and y) != (x or y)


def test_refusals(tmp_path):
    model = write(tmp_path, 'm.aag', TOGGLE)
    with pytest.raises(ValueError, match='check:'):
        zorle.check(tmp_path / 'missing.aag')
    with pytest.raises(ValueError, match=r'bad\.aag:2:'):
        zorle.check(write(tmp_path, 'bad.aag', 'aag 1 0 1 1 0\n2 9\n2\n'))
    with pytest.raises(ValueError, match='timeout'):
        zorle.check(model, timeout=-1)
    with pytest.raises(TypeError, match='memory'):
        zorle.check(model, memory='a lot')
    with pytest.raises(OverflowError, match='check: timeout must be a positive finite number or None, not an int of'):
        zorle.check(model, timeout=10**400)
    with pytest.raises(OverflowError, match='equivalent: memory must be'):
        zorle.equivalent(model, model, memory=10**400)
    with pytest.raises(ValueError, match='equivalent:'):
        zorle.equivalent(model, tmp_path / 'missing.bench')
    with zorle.BDD():
        with pytest.raises(RuntimeError, match='close it first'):
            zorle.check(model)
        with pytest.raises(RuntimeError, match='close it first'):
            zorle.equivalent(model, model)
    # Once the BDD is closed, the job runs, and a BDD can be opened after it.
    assert zorle.check(model)['properties'][0]['answer'] == 'unsafe'
    with zorle.BDD() as bdd:
        bdd.declare('x')


def test_limits_hold_while_reading(tmp_path):
    """A model that never arrives (a FIFO no one writes) ends at the timeout
    instead of blocking the job.  A writer in another process opens the FIFO
    after 20 s (the job holds the interpreter), so a reader that ignores the
    limit fails the test instead of hanging it."""
    import os
    import subprocess
    import sys
    import time
    fifo = tmp_path / 'fifo'
    os.mkfifo(fifo)
    model = write(tmp_path, 'm.aag', TOGGLE)
    late_writer = 'import os, sys, time; time.sleep(20); os.close(os.open(sys.argv[1], os.O_WRONLY))'
    for job in (lambda: zorle.check(fifo, timeout=0.2), lambda: zorle.equivalent(model, fifo, timeout=0.2)):
        writer = subprocess.Popen([sys.executable, '-c', late_writer, str(fifo)])
        started = time.monotonic()
        try:
            result = job()
        finally:
            writer.kill()
            writer.wait()
        assert time.monotonic() - started < 10
        assert 'time limit while reading' in result['message']
        assert result.get('properties', []) == [] and result.get('answer', 'unknown') == 'unknown'
