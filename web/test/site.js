// What the tests share: the built site's folder, each page's program as the page carries it, and
// the lessons' blocks that the pages are held to.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const top = path.resolve(__dirname, '..', '..');
const site = path.join(top, 'build', 'web');
const programs = ['marklevel', 'markjoin', 'shortlist', 'askrect', 'fixedrect', 'diamond'];

// The PROGRAM that NAME's page carries, with its module compiled.
function carried(name) {
  const file = path.join(site, `${name}.js`);
  if (!fs.existsSync(file)) throw new Error(`no ${file}: run tools/web first`);
  const sandbox = {};
  vm.runInNewContext(fs.readFileSync(file, 'utf8').replace(/^var PROGRAM =/m, 'PROGRAM ='), sandbox);
  const data = sandbox.PROGRAM;
  data.module = new WebAssembly.Module(Buffer.from(data.wasm, 'base64'));
  return data;
}

function readme(name) {
  return fs.readFileSync(path.join(top, name, 'README.md'), 'utf8');
}

// The lesson's first text block: its console session.
function session(name) {
  return /```text\n([\s\S]*?)```/.exec(readme(name))[1].replace(/\n$/, '').split('\n');
}

// The lesson's bytes block, as {field: hex string}, in order.
function lessonBytes(name) {
  const block = new RegExp(`<!-- bytes ${name}:[\\s\\S]*?\`\`\`text\\n([\\s\\S]*?)\`\`\``).exec(readme(name))[1];
  const lines = block.replace(/\n$/, '').split('\n');
  const at = lines[0].indexOf('bytes');
  const end = lines[0].indexOf('value');
  const rows = [];
  for (const line of lines.slice(1)) {
    const head = line.slice(0, at).trim().split(/\s+/);
    const bytes = line.slice(at, end).trim().split(/\s+/).join('');
    if (head[0]) rows.push({ field: head[2], bytes });
    else rows[rows.length - 1].bytes += bytes;
  }
  return rows;
}

function example(name) {
  const file = path.join(top, 'examples', `${name}.txt`);
  return fs.existsSync(file) ? fs.readFileSync(file, 'utf8').split('\n').filter(Boolean) : [];
}

module.exports = { top, site, programs, carried, session, lessonBytes, example };
