"""Drawing through Graphviz's dot program, when it is installed."""

import shutil
import subprocess

# The output formats of dump besides the saved-function format.
FORMATS = {'dot', 'svg', 'pdf', 'png'}


def available():
    return shutil.which('dot') is not None


def render(dot_text, fmt):
    """The bytes that dot makes of dot_text in format fmt."""
    program = shutil.which('dot')
    if program is None:
        raise RuntimeError(f'drawing as {fmt} needs Graphviz\'s dot program, which is not '
                           'installed (Debian: apt-get install graphviz); '
                           'a .dot file needs nothing')
    done = subprocess.run([program, '-T' + fmt], input=dot_text.encode('utf-8', 'surrogateescape'),
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
    if done.returncode != 0:
        raise RuntimeError(f'dot -T{fmt} failed: ' + done.stderr.decode('utf-8', 'replace').strip())
    return done.stdout
