// The few WASI calls that the programs make, for the page and for node alike. Standard input
// behaves as a console's: a read gets at most one line, Ctrl-D on an empty line ends the input,
// and the host asks its owner for each line through `input`, which either returns one at once
// (a Uint8Array; an empty one for the end of input), or returns undefined when none is typed yet.
// Where the browser can suspend a WebAssembly call (JavaScript Promise Integration), `wait`
// returns a promise of the next line, and the program truly blocks; otherwise the host throws
// Pending, and the page runs the program again from the start once more is typed.
(function (root, make) {
  if (typeof module === 'object' && module.exports) module.exports = make();
  else root.ProgramHost = make();
})(typeof globalThis !== 'undefined' ? globalThis : this, function () {
  'use strict';

  const ERRNO = { success: 0, badf: 8, inval: 28, nosys: 52, spipe: 70 };
  const FILETYPE_CHARACTER_DEVICE = 2;
  // A console's rights: everything but seek and tell, which is how wasi-libc's isatty knows one.
  const RIGHTS_FD_SEEK = 1n << 2n;
  const RIGHTS_FD_TELL = 1n << 5n;
  const CONSOLE_RIGHTS = ((1n << 64n) - 1n) & ~RIGHTS_FD_SEEK & ~RIGHTS_FD_TELL;

  class Exit extends Error {
    constructor(code) { super(`exit ${code}`); this.code = code; }
  }
  // Thrown out of a read for which nothing is typed yet: the run stops there.
  class Pending extends Error {
    constructor() { super('waiting for input'); }
  }

  // A host for one run. options:
  //   input()          the next chunk of standard input, or undefined when none is typed yet
  //   wait()           a promise of the next chunk (blocking runs only)
  //   write(fd, bytes) what the program writes to 1 or 2
  //   observe(kind)    called at each read ('read') and write ('write'), before it is served
  function create(options) {
    let memory = null;
    let ended = false;
    let pendingChunk = null; // the rest of a chunk longer than the program's buffer
    const view = () => new DataView(memory.buffer);
    const bytes = () => new Uint8Array(memory.buffer);

    function gather(iovs, count) {
      const v = view();
      const parts = [];
      for (let i = 0; i < count; i++) {
        const at = v.getUint32(iovs + 8 * i, true);
        const length = v.getUint32(iovs + 8 * i + 4, true);
        parts.push(bytes().slice(at, at + length));
      }
      return parts;
    }

    function deliver(chunk, iovs, count, nread) {
      // Whatever does not fit waits for the next read, as a console keeps the rest of a line.
      const v = view();
      let given = 0;
      for (let i = 0; i < count && given < chunk.length; i++) {
        const at = v.getUint32(iovs + 8 * i, true);
        const length = v.getUint32(iovs + 8 * i + 4, true);
        const piece = chunk.subarray(given, given + length);
        bytes().set(piece, at);
        given += piece.length;
      }
      pendingChunk = given < chunk.length ? chunk.slice(given) : null;
      view().setUint32(nread, given, true);
      return ERRNO.success;
    }

    function take(chunk, iovs, count, nread) {
      if (chunk.length === 0) ended = true;
      return deliver(chunk, iovs, count, nread);
    }

    function fdRead(fd, iovs, count, nread) {
      if (fd !== 0) return ERRNO.badf;
      if (options.observe) options.observe('read');
      if (pendingChunk) return deliver(pendingChunk, iovs, count, nread);
      if (ended) return deliver(new Uint8Array(0), iovs, count, nread);
      const chunk = options.input();
      if (chunk === undefined) throw new Pending();
      return take(chunk, iovs, count, nread);
    }

    async function fdReadBlocking(fd, iovs, count, nread) {
      if (fd !== 0) return ERRNO.badf;
      if (options.observe) options.observe('read');
      if (pendingChunk) return deliver(pendingChunk, iovs, count, nread);
      if (ended) return deliver(new Uint8Array(0), iovs, count, nread);
      let chunk = options.input();
      if (chunk === undefined) chunk = await options.wait();
      return take(chunk, iovs, count, nread);
    }

    const calls = {
      fd_write(fd, iovs, count, nwritten) {
        if (fd !== 1 && fd !== 2) return ERRNO.badf;
        if (options.observe) options.observe('write');
        const parts = gather(iovs, count);
        let total = 0;
        for (const part of parts) {
          if (part.length) options.write(fd, part);
          total += part.length;
        }
        view().setUint32(nwritten, total, true);
        return ERRNO.success;
      },
      fd_read: fdRead,
      fd_fdstat_get(fd, at) {
        if (fd > 2) return ERRNO.badf;
        const v = view();
        v.setUint8(at, FILETYPE_CHARACTER_DEVICE);
        v.setUint16(at + 2, 0, true);
        v.setBigUint64(at + 8, CONSOLE_RIGHTS, true);
        v.setBigUint64(at + 16, CONSOLE_RIGHTS, true);
        return ERRNO.success;
      },
      fd_seek() { return ERRNO.spipe; },
      fd_close() { return ERRNO.success; },
      environ_sizes_get(count, size) {
        view().setUint32(count, 0, true);
        view().setUint32(size, 0, true);
        return ERRNO.success;
      },
      environ_get() { return ERRNO.success; },
      args_sizes_get(count, size) {
        view().setUint32(count, 0, true);
        view().setUint32(size, 0, true);
        return ERRNO.success;
      },
      args_get() { return ERRNO.success; },
      proc_exit(code) { throw new Exit(code); },
    };

    // The imports that MODULE asks for; a call it makes that is not here fails loudly.
    function imports(module, blocking) {
      const given = {};
      for (const wanted of WebAssembly.Module.imports(module)) {
        if (wanted.module !== 'wasi_snapshot_preview1' || wanted.kind !== 'function') {
          throw new Error(`the program needs ${wanted.module}.${wanted.name}, which the host lacks`);
        }
        let call = calls[wanted.name];
        if (!call) throw new Error(`the program calls ${wanted.name}, which the host lacks`);
        if (wanted.name === 'fd_read' && blocking) call = new WebAssembly.Suspending(fdReadBlocking);
        given[wanted.name] = call;
      }
      return { wasi_snapshot_preview1: given };
    }

    return {
      imports,
      bind(instance) { memory = instance.exports.memory; },
      get memory() { return memory; },
    };
  }

  // Runs MODULE to its end or to its first read with nothing typed; returns how it ended:
  // {status: 'exit', code} or {status: 'pending'}.
  function runSync(module, options) {
    const host = create(options);
    const instance = new WebAssembly.Instance(module, host.imports(module, false));
    host.bind(instance);
    if (options.started) options.started(instance);
    return finish(() => { instance.exports._start(); });
  }

  // The same, with reads that wait for `wait`: resolves once the program ends.
  async function runBlocking(module, options) {
    const host = create(options);
    const instance = new WebAssembly.Instance(module, host.imports(module, true));
    host.bind(instance);
    if (options.started) options.started(instance);
    const start = WebAssembly.promising(instance.exports._start);
    try {
      await start();
      return { status: 'exit', code: 0 };
    } catch (error) {
      return ended(error);
    }
  }

  function finish(run) {
    try {
      run();
      return { status: 'exit', code: 0 };
    } catch (error) {
      return ended(error);
    }
  }

  function ended(error) {
    if (error instanceof Exit) return { status: 'exit', code: error.code };
    if (error instanceof Pending) return { status: 'pending' };
    throw error;
  }

  // Whether the function of INDEX is on the call stack now: V8 and SpiderMonkey name a frame of a
  // module without names wasm-function[INDEX].
  function onStack(index) {
    const limit = Error.stackTraceLimit;
    Error.stackTraceLimit = Infinity;
    const stack = String(new Error().stack);
    Error.stackTraceLimit = limit;
    return stack.includes(`wasm-function[${index}]`);
  }

  // Standard input as a console gives it: one line a read, then the end.
  function consoleChunks(input) {
    const encoded = typeof input === 'string' ? new TextEncoder().encode(input) : input;
    const chunks = [];
    let from = 0;
    for (let i = 0; i < encoded.length; i++) {
      if (encoded[i] === 10) { chunks.push(encoded.slice(from, i + 1)); from = i + 1; }
    }
    if (from < encoded.length) chunks.push(encoded.slice(from));
    chunks.push(new Uint8Array(0));
    return chunks;
  }

  const canBlock = typeof WebAssembly.Suspending === 'function' &&
    typeof WebAssembly.promising === 'function';

  return { create, runSync, runBlocking, canBlock, onStack, consoleChunks, Exit, Pending };
});
