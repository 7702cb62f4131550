"""One model of each object, from Clang's record-layout dump, read here and nowhere else.

Clang prints how it laid out each record of a file with `-Xclang -fdump-record-layouts`: a row
for each base part, field and table pointer, with its offset, nested as the parts nest, and a
footer with the size, data size, alignment and non-virtual size. `dump` reads that print for one
source under one ABI; `model` turns one class of it into an object: its parts, its fields with
their sizes (each from Clang's layout of a probe that holds one field of that type), its table
pointers, and every byte that no field covers, marked as padding or tail padding.

Adding an ABI is one row of registry.json.
"""

import concurrent.futures
import dataclasses
import functools
import json
import os
import re
import subprocess
import sys

import registry
from registry import TOP, Failure  # noqa: F401 (the tools catch layout.Failure)


def run(command, **options):
    try:
        return subprocess.run(command, capture_output=True, text=True, **options)
    except FileNotFoundError as missing:
        raise Failure(f'tools/layout-of: {command[0]} is not installed ({missing.strerror})') from None


def gcc_headers(compiler, *flags):
    """-isystem for each directory in which COMPILER looks for <...> headers, but GCC's own
    (Clang has its own stddef.h and the like, and GCC's asks for __float128 on 32-bit x86)."""
    own = run([compiler, *flags, '-print-file-name=include']).stdout.strip()
    listing = run([compiler, *flags, '-xc++', '-E', '-v', '-'], input='').stderr
    found, on = [], False
    for line in listing.splitlines():
        if line.startswith('#include <...> search starts here'):
            on = True
        elif line.startswith('End of search list'):
            on = False
        elif on and line[1:] != own:
            found += ['-isystem', line[1:]]
    if not found:
        raise Failure(f'tools/layout-of: {compiler} lists no header directories; is it installed?')
    return found


def asm_headers():
    """-idirafter a folder whose asm/ is x86-64's: glibc's 32-bit headers include <asm/...>,
    which Debian links in with gcc-multilib, a package that cannot stand beside the AArch64 cross
    compiler; the kernel's x86 asm headers serve both widths."""
    folder = os.path.join(TOP, 'build', 'tools', 'asm-x86')
    os.makedirs(folder, exist_ok=True)
    link = os.path.join(folder, 'asm')
    if not os.path.islink(link):
        try:
            os.symlink('/usr/include/x86_64-linux-gnu/asm', link)
        except FileExistsError:  # made meanwhile for the other 32-bit ABI
            pass
    return ['-idirafter', folder]


# The ABIs, one row each of registry.json. Clang's Microsoft targets find no C++ headers here, so
# a row gives them GCC's ({"gcc-headers": [...]}), with -U__SIZEOF_INT128__ (without it,
# libstdc++'s integer traits do not build there). Debian has no macOS SDK either: Apple's arm64
# row gives the headers of GCC's AArch64 cross compiler, told that they serve Linux (no
# __APPLE__, and _GNU_SOURCE as g++ defines it), and without the __nonnull that Clang defines for
# Apple and glibc defines otherwise. Headers decide no layout of a class of the programs' own:
# the target does.
ABIS = registry.ABIS


def abi_flags(abi):
    """Clang's flags for ABI, with each of its row's header folders found on this machine."""
    found = []
    for flag in ABIS[abi].flags:
        if isinstance(flag, str):
            found.append(flag)
        elif set(flag) == {'gcc-headers'}:
            found += gcc_headers(*flag['gcc-headers'])
        elif flag == {'asm-headers': 'x86'}:
            found += asm_headers()
        else:
            raise Failure(f'registry.json: the ABI {abi} has a flag that the tools do not know: {flag}')
    return found


# --- The reader of Clang's dump ----------------------------------------------------------------

@dataclasses.dataclass
class Row:
    """One row of Clang's layout of a class, as its dump nests it."""
    offset: object  # None for a bit-field
    depth: int    # 0 for the class itself, 1 for what it holds directly, and so on
    text: str     # what the dump prints after the offset and the indentation
    line: str     # the whole line, as the dump prints it


@dataclasses.dataclass
class Layout:
    """Clang's layout of one class, laid out on its own."""
    name: str
    rows: list      # of Row; a standard-library member is one row, without what it holds
    footer: list    # the lines of [sizeof=..., ...]
    size: int
    align: int
    dsize: object   # None where the dump prints none (the Microsoft ABI)
    nvsize: int
    nvalign: int

    @property
    def lines(self):
        return [row.line for row in self.rows] + self.footer


