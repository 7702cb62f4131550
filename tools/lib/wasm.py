"""What a program's wasm32 build tells the web page, found here and never on the page: the module's
sections (its imports, its functions' bodies, its names, its globals' first values and its data),
where main keeps the object (main's frame base and the variable's DW_OP_fbreg in the DWARF, with
the stack pointer's first value and main's frame size from the prologue), and the data symbols of
the program's own object file (the linker's map), which name what a table pointer points into.

main is on the call stack while the stack pointer is at or below main's frame base: main lowers it
there in its prologue, every call it makes lowers it further, and _start, which calls main and
keeps no frame, holds it above before main and after. The build exports the stack pointer, so the
page reads it at each call of the host; no frame of the page's own is needed.
"""

import re
import shutil
import subprocess

from registry import TOP, Failure

# Debian names LLVM's tools for their version; another system may not.
SUFFIX = '-14' if shutil.which('llvm-dwarfdump-14') else ''
DWARFDUMP, OBJDUMP, STRIP = (f'llvm-{tool}{SUFFIX}' for tool in ('dwarfdump', 'objdump', 'strip'))


def run(command):
    """What COMMAND prints, run from the top folder; a Failure with what it says if it fails."""
    done = subprocess.run(command, capture_output=True, text=True, cwd=TOP)
    if done.returncode != 0:
        raise Failure(f'tools/web: {" ".join(command)} failed:\n{done.stderr.strip()}')
    return done.stdout


def leb(data, at, signed=False):
    result, shift = 0, 0
    while True:
        byte = data[at]
        at += 1
        result |= (byte & 0x7f) << shift
        shift += 7
        if not byte & 0x80:
            if signed and byte & 0x40:
                result -= 1 << shift
            return result, at


def name_of(data, at):
    length, at = leb(data, at)
    return data[at:at + length].decode(), at + length


def module_facts(path):
    """The function imports' count, each defined function's body offset in the code section,
    the function and global names, the first value of each i32 global, and each active data
    segment as (address, bytes)."""
    data = open(path, 'rb').read()
    at, facts = 8, {'imports': 0, 'bodies': [], 'functions': {}, 'globals': {}, 'values': [],
                    'data': []}
    while at < len(data):
        section, at = data[at], at + 1
        size, at = leb(data, at)
        end, body = at + size, at
        if section == 2:
            count, p = leb(data, body)
            for _ in range(count):
                _, p = name_of(data, p)
                _, p = name_of(data, p)
                kind, p = data[p], p + 1
                if kind == 0:
                    facts['imports'] += 1
                    _, p = leb(data, p)
                else:
                    raise Failure(f'tools/web: {path} imports something other than functions')
        elif section == 6:
            count, p = leb(data, body)
            for _ in range(count):
                p += 2  # value type, mutability
                if data[p] != 0x41:
                    raise Failure(f'tools/web: a global of {path} starts other than as an i32 constant')
                value, p = leb(data, p + 1, signed=True)
                facts['values'].append(value)
                p += 1  # end
        elif section == 10:
            count, p = leb(data, body)
            for _ in range(count):
                length, p = leb(data, p)
                facts['bodies'].append(p - body)
                p += length
        elif section == 11:
            count, p = leb(data, body)
            for _ in range(count):
                flags, p = leb(data, p)
                if flags == 2:
                    _, p = leb(data, p)  # the memory's index
                if flags in (0, 2):
                    if data[p] != 0x41:
                        raise Failure(f'tools/web: a data segment of {path} starts other than at an '
                                      'i32 constant')
                    address, p = leb(data, p + 1, signed=True)
                    p += 1  # end
                length, p = leb(data, p)
                if flags in (0, 2):
                    facts['data'].append((address, data[p:p + length]))
                p += length
        elif section == 0:
            name, p = name_of(data, body)
            if name == 'name':
                while p < end:
                    kind, p = data[p], p + 1
                    length, p = leb(data, p)
                    stop = p + length
                    if kind in (1, 7):
                        count, q = leb(data, p)
                        for _ in range(count):
                            index, q = leb(data, q)
                            text, q = name_of(data, q)
                            facts['functions' if kind == 1 else 'globals'][index] = text
                    p = stop
        at = end
    return facts


