"""The object as a program's page shows it live, made from the model of the object under wasm32
(tools/lib/layout.py) and nothing else: its rows, each with its type, how its bytes read
(tools/lib/decoding.py) and the base parts that frame it, as the lesson's picture frames them, in
each class's colour; the entries that each table pointer points at, named from the model and the
linker's map; and the lesson's picture of the object (tools/lib/picture.py), drawn for wasm32,
with a place in each field's box for the value that the page writes into it.
"""

import re

import decoding
import picture
from registry import Failure

# picture.py draws a field's box as a rect with a <title> that begins with its offset, then the
# box's outline, then its labels; the labels of a box are the lines after it, up to the next box
# or the ruler.
BOX = re.compile(r'^<rect x="(\d+)" y="(\d+)" width="(\d+)" height="(\d+)" fill="([^"]+)">'
                 r'<title>(\d+): .*</title></rect>$')
LABEL = re.compile(r'^<(?:text|path) ')
RULER = re.compile(r'^<path d="M\d+ \d+H\d+M\d+ \d+v')
# The pointer's arrow, which a value written over the box would cross.
ARROW = re.compile(r'^<path d="M\d+ \d+h10m-4 -4l4 4l-4 4"')


def frames(model, span):
    """The indices of the parts whose bytes hold SPAN, outermost first: the frames around it in
    the picture, which end at each part's non-virtual size."""
    return [i for i, part in sorted(enumerate(model.parts), key=lambda p: p[1].depth)
            if part.offset <= span.offset < part.end]


def type_of(span):
    if span.kind == 'field':
        return re.sub(r'\b_Bool\b', 'bool', span.type)
    if span.kind.endswith('pointer'):
        return f'pointer into a {span.kind.split()[0]}'
    return ''


def rows(model, where):
    """The rows of the page's table, one for each span of the model."""
    made = []
    for span in model.spans:
        row = {'offset': span.offset, 'size': span.size, 'label': span.label, 'kind': span.kind,
               'type': type_of(span), 'frames': frames(model, span)}
        reading = decoding.describe(span, where)
        if reading:
            row['decode'] = reading
        made.append(row)
    return made


def parts(model, program):
    """Each part as the page frames it: its class, its kind, its bytes, and the light and dark
    colours that the picture fills and outlines its frame with."""
    made = []
    for part in model.parts:
        light, _, dark = picture.shades(program.hues[part.name])
        made.append({'name': part.name, 'kind': part.kind, 'offset': part.offset, 'end': part.end,
                     'light': light, 'dark': dark})
    return made


def entries(model, span, target, word, symbols):
    """What the table pointer SPAN, which holds TARGET, points at: the entries just before that
    address point, each read by WORD(address), named from the model and held to it. Under the
    Itanium ABI they are, nearest first, the address of the class's type information, the
    distance back to the start of the whole object, and the distance to each virtual base of the
    part's class. A table that holds anything else fails the build."""
    part = next(p for p in model.parts if p.name == span.part and p.offset <= span.offset < p.end)
    width = span.size
    found = []
    rtti = word(target - width)
    named = next((s for s in symbols if s['address'] <= rtti < s['address'] + s['size']), None)
    if not named or not named['name'].startswith('typeinfo for '):
        raise Failure(f'tools/web: {span.label} points at {target:#x}, whose entry before is '
                      f'{rtti:#x}, no type information of the map')
    found.append({'at': -width, 'entry': 'RTTI', 'value': f'<{named["name"]}>',
                  'says': f'the address of {named["name"].removeprefix("typeinfo for ")}\'s '
                          'type information'})
    top = word(target - 2 * width)
    if top != -part.offset:
        raise Failure(f'tools/web: {span.label}\'s table gives offset_to_top {top}, but its part '
                      f'{part.name} lies at {part.offset}')
    found.append({'at': -2 * width, 'entry': 'offset_to_top', 'value': str(top),
                  'says': f'from the {part.name} part back to the start of the {model.layout.name}'})
    virtual = [p for p in model.parts if p.kind == 'virtual base']
    wanted = sum(1 for row in part.own.rows if row.text.endswith('(virtual base)'))
    for k in range(wanted):
        distance = word(target - (3 + k) * width)
        base = next((p for p in virtual if p.offset - part.offset == distance), None)
        if base is None:
            raise Failure(f'tools/web: {span.label}\'s table gives a vbase_offset of {distance}, '
                          f'the distance from the {part.name} part to no virtual base')
        found.append({'at': -(3 + k) * width, 'entry': 'vbase_offset', 'value': str(distance),
                      'says': f'from the {part.name} part to the {base.name} part'})
    return found


def live_picture(model, program, title):
    """The lesson's picture of MODEL, with each field's and table pointer's boxes marked by the
    row they show (data-row, an index of model.spans) and, in the first box of each, a value
    text, which the page fills: a field's name goes to the top of the box and its value takes
    the type's place below it; a table pointer's value takes the place of its arrow."""
    index = {span.offset: i for i, span in enumerate(model.spans)
             if span.kind == 'field' or span.kind.endswith('pointer')}
    svg = picture.draw(program.bytes_per_line, [(model, title)], program)
    svg = svg.replace('id="hatch"', 'id="live-hatch"').replace('url(#hatch)', 'url(#live-hatch)')
    out, group, valued = [], None, set()

    def close():
        if group is None:
            return
        (row, x, y, width), lines = group
        span = model.spans[row]
        if row in valued:
            out.extend(lines)
            return
        valued.add(row)
        pointer = span.kind != 'field'
        typed = span.type.replace('&', '&amp;').replace('<', '&lt;').replace('>', '&gt;')
        for line in lines:
            label = re.search(r'>([^<]*)</text>$', line)
            if ARROW.match(line) or (not pointer and label and label.group(1) == typed):
                continue
            if label and not pointer:
                line = re.sub(r' y="\d+"', f' y="{y + 15}"', line, count=1)
            out.append(line)
        out.append(f'<text class="value" data-row="{row}" x="{x + width // 2}" '
                   f'y="{y + (29 if not pointer or len(lines) > 2 else 22)}" font-size="10" '
                   f'text-anchor="middle" font-family="monospace" data-width="{width - 6}" '
                   f'fill="{"#ffffff" if pointer else "#111111"}"></text>')

    for line in svg.split('\n'):
        found = BOX.match(line)
        if group is not None and LABEL.match(line) and not RULER.match(line) and not found:
            group[1].append(line)
            continue
        close()
        group = None
        if found:
            x, y, width = (int(found.group(i)) for i in (1, 2, 3))
            row = index[int(found.group(6))]
            group = ((row, x, y, width), [line.replace('<rect ', f'<rect class="box" data-row="{row}" ', 1)])
            continue
        out.append(line)
    close()
    return '\n'.join(out)
