"""What a lesson's editor needs in the site, copied from node_modules at build time so that the
site asks nothing of another host: CodeMirror's ES modules, each under codemirror/ and named in
the import map that the page gives the browser before it imports one (there is no bundler), and
the in-page compiler, @yowasp/clang's generated files under clang/, which the page fetches only
when the learner, asked first, lets it. clang/compiler.json tells the page how big the compiler
is and which flags it compiles with: the project's, as tools/web builds the programs with.
"""

import gzip
import json
import os
import shutil

import registry
from registry import TOP, Failure

# Each module that the editor imports, and each that they import, by the name they import it by;
# the versions are package.json's and the lock file's.
MODULES = {
    '@codemirror/state': '@codemirror/state/dist/index.js',
    '@codemirror/view': '@codemirror/view/dist/index.js',
    '@codemirror/language': '@codemirror/language/dist/index.js',
    '@codemirror/commands': '@codemirror/commands/dist/index.js',
    '@codemirror/lang-cpp': '@codemirror/lang-cpp/dist/index.js',
    '@codemirror/streamparser': '@codemirror/streamparser/dist/index.js',
    '@lezer/common': '@lezer/common/dist/index.js',
    '@lezer/highlight': '@lezer/highlight/dist/index.js',
    '@lezer/lr': '@lezer/lr/dist/index.js',
    '@lezer/cpp': '@lezer/cpp/dist/index.js',
    '@marijn/find-cluster-break': '@marijn/find-cluster-break/src/index.js',
    'style-mod': 'style-mod/src/style-mod.js',
    'w3c-keyname': 'w3c-keyname/index.js',
    'crelt': 'crelt/index.js',
}
CLANG = '@yowasp/clang'
CLANG_FILES = ['bundle.js', 'llvm.core.wasm', 'llvm.core2.wasm', 'llvm.core3.wasm', 'llvm.core4.wasm',
               'llvm-resources.tar']
# The target of the page's programs: this Clang's sysroot is wasi-libc's wasm32-wasip1, the target
# that Clang 14 calls wasm32-wasi. -fno-exceptions and -O0 -g as tools/web builds; the warnings
# are the project's, shown but not made errors, so that a learner's warning never stops a run.
# -mmutable-globals lets the linker export the stack pointer, which tells the page whether main is
# on the call stack.
TARGET = 'wasm32-wasip1'


def flags():
    return ['-std=c++20', '-fno-exceptions', '-mmutable-globals', *registry.warnings(), '-O0', '-g',
            '-fno-color-diagnostics']


def version():
    with open(os.path.join(TOP, 'node_modules', CLANG, 'package.json')) as file:
        return json.load(file)['version']


def missing():
    """The files of node_modules that the editor needs and that are not there."""
    wanted = list(MODULES.values()) + [f'{CLANG}/gen/{name}' for name in CLANG_FILES]
    return [path for path in wanted if not os.path.isfile(os.path.join(TOP, 'node_modules', path))]


def gzipped(path):
    """The bytes of PATH gzipped, as a server that compresses would send it."""
    with open(path, 'rb') as file:
        return len(gzip.compress(file.read(), compresslevel=6))


def install(out, pool):
    """Copy the editor's modules and the compiler into the site at OUT, and describe the compiler
    in clang/compiler.json; the gzipped sizes are worked out on POOL."""
    if missing():
        raise Failure(f'tools/web: no node_modules/{missing()[0]}; run npm ci first')
    imports = {}
    for name, path in MODULES.items():
        site = f'codemirror/{name.replace("@", "").replace("/", "-")}.js'
        os.makedirs(os.path.join(out, 'codemirror'), exist_ok=True)
        shutil.copy(os.path.join(TOP, 'node_modules', path), os.path.join(out, site))
        imports[name] = site
    os.makedirs(os.path.join(out, 'clang'), exist_ok=True)
    sources = [os.path.join(TOP, 'node_modules', CLANG, 'gen', name) for name in CLANG_FILES]
    packed = list(pool.map(gzipped, sources))
    files = []
    for name, source, zipped in zip(CLANG_FILES, sources, packed):
        shutil.copy(source, os.path.join(out, 'clang', name))
        files.append({'name': name, 'bytes': os.path.getsize(source), 'gzipped': zipped})
    with open(os.path.join(out, 'clang', 'compiler.json'), 'w') as file:
        json.dump({'package': CLANG, 'version': version(), 'target': TARGET, 'flags': flags(),
                   'files': files, 'imports': imports}, file, indent=1)
        file.write('\n')
