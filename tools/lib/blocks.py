"""Blocks for the Markdown pages, handed to tools/put-blocks, the one writer of blocks; and the
run of a tool that writes them."""

import os
import subprocess
import sys
import tempfile

from layout import TOP, Failure


class Blocks:
    """Block files KIND/NAME in a scratch folder: each is its first line, what the block is made
    from, and then the block."""

    def __init__(self):
        self.folder = tempfile.TemporaryDirectory()

    def add(self, kind, name, made_from, text):
        os.makedirs(os.path.join(self.folder.name, kind), exist_ok=True)
        with open(os.path.join(self.folder.name, kind, name), 'w') as file:
            file.write(made_from + '\n' + text)

    def write(self, tool, check):
        """Puts the blocks in place, or with CHECK only compares; False if one is stale."""
        done = subprocess.run([os.path.join(TOP, 'tools', 'put-blocks'), self.folder.name, tool]
                              + (['--check'] if check else []))
        return done.returncode == 0


def run(tool, command, **options):
    """What COMMAND writes, run from the top folder; a Failure in TOOL's name when it fails."""
    done = subprocess.run(command, capture_output=True, text=True, cwd=TOP, **options)
    if done.returncode != 0:
        raise Failure(done.stderr + f'{tool}: {" ".join(command)} failed')
    return done.stdout


def main(tool, make):
    """The whole run of a tool that writes blocks, as `TOOL [--check]`: MAKE(blocks, folder) adds
    them, with a scratch folder for its probes; --check only compares. Exits 1 on a stale block
    or a Failure, which it prints."""
    if sys.argv[1:] not in ([], ['--check']):
        sys.exit(f'usage: {tool} [--check]')
    try:
        with tempfile.TemporaryDirectory() as folder:
            blocks = Blocks()
            make(blocks, folder)
            sys.exit(0 if blocks.write(tool, sys.argv[1:] == ['--check']) else 1)
    except Failure as failure:
        sys.exit(str(failure))


def fenced(lines):
    """A ```text block of LINES."""
    return '```text\n' + ''.join(line + '\n' for line in lines) + '```\n'


def side_by_side(left_title, left, right_title, right):
    """Two lists of lines in two columns, each headed by its title."""
    width = max(len(line) for line in [left_title] + left)
    rows = [f'{left_title:<{width}}    {right_title}']
    for i in range(max(len(left), len(right))):
        row = f'{left[i] if i < len(left) else "":<{width}}    {right[i] if i < len(right) else ""}'
        rows.append(row.rstrip(' '))
    return rows
