"""Blocks for the Markdown pages, handed to tools/put-blocks, the one writer of blocks."""

import os
import subprocess
import tempfile

from layout import TOP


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
