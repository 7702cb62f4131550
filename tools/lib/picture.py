"""Each lesson's picture of its object, NAME/object.svg, drawn from the model of the object: a row
of boxes to scale along a ruler of offsets, wrapped as a hex dump is; a base part is a frame in
its class's colour, nested as the parts nest; bytes that no field covers are hatched."""

import colorsys
import difflib
import os
import subprocess
import sys
import tempfile

import layout
import registry

# Light frame, field, dark outline and label, in each class's own hue from registry.json: a class
# keeps its colour in every lesson, and a new class changes no other picture.
SHADES = ((0.93, 0.70), (0.80, 0.60), (0.32, 0.75))  # lightness and saturation of each


def shades(hue):
    """The light, mid and dark colours of HUE, in degrees."""
    return ['#%02x%02x%02x' % tuple(round(255 * v) for v in colorsys.hls_to_rgb(hue / 360, lightness, saturation))
            for lightness, saturation in SHADES]


WHITE = ' font-weight="bold" fill="#ffffff"'
HALO = ' fill="#333333" stroke="#ffffff" stroke-width="3" paint-order="stroke"'
LEFT, BAND, BOXH, BELOW = 14, 16, 36, 4
DASHED = ' stroke-dasharray="5 3"'


def esc(text):
    return str(text).replace('&', '&amp;').replace('<', '&lt;').replace('>', '&gt;')


def wide(text, pt, bold=False):
    """The width that DejaVu Sans and most sans-serif or monospace faces give a text, about."""
    return len(text) * pt * (0.68 if bold else 0.62)


class Drawing:
    def __init__(self, perline, program):
        """A picture of PERLINE bytes a line, in the hues of PROGRAM's classes."""
        self.program = program
        self.light, self.mid, self.dark = {}, {}, {}
        self.out = []
        self.perline = perline
        self.px = 384 // perline
        self.width = 2 * LEFT + perline * self.px

    def colour(self, cls):
        """CLS, as light, mid and dark look it up."""
        if cls not in self.program.hues:
            raise layout.Failure(f'tools/pictures: registry.json gives {self.program.name}\'s class {cls} '
                                 'no hue, and its picture draws it')
        self.light[cls], self.mid[cls], self.dark[cls] = shades(self.program.hues[cls])
        return cls

    def put(self, text):
        self.out.append(text)

    def edges(self, x1, x2, y1, y2, open_left, open_right, stroke, thick, dashed=False):
        """A box outline, without the sides where it goes on into the line before or after."""
        self.put(f'<path d="M{int(x1)} {int(y1)}H{int(x2)}{f"M{x2} {y2}" if open_right else f"V{y2}"}'
                 f'H{int(x1)}{"" if open_left else f"V{y1}"}" fill="none" stroke="{stroke}" '
                 f'stroke-width="{thick}"{DASHED if dashed else ""}/>\n')

    def rect(self, x1, x2, y1, y2, attrs):
        self.put(f'<rect x="{int(x1)}" y="{int(y1)}" width="{int(x2 - x1)}" height="{int(y2 - y1)}"{attrs}/>\n')

    def text(self, x, y, s, pt, attrs):
        self.put(f'<text x="{int(x)}" y="{int(y)}" font-size="{pt}"{attrs}>{esc(s)}</text>\n')

    def centre(self, x, y, s, pt, attrs):
        self.text(x, y, s, pt, ' text-anchor="middle"' + attrs)


