"""The checks that the pages carry beside their numbers and their sentences, read and run.

A number that a sentence states is followed, with nothing between, by an HTML comment that names
where it stands: `46<!-- model marklevel student dsize -->`. The comment may instead follow the code
span that holds the number (`` `sizeof=48`<!-- ... --> ``) or the word that a hyphen joins to it
(`32-bit<!-- ... -->`). GitHub shows no comment, so the reader sees the sentence alone, and the
check travels with the sentence wherever it is moved. CONTRIBUTING.md gives the grammar;
CHECK_KINDS and SET_KINDS below are its first words.
"""

import concurrent.futures
import dataclasses
import os
import re
import subprocess
import tempfile

import layout
import registry
from registry import TOP, Failure

# The first word of a check of a number; besides these, KIND NAME names a generated block.
CHECK_KINDS = ('model', 'c++', 'code', 'session')
# The first word of a check of a sentence that names a set of the registry's rows.
SET_KINDS = ('under', 'programs', 'packages', 'lists')

# What the prose counts as a number, and the words before one that make it part of a name.
NUMBER = re.compile(r'-?[0-9]+(\.[0-9]+)?(e[-+]?[0-9]+)?')
NAMED_BY = re.compile(r'(Debian|Clang|GCC|libc\+\+|GoogleTest|IEEE|section) $')
COMMENT = re.compile(r'<!--(.*?)-->', re.S)
MARKER = re.compile(r'^ *<!-- ([a-z0-9+-]+) ([^ ]+):')
END = re.compile(r'^ *<!-- end [a-z0-9+-]+ -->$')
# A line that is a comment and nothing else, as a block's marker is, holds no prose; a list item
# starts a paragraph of its own, even with no blank line before it.
WHOLE_COMMENT = re.compile(r'^ *<!--.*--> *$')
LIST_ITEM = re.compile(r'^ *(?:[0-9]+\.|[-*]) ')
# A count of the programs or of the ABIs, in words or in digits: "four reading programs",
# "Four of the programs", "the other four ABIs".
WORDS = ('zero one two three four five six seven eight nine ten eleven twelve thirteen fourteen '
         'fifteen sixteen seventeen eighteen nineteen twenty').split()
# "One of the ABIs" counts nothing.
COUNT = re.compile(r'\b(' + '|'.join(w for w in WORDS if w != 'one') +
                   r'|[0-9]+)((?: [a-z-]+)?|(?: of the)) (programs|ABIs)\b', re.I)


@dataclasses.dataclass
class Place:
    """Where a thing stands on a page, for a message: the page, its line, and the words around."""
    page: str
    line: int
    words: str

    def __str__(self):
        return f'{self.page}:{self.line}: "{self.words}"'


@dataclasses.dataclass
class Comment:
    text: str      # between <!-- and -->, with each line break and its indentation one space
    at: int        # where it stands in its paragraph's plain text
    plain: str     # that plain text, for the list that a check may follow
    place: Place = None
    used: bool = False


@dataclasses.dataclass
class Number:
    text: str
    place: Place
    comments: list  # of Comment: those right after it, after its code span or its hyphened word
    group: tuple    # the numbers of one code span share their comments: (paragraph, span)


