// Under node, each page's program prints what the native libc++ build prints: on the example
// input and on the property test's generated inputs (the same standard library, so the same
// bytes; the GCC build reads some numbers otherwise, as CONTRIBUTING's libc++ block lists); and
// on the inputs of web/wasi-reads.json, where wasi-libc and glibc part, it writes otherwise in
// the lines recorded there and in no other.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync, spawnSync } = require('node:child_process');
const { top, programs, carried, exampleInput, warnings, wasiReads } = require('./site.js');
const { run } = require('../session.js');

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'web-programs-'));
test.after(() => fs.rmSync(work, { recursive: true, force: true }));

const flags = ['-std=c++20', '-O2', ...warnings, '-Werror'];
function native(name) {
  const binary = path.join(work, name);
  execFileSync('clang++', [...flags, '-stdlib=libc++', '-o', binary, path.join(top, name, 'main.cpp')]);
  return binary;
}

function generated() {
  const maker = path.join(work, 'inputs');
  execFileSync('g++', ['-std=c++20', '-o', maker, path.join(__dirname, 'inputs.cpp')]);
  return execFileSync(maker, { encoding: 'utf8' }).trim().split('\n').map((hex) => Buffer.from(hex, 'hex'));
}

// The two runs of INPUT, each as its lines.
function both(binary, module, input) {
  const expected = spawnSync(binary, { input });
  const got = run(module, input, null);
  const shown = JSON.stringify(input.toString('latin1'));
  assert.strictEqual(got.stderr, '', `wrote to standard error on ${shown}`);
  assert.strictEqual(got.code, 0, `ended with ${got.code} on ${shown}`);
  return [expected.stdout.toString('latin1').split('\n'), got.stdout.split('\n')];
}

test('each program prints what the native libc++ build prints', async (t) => {
  const inputs = generated();
  await Promise.all(programs.map((name) => t.test(name, () => {
    const binary = native(name);
    const { module } = carried(name);
    const example = exampleInput(name);
    // A program that reads nothing gets no input, and nothing more.
    const cases = example ? [example, ...inputs] : [Buffer.alloc(0)];
    for (const input of cases) {
      const [expected, got] = both(binary, module, input);
      assert.deepStrictEqual(got, expected, `${name} on ${JSON.stringify(input.toString('latin1'))}`);
    }
  })));
});

test('where wasi-libc and glibc part, the two builds differ in the recorded lines alone', () => {
  const binary = native(wasiReads.program);
  const { module } = carried(wasiReads.program);
  const found = wasiReads.reads.map((read) => {
    const [natively, onWasm] = both(binary, module, Buffer.from(read.input + '\n'));
    assert.strictEqual(natively.length, onWasm.length, read.input);
    const apart = natively.map((_, i) => i).filter((i) => natively[i] !== onWasm[i]);
    return { ...read, native: apart.map((i) => natively[i]), wasm: apart.map((i) => onWasm[i]) };
  });
  assert.deepStrictEqual(found, wasiReads.reads, 'web/wasi-reads.json records other lines than the builds write');
});
