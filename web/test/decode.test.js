// Under node, the page's reading of each field type: a fixture of one field of each type that the
// model gives (fields.cpp), built for wasm32 as a page's program by tools/web --object and run
// with the page's host, shows each field's value as written in its source; a field of a type that
// the page cannot read fails the build; and what the fixture cannot hold, from known bytes.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync, spawnSync } = require('node:child_process');
const { top } = require('./site.js');
const { run } = require('../session.js');
const { valueText } = require('../decode.js');

const web = path.join(top, 'tools', 'web');
const fixture = path.join(__dirname, 'fields.cpp');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'web-decode-'));
test.after(() => fs.rmSync(work, { recursive: true, force: true }));

test('each field of the fixture shows the value that its source gives it', () => {
  const wasm = path.join(work, 'fields.wasm');
  const object = JSON.parse(execFileSync(web, ['--object', fixture, 'fields', 'f', wasm], { encoding: 'utf8' }));
  const ran = run(new WebAssembly.Module(fs.readFileSync(wasm)), Buffer.alloc(0), object);
  assert.strictEqual(ran.stdout, 'set\n');
  const bytes = ran.snapshots[ran.snapshots.length - 1].bytes;
  const at = (label) => '0x' + (object.address + object.rows.find((r) => r.label === label).offset).toString(16);
  const shown = {};
  for (const row of object.rows.filter((r) => r.decode)) {
    shown[row.label] = valueText(row.decode, bytes.subarray(row.offset, row.offset + row.size), object.symbols);
  }
  assert.deepStrictEqual(shown, {
    flag: 'true', flags: '{false, true}', letter: '-56', small: '-2', byte: '200', shorts: '-300', ushorts: '60000', whole: '-70000',
    fixed: '7', count: '4000000000', longs: '-5', ulongs: '4000000001', huge: '-9000000000000000000',
    uhuge: '18000000000000000000', i32: '-7', u64: '9223372036854775808', size: '123',
    points: '85.5', exact: '0.1', wide: '{0.1, -2.5, 1e+4000}',
    at: at('whole'), words: `{${at('word')}, 0x0}`, row: '0x' + (Number(at('grid')) + 12).toString(16),
    call: '0x0', word: '"Sample"', names: '{"ab", "cd"}', grid: '{{1, 2, 3}, {4, 5, 6}}',
    sub: '{85.5, 90, 70}', nest: '{{-1, 2}, {3, 4}}',
  });
});

test('a field of a type that the page cannot read fails the build, naming it', () => {
  const done = spawnSync(web, ['--object', fixture, 'odd', 'o', path.join(work, 'odd.wasm')], { encoding: 'utf8' });
  assert.strictEqual(done.status, 1);
  assert.match(done.stderr, /in is of type struct inner, which the page cannot read/);
});

// No source sets a bool to another byte than 0 or 1, or a float to a NaN, an infinity or a
// negative zero as a constant that reads clearly.
test('bools, negative zeros and floats that are no number, from known bytes', () => {
  const cases = [
    [{ kind: 'bool', size: 1, shape: [3] }, '000102', '{false, true, 2}'],
    [{ kind: 'float', size: 4, shape: [2] }, '00000080' + '00000000', '{-0, 0}'],
    [{ kind: 'float', size: 8, shape: [] }, '0000000000000080', '-0'],
    [{ kind: 'float', size: 16, shape: [] }, '0'.repeat(30) + '80', '-0'],
    [{ kind: 'float', size: 4, shape: [3] }, '0000c07f' + '0000807f' + '000080ff', '{nan, inf, -inf}'],
    [{ kind: 'float', size: 8, shape: [2] }, '000000000000f87f' + '000000000000f0ff', '{nan, -inf}'],
    [{ kind: 'float', size: 16, shape: [2] }, '0'.repeat(28) + 'ff7f' + '0'.repeat(26) + '80ff7f', '{inf, nan}'],
  ];
  for (const [decode, hex, text] of cases) {
    assert.strictEqual(valueText(decode, Buffer.from(hex, 'hex'), []), text, JSON.stringify(decode));
  }
});
