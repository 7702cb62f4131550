"""A lesson's parts as the web pages and their tests read them, read here and nowhere else: its
title, its console session, and its bytes block's rows. tools/lesson prints them as JSON for the
web tests, so that a lesson is parsed once, in one language.
"""

import os
import re

from registry import TOP, Failure


def parse(name):
    """NAME/README.md's title, session (its first text block, a line each) and bytes rows."""
    path = f'{name}/README.md'
    try:
        with open(os.path.join(TOP, path)) as file:
            text = file.read()
    except OSError as error:
        raise Failure(f'{path} cannot be read: {error.strerror}') from None
    title = re.match(r'# (.*)', text)
    if not title:
        raise Failure(f'{path} does not begin with a # title')
    # The session is the first text block that starts a line (not one in a list item), as the
    # C++ tests' tests/runner.cpp reads it too.
    session = re.search(r'^```text\n(.*?)^```$', text, re.S | re.M)
    if not session:
        raise Failure(f'{path} has no text block, which would be its session')
    block = re.search(r'<!-- bytes ' + re.escape(name) + r':.*?```text\n(.*?)```\n<!-- end bytes -->',
                      text, re.S)
    if not block:
        raise Failure(f'{path} has no bytes block')
    return {'title': title.group(1), 'session': session.group(1).removesuffix('\n').split('\n'),
            'bytes': bytes_rows(path, block.group(1))}


def bytes_rows(path, block):
    """A bytes block's rows: offset, size, field, the bytes (two hex digits each) and the value.
    Its columns stand where its header's words do; a long field's bytes go on under its row."""
    lines = block.splitlines()
    if not lines or 'bytes' not in lines[0] or 'value' not in lines[0]:
        raise Failure(f'{path}: the bytes block has no header naming bytes and value')
    at_bytes, at_value = lines[0].index('bytes'), lines[0].index('value')
    rows = []
    for line in lines[1:]:
        head, shown = line[:at_bytes].split(), line[at_bytes:at_value].split()
        if head:
            if len(head) < 3 or not head[0].isdigit() or not head[1].isdigit():
                raise Failure(f'{path}: a row of the bytes block is not offset, '
                              f'size and field: {line}')
            rows.append({'offset': int(head[0]), 'size': int(head[1]), 'field': ' '.join(head[2:]),
                         'bytes': shown, 'value': line[at_value:].strip()})
        elif rows:
            rows[-1]['bytes'] += shown
        else:
            raise Failure(f'{path}: the bytes block goes on before its first row')
    return rows
