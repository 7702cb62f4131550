#!/usr/bin/env python3
"""For web/test/layout.test.js: every class of every program, and of the web tests' fixture of
field types, under every ABI as
tools/lib/layout.py reads and models it, with the two dumps of Clang that it read (the source's,
and the source's with the probes of the class's field types after it) and the page's rows of it
(tools/lib/objectview.py), as JSON on standard output, so that the test can hold web/layout.js to
the same dumps."""

import collections
import functools
import json
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tools', 'lib'))
import layout  # noqa: E402
import objectview  # noqa: E402
import registry  # noqa: E402
from registry import Failure  # noqa: E402

# Each dump once: the probes' run here is the one that layout.py's sizes() makes.
layout.clang_dump = functools.lru_cache(maxsize=None)(layout.clang_dump)


def own_classes(program, dump):
    """The classes that the program's source defines, as the dump lays them out."""
    with open(os.path.join(registry.TOP, program.source)) as file:
        defined = set(re.findall(r'^(?:class|struct) (\w+)\b[^;]*$', file.read(), re.M))
    return [name for name in layout.read(dump) if name in defined]


def case(program, abi, dump, name):
    source = program.source
    held = layout.members(layout.dump(source, abi)[name])[1]
    types = tuple(sorted({layout.field_type(row.text)[0] for row, _ in held
                          if not layout.POINTER.match(row.text)}))
    probes = layout.clang_dump(source, abi, layout.probe_text(types + ('void*',)))
    made = {'program': program.name, 'abi': abi, 'class': name, 'dump': dump, 'probes': probes,
            'after': layout.probe_text(types + ('void*',)),
            'lines': layout.layout(source, name, abi).lines}
    try:
        model = layout.model(source, name, abi)
        made['model'] = {key: value for key, value in model.json().items() if key not in ('source', 'machine')}
    except Failure as failure:
        made['failure'] = str(failure)
        return made
    try:
        made['rows'] = objectview.rows(model, name)
    except Failure as failure:
        made['unread'] = str(failure)
    return made


# The fixture of the web tests, with a field of each type that the page reads, and one it cannot.
Fixture = collections.namedtuple('Fixture', 'name source')
FIXTURE = Fixture('fields', 'web/test/fields.cpp')


def dump_of(program, abi):
    """The dump of PROGRAM under ABI; the fixture's values suit a signed char, so under an ABI
    whose char is unsigned it does not compile, and is left out there."""
    try:
        return layout.clang_dump(program.source, abi)
    except Failure:
        if program is FIXTURE:
            return None
        raise


def main():
    sources = list(registry.PROGRAMS.values()) + [FIXTURE]
    pairs = [(program, abi) for program in sources for abi in registry.ABIS]
    dumps = layout.parallel([(dump_of, program, abi) for program, abi in pairs])
    calls = [(case, program, abi, dump, name) for (program, abi), dump in zip(pairs, dumps)
             if dump is not None for name in own_classes(program, dump)]
    json.dump(layout.parallel(calls), sys.stdout)


if __name__ == '__main__':
    main()