class Page:
    """A Markdown page: its generated blocks, its ```text blocks, and its prose, as paragraphs."""

    def __init__(self, path):
        self.path = path
        with open(os.path.join(TOP, path)) as file:
            self.lines = file.read().split('\n')
        self.blocks = {}       # KIND NAME: its lines, without the indentation of a list item
        self.texts = []        # each ```text block at the start of a line, as the tests read them
        self.paragraphs = []   # of [(line number, text)], the prose
        marker, indent, fence, text, paragraph = None, '', False, None, []
        for number, line in enumerate(self.lines, 1):
            if marker is None and not fence and (END.match(line) or MARKER.match(line)
                                                 or line.strip().startswith('```')
                                                 or line.strip() == ''
                                                 or WHOLE_COMMENT.match(line)
                                                 or LIST_ITEM.match(line)):
                if paragraph:
                    self.paragraphs.append(paragraph)
                paragraph = []
            if END.match(line) and not fence:
                marker = None
                continue
            match = MARKER.match(line)
            if match and not fence:
                marker = f'{match.group(1)} {match.group(2)}'
                indent = line[:len(line) - len(line.lstrip(' '))]
                self.blocks.setdefault(marker, [])
                continue
            if line.lstrip().startswith('```'):
                fence = not fence
                if fence and line == '```text':
                    text = []
                elif not fence and text is not None:
                    self.texts.append(text)
                    text = None
                continue
            if fence or marker is not None:
                if marker is not None:
                    self.blocks[marker].append(line.removeprefix(indent))
                if text is not None:
                    text.append(line)
                continue
            if line.strip() and not WHOLE_COMMENT.match(line):
                paragraph.append((number, line))
        if paragraph:
            self.paragraphs.append(paragraph)

    def prose(self):
        """The paragraphs of prose(), read once, so that each comment is one object."""
        if not hasattr(self, '_prose'):
            self._prose = list(self.paragraphs_read())
        return self._prose

    def paragraphs_read(self):
        """Each paragraph as (plain text, the line of each of its characters, its comments): the
        plain text is the paragraph's lines joined by spaces, without its comments and without the
        number of a list item that it begins with."""
        for paragraph in self.paragraphs:
            text, lines = '', []
            for number, line in paragraph:
                if text:
                    text += ' '
                    lines.append(number)
                text += line
                lines += [number] * len(line)
            item = re.match(r' *[0-9]+\. ', text)
            if item:
                text = ' ' * item.end() + text[item.end():]
            plain, plain_lines, comments, at = '', [], [], 0
            for match in COMMENT.finditer(text):
                plain += text[at:match.start()]
                plain_lines += lines[at:match.start()]
                body = re.sub(r'\s*\n\s*', ' ', match.group(1)).strip()
                comments.append(Comment(body, len(plain), None))
                at = match.end()
            plain += text[at:]
            plain_lines += lines[at:]
            for comment in comments:
                comment.plain = plain
                comment.place = self.place(plain, plain_lines, comment.at, 0)
            yield plain, plain_lines, comments

    def place(self, plain, lines, start, length):
        line = lines[min(start, len(lines) - 1)] if lines else 0
        words = re.sub(r'\s+', ' ', plain[max(0, start - 30):start + length + 50]).strip()
        return Place(self.path, line, words)


def pages():
    """Every Markdown page of the project, the README first."""
    found = []
    for folder, subfolders, files in os.walk(TOP):
        subfolders[:] = sorted(s for s in subfolders if s not in ('.git', 'node_modules', 'build'))
        found += [os.path.relpath(os.path.join(folder, name), TOP)
                  for name in sorted(files) if name.endswith('.md')]
    return sorted(found, key=lambda path: (path != 'README.md', path.count('/'), path))


def code_spans(plain):
    """The (start, end) of each code span of a paragraph, its backticks included."""
    return [match.span() for match in re.finditer(r'(`+)(?!`).*?(?<!`)\1(?!`)', plain)]


def numbers(page):
    """Each number of a page's prose, with the comments that follow it."""
    found = []
    for paragraph, (plain, lines, comments) in enumerate(page.prose()):
        spans = code_spans(plain)
        by_place = {}
        for comment in comments:
            by_place.setdefault(comment.at, []).append(comment)
        for match in NUMBER.finditer(plain):
            start, end = match.span()
            before = plain[start - 1:start] if start else ''
            after = plain[end:end + 2]
            if re.match(r'[A-Za-z0-9_+.-]', before) or re.match(r'[A-Za-z_]', after):
                continue
            if NAMED_BY.search(plain[:start]):
                continue
            span = next(((a, b) for a, b in spans if a < start < b), (start, end))
            ends = [span[1]]
            if span == (start, end):
                joined = re.match(r'-[A-Za-z]+', plain[end:])
                if joined:
                    ends.append(end + joined.end())
            following = [c for at in ends for c in by_place.get(at, [])]
            found.append(Number(match.group(0), page.place(plain, lines, start, end - start),
                                following, (page.path, paragraph, span)))
    return found


# --- The checks ---------------------------------------------------------------------------------

@dataclasses.dataclass
class Check:
    kind: str      # model, c++, code, session, block; or under, programs, packages, lists
    words: tuple   # the words that name the place: PROGRAM CLASS ABI... PATH, FILE, KIND NAME
    rest: str      # the pattern, with # for the number, or the expression, or the predicates
    text: str      # the check as written