class Placed:
    """One object of a picture, placed on it."""
    def __init__(self, drawing, model, title, height):
        self.model, self.size = model, model.size
        self.heading = f'{title}: {model.size} bytes'
        self.abi = layout.ABIS[model.abi].title
        self.frames = [(part, drawing.colour(part.name)) for part in model.parts]
        self.items = [(span, drawing.colour(span.part)) for span in model.spans
                      if span.kind in ('field', 'vtable pointer', 'vbtable pointer')]
        self.depth = max(part.depth for part in model.parts)
        self.lines = (model.size + drawing.perline - 1) // drawing.perline
        # A part too narrow for its name and kind is named under the object, so that no kind is lost.
        self.notes = []
        for part in model.parts[1:]:
            first = min(part.end, (part.offset // drawing.perline + 1) * drawing.perline)
            if wide(f'{part.name} ({part.kind})', 11, True) > (first - part.offset) * drawing.px - 8:
                self.notes.append(f'{part.name} at {part.offset}: a {part.kind}.')
        # A line: a band for each level of parts, the fields, the frames closing below, the ruler.
        self.tall = (self.depth + 1) * BAND + BOXH + BELOW + 30
        self.top = height + 24
        self.bottom = self.top + self.lines * self.tall + 8 + 14 * len(self.notes)


def paint(d, p):
    model = p.model
    d.text(LEFT, p.top - 8, p.heading, 14, ' font-weight="bold" fill="#222222"')
    d.text(d.width - LEFT, p.top - 8, p.abi, 12, ' text-anchor="end" fill="#555555"')
    # Where a label goes on the ruler: each start and end of a field, a part or a gap.
    mark = {0, p.size} | {part.offset for part in model.parts} | {part.end for part in model.parts} \
        | {span.offset for span in model.spans} | {span.end for span in model.spans}
    for r in range(p.lines):
        a = r * d.perline
        b = min(a + d.perline, p.size)
        y = p.top + r * p.tall
        fy = y + (p.depth + 1) * BAND

        def clip(start, stop):
            s, e = max(start, a), min(stop, b)
            return s, e, LEFT + (s - a) * d.px, LEFT + (e - a) * d.px

        # The parts, outermost first, each over the one that holds it.
        for part, c in p.frames:
            s, e, x1, x2 = clip(part.offset, part.end)
            if s < e:
                d.rect(x1, x2, y + part.depth * BAND, fy + BOXH + BELOW, f' fill="{d.light[c]}"')
                # A virtual base has a dashed frame, so that it shows where its name does not fit.
                d.edges(x1, x2, y + part.depth * BAND, fy + BOXH + BELOW, s > part.offset, e < part.end,
                        d.dark[c], 1.5, part.kind == 'virtual base')
        # Their names, each inside its part: with its kind, (base) and the like, where that fits.
        for part, c in p.frames:
            s, e, x1, x2 = clip(part.offset, part.end)
            if s >= e:
                continue
            label = part.name
            if s == part.offset and part.kind != 'object':
                label += f' ({part.kind})'
            if wide(label, 11, True) > x2 - x1 - 8:
                label = part.name
            if wide(label, 11, True) <= x2 - x1 - 8:
                d.text(x1 + 4, y + part.depth * BAND + 12, label, 11, f' font-weight="bold" fill="{d.dark[c]}"')
        # The bytes that no field holds, as the model marks them.
        for gap in model.spans:
            if gap.kind not in ('padding', 'tail padding'):
                continue
            s, e, x1, x2 = clip(gap.offset, gap.end)
            if s >= e:
                continue
            d.rect(x1, x2, fy, fy + BOXH, ' fill="url(#hatch)" stroke="#6b6b6b" stroke-width="0.8"')
            tail = gap.kind == 'tail padding'
            if wide(gap.kind, 10) <= x2 - x1 - 4:
                d.centre((x1 + x2) / 2, fy + BOXH / 2 + 4, gap.kind, 10, HALO)
            elif tail and wide('padding', 10) <= x2 - x1 - 4:
                d.centre((x1 + x2) / 2, fy + BOXH / 2 - 2, 'tail', 10, HALO)
                d.centre((x1 + x2) / 2, fy + BOXH / 2 + 10, 'padding', 10, HALO)
            elif wide('pad', 10) <= x2 - x1 - 4:
                d.centre((x1 + x2) / 2, fy + BOXH / 2 + 4, 'pad', 10, HALO)
        # The fields, and the table pointers dark, in the colour of the part that holds them.
        for span, c in p.items:
            s, e, x1, x2 = clip(span.offset, span.end)
            if s >= e:
                continue
            pointer = span.kind != 'field'
            row = span.label if pointer else f'{span.type} {span.name}'
            d.put(f'<rect x="{int(x1)}" y="{int(fy)}" width="{int(x2 - x1)}" height="{BOXH}" '
                  f'fill="{d.dark[c] if pointer else d.mid[c]}">'
                  f'<title>{esc(f"{span.offset}: {row}, {span.size} bytes")}</title></rect>\n')
            d.edges(x1, x2, fy, fy + BOXH, s > span.offset, e < span.end, '#222222' if pointer else d.dark[c], 1)
            if pointer:
                # A table pointer: its name, on two lines where one is too long, and an arrow.
                if wide(span.name, 11, True) + 28 <= x2 - x1:
                    d.centre((x1 + x2) / 2 - 6, fy + BOXH / 2 + 4, span.name, 11, WHITE)
                    d.put(f'<path d="M{int(x2 - 20)} {int(fy + BOXH / 2)}h10m-4 -4l4 4l-4 4" fill="none" '
                          'stroke="#ffffff" stroke-width="1.5"/>\n')
                else:
                    short = span.name.removesuffix(' pointer')
                    if wide(short, 11, True) <= x2 - x1 - 6:
                        d.centre((x1 + x2) / 2, fy + 15, short, 11, WHITE)
                        d.centre((x1 + x2) / 2, fy + 29, 'pointer', 11, WHITE)
                continue
            # The type under the name, in the first piece of a field that goes on to the next line.
            typed = s == span.offset and wide(span.type, 10) <= x2 - x1 - 4
            if wide(span.name, 12) <= x2 - x1 - 4:
                d.centre((x1 + x2) / 2, fy + 15 if typed else fy + BOXH / 2 + 4, span.name, 12, ' fill="#111111"')
            if typed:
                d.centre((x1 + x2) / 2, fy + 29, span.type, 10, ' font-family="monospace" fill="#333333"')
        # The ruler: a tick at each byte, longer at each 4 and 8, and the offsets where parts meet.
        ry = fy + BOXH + BELOW + 4
        ticks = ''.join(f'M{LEFT + (off - a) * d.px} {ry}v{7 if off % 8 == 0 else 5 if off % 4 == 0 else 2}'
                        for off in range(a, b + 1))
        d.put(f'<path d="M{LEFT} {ry}H{LEFT + (b - a) * d.px}{ticks}" fill="none" stroke="#555555" stroke-width="1"/>\n')
        for off in range(a, b + 1):
            if off == a or (off in mark and off > a and (off < b or b == p.size)):
                d.centre(LEFT + (off - a) * d.px, ry + 17, off, 10,
                         ' fill="#333333"' + (' font-weight="bold"' if off == p.size else ''))


def caption(d, p):
    for i, note in enumerate(p.notes):
        d.text(LEFT, p.top + p.lines * p.tall + 8 + 14 * i, note, 10, ' fill="#333333"')


def draw(perline, objects, program):
    """One SVG of the objects, each (model, title), in the hues of PROGRAM's classes."""
    d = Drawing(perline, program)
    placed, height = [], 0
    for model, title in objects:
        placed.append(Placed(d, model, title, height))
        height = placed[-1].bottom
    d.put(f'<svg xmlns="http://www.w3.org/2000/svg" width="{d.width}" height="{height}"'
          f' viewBox="0 0 {d.width} {height}" role="img" font-family="sans-serif">\n')
    d.put('<title>' + '; '.join(esc(f'{p.heading}, {p.abi}') for p in placed) + '</title>\n')
    d.put('<defs><pattern id="hatch" width="6" height="6" patternUnits="userSpaceOnUse"'
          ' patternTransform="rotate(45)"><rect width="6" height="6" fill="#ffffff" fill-opacity="0.6"/>'
          '<line x1="0" y1="0" x2="0" y2="6" stroke="#6b6b6b" stroke-width="1.6"/></pattern></defs>\n')
    d.put(f'<rect width="{d.width}" height="{height}" fill="#ffffff"/>\n')
    for p in placed:
        paint(d, p)
        caption(d, p)
    return ''.join(d.out) + '</svg>\n'


def without_virtual(folder):
    """The diamond without `virtual`; main goes, since d1.a would no longer name one field."""
    text = open(os.path.join(layout.TOP, 'diamond/main.cpp')).read().replace('public virtual A', 'public A')
    text = text[:text.index('\nstatic_assert') + 1] + 'D d1;\n'
    path = os.path.join(folder, 'plain.cpp')
    with open(path, 'w') as file:
        file.write(text)
    return path


def render(path, name):
    """Fails, naming the picture, unless rsvg-convert draws it."""
    with tempfile.TemporaryDirectory() as folder:
        done = subprocess.run(['rsvg-convert', '-o', os.path.join(folder, 'render.png'), path],
                              capture_output=True, text=True)
    if done.returncode != 0:
        raise layout.Failure(done.stderr + f'tools/pictures: rsvg-convert does not render {name}')


# registry.json gives each program its picture's bytes a line (16 unless it says otherwise, which
# keeps a four-byte field wide enough for a name such as tech_points on a phone; the diamond takes
# 24, so that its three objects fit on one screen, since its names are short) and its objects.
def objects(program, plain):
    """The objects of PROGRAM's picture, one above the other on one scale, each (source, ABI,
    title); PLAIN is the path of the diamond without `virtual`, which that variant draws."""
    found = []
    for obj in program.pictures:
        if obj.variant not in ('', 'without virtual'):
            raise layout.Failure(f'tools/pictures: registry.json asks for a picture of {program.name} '
                                 f'in a variant that no tool makes: {obj.variant}')
        found.append((plain if obj.variant else program.source, obj.abi, obj.title))
    return found


def write_all(plain, check):
    """Draws every program's picture, NAME/object.svg; with CHECK, only compares. PLAIN is the
    path of the diamond without `virtual`. False if a picture is stale."""
    programs = registry.PROGRAMS.values()
    # Every model of every picture, at once.
    layout.parallel([(layout.model, source, program.cls, abi) for program in programs
                     for source, abi, _ in objects(program, plain)])
    fresh = True
    for program in programs:
        name = f'{program.name}/object.svg'
        svg = draw(program.bytes_per_line, [(layout.model(source, program.cls, abi), title)
                                            for source, abi, title in objects(program, plain)], program)
        path = os.path.join(layout.TOP, name)
        old = open(path).read() if os.path.exists(path) else None
        if check:
            if old is None:
                print(f'tools/pictures: there is no {name}', file=sys.stderr)
                fresh = False
                continue
            if old != svg:
                sys.stdout.writelines(difflib.unified_diff(old.splitlines(True), svg.splitlines(True),
                                                           name, f'{name} as tools/pictures draws it'))
                fresh = False
            render(path, name)
        else:
            with tempfile.NamedTemporaryFile('w', suffix='.svg') as new:
                new.write(svg)
                new.flush()
                render(new.name, name)
            if old != svg:
                with open(path, 'w') as file:
                    file.write(svg)
    if not fresh:
        print('The pictures that tools/pictures draws are stale; run tools/pictures to refresh them.',
              file=sys.stderr)
    return fresh
