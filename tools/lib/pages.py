"""What the site says in words and how its pages are framed: the HTML around each rendered page
(the course's links on every page, and on a lesson the program's scripts), the page that shows a
file as text, the sentences that tell how wasm32's object differs from the lesson's, the inputs
that the page offers to try, and the sentences on the inputs that the page's program reads
otherwise: LLVM's libc++ against GCC's library (CONTRIBUTING's libc++ block) and wasi-libc against
glibc (web/wasi-reads.json, which the web tests hold to the two builds).
"""

import html
import json
import os
import posixpath
import re
import string

from registry import TOP, Failure

WASI_READS = os.path.join(TOP, 'web', 'wasi-reads.json')


def libcxx_sentence():
    """The inputs that CONTRIBUTING's libc++ block lists, each as its paragraph begins, in a sentence."""
    text = open(os.path.join(TOP, 'CONTRIBUTING.md')).read()
    block = re.search(r'<!-- platforms libc\+\+:.*?```text\n(.*?)```', text, re.S)
    if not block:
        raise Failure('tools/web: CONTRIBUTING.md has no libc++ block')
    heads = re.findall(r'(?:^|\n\n)([^\n$ ][^\n]*?)[,:] ', block.group(1))
    if not heads:
        raise Failure('tools/web: CONTRIBUTING.md\'s libc++ block lists no input')
    return ('This program is built with LLVM\'s libc++, which reads a few inputs for a Points '
            f'field otherwise than the GCC build that the lesson runs: {", ".join(heads)}.')


def wasi_reads():
    """The inputs on which the page's program, on wasi-libc, writes otherwise than the native
    libc++ build, on glibc, with what each build writes in the lines that differ."""
    with open(WASI_READS) as file:
        return json.load(file)


def wasi_sentence():
    """Where wasi-libc reads or prints otherwise than glibc, from the list that the tests hold."""
    reads = wasi_reads()
    return ('On this page the program runs on wasi-libc, not on glibc as a native build does, and a '
            'few inputs end otherwise: '
            + '; '.join(read['says'].rstrip('.') for read in reads['reads']) + '.')


def differences(wasm, native):
    """A sentence, with the anchor of the heading that it links to, for each way in which the
    model WASM of wasm32's object differs from NATIVE, x86-64's, which the lesson shows."""
    said = []
    pointers = [span for span in wasm.spans if span.kind.endswith('pointer')]
    native_pointers = [span for span in native.spans if span.kind.endswith('pointer')]
    if pointers and (wasm.size != native.size or pointers[0].size != native_pointers[0].size):
        said.append({
            'text': f'On wasm32 a table pointer takes {pointers[0].size} bytes, not '
                    f'{native_pointers[0].size} as on x86-64, so this {wasm.layout.name} takes '
                    f'{wasm.size} bytes, not the lesson\'s {native.size}, and its rows lie at '
                    'other offsets, as the wasm32 column of',
            'page': 'abis.md', 'link_text': 'the table of sizes under each ABI', 'after': 'shows.'})
    for part in wasm.parts[1:]:
        other = native.part(part.name).own
        if other.dsize < other.size and part.own.dsize == part.own.size:
            gap = other.size - other.dsize
            said.append({
                'text': f'On wasm32 Clang reuses the tail padding of a base only if the base is no '
                        f'POD by the C++11 definition, and {part.name} is one: its last {gap} bytes '
                        'show here as padding, not tail padding. Nothing of this program is put there '
                        'under either rule, so the bytes are the lesson\'s, as',
                'anchor': 'when-tail-padding-is-reused',
                'link_text': 'the lesson on tail padding', 'after': 'explains.'})
    return said


# The inputs that the lessons discuss, each put in place of the first example answer of its kind.
TRIES = (
    ('word', 'Ann Lee', 'Ann Lee', 'a name of two words: the second goes to the next read'),
    ('count', '101.7', '101.7', 'a point where a whole number is read'),
    ('points', '1e39', '1e39', 'beyond the largest float'),
    ('word', None, 'a long name', 'a word longer than its field'),
)