def parse(text, block_kinds):
    """The checks of a comment, apart by "; " where a check's first word follows; or a Failure
    that says what is wrong with it."""
    if '--' in text:
        raise Failure('holds "--", which ends a comment early where GitHub renders the page; a '
                      'pattern writes -[-]')
    first = '|'.join(re.escape(kind) for kind in CHECK_KINDS + SET_KINDS + tuple(block_kinds))
    found = []
    for piece in re.split(rf';\s+(?=(?:{first})\s)', text):
        kind = piece.split(' ', 1)[0]
        if kind == 'model':
            words = piece.split()[1:]
            if len(words) < 3 or any(';' in word for word in words):
                raise Failure(f'"{piece}" is not model PROGRAM CLASS [ABI...] PATH')
            found.append(Check(kind, tuple(words), '', piece))
        elif kind == 'c++':
            found.append(Check(kind, (), piece[4:].strip(), piece))
        elif kind in ('code', 'session') or kind in block_kinds:
            match = re.match(r'(\S+) (\S+) (.*)$', piece)
            if not match or ('#' not in match.group(3)
                             and not re.search(r' => \S+$', match.group(3))):
                what = {'code': 'FILE', 'session': 'PROGRAM'}.get(kind, 'NAME')
                raise Failure(f'"{piece}" is not {kind} {what} PATTERN, with # for the number in '
                              'the pattern')
            found.append(Check('block' if kind in block_kinds else kind,
                               (match.group(1), match.group(2)), match.group(3), piece))
        elif kind in SET_KINDS:
            match = re.match(r'(\S+)((?: [^ :]+)*)(?:: (.*))?$', piece)
            if not match or (kind not in ('packages', 'lists') and not match.group(3)) or \
                    (kind == 'lists' and match.group(2).strip() != 'abis'):
                raise Failure(f'"{piece}" is not {kind} NAME...: PREDICATE')
            found.append(Check(kind, tuple(match.group(2).split()), (match.group(3) or '').strip(),
                               piece))
        else:
            raise Failure(f'"{piece}" begins with no kind of check: one of '
                          f'{", ".join(CHECK_KINDS + SET_KINDS)} or a block\'s KIND NAME')
    return found


def model_paths(check):
    """(source, class, ABI, path) for each ABI that a model check names; all: every ABI."""
    program, cls, *abis, path = check.words
    if abis == ['all']:
        abis = list(registry.ABIS)
    for abi in abis or ['itanium-x64']:
        yield (f'{program}/main.cpp', cls, abi, path)


def model_value(path):
    """The number at a path of a model, or the Failure that says why there is none."""
    try:
        return layout.value(*path)
    except Failure as why:
        return why
    except StopIteration:  # a part that the object has not
        return Failure(f'no {path[3]} in {path[1]} of {path[0]} for {path[2]}')


def gxx_values(expressions):
    """The value of each C++ expression, as std::cout prints it, in one program built with g++."""
    if not expressions:
        return {}
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, 'probe.cpp')
        with open(source, 'w') as file:
            file.write('#include <cstdint>\n#include <iostream>\n#include <limits>\nint main() {\n')
            for i, expression in enumerate(expressions):
                file.write(f'std::cout << {i} << "\\t" << ({expression}) << "\\n";\n')
            file.write('}\n')
        built = subprocess.run(['g++', '-std=c++20', '-o', os.path.join(work, 'probe'), source],
                               capture_output=True, text=True)
        if built.returncode != 0:
            raise Failure('g++ cannot build the c++ checks:\n' + built.stderr[:2000])
        out = subprocess.run([os.path.join(work, 'probe')], capture_output=True, text=True).stdout
    values = dict(line.split('\t', 1) for line in out.splitlines())
    return {expression: values[str(i)] for i, expression in enumerate(expressions)}


