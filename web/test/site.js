// What the tests share: the built site's folder, the programs of registry.json with the field
// that each answer fills, each page's program as the page carries it, and the lessons' parts that
// the pages are held to, as tools/lesson reads them.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');
const { execFileSync } = require('node:child_process');

const top = path.resolve(__dirname, '..', '..');
const site = path.join(top, 'build', 'web');
const registry = JSON.parse(fs.readFileSync(path.join(top, 'registry.json'), 'utf8'));
const programs = registry.programs.map((p) => p.name);
const rowOf = Object.fromEntries(registry.programs.map((p) => [p.name, p]));

// The PROGRAM that NAME's page carries, with the module that its module.js carries in base64.
function carried(name) {
  const [data, module] = ['program.js', 'module.js'].map((script) => {
    const file = path.join(site, name, script);
    if (!fs.existsSync(file)) throw new Error(`no ${file}: run tools/web first`);
    return fs.readFileSync(file, 'utf8');
  });
  const sandbox = {};
  vm.runInNewContext(data, sandbox);
  sandbox.PROGRAM.module = new WebAssembly.Module(Buffer.from(/"([A-Za-z0-9+/=]+)"/.exec(module)[1], 'base64'));
  return sandbox.PROGRAM;
}

let lessons = null;
function lesson(name) {
  lessons = lessons || JSON.parse(execFileSync(path.join(top, 'tools', 'lesson'), { encoding: 'utf8' }));
  return lessons[name];
}

// The lesson's console session, a line each.
const session = (name) => lesson(name).session;

// The lesson's bytes block, as {field, bytes: a hex string}, in order.
const lessonBytes = (name) => lesson(name).bytes.map((row) => ({ field: row.field, bytes: row.bytes.join('') }));

// The example input, whole, or null for a program that reads nothing.
function exampleInput(name) {
  const file = rowOf[name].example;
  return file ? fs.readFileSync(path.join(top, file)) : null;
}

// The example input a line each, as typed at the prompts.
function example(name) {
  const input = exampleInput(name);
  return input ? input.toString('utf8').split('\n').filter(Boolean) : [];
}

// The row that each answer fills, in the order the program reads them: sub for sub[0].
const answerRows = (name) => rowOf[name].answers.map((a) => a.field.split('[')[0]);

// Whether the program reads into a Points field, where the libraries read a few inputs otherwise.
const readsPoints = (name) => rowOf[name].answers.some((a) => a.kind === 'points');

// The warning flags that every build asks for.
const warnings = execFileSync(path.join(top, 'tools', 'registry'), ['warnings'], { encoding: 'utf8' })
  .trim().split('\n');

// The inputs on which the wasm build, on wasi-libc, writes otherwise than the native libc++ build.
const wasiReads = JSON.parse(fs.readFileSync(path.join(top, 'web', 'wasi-reads.json'), 'utf8'));

module.exports = {
  top, site, programs, carried, session, lessonBytes, exampleInput, example, answerRows, readsPoints,
  warnings, wasiReads,
};