def tries(program, model):
    """The runs that the page offers with one click: the example's answers, one changed."""
    answers = program.example_answers()
    made = []
    for kind, text, label, says in TRIES:
        at = next((i for i, answer in enumerate(program.answers) if answer.kind == kind), None)
        if at is None:
            continue
        if text is None:
            member = program.answers[at].member
            size = next(span.size for span in model.spans if span.name == member)
            text = (string.ascii_lowercase * 4)[:size + 6]
            says = f'{len(text)} letters for the {size} bytes of {member}'
        lines = answers[:at] + [text] + answers[at + 1:]
        made.append({'label': label, 'says': says, 'field': program.answers[at].field,
                     'lines': lines})
    return made


def href(from_site, to_site):
    """The link from the site's page FROM_SITE to TO_SITE, both paths in the site."""
    return posixpath.relpath(to_site, posixpath.dirname(from_site) or '.')


# A lesson's program starts to compile while the lesson is read in, on another thread, and
# PROGRAM_MODULE is the promise of it. Over http it streams from its own file; from file://, where a
# page may not fetch, and from a host that answers with a page of its own (HTML, or an error), it
# comes in base64 from a script of its own, which the page is made, and takes keys, without. The
# script's data-src and data-wasm name the two.
LOADER = """
var PROGRAM_MODULE = ((paths) => {
  const carried = () => new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = paths.src;
    script.onload = () => resolve(WebAssembly.compile(window.PROGRAM_BYTES));
    script.onerror = () => reject(new Error('its script did not load'));
    document.head.append(script);
  });
  if (location.protocol === 'file:') return carried();
  return fetch(paths.wasm).then((response) => {
    const type = response.headers.get('Content-Type') || '';
    if (!response.ok || type.startsWith('text/html')) return carried();
    return WebAssembly.compileStreaming(type === 'application/wasm' ? response
      : new Response(response.body, { headers: { 'Content-Type': 'application/wasm' } }));
  }, carried);
})(document.currentScript.dataset);
"""


def frame(site, title, body, lessons, scripts=(), module=None, wasm=None):
    """A page of the site at SITE: the course's links, then BODY; SCRIPTS, the site's files to run,
    after it, and a lesson's program, compiling from the head on: WASM, its module, and MODULE, the
    script that carries it in base64. LESSONS is [(site path, name, title)] in the reading order."""
    wide = module is not None
    up = href(site, 'index.html')
    current = ' aria-current="page"'
    items = '\n'.join(
        f'<li><a href="{href(site, path)}"{current if path == site else ""}>'
        f'{html.escape(name)}</a></li>' for path, name, _ in lessons)
    # In the head, so that they come while the lesson is read in: the program at once, before the
    # style sheets, which would hold it back, and the scripts in order once the lesson is in.
    loads = (f'<script id="module" data-src="{href(site, module)}" data-wasm="{href(site, wasm)}">'
             f'{LOADER}</script>\n') if module else ''
    runs = ''.join(f'<script src="{href(site, script)}" defer></script>\n' for script in scripts)
    css = ''.join(f'<link rel="stylesheet" href="{href(site, sheet)}">\n'
                  for sheet in (('xterm.css',) if scripts else ()) + ('style.css',))
    return f'''<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>{html.escape(title)}</title>
<link rel="icon" href="{href(site, 'favicon.svg')}" type="image/svg+xml">
{loads}{css}{runs}</head>
<body>
<header class="site">
<nav aria-label="The course"><a class="home" href="{up}">Derivation in small programs</a>
<ol class="lessons">
{items}
</ol></nav>
</header>
<div class="{"course" if wide else "page"}">
<main id="lesson" class="lesson">
{body}</main>
{'<aside id="panel" class="panel" aria-label="The program and its object"></aside>' if wide else ''}
</div>
</body>
</html>
'''


def source_body(path, text):
    """The body of the page that shows the project's file PATH, whose HTML is TEXT."""
    return f'<h1><code>{html.escape(path)}</code></h1>\n{text}\n'