def predicate_holds(predicate, abi, blocks):
    """Whether a predicate of an under check holds for ABI (a row of registry.json):
      all                       every ABI
      family FAMILY             the ABI follows the rules of FAMILY: itanium or microsoft
      shown KIND NAME           the generated block KIND NAME names the ABI: its name, its title
                                or its column, as a whole phrase
      clang [PROGRAM] EXPR      EXPR holds where Clang compiles it for ABI, after PROGRAM/main.cpp
      alike PROGRAM CLASS ABI2  Clang lays out CLASS under ABI row for row as under ABI2
      ir CODE ~ PATTERN         a line of Clang's LLVM IR of CODE for ABI matches PATTERN"""
    kind, _, rest = predicate.partition(' ')
    if kind == 'all':
        return True
    if kind == 'family':
        return registry.ABIS[abi].family == rest
    if kind == 'shown':
        if rest not in blocks:
            raise Failure(f'no page has a block {rest}')
        row = registry.ABIS[abi]
        # A sentence that a block wraps may break a name such as "x86 Visual Studio" at a space.
        text = ' '.join(blocks[rest])
        return any(re.search(r'(?<![\w-])' + r'\s+'.join(map(re.escape, name.split(' '))) + r'(?![\w-])', text)
                   for name in (row.name, row.title, row.column))
    if kind == 'clang':
        program, _, expression = rest.partition(' ')
        head = f'#include "{program}/main.cpp"\n' if program in registry.PROGRAMS else ''
        if not head:
            expression = rest
        # Only the assertion may fail: an expression that Clang cannot compile for the ABI (or
        # headers that it cannot find there) tells nothing of the ABI.
        done = layout.run(['clang++', *layout.flags(abi), '-std=c++20', '-fsyntax-only', '-x',
                           'c++', '-'], input=f'{head}constexpr bool asked = ({expression});\n'
                          'static_assert(asked);\n', cwd=TOP)
        errors = [line for line in done.stderr.splitlines() if 'error:' in line]
        if any('static_assert failed' not in line for line in errors):
            raise Failure(f'Clang cannot compile "{expression}" for {abi}: {errors[0]}')
        return not errors
    if kind == 'alike':
        program, cls, other = rest.split()
        source = f'{program}/main.cpp'
        return layout.layout(source, cls, abi).lines == layout.layout(source, cls, other).lines
    if kind == 'ir':
        code, _, pattern = rest.partition(' ~ ')
        done = layout.run(['clang++', *layout.flags(abi), '-std=c++20', '-S', '-emit-llvm', '-x',
                           'c++', '-', '-o', '-'], input=code + '\n', cwd=TOP)
        if done.returncode != 0:
            raise Failure(f'Clang cannot compile "{code}" for {abi}')
        return any(re.search(pattern, line) for line in done.stdout.splitlines())
    raise Failure(f'no predicate "{predicate}": one of all, family, shown, clang, alike, ir')


def listed_before(plain, at):
    """The code spans of the list that ends right before AT: `a`, `b` and `c`."""
    match = re.search(r'(?:`[^`]+`(?:, |,? and ))*`[^`]+`$', plain[:at])
    return re.findall(r'`([^`]+)`', match.group(0)) if match else []


def sessions(read):
    """Each program's shown lines, as the tests hold them to the program: its lesson's session
    (the lesson's first ```text block) and each run `$ echo '...' | build/default/PROGRAM` of any
    page, its command line with the lines under it."""
    shown = {name: [] for name in registry.PROGRAMS}
    for name, program in registry.PROGRAMS.items():
        if program.lesson in read and read[program.lesson].texts:
            shown[name] += read[program.lesson].texts[0]
    for path in read:
        for block in read[path].texts:
            if not block or not block[0].startswith("$ echo '"):
                continue
            program = None
            for line in block:
                command = re.match(r"\$ echo '.*' \| build/default/(\S+)$", line)
                if command:
                    program = command.group(1)
                if program in shown:
                    shown[program].append(line)
    return shown


