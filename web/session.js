// Runs a program's WebAssembly build under node on a whole input, with the page's host: what it
// writes, and its object's bytes at each read and write while main is on the call stack.
//   node web/session.js WASM INPUT MAIN ADDRESS SIZE   prints {"stdout", "snapshots"} as JSON
'use strict';
const fs = require('node:fs');
const ProgramHost = require('./wasi.js');

// run(module, input (bytes),  {main, address, size}): {stdout, stderr, code, snapshots: [{kind, bytes}]}
function run(module, text, object) {
  const chunks = ProgramHost.consoleChunks(text);
  const out = { 1: [], 2: [] };
  const snapshots = [];
  let memory = null;
  const result = ProgramHost.runSync(module, {
    input: () => chunks.shift(),
    write: (fd, bytes) => out[fd].push(Buffer.from(bytes)),
    started: (instance) => { memory = instance.exports.memory; },
    observe: (kind) => {
      if (!object || !ProgramHost.onStack(object.main)) return;
      snapshots.push({ kind, bytes: Buffer.from(new Uint8Array(memory.buffer, object.address, object.size)) });
    },
  });
  return {
    stdout: Buffer.concat(out[1]).toString('latin1'),
    stderr: Buffer.concat(out[2]).toString('latin1'),
    code: result.code,
    snapshots,
  };
}

module.exports = { run };

if (require.main === module) {
  const [wasm, input, main, address, size] = process.argv.slice(2);
  const module_ = new WebAssembly.Module(fs.readFileSync(wasm));
  const text = fs.readFileSync(input);
  const ran = run(module_, text, { main: Number(main), address: Number(address), size: Number(size) });
  process.stdout.write(JSON.stringify({
    stdout: ran.stdout, stderr: ran.stderr, code: ran.code,
    snapshots: ran.snapshots.map((s) => ({ kind: s.kind, hex: s.bytes.toString('hex') })),
  }) + '\n');
}