def disassembly(path, function):
    """llvm-objdump's instructions of FUNCTION, as (mnemonic, operand) pairs."""
    text = run([OBJDUMP, '-d', path])
    found = re.search(r'^[0-9a-f]+ <' + re.escape(function) + r'>:\n(.*?)(?:\n\n|\Z)', text, re.S | re.M)
    if not found:
        raise Failure(f'tools/web: llvm-objdump shows no {function} in {path}')
    pairs = []
    for line in found.group(1).splitlines():
        instruction = re.match(r'^\s+[0-9a-f]+:(?: [0-9a-f]{2})+\s+(\S+)\s*(\S*)', line)
        if instruction:
            pairs.append((instruction.group(1), instruction.group(2)))
    return pairs


def main_frame(path, object_name):
    """Where main keeps OBJECT_NAME, and main's frame base, in the module at PATH, built
    unoptimised with debug information."""
    facts = module_facts(path)
    dump = run([DWARFDUMP, '--debug-info', '--name=main', '--show-children', path])
    entry = re.search(r'DW_TAG_subprogram\n\s+DW_AT_low_pc\s+\((0x[0-9a-f]+)\)\n(?:.*\n)*?'
                      r'\s+DW_AT_frame_base\s+\(DW_OP_WASM_location (0x[0-9a-f]+) (0x[0-9a-f]+), '
                      r'DW_OP_stack_value\)\n\s+DW_AT_name\s+\("main"\)\n((?:.*\n?)*)', dump)
    if not entry:
        raise Failure(f'tools/web: the DWARF of {path} gives main no frame base in a local')
    low_pc, space, local = (int(value, 16) for value in entry.group(1, 2, 3))
    if space != 0:
        raise Failure(f'tools/web: main\'s frame base in {path} is not a local')
    variable = re.search(r'DW_AT_location\s+\(DW_OP_fbreg \+?(-?\d+)\)\n\s+DW_AT_name\s+\("'
                         + re.escape(object_name) + r'"\)', entry.group(4))
    if not variable:
        raise Failure(f'tools/web: the DWARF of {path} gives {object_name} no DW_OP_fbreg in main')
    if low_pc not in facts['bodies']:
        raise Failure(f'tools/web: main\'s DWARF start {low_pc:#x} is no function of {path}')
    index = facts['imports'] + facts['bodies'].index(low_pc)
    function = facts['functions'][index]

    # main's prologue: the frame base local is the stack pointer less the frame's size, and the
    # stack pointer is lowered to it, so that what main calls lies below.
    if facts['globals'].get(0) != '__stack_pointer':
        raise Failure(f'tools/web: global 0 of {path} is not the stack pointer')
    code = disassembly(path, function)
    shape = [('global.get', '0'), ('local.set', None), ('i32.const', None), ('local.set', None),
             ('local.get', None), ('local.get', None), ('i32.sub', ''), ('local.set', str(local)),
             ('local.get', str(local)), ('global.set', '0')]
    if len(code) < len(shape) or any(m != want[0] or (want[1] is not None and o != want[1])
                                     for (m, o), want in zip(code, shape)):
        raise Failure(f'tools/web: {function} in {path} does not begin by lowering the stack '
                      f'pointer to its frame base, local {local}: {code[:len(shape)]}')
    base = facts['values'][0] - int(code[2][1])
    # _start calls main with the stack pointer as the module sets it: it keeps no frame itself.
    start = disassembly(path, '_start')
    if ('call', str(index)) not in start or any(m in ('global.get', 'global.set') for m, _ in start):
        raise Failure(f'tools/web: _start in {path} no longer calls {function} directly, frameless')
    return base + int(variable.group(1)), base


def memory_at(path, address, size):
    """SIZE bytes of the module's memory at ADDRESS as the module starts, from its data segments."""
    for start, content in module_facts(path)['data']:
        if start <= address and address + size <= start + len(content):
            return content[address - start:address - start + size]
    raise Failure(f'tools/web: no data segment of {path} holds {size} bytes at {address:#x}')


def symbols(map_path, object_file):
    """Each data symbol that the program's own object defines, from the linker's map: its rows
    are an output section, an input section and its symbols, each indented 8 more than the last."""
    found, own = [], False
    for line in open(map_path):
        address, name = line[:8].strip(), line[27:].rstrip('\n')
        depth = (len(name) - len(name.lstrip(' '))) // 8
        if address in ('Addr', '-') or depth == 0:
            own = False
        elif depth == 1:
            own = name.lstrip().startswith(object_file + ':(')
        elif own:
            found.append({'name': name.strip(), 'address': int(address, 16),
                          'size': int(line[17:26], 16)})
    return found
