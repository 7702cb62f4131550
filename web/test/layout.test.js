// web/layout.js, the page's reader and model of the learner's object, held to
// tools/lib/layout.py and tools/lib/objectview.py byte for byte: over every class of every
// program, and of the fixture of field types, under every ABI, the same two dumps of Clang read
// by each give the same layout, the same probes asked for, the same model and the same rows.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const LayoutModel = require('../layout.js');

const cases = JSON.parse(execFileSync(path.join(__dirname, 'layouts.py'),
  { encoding: 'utf8', maxBuffer: 1 << 30 }));

test('every class under every ABI: the same layout, probes, model and rows as layout.py\'s', () => {
  assert.ok(cases.length >= 100, 'every program\'s classes under every ABI are here');
  for (const c of cases) {
    const where = `${c.program}: ${c.class} under ${c.abi}`;
    const layouts = LayoutModel.read(c.dump);
    assert.deepStrictEqual(LayoutModel.lines(layouts[c.class]), c.lines, `${where}: the layout's lines`);
    assert.strictEqual(LayoutModel.probeText(LayoutModel.probesFor(layouts, c.class)), c.after, `${where}: the probes`);
    if (c.failure) {
      assert.throws(() => LayoutModel.model(layouts, LayoutModel.read(c.probes), c.class, c.abi), LayoutModel.Failure, where);
      continue;
    }
    const model = LayoutModel.model(layouts, LayoutModel.read(c.probes), c.class, c.abi);
    assert.deepStrictEqual(LayoutModel.json(model), c.model, `${where}: the model`);
    if (c.unread) {
      assert.throws(() => LayoutModel.rows(model), LayoutModel.Failure, where);
      assert.ok(LayoutModel.rows(model, { lenient: true }).some((row) => row.unread), `${where}: a row says it is not read`);
    } else {
      assert.deepStrictEqual(LayoutModel.rows(model), c.rows, `${where}: the rows`);
    }
  }
});

test('a field that the page cannot read, and a bit-field, as the tools take them', () => {
  // The dump's rows as Clang prints them: an enum field, then a bit-field.
  const dump = (body, footer) => `\n*** Dumping AST Record Layout\n         0 | struct s\n${body}` +
    `           | [sizeof=${footer}, dsize=${footer}, align=4,\n           |  nvsize=${footer}, nvalign=4]\n\n` +
    `\n*** Dumping AST Record Layout\n         0 | struct layout_probe_0\n         0 |   type field\n` +
    '           | [sizeof=4, dsize=4, align=4,\n           |  nvsize=4, nvalign=4]\n\n' +
    `\n*** Dumping AST Record Layout\n         0 | struct layout_probe_1\n         0 |   type field\n` +
    '           | [sizeof=4, dsize=4, align=4,\n           |  nvsize=4, nvalign=4]\n\n';
  const enumerated = LayoutModel.read(dump('         0 |   enum e kind\n', 4));
  const model = LayoutModel.model(enumerated, enumerated, 's', 'wasm32');
  assert.throws(() => LayoutModel.rows(model), /kind is of type enum e, which the page cannot read/);
  assert.match(LayoutModel.rows(model, { lenient: true })[0].unread, /enum e/);
  const bits = LayoutModel.read(dump('     0:0-3 |   int low\n', 4));
  assert.throws(() => LayoutModel.model(bits, bits, 's', 'wasm32'), /bit-field/);
});