class Run:
    """Every check of every page, run: failures collects what fails, a sentence each."""

    def __init__(self):
        self.failures = []
        self.read = {path: Page(path) for path in pages()}
        self.blocks = {}
        for page in self.read.values():
            for key, lines in page.blocks.items():
                self.blocks.setdefault(key, []).extend(lines)
        self.block_kinds = sorted({key.split()[0] for key in self.blocks})
        self.numbers, self.comments, self.checked = [], [], 0
        for page in self.read.values():
            self.numbers += numbers(page)
            self.comments += [comment for _, _, comments in page.prose() for comment in comments]
        self.parsed = {}  # each comment that holds checks: its checks, or None where it is wrong
        for comment in self.comments:
            first = comment.text.split(' ', 1)[0]
            if first in CHECK_KINDS + SET_KINDS or first in self.block_kinds:
                try:
                    self.parsed[id(comment)] = parse(comment.text, self.block_kinds)
                except Failure as why:
                    self.fail(comment.place, f'the check <!-- {comment.text} --> {why}')
                    self.parsed[id(comment)] = None

    def fail(self, place, why):
        self.failures.append(f'{place}: {why}')

    def checks_of(self, comments):
        found = []
        for comment in comments:
            comment.used = True
            if id(comment) not in self.parsed:
                self.fail(comment.place, f'the comment <!-- {comment.text} --> after a number is '
                          'no check; every number of the prose carries one')
                self.parsed[id(comment)] = None
            found += self.parsed.get(id(comment)) or []
        return found

    def run(self):
        groups = {}
        for number in self.numbers:
            groups.setdefault(number.group, []).append(number)
        checks = [(group, self.checks_of(group[0].comments)) for group in groups.values()]
        models = sorted({path for _, found in checks for check in found if check.kind == 'model'
                         for path in model_paths(check)})
        expressions = sorted({check.rest for _, found in checks for check in found
                              if check.kind == 'c++'})
        asks = self.set_checks()
        asked = sorted({(predicate, abi) for _, check in asks if check.kind == 'under'
                        for predicate in check.rest.split(' and ') for abi in registry.ABIS})
        # Clang, g++ and the models at once: each source's dump first, so that no two threads
        # make the same one, then each object's model; the predicates and the c++ values beside.
        with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
            values = pool.submit(gxx_values, expressions)
            answers = {key: pool.submit(predicate_holds, *key, self.blocks) for key in asked}
            dumps = [pool.submit(layout.dump, source, abi)
                     for source, abi in sorted({(path[0], path[2]) for path in models})]
            concurrent.futures.wait(dumps)
            objects = [pool.submit(layout.model, *key)
                       for key in sorted({path[:3] for path in models})]
            concurrent.futures.wait(objects)
            values = dict(zip(models, pool.map(model_value, models)), **values.result())
        self.answers = answers
        shown = sessions(self.read)
        for group, found in checks:
            if not found:
                # A comment that is wrong has said so already.
                if not any(self.parsed.get(id(c), []) is None for c in group[0].comments):
                    for number in group:
                        self.fail(number.place, f'no check follows the number {number.text}')
                continue
            held, failed = set(), len(self.failures)
            for check in found:
                why = None
                for number in group:
                    why = self.holds(check, number.text, values, shown)
                    if why is None:
                        held.add(number.text)
                        break
                if why is not None:
                    self.fail(group[0].place, f'{why} (<!-- {check.text} -->)')
            self.checked += len(found)
            for number in group if len(self.failures) == failed else []:
                if number.text not in held:
                    self.fail(number.place, f'no check of its comment holds for {number.text}')
        self.run_sets()
        self.run_counts()
        for comment in self.comments:
            if not comment.used and any(
                    check.kind not in SET_KINDS for check in self.parsed.get(id(comment)) or []):
                self.fail(comment.place, f'the check <!-- {comment.text} --> follows no number')
        return self.failures

    def holds(self, check, number, values, shown):
        """None if CHECK holds for NUMBER, else why not."""
        if check.kind == 'model':
            for path in model_paths(check):
                if isinstance(values[path], Failure):
                    return str(values[path])
                if str(values[path]) != number:
                    return (f'{path[3]} of {path[1]} in {path[0]} under {path[2]} is '
                            f'{values[path]} in the model, not {number}')
            return None
        if check.kind == 'c++':
            value = values[check.rest]
            return None if value == number else f'{check.rest} is {value}, not {number}'
        if check.kind == 'code':
            path = os.path.join(TOP, check.words[1])
            if not os.path.isfile(path):
                return f'there is no file {check.words[1]}'
            lines, where = open(path).read().split('\n'), f'the file {check.words[1]}'
        elif check.kind == 'session':
            if check.words[1] not in shown:
                return f'there is no program {check.words[1]}'
            lines, where = shown[check.words[1]], f'the session and runs of {check.words[1]}'
        else:
            key = ' '.join(check.words)
            if key not in self.blocks:
                return f'no page has a block {key}'
            lines, where = self.blocks[key], f'the block {key}'
        shown = re.fullmatch(r'(.*) => (\S+)', check.rest)
        entry = re.fullmatch(r'(.*) then # (.*)', check.rest)
        if shown:
            # A line that shows the number in a form of its own, as xorl %edx, %edx shows 0.
            if shown.group(2) != number:
                return (f'the line {shown.group(1)} of {where} stands for {shown.group(2)}, '
                        f'not {number}')
            if any(re.search(shown.group(1), line) for line in lines):
                return None
            return f'no line of {where} matches {shown.group(1)}'
        if entry:
            # The number counts the lines after an anchor, from 0, as a table's entries.
            anchor, pattern = entry.groups()
            if not number.isdigit():
                return f'{number} counts no lines'
            for i, line in enumerate(lines):
                at = i + 1 + int(number)
                if re.search(anchor, line) and at < len(lines) and re.search(pattern, lines[at]):
                    return None
            return f'no line of {where} that matches {pattern} is entry {number} after {anchor}'
        pattern = re.escape(number).join(check.rest.split('#'))
        if any(re.search(pattern, line) for line in lines):
            return None
        return f'no line of {where} matches {pattern}'

    def set_checks(self):
        """The checks of sentences that name rows of registry.json, with their comments."""
        asks = []
        for comment in self.comments:
            for check in self.parsed.get(id(comment)) or []:
                if check.kind in SET_KINDS:
                    comment.used = True
                    asks.append((comment, check))
        return asks

    def answer(self, predicate, abi):
        """Whether PREDICATE holds under ABI, as run(); a Failure if it cannot be told."""
        return self.answers[(predicate, abi)].result()

    def run_sets(self):
        """The checks of sentences that name rows of registry.json: each names the rows for which
        its predicates hold, evaluated under every row of registry.json, and no other."""
        asks = self.set_checks()
        for comment, check in asks:
            named = list(check.words)
            # The message names the sentence: its words up to the check.
            head = comment.plain[:comment.at]
            start = head.rfind('. ') + 1
            words = re.sub(r'\s+', ' ', head[start:]).strip()
            comment.place.words = words if len(words) <= 110 else '…' + words[-110:]
            if check.kind == 'lists':
                written = listed_before(comment.plain, comment.at)
                if written != list(registry.ABIS):
                    self.fail(comment.place, 'the list before it names '
                              f'{", ".join(written) or "nothing"}; '
                              f'registry.json\'s ABIs are {", ".join(registry.ABIS)}')
                continue
            if check.kind == 'under':
                rows = registry.ABIS
                try:
                    found = [abi for abi in rows
                             if all(self.answer(p, abi) for p in check.rest.split(' and '))]
                except Failure as why:
                    self.fail(comment.place, f'{why} (<!-- {check.text} -->)')
                    continue
            elif check.kind == 'programs':
                rows = registry.PROGRAMS
                if check.rest not in ('all', 'reads'):
                    self.fail(comment.place,
                              f'no predicate "{check.rest}" of programs: all or reads')
                    continue
                found = [name for name, program in rows.items()
                         if check.rest == 'all' or program.reads]
            else:
                rows = {p for abi in registry.ABIS.values() for p in abi.packages}
                found = sorted(rows)
                named = sorted(named)
            noun = 'ABIs' if check.kind == 'under' else check.kind
            unknown = [name for name in named if name not in rows]
            if unknown:
                self.fail(comment.place, f'registry.json has no {noun[:-1]} {", ".join(unknown)}')
            elif sorted(found) != sorted(named):
                self.fail(comment.place, f'the sentence names the {noun} {", ".join(named)}, '
                          f'but under registry.json {check.rest or "the rows of the ABIs"} gives '
                          f'{", ".join(found) or "none"} (<!-- {check.text} -->)')
            self.checked += 1

    def run_counts(self):
        """A count of the programs or of the ABIs, in words or in digits, carries a check of the
        set that it counts; the count of all of them is never written by hand."""
        for page in self.read.values():
            for plain, lines, comments in page.prose():
                at_place = {comment.at: comment for comment in comments}
                for match in COUNT.finditer(plain):
                    near = [at_place[at] for at in (match.end(1), match.end()) if at in at_place]
                    sets = [check for comment in near
                            for check in self.parsed.get(id(comment)) or []
                            if check.kind in ('programs', 'under')]
                    place = page.place(plain, lines, match.start(), match.end() - match.start())
                    if not sets:
                        self.fail(place, f'"{match.group(0)}" counts {match.group(3)} by hand, '
                                  'without a check of the set it counts beside it')
                    elif any(check.rest == 'all' for check in sets):
                        self.fail(place, f'"{match.group(0)}" counts all the {match.group(3)}, '
                                  'which no page writes by hand: a generated block says it')
