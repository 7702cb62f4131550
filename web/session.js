// Runs a program's WebAssembly build under node on a whole input, with the page's host: what it
// writes, and its object's bytes at each read and write while main is on the call stack.
//   node web/session.js WASM INPUT FRAME ADDRESS SIZE   prints {"stdout", "snapshots"} as JSON
'use strict';
const fs = require('node:fs');
const ProgramHost = require('./wasi.js');

// Standard input as a console gives it: one line a read, then the end.
function consoleChunks(input) {
  const chunks = [];
  let from = 0;
  for (let i = 0; i < input.length; i++) {
    if (input[i] === 10) { chunks.push(input.subarray(from, i + 1)); from = i + 1; }
  }
  if (from < input.length) chunks.push(input.subarray(from));
  chunks.push(new Uint8Array(0));
  return chunks;
}

// run(module, input (bytes), {frame, address, size}): {stdout, stderr, code, snapshots: [{kind, bytes}]}
function run(module, input, object) {
  const chunks = consoleChunks(input);
  const out = { 1: [], 2: [] };
  const snapshots = [];
  const result = ProgramHost.run(module, {
    input: () => chunks.shift(),
    write: (fd, bytes) => out[fd].push(Buffer.from(bytes)),
    observe: (kind, instance) => {
      if (!object || !ProgramHost.inMain(instance, object.frame)) return;
      snapshots.push({ kind, bytes: Buffer.from(new Uint8Array(instance.exports.memory.buffer, object.address, object.size)) });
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
  const [wasm, input, frame, address, size] = process.argv.slice(2);
  const module_ = new WebAssembly.Module(fs.readFileSync(wasm));
  const ran = run(module_, fs.readFileSync(input), { frame: Number(frame), address: Number(address), size: Number(size) });
  process.stdout.write(JSON.stringify({
    stdout: ran.stdout, stderr: ran.stderr, code: ran.code,
    snapshots: ran.snapshots.map((s) => ({ kind: s.kind, hex: s.bytes.toString('hex') })),
  }) + '\n');
}
