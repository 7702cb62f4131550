"""The project's one list of its programs and one of its ABIs, read from registry.json.

Every tool, test and page that needs to know which programs there are, what each one's object is,
what it reads, or under which ABIs an object is laid out, asks here (CMake reads the same file with
string(JSON), and the web tests read it as JSON). A row that lacks something fails here, naming the
row and what it lacks, before any tool uses it.
"""

import dataclasses
import json
import os

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FILE = os.path.join(TOP, 'registry.json')
KINDS = ('word', 'count', 'points')
FAMILIES = ('itanium', 'microsoft')
# How far apart on the colour wheel two classes' hues stand, in degrees: those of one program, and
# those of any two classes of the project.
HUES_APART_IN_A_PROGRAM = 40
HUES_APART = 10


class Failure(Exception):
    """What a tool says before it exits 1: here, a row of registry.json that the tools cannot use."""


@dataclasses.dataclass(frozen=True)
class Answer:
    field: str    # the field that the answer fills, as sub[0] for an element
    kind: str     # word, count or points: how the program reads it
    prompt: str   # a word for the prompt that asks for it, as the figures name it

    @property
    def member(self):
        """The field's own name: sub for sub[0]."""
        return self.field.split('[', 1)[0]


@dataclasses.dataclass(frozen=True)
class PictureObject:
    abi: str
    title: str
    variant: str = ''   # '' for the program's own code; 'without virtual' for the diamond's


@dataclasses.dataclass(frozen=True)
class Program:
    name: str
    form: str           # its form of derivation, as the lesson's title gives it
    cls: str            # the class of its one object
    object: str         # the object's name in main
    example: object     # the example input's path from the top folder, or None
    answers: tuple      # of Answer, in the order in which the program reads them
    hues: dict          # each class that a picture draws: its hue, in degrees
    conversions: tuple  # the pointer conversions whose distances the lesson shows
    bytes_per_line: int
    pictures: tuple     # of PictureObject, one above the other in the lesson's picture

    @property
    def source(self):
        return f'{self.name}/main.cpp'

    @property
    def lesson(self):
        return f'{self.name}/README.md'

    @property
    def reads(self):
        return bool(self.answers)

    def example_answers(self):
        """The example's answers, a word each, in order; none for a program that reads nothing."""
        if not self.example:
            return []
        with open(os.path.join(TOP, self.example)) as file:
            return file.read().split()


@dataclasses.dataclass(frozen=True)
class ABI:
    name: str      # as the tools name it
    title: str     # as a picture or a side-by-side block heads it
    column: str    # as the README's table of sizes heads it, and a sentence names it
    family: str    # itanium or microsoft: the rules it follows
    where: str     # who follows it
    flags: tuple   # Clang's flags for it, with {"gcc-headers": [...]} and {"asm-headers": "x86"}
    packages: tuple  # the Debian packages that Clang needs for it, beyond clang itself


def _need(row, key, where, kind=None):
    if key not in row:
        raise Failure(f'registry.json: {where} has no "{key}"')
    if kind is not None and not isinstance(row[key], kind):
        raise Failure(f'registry.json: the "{key}" of {where} is not a {kind.__name__}')
    return row[key]


def _program(row, abis):
    name = _need(row, 'name', 'a program', str)
    where = f'the program {name}'
    for key in ('form', 'class', 'object'):
        _need(row, key, where, str)
    answers = []
    for answer in _need(row, 'answers', where, list):
        for key in ('field', 'kind', 'prompt'):
            _need(answer, key, f'an answer of {name}', str)
        if answer['kind'] not in KINDS:
            raise Failure(f'registry.json: {name}\'s answer {answer["field"]} is of kind '
                                f'{answer["kind"]}, not one of {", ".join(KINDS)}')
        answers.append(Answer(answer['field'], answer['kind'], answer['prompt']))
    example = row.get('example')
    if answers and not example:
        raise Failure(f'registry.json: {name} reads answers but names no "example" input')
    if example and not answers:
        raise Failure(f'registry.json: {name} names an example but reads no "answers"')
    if example and not os.path.isfile(os.path.join(TOP, example)):
        raise Failure(f'registry.json: {name}\'s example {example} does not exist')
    hues = _need(row, 'hues', where, dict)
    picture = row.get('picture', {})
    objects = tuple(PictureObject(o['abi'], o['title'], o.get('variant', ''))
                    for o in picture.get('objects', [{'abi': 'itanium-x64', 'title': row['class']}]))
    for obj in objects:
        if obj.abi not in abis:
            raise Failure(f'registry.json: {name}\'s picture names no ABI of the list: {obj.abi}')
    return Program(name, row['form'], row['class'], row['object'], example, tuple(answers),
                   dict(hues), tuple(row.get('conversions', [])),
                   picture.get('bytes_per_line', 16), objects)