ROW = re.compile(r'^( *\S*) \| ( *)(.*)$')
RECORD = re.compile(r'^(?:class|struct|union) (.*)$')


def read(dump):
    """Every class that a record-layout dump lays out, by name: the first layout of each."""
    layouts = {}
    for record in dump.split('*** Dumping AST Record Layout\n')[1:]:
        lines = record.split('\n\n')[0].split('\n')
        head = ROW.match(lines[0])
        name = RECORD.match(head.group(3)) if head else None
        if name and name.group(1).endswith(' (empty)'):
            name = RECORD.match(head.group(3).removesuffix(' (empty)'))
        if not name or name.group(1) in layouts:
            continue
        rows, footer, skip = [], [], None
        for line in lines:
            match = ROW.match(line)
            if not match:
                continue
            if not match.group(1).strip():
                footer.append(line)
                continue
            depth = len(match.group(2)) // 2
            if skip is not None and depth > skip:
                continue
            skip = None
            text = match.group(3)
            # What a standard-library member holds inside is the library's, not the lesson's.
            if rows and re.match(r'(class|struct) std::', text):
                text = re.sub(r'^(class|struct) ', '', text)
                line = match.group(1) + ' | ' + match.group(2) + text
                skip = depth
            # A bit-field's offset is BYTE:FIRST-LAST, in bits, which no view models.
            offset = match.group(1).strip()
            rows.append(Row(int(offset) if offset.isdigit() else None, depth, text, line))
        numbers = dict(re.findall(r'(\w+)=(\d+)', ' '.join(footer)))
        layouts[name.group(1)] = Layout(
            name.group(1), rows, footer, int(numbers['sizeof']), int(numbers['align']),
            int(numbers['dsize']) if 'dsize' in numbers else None,
            int(numbers['nvsize']), int(numbers['nvalign']))
    return layouts


@functools.lru_cache(maxsize=None)
def flags(abi):
    if abi not in ABIS:
        raise Failure(f'tools/layout-of: no ABI {abi}; one of {", ".join(ABIS)}')
    return tuple(abi_flags(abi))


def clang_dump(source, abi, after=''):
    """Clang's record-layout dump of SOURCE under ABI, with the text AFTER compiled after it."""
    path = source if os.path.isabs(source) else os.path.join(TOP, source)
    command = ['clang++', *flags(abi), '-std=c++20', '-fsyntax-only', '-Xclang',
               '-fdump-record-layouts']
    if after:
        done = run(command + ['-x', 'c++', '-'], input=f'#include "{path}"\n{after}', cwd=TOP)
    else:
        done = run(command + [source], cwd=TOP)
    if done.returncode != 0:
        errors = [line for line in (done.stdout + done.stderr).splitlines() if 'error:' in line]
        raise Failure('\n'.join(errors[:5] + [
            f'tools/layout-of: Clang could not compile {source} for {abi} with: '
            f'{" ".join(flags(abi)) or "no flags of its own"}']))
    return done.stdout


@functools.lru_cache(maxsize=None)
def dump(source, abi):
    """Every class of SOURCE as Clang lays it out under ABI."""
    return read(clang_dump(source, abi))


@functools.lru_cache(maxsize=None)
def laid_out(source, name, abi):
    """The layout of NAME even where SOURCE never makes Clang lay it out, as for an empty base."""
    return read(clang_dump(source, abi, f'static_assert(sizeof({name}) > 0);\n'))


def layout(source, name, abi='itanium-x64'):
    layouts = dump(source, abi)
    if name not in layouts and re.fullmatch(r'[A-Za-z_]\w*', name):
        layouts = laid_out(source, name, abi)
    if name not in layouts:
        raise Failure(f'tools/layout-of: Clang printed no layout of {name} in {source} for {abi}')
    return layouts[name]


# --- The model of an object ---------------------------------------------------------------------

PART = re.compile(r'^(?:class|struct) (\S+)(?: \((primary base|base|virtual base)\))?(?: \(empty\))?$')
POINTER = re.compile(r'^\((\S+) (vtable|vbtable) pointer\)$')


@dataclasses.dataclass
class Part:
    """The object itself, or one of its base parts."""
    name: str
    kind: str      # object, primary base, base or virtual base
    offset: int
    depth: int
    own: Layout    # its class laid out on its own
    end: int = 0   # where its bytes end in the object: its non-virtual size on from its offset


