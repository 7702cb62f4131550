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

  const ERRNO = { success: 0, badf: 8, spipe: 70 };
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
  // Thrown out of the next call that the program makes once Ctrl-C is typed, as a console's
  // signal stops it wherever it is.
  class Interrupt extends Error {
    constructor() { super('interrupted'); }
  }

  // Runs MODULE from its start. options:
  //   input()          the next chunk of standard input, or undefined when none is typed yet
  //   wait()           a promise of the next chunk; given, reads block and run returns a promise
  //   write(fd, bytes) what the program writes to 1 or 2
  //   observe(kind, instance)  called at each read ('read') and write ('write'), before it is
  //                    served, with the instance, whose exports hold its memory and stack pointer
  //   interrupted()    true once the run is to stop
  // It returns how the run ended, {status: 'exit', code}, {status: 'pending'} or
  // {status: 'interrupted'}, or a promise of it; a trap in the program is thrown (or rejects).
  function run(module, options) {
    let instance = null;
    let ended = false;
    let pendingChunk = null; // the rest of a chunk longer than the program's buffer
    const view = () => new DataView(instance.exports.memory.buffer);
    const bytes = () => new Uint8Array(instance.exports.memory.buffer);

    function called(kind) {
      if (options.interrupted && options.interrupted()) throw new Interrupt();
      if (options.observe) options.observe(kind, instance);
    }

    function deliver(chunk, iovs, count, nread) {
      // Whatever does not fit waits for the next read, as a console keeps the rest of a line.
      if (chunk.length === 0) ended = true;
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

    function fdRead(fd, iovs, count, nread) {
      if (fd !== 0) return ERRNO.badf;
      called('read');
      if (pendingChunk) return deliver(pendingChunk, iovs, count, nread);
      if (ended) return deliver(new Uint8Array(0), iovs, count, nread);
      const chunk = options.input();
      if (chunk !== undefined) return deliver(chunk, iovs, count, nread);
      if (!options.wait) throw new Pending();
      return options.wait().then((later) => {
        if (options.interrupted && options.interrupted()) throw new Interrupt();
        return deliver(later, iovs, count, nread);
      });
    }

    const calls = {
      fd_write(fd, iovs, count, nwritten) {
        if (fd !== 1 && fd !== 2) return ERRNO.badf;
        called('write');
        const v = view();
        let total = 0;
        for (let i = 0; i < count; i++) {
          const at = v.getUint32(iovs + 8 * i, true);
          const length = v.getUint32(iovs + 8 * i + 4, true);
          if (length) options.write(fd, bytes().slice(at, at + length));
          total += length;
        }
        view().setUint32(nwritten, total, true);
        return ERRNO.success;
      },
      fd_read: options.wait ? new WebAssembly.Suspending(fdRead) : fdRead,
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
      // No files: no folder is opened to the program, which a newer wasi-libc asks at its start.
      fd_prestat_get() { return ERRNO.badf; },
      fd_prestat_dir_name() { return ERRNO.badf; },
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
    const given = {};
    for (const wanted of WebAssembly.Module.imports(module)) {
      if (wanted.module !== 'wasi_snapshot_preview1' || wanted.kind !== 'function') {
        throw new Error(`the program needs ${wanted.module}.${wanted.name}, which the host lacks`);
      }
      if (!calls[wanted.name]) throw new Error(`the program calls ${wanted.name}, which the host lacks`);
      given[wanted.name] = calls[wanted.name];
    }
    instance = new WebAssembly.Instance(module, { wasi_snapshot_preview1: given });

    const exited = () => ({ status: 'exit', code: 0 });
    const ending = (error) => {
      if (error instanceof Exit) return { status: 'exit', code: error.code };
      if (error instanceof Pending) return { status: 'pending' };
      if (error instanceof Interrupt) return { status: 'interrupted' };
      throw error;
    };
    if (options.wait) return WebAssembly.promising(instance.exports._start)().then(exited, ending);
    try {
      instance.exports._start();
      return exited();
    } catch (error) {
      return ending(error);
    }
  }

  // Whether main is on the call stack of INSTANCE: while the stack pointer is at or below main's
  // frame base FRAME (tools/lib/wasm.py says why).
  function inMain(instance, frame) {
    return instance.exports.__stack_pointer.value <= frame;
  }

  const canBlock = typeof WebAssembly.Suspending === 'function' &&
    typeof WebAssembly.promising === 'function';

  return { run, inMain, canBlock };
});