def _abi(row):
    name = _need(row, 'name', 'an ABI', str)
    where = f'the ABI {name}'
    for key in ('title', 'column', 'family', 'where'):
        _need(row, key, where, str)
    if row['family'] not in FAMILIES:
        raise Failure(f'registry.json: {name}\'s family is {row["family"]}, not one of '
                            f'{", ".join(FAMILIES)}')
    return ABI(name, row['title'], row['column'], row['family'], row['where'],
               tuple(_need(row, 'flags', where, list)), tuple(_need(row, 'packages', where, list)))


def load(path=FILE):
    """The programs and the ABIs, each a dict by name in the file's order."""
    try:
        with open(path) as file:
            data = json.load(file)
    except (OSError, ValueError) as error:
        raise Failure(f'registry.json: cannot be read: {error}') from None
    abis = {}
    for row in _need(data, 'abis', 'the file', list):
        abi = _abi(row)
        if abi.name in abis:
            raise Failure(f'registry.json: two ABIs named {abi.name}')
        abis[abi.name] = abi
    programs = {}
    for row in _need(data, 'programs', 'the file', list):
        program = _program(row, abis)
        if program.name in programs:
            raise Failure(f'registry.json: two programs named {program.name}')
        programs[program.name] = program
    # A class keeps one colour in every picture, and no two classes share one.
    hue_of = {}
    for program in programs.values():
        for cls, hue in program.hues.items():
            if hue_of.setdefault(cls, hue) != hue:
                raise Failure(f'registry.json: {cls} has the hue {hue} in {program.name} and '
                                    f'{hue_of[cls]} elsewhere; a class keeps one colour')
    for cls, hue in hue_of.items():
        if not isinstance(hue, int) or not 0 <= hue < 360:
            raise Failure(f'registry.json: the hue of {cls} is {hue}, not a whole number of '
                          'degrees from 0 to 359')
    def apart(one, other):
        return min(abs(one - other), 360 - abs(one - other))

    # Two classes of one program, which stand side by side in its picture, stand far apart on the
    # colour wheel; any two classes of the project at least a little.
    for cls, hue in hue_of.items():
        for program in programs.values():
            near = [other for other in program.hues if cls in program.hues and other != cls
                    and apart(hue, hue_of[other]) < HUES_APART_IN_A_PROGRAM]
            if near:
                raise Failure(f'registry.json: {program.name}\'s classes {cls} (hue {hue}) and '
                              f'{near[0]} (hue {hue_of[near[0]]}) are less than '
                              f'{HUES_APART_IN_A_PROGRAM} degrees apart, too alike to tell apart '
                              'in its picture')
        near = [other for other in hue_of if other != cls and apart(hue, hue_of[other]) < HUES_APART]
        if near:
            free = [h for h in range(360) if all(apart(h, t) >= HUES_APART for t in hue_of.values())]
            raise Failure(f'registry.json: {cls} (hue {hue}) and {near[0]} (hue {hue_of[near[0]]}) '
                          f'are less than {HUES_APART} degrees apart; a class keeps a colour of its '
                          f'own (hues still free: {", ".join(map(str, free)) or "none"})')
    return programs, abis


def warnings():
    """The warning flags that every build of the project asks for: the presets' WARNINGS, which
    CMakeLists.txt gives to each target."""
    with open(os.path.join(TOP, 'CMakePresets.json')) as file:
        presets = json.load(file)['configurePresets']
    found = [p['cacheVariables']['WARNINGS'] for p in presets if 'WARNINGS' in p.get('cacheVariables', {})]
    if len(found) != 1:
        raise Failure(f'CMakePresets.json: WARNINGS is set in {len(found)} presets, not in one')
    return found[0].split()


try:
    PROGRAMS, ABIS = load()
except Failure as failure:  # a tool can do nothing without its rows: it says why and stops
    raise SystemExit(str(failure)) from None