@dataclasses.dataclass
class Span:
    """A stretch of the object's bytes: a field, a table pointer, or bytes that no field holds."""
    offset: int
    size: int
    kind: str         # field, vtable pointer, vbtable pointer, padding or tail padding
    name: str = ''    # the field's name, or the pointer's as Clang prints it (B vtable pointer)
    type: str = ''    # the field's type, as Clang spells it
    part: str = ''    # the class of the part that holds it
    depth: int = 0

    @property
    def label(self):
        return self.name if self.kind == 'field' else f'({self.name or self.kind})'

    @property
    def end(self):
        return self.offset + self.size


@dataclasses.dataclass
class Model:
    source: str
    abi: str
    layout: Layout
    parts: list    # of Part, in the dump's order, the object first
    spans: list    # of Span: every byte of the object once, in order

    @property
    def size(self):
        return self.layout.size

    def part(self, name):
        found = next((part for part in self.parts if part.name == name), None)
        if found is None:
            raise Failure(f'tools/layout-of: no part {name} in {self.layout.name} of {self.source} '
                          f'for {self.abi}')
        return found

    def json(self):
        own = self.layout
        return {
            'source': self.source, 'class': own.name, 'abi': self.abi, 'machine': ABIS[self.abi].column,
            'size': own.size, 'align': own.align, 'dsize': own.dsize, 'nvsize': own.nvsize,
            'nvalign': own.nvalign,
            'parts': [{'class': part.name, 'kind': part.kind, 'offset': part.offset,
                       'depth': part.depth, 'end': part.end, 'size': part.own.size,
                       'dsize': part.own.dsize, 'nvsize': part.own.nvsize, 'align': part.own.align}
                      for part in self.parts],
            'rows': [{key: value for key, value in dataclasses.asdict(span).items()
                      if value != '' or key in ('offset', 'size', 'kind')}
                     for span in self.spans],
        }


def members(layout):
    """The parts of a layout, and its fields and table pointers, each with the part that holds it;
    a field of a class type is one field, whatever it holds."""
    parts, held, stack, inside = [], [], [], None
    for row in layout.rows:
        if row.offset is None:
            raise Failure(f'tools/layout-of: a bit-field row, which the tools do not model: {row.line}')
        if inside is not None and row.depth > inside:
            continue
        inside = None
        del stack[row.depth:]
        part = PART.match(row.text)
        if part and (row.depth == 0 or part.group(2)):
            if (row.depth == 0) == bool(part.group(2)):
                raise Failure(f'tools/layout-of: a part that is neither the object nor a base: {row.line}')
            parts.append((part.group(1), part.group(2) or 'object', row.offset, row.depth))
            stack.append(part.group(1))
        else:
            held.append((row, stack[-1]))
            inside = row.depth
    return parts, held


def field_type(text):
    """The type and the name of a field's row; Clang marks a field of an empty class (empty)."""
    match = re.match(r'^(.*) (\S+)$', text.removesuffix(' (empty)'))
    return match.group(1), match.group(2)


def as_written(dumped):
    """A type as C++ writes it, from the dump's spelling: the dump writes bool as C's _Bool, and a
    pointer to a member of a class as `int struct inner::*`."""
    return re.sub(r'\b(?:struct|class) (?=[\w:]*::\*)', '', re.sub(r'\b_Bool\b', 'bool', dumped))


def probe_text(types):
    """A probe for each field type: a struct with one field of it, whose size Clang gives; the
    sizeof makes Clang lay it out, since it dumps only the records that it lays out."""
    return ''.join(f'struct layout_probe_{i} {{ using type = {as_written(t)}; type field; }};\n'
                   f'static_assert(sizeof(layout_probe_{i}) > 0);\n' for i, t in enumerate(types))


@functools.lru_cache(maxsize=None)
def sizes(source, abi, types):
    """The size of a field of each of TYPES, and of a pointer, under ABI, as Clang lays out a
    probe of each, compiled after SOURCE so that it may name SOURCE's classes."""
    every = types + ('void*',)
    probes = read(clang_dump(source, abi, probe_text(every)))
    return {t: probes[f'layout_probe_{i}'].size for i, t in enumerate(every)}


