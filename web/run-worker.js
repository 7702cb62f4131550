// The learner's program, run off the page's thread under the page's own WASI host (wasi.js: a
// console's standard input and output, no files, no network), so that the page can stop it, or
// end it at its time limit, however it loops. Each run starts the program anew on the lines
// given so far, as the page's replay reading does, and ends at the first read for which none is
// left. The page sends {module, chunks, frame, address, size}; this worker answers
// {status, output, snapshots, taken}: how the run ended, all that it wrote, and the object's
// bytes at each read and write while main was on the call stack, with the lines taken by then.
importScripts('wasi.js');

onmessage = ({ data: { module, chunks, frame, address, size } }) => {
  const output = [];
  const snapshots = [];
  let last = null;
  let next = 0;
  let result;
  try {
    result = ProgramHost.run(module, {
      input: () => (next < chunks.length ? chunks[next++] : undefined),
      write: (fd, bytes) => {
        output.push(bytes);
        if (last && last.kind === 'write') last.text += new TextDecoder().decode(bytes);
      },
      observe: (kind, instance) => {
        last = null;
        if (!ProgramHost.inMain(instance, frame)) return;
        const memory = new Uint8Array(instance.exports.memory.buffer);
        last = { kind, taken: next, text: '', bytes: memory.slice(address, address + size) };
        snapshots.push(last);
      },
    });
  } catch (error) {
    result = { status: 'trap', message: String(error && error.message ? error.message : error) };
  }
  const all = new Uint8Array(output.reduce((n, b) => n + b.length, 0));
  let at = 0;
  for (const b of output) { all.set(b, at); at += b.length; }
  postMessage({ ...result, output: all, snapshots, taken: next });
};
