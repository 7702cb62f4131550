"""How the web page reads each row of an object, worked out here from the model's type (as Clang's
dump spells it) and size, so that the page only follows it (web/decode.js): the kind of one
element, its size in bytes, and the shape of the arrays around it, outermost first ([] for one
value). The page runs wasm32, whose char is signed and whose floats of 4, 8 and 16 bytes are IEEE
binary32, binary64 and binary128 (a long double is 16 bytes there).

A field of a type read nowhere here (a class other than std::array, an enum, a member pointer, a
typedef of the program's own) fails the build, naming it: the page would show it no value.
"""

import math
import re

from registry import Failure

SIGNED = {'char', 'signed char', 'short', 'int', 'long', 'long long', 'wchar_t',
          'ptrdiff_t', 'std::ptrdiff_t', 'ssize_t'}
UNSIGNED = {'unsigned char', 'unsigned short', 'unsigned int', 'unsigned long',
            'unsigned long long', 'char8_t', 'char16_t', 'char32_t', 'size_t', 'std::size_t'}
# <cstdint>'s names, with std:: or without: int32_t, uint_least8_t, int_fast16_t, uintptr_t, ...
SIZED = re.compile(r'(?:std::)?(u?)int(?:(?:_least|_fast)?\d+|max|ptr)_t')
FLOATS = {'float', 'double', 'long double'}
BOOLS = {'bool', '_Bool'}  # Clang's dump spells a bool as C does
SIZES = {'int': (1, 2, 4, 8), 'uint': (1, 2, 4, 8), 'bool': (1,), 'float': (4, 8, 16),
         'pointer': (4, 8), 'table': (4, 8)}

EXTENTS = re.compile(r'\[(\d+)\]')
ARRAY = re.compile(r'^(.*?) ?((?:\[\d+\])+)$')
STD_ARRAY = re.compile(r'^std::array<(.*), (\d+)>$')
# What a declarator in parentheses makes a pointer of: int (*)[3], void (*)(int), void (*[2])(int).
POINTER_TO = re.compile(r'\(\*((?:\[\d+\])*)\)')


def outside_templates(spelling):
    """SPELLING with what stands between angle brackets blanked, so that only its own declarator
    shows: std::array<void (*)(int), 2> is an array, not a pointer."""
    depth, kept = 0, []
    for c in spelling:
        depth -= c == '>'
        kept.append(c if depth == 0 else ' ')
        depth += c == '<'
    return ''.join(kept)


def element(spelling):
    """The kind of one element of a field spelled SPELLING (int, uint, char, bool, float or
    pointer) and the shape of the arrays around it, or None for a type that the page cannot read."""
    spelling = ' '.join(re.sub(r'\b(?:const|volatile)\b', ' ', spelling).split())
    spelling = re.sub(r'^(?:struct|class) ', '', spelling)
    pointer = POINTER_TO.search(outside_templates(spelling))
    if pointer:
        return 'pointer', [int(n) for n in EXTENTS.findall(pointer.group(1))]
    array, std_array = ARRAY.match(spelling), STD_ARRAY.match(spelling)
    if array or std_array:
        inner = element((array or std_array).group(1))
        if inner is None:
            return None
        outer = [int(n) for n in EXTENTS.findall(array.group(2))] if array else [int(std_array.group(2))]
        return inner[0], outer + inner[1]
    if spelling.endswith('*') and not spelling.endswith('::*'):
        return 'pointer', []
    sized = SIZED.fullmatch(spelling)
    if spelling == 'char':
        return 'char', []
    if spelling in SIGNED or sized and not sized.group(1):
        return 'int', []
    if spelling in UNSIGNED or sized:
        return 'uint', []
    if spelling in BOOLS:
        return 'bool', []
    if spelling in FLOATS:
        return 'float', []
    return None


def describe(span, where):
    """How the page reads the bytes of SPAN, a row of the model of WHERE's object: {kind, size,
    shape}; None for bytes that hold no value. A table pointer's kind is table: the page names
    the table it points into. An array of char is text: its innermost arrays are words."""
    if span.kind.endswith('pointer'):
        kind, shape = 'table', []
    elif span.kind == 'field':
        found = element(span.type)
        if found is None:
            raise Failure(f'tools/web: {where}: {span.name} is of type {span.type}, which the page '
                          'cannot read; tools/lib/decoding.py reads integers, bool, floats, pointers '
                          'and arrays of them, std::array among them')
        kind, shape = found
        if kind == 'char':
            kind = 'text' if shape else 'int'
    else:
        return None
    count = math.prod(shape)
    size = span.size // count if count else 0
    if count and (size * count != span.size or size not in SIZES.get(kind, (1,))):
        raise Failure(f'tools/web: {where}: {span.name}, of type {span.type}, takes {span.size} '
                      f'bytes, which are not {count} of a {kind} of a size that the page reads')
    return {'kind': kind, 'size': size, 'shape': shape}