def model(source, name, abi='itanium-x64'):
    """The object of class NAME in SOURCE under ABI."""
    own = layout(source, name, abi)
    found, held = members(own)
    types = tuple(sorted({field_type(row.text)[0] for row, _ in held if not POINTER.match(row.text)}))
    size_of = sizes(source, abi, types)
    parts = [Part(part, kind, offset, depth, layout(source, part, abi))
             for part, kind, offset, depth in found]
    for part in parts:
        part.end = part.offset + (part.own.size if part.kind == 'object' else part.own.nvsize)

    spans = []
    for row, holder in held:
        pointer = POINTER.match(row.text)
        if pointer:
            spans.append(Span(row.offset, size_of['void*'], f'{pointer.group(2)} pointer',
                              pointer.group(1) + ' ' + pointer.group(2) + ' pointer', '', holder,
                              row.depth))
        else:
            kind, field = field_type(row.text)
            spans.append(Span(row.offset, size_of[kind], 'field', field, kind, holder, row.depth))
    spans.sort(key=lambda span: span.offset)

    # The bytes between: tail padding where they end the object or begin where a base part's
    # data ends short of its size, as the part of a class that is not a POD may; padding else.
    ends = {part.offset + part.own.dsize for part in parts[1:]
            if part.own.dsize is not None and part.own.dsize < part.own.size}
    every, at = [], 0
    for span in spans + [Span(own.size, 0, 'end')]:
        if span.offset < at:
            raise Failure(f'tools/layout-of: {span.label} at {span.offset} overlaps what ends at '
                          f'{at}, in {name} of {source} for {abi}')
        if span.offset > at:
            tail = span.offset == own.size or at in ends
            every.append(Span(at, span.offset - at, 'tail padding' if tail else 'padding'))
        if span.kind != 'end':
            every.append(span)
        at = span.end
    return Model(source, abi, own, parts, every)


def value(source, name, abi, path):
    """A number of the model: size, dsize, align, nvsize or nvalign of the object; FIELD.offset,
    FIELD.size or FIELD.end of a field; or part:CLASS.offset or part:CLASS.end of a part."""
    obj = model(source, name, abi)
    what, _, attribute = path.rpartition('.')
    if not what and path in ('size', 'dsize', 'align', 'nvsize', 'nvalign'):
        return getattr(obj.layout, path)
    if what.startswith('part:') and attribute in ('offset', 'end'):
        return getattr(obj.part(what[5:]), attribute)
    field = next((span for span in obj.spans if span.kind == 'field' and span.name == what), None)
    if field is None or attribute not in ('offset', 'size', 'end'):
        raise Failure(f'tools/layout-of: no {path} in {name} of {source} for {abi}')
    return getattr(field, attribute)


def parallel(calls):
    """The results of calling each (function, *arguments) of CALLS, at once, in order."""
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        futures = [pool.submit(call[0], *call[1:]) for call in calls]
        return [future.result() for future in futures]


def main(program, argv):
    """layout-of: see tools/layout-of."""
    # A SOURCE is read from the reader's folder; the tools, which run from the project's folder,
    # name it from there, as the blocks do.
    if len(argv) >= 2 and argv[0] in ('--json',) and not os.path.isabs(argv[1]):
        argv = [argv[0], os.path.relpath(os.path.abspath(argv[1]), TOP)] + argv[2:]
    elif argv and not argv[0].startswith('-') and not os.path.isabs(argv[0]):
        argv = [os.path.relpath(os.path.abspath(argv[0]), TOP)] + argv[1:]
    try:
        if argv[:1] == ['--flags'] and len(argv) == 2:
            print('\n'.join(flags(argv[1])), end='\n' if flags(argv[1]) else '')
        elif argv == ['--values']:
            asked = [line.split('\t') for line in sys.stdin.read().splitlines()]
            found = parallel([(value, *row) for row in asked])
            for row, number in zip(asked, found):
                print('\t'.join(row + [str(number)]))
        elif argv[:1] == ['--json'] and len(argv) in (3, 4):
            print(json.dumps(model(*argv[1:]).json(), indent=1))
        elif len(argv) in (2, 3) and not argv[0].startswith('-'):
            print('\n'.join(layout(*argv).lines))
        else:
            print(f'usage: {program} [--json] SOURCE CLASS [ABI] | {program} --flags ABI | '
                  f'{program} --values (SOURCE CLASS ABI PATH, tab apart, a line each)\n'
                  f'ABI: {", ".join(ABIS)} (the first is the default)', file=sys.stderr)
            return 2
    except Failure as failure:
        print(failure, file=sys.stderr)
        return 1
    return 0
