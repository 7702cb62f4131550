// Where main keeps the learner's object in a build made in the page: main's frame base, from the
// stack pointer's first value and the frame's size that main's prologue takes from it, and the
// variable's offset from that base, from the build's own DWARF as llvm-symbolizer's FRAME command
// prints it. tools/lib/wasm.py finds the lesson's programs' objects so, from llvm-dwarfdump,
// which the in-page LLVM lacks; main is on the call stack while the exported stack pointer stands
// at or below that base (wasm.py says why).
(function (root, make) {
  if (typeof module === 'object' && module.exports) module.exports = make();
  else root.WasmFrame = make();
})(typeof globalThis !== 'undefined' ? globalThis : this, function () {
  'use strict';

  function leb(bytes, at, signed = false) {
    let result = 0n;
    let shift = 0n;
    for (;;) {
      const byte = bytes[at++];
      result |= BigInt(byte & 0x7f) << shift;
      shift += 7n;
      if (!(byte & 0x80)) {
        if (signed && byte & 0x40) result -= 1n << shift;
        return [Number(result), at];
      }
    }
  }
  const name = (bytes, at) => {
    const [length, from] = leb(bytes, at);
    return [new TextDecoder().decode(bytes.subarray(from, from + length)), from + length];
  };

  // The module's function imports, each defined function's body (its offset in the code section,
  // which DWARF's addresses count from, and where it lies in the file), the function names, and
  // the first value of each global.
  function facts(bytes) {
    const found = { imports: 0, bodies: [], names: {}, globals: [] };
    let at = 8;
    while (at < bytes.length) {
      const section = bytes[at++];
      let size;
      [size, at] = leb(bytes, at);
      const body = at;
      const end = at + size;
      let p = body;
      let count;
      if (section === 2) {
        [count, p] = leb(bytes, p);
        for (let i = 0; i < count; i++) {
          [, p] = name(bytes, p);
          [, p] = name(bytes, p);
          const kind = bytes[p++];
          if (kind === 0) { found.imports++; [, p] = leb(bytes, p); } else if (kind === 1) { p += 1; const flags = bytes[p++]; [, p] = leb(bytes, p); if (flags & 1) [, p] = leb(bytes, p); } else if (kind === 2) { const flags = bytes[p++]; [, p] = leb(bytes, p); if (flags & 1) [, p] = leb(bytes, p); } else { p += 2; }
        }
      } else if (section === 6) {
        [count, p] = leb(bytes, p);
        for (let i = 0; i < count; i++) {
          p += 2; // value type, mutability
          let value = null;
          if (bytes[p] === 0x41) [value, p] = leb(bytes, p + 1, true);
          else while (bytes[p] !== 0x0b) p++;
          found.globals.push(value);
          p += 1; // end
        }
      } else if (section === 10) {
        [count, p] = leb(bytes, p);
        for (let i = 0; i < count; i++) {
          let length;
          [length, p] = leb(bytes, p);
          found.bodies.push({ offset: p - body, start: p, end: p + length });
          p += length;
        }
      } else if (section === 0) {
        let title;
        [title, p] = name(bytes, p);
        if (title === 'name') {
          while (p < end) {
            const kind = bytes[p++];
            let length;
            [length, p] = leb(bytes, p);
            if (kind === 1) {
              let q;
              [count, q] = leb(bytes, p);
              for (let i = 0; i < count; i++) {
                let index;
                let text;
                [index, q] = leb(bytes, q);
                [text, q] = name(bytes, q);
                found.names[index] = text;
              }
            }
            p += length;
          }
        }
      }
      at = end;
    }
    return found;
  }

  // The function that C++'s main is compiled to, as wasi-libc's start code names it.
  const MAINS = ['__original_main', '__main_void', '__main_argc_argv', 'main'];
  function mainBody(found) {
    for (const wanted of MAINS) {
      const index = Object.keys(found.names).find((i) => found.names[i] === wanted);
      if (index !== undefined && Number(index) >= found.imports) return { name: wanted, ...found.bodies[Number(index) - found.imports] };
    }
    return null;
  }

  // main's frame: the prologue lowers the stack pointer (global 0) by the frame's size into a
  // local, main's frame base, and sets the stack pointer to it, so that what main calls lies below.
  function frameBase(bytes, found, body) {
    let p = body.start;
    let groups;
    [groups, p] = leb(bytes, p);
    for (let i = 0; i < groups; i++) { [, p] = leb(bytes, p); p += 1; }
    const op = (code) => { if (bytes[p] !== code) return null; let v; [v, p] = leb(bytes, p + 1, code === 0x41); return v; };
    const sp = op(0x23);
    const size = op(0x41);
    const sub = bytes[p] === 0x6b ? (p += 1, true) : false;
    const local = op(0x21);
    const again = op(0x20);
    const set = op(0x24);
    if (sp !== 0 || size === null || !sub || local === null || again !== local || set !== 0 || found.globals[0] === null) {
      return null;
    }
    return { base: found.globals[0] - size, size, local };
  }

  // llvm-symbolizer's FRAME answer: for each local of the function, its function, name, place,
  // and its frame offset and size.
  function locals(text) {
    return text.split('\n\n').map((block) => block.split('\n')).filter((l) => l.length >= 4).map(([fn, variable, place, numbers]) => {
      const [offset, size] = numbers.split(' ');
      return { function: fn, name: variable, place, offset: offset === '??' ? null : Number(offset), size: Number(size) };
    });
  }

  return { facts, mainBody, frameBase, locals };
});
