// The in-page compiler, off the page's thread: Clang and LLD built for WebAssembly
// (@yowasp/clang, copied into the site's clang/ by tools/web). The page sends
// {kind: 'compile', source}, and this worker answers with {kind: 'progress', done, total} while
// the compiler comes, then {kind: 'compiled', ok, messages, dump, wasm}: what Clang said, its
// record-layout dump, and the program linked for wasm32 (null if it did not build). Sent
// {kind: 'layouts', source, after, abis}, it answers {kind: 'laid out', dumps}: the dump of the
// source with AFTER compiled after it, under each ABI's flags. Sent {kind: 'frame', wasm, address},
// it answers {kind: 'framed', text}: llvm-symbolizer's FRAME of that code address.
//
// The compiler's files are kept in the browser's Cache Storage where the page may use it (over
// https, or http from localhost); elsewhere the HTTP cache keeps what the server lets it keep.

const here = new URL('.', import.meta.url);
const networkFetch = globalThis.fetch.bind(globalThis);
const CACHE = 'in-page-clang';
let described = null;
let loaded = null;

async function description() {
  if (!described) described = networkFetch(new URL('clang/compiler.json', here)).then((r) => r.json());
  return described;
}

// fetch, with each of the compiler's files kept under its version, so that a later version is
// fetched anew; bundle.js takes fetch when it is imported, so this comes first.
async function keptFetch(url, options) {
  const { version } = await description();
  if (typeof caches === 'undefined') return networkFetch(url, options);
  const cache = await caches.open(`${CACHE}-${version}`);
  const kept = await cache.match(url);
  if (kept) return kept;
  const response = await networkFetch(url, options);
  if (response.ok) await cache.put(url, response.clone());
  return response;
}
globalThis.fetch = keptFetch;

// The compiler, fetched once with its progress told: its driver would fetch it without telling.
async function compiler() {
  if (!loaded) {
    loaded = import(new URL('clang/bundle.js', here).href).then(async (bundle) => {
      await bundle.runLLVM(null, {}, { fetchProgress: ({ doneLength, totalLength }) =>
        postMessage({ kind: 'progress', done: doneLength, total: totalLength }) });
      return bundle;
    });
  }
  return loaded;
}

function collector() {
  const decoder = new TextDecoder();
  let text = '';
  return {
    stream: (bytes) => { if (bytes) text += decoder.decode(bytes, { stream: true }); },
    get text() { return text; },
  };
}

// Clang on FILES with ARGS, and what it wrote to each stream; a failing run says so.
async function clang(args, files) {
  const { runClang, Exit } = await compiler();
  const out = collector();
  const err = collector();
  try {
    const made = await runClang(['clang++', ...args], files, { stdout: out.stream, stderr: err.stream });
    return { ok: true, out: out.text, messages: err.text, files: made };
  } catch (error) {
    if (error instanceof Exit) return { ok: false, out: out.text, messages: err.text, files: {} };
    throw error;
  }
}

const DUMP = ['-Xclang', '-fdump-record-layouts'];

// The program built for wasm32, with Clang's layout of every record that it lays out.
async function compile({ source }) {
  const { flags, target } = await description();
  const built = await clang([`--target=${target}`, ...flags, ...DUMP, '-o', 'main.wasm', 'main.cpp',
    '-Wl,--export=__stack_pointer'], { 'main.cpp': source });
  const wasm = built.ok ? built.files['main.wasm'] : null;
  postMessage({ kind: 'compiled', ok: built.ok, messages: built.messages, dump: built.out, wasm },
    wasm ? [wasm.buffer] : []);
}

// Clang's layout of the source, with the text AFTER compiled after it, under each ABI asked for
// (its Clang flags); only the dump and the errors are kept.
async function layouts({ source, after, abis }) {
  const dumps = {};
  for (const { abi, args } of abis) {
    const done = await clang([...args, '-std=c++20', '-fno-exceptions', '-fno-color-diagnostics',
      '-fsyntax-only', ...DUMP, 'layout.cpp'], { 'main.cpp': source, 'layout.cpp': `#include "main.cpp"\n${after}` });
    dumps[abi] = { ok: done.ok, dump: done.out, messages: done.messages };
  }
  postMessage({ kind: 'laid out', dumps });
}

// llvm-symbolizer's FRAME answer for the code address ADDRESS of WASM: each local of the
// function there, with its frame offset and size, from the build's DWARF.
async function frame({ wasm, address }) {
  const { runLLVM } = await compiler();
  const out = collector();
  await runLLVM(['llvm-symbolizer', '--obj=main.wasm', `FRAME 0x${address.toString(16)}`], { 'main.wasm': wasm },
    { stdout: out.stream, stderr: out.stream });
  postMessage({ kind: 'framed', text: out.text });
}

onmessage = async ({ data }) => {
  try {
    if (data.kind === 'compile') await compile(data);
    else if (data.kind === 'layouts') await layouts(data);
    else if (data.kind === 'frame') await frame(data);
    else if (data.kind === 'describe') postMessage({ kind: 'described', ...(await description()) });
  } catch (error) {
    postMessage({ kind: 'failed', message: String(error && error.message ? error.message : error) });
  }
};
