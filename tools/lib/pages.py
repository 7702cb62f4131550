"""What the web pages say in words: the HTML of a program's page and of the index, the sentences
that tell how wasm32's object differs from the lesson's, and the sentence on the inputs that
libc++ reads otherwise, whose list is CONTRIBUTING's libc++ block.
"""

import html
import os
import re

from registry import TOP, Failure


def libcxx_sentence():
    """The inputs that CONTRIBUTING's libc++ block lists, each as its paragraph begins, in a sentence."""
    text = open(os.path.join(TOP, 'CONTRIBUTING.md')).read()
    block = re.search(r'<!-- platforms libc\+\+:.*?```text\n(.*?)```', text, re.S)
    if not block:
        raise Failure('tools/web: CONTRIBUTING.md has no libc++ block')
    heads = re.findall(r'(?:^|\n\n)([^\n$ ][^\n]*?)[,:] ', block.group(1))
    if not heads:
        raise Failure('tools/web: CONTRIBUTING.md\'s libc++ block lists no input')
    return ('These programs are built with LLVM\'s libc++, which reads a few inputs for a Points '
            f'field otherwise than the GCC build does: {", ".join(heads)}.')


def differences(wasm, native):
    """A sentence, with its link, for each way in which the model WASM of wasm32's object differs
    from NATIVE, x86-64's, which the lesson shows."""
    said = []
    pointers = [span for span in wasm.spans if span.kind.endswith('pointer')]
    native_pointers = [span for span in native.spans if span.kind.endswith('pointer')]
    if pointers and (wasm.size != native.size or pointers[0].size != native_pointers[0].size):
        said.append({
            'text': f'On wasm32 a table pointer takes {pointers[0].size} bytes, not '
                    f'{native_pointers[0].size} as on x86-64, so this {wasm.layout.name} takes '
                    f'{wasm.size} bytes, not the lesson\'s {native.size}, and its rows lie at '
                    'other offsets, as the wasm32 column of',
            'link': 'README.md#the-programs', 'link_text': 'the README\'s table of sizes',
            'after': 'shows.'})
    for part in wasm.parts[1:]:
        other = native.part(part.name).own
        if other.dsize < other.size and part.own.dsize == part.own.size:
            gap = other.size - other.dsize
            said.append({
                'text': f'On wasm32 Clang reuses the tail padding of a base only if the base is no '
                        f'POD by the C++11 definition, and {part.name} is one: its last {gap} bytes '
                        'show here as padding, not tail padding. Nothing of this program is put there '
                        'under either rule, so the bytes are the lesson\'s, as',
                'link': 'marklevel/README.md#when-tail-padding-is-reused',
                'link_text': 'marklevel\'s lesson on tail padding', 'after': 'explains.'})
    return said


def page(name, title):
    title = html.escape(title)
    return f'''<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>{title}</title>
<link rel="stylesheet" href="xterm.css">
<link rel="stylesheet" href="style.css">
</head>
<body>
<header>
<p><a href="index.html">The programs</a></p>
<h1>{title}</h1>
</header>
<main id="page" data-program="{name}">
<noscript><p>This page runs the program with JavaScript; without it, read
<a href="../../{name}/README.md">the lesson</a>.</p></noscript>
</main>
<script src="xterm.js"></script>
<script src="wasi.js"></script>
<script src="{name}.js"></script>
<script src="decode.js"></script>
<script src="page.js"></script>
</body>
</html>
'''


def index(entries, libcxx):
    """The index: for each program, its title, whether it reads, its class and its sizes."""
    items = '\n'.join(
        f'<li><a href="{e["name"]}.html">{html.escape(e["title"])}</a>: '
        f'{"type its answers" if e["reads"] else "it reads nothing"}; its {html.escape(e["class"])} '
        f'takes {e["size"]} bytes on wasm32 ({e["native_size"]} on x86-64)</li>' for e in entries)
    return f'''<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Derivation in small programs</title>
<link rel="stylesheet" href="style.css">
</head>
<body>
<header><h1>Derivation in small programs</h1></header>
<main>
<p>Each page runs one program in a terminal, built for WebAssembly (wasm32), and shows its one
object beside it, byte by byte, as the program's memory holds it at each read.</p>
<ol>
{items}
</ol>
<p>{html.escape(libcxx)} <a href="../../CONTRIBUTING.md#platforms">CONTRIBUTING.md</a> shows
what each gives.</p>
<p>The links to a lesson open its Markdown file in the folder this site was built from
(<code>../../NAME/README.md</code>); a copy of the site published alone has no lessons beside it.</p>
</main>
</body>
</html>
'''
