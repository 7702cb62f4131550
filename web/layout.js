// The learner's object, for the page's editor: tools/lib/layout.py's reader of Clang's
// record-layout dump and its model of an object, and the page's rows of it
// (tools/lib/objectview.py, tools/lib/decoding.py), written again for the browser, which has no
// Python. The web tests hold every function here to its Python original, byte for byte, over
// every class of every program under every ABI (web/test/layout.test.js), so that the two stay
// one model: a change to one that the other does not make fails them.
(function (root, make) {
  if (typeof module === 'object' && module.exports) module.exports = make();
  else root.LayoutModel = make();
})(typeof globalThis !== 'undefined' ? globalThis : this, function () {
  'use strict';

  class Failure extends Error {}

  // --- The reader of Clang's dump (layout.py's read) -----------------------------------------

  const ROW = /^( *\S*) \| ( *)(.*)$/;
  const RECORD = /^(?:class|struct|union) (.*)$/;

  function read(dump) {
    const layouts = {};
    for (const record of dump.split('*** Dumping AST Record Layout\n').slice(1)) {
      const lines = record.split('\n\n')[0].split('\n');
      const head = ROW.exec(lines[0]);
      let name = head ? RECORD.exec(head[3]) : null;
      if (name && name[1].endsWith(' (empty)')) name = RECORD.exec(head[3].slice(0, -' (empty)'.length));
      if (!name || Object.hasOwn(layouts, name[1])) continue;
      const rows = [];
      const footer = [];
      let skip = null;
      for (let line of lines) {
        const match = ROW.exec(line);
        if (!match) continue;
        if (!match[1].trim()) {
          footer.push(line);
          continue;
        }
        const depth = Math.floor(match[2].length / 2);
        if (skip !== null && depth > skip) continue;
        skip = null;
        let text = match[3];
        // What a standard-library member holds inside is the library's, not the lesson's.
        if (rows.length && /^(class|struct) std::/.test(text)) {
          text = text.replace(/^(class|struct) /, '');
          line = match[1] + ' | ' + match[2] + text;
          skip = depth;
        }
        const offset = match[1].trim();
        rows.push({ offset: /^\d+$/.test(offset) ? Number(offset) : null, depth, text, line });
      }
      const numbers = {};
      for (const [, key, value] of footer.join(' ').matchAll(/(\w+)=(\d+)/g)) numbers[key] = Number(value);
      layouts[name[1]] = { name: name[1], rows, footer, size: numbers.sizeof, align: numbers.align,
        dsize: 'dsize' in numbers ? numbers.dsize : null, nvsize: numbers.nvsize, nvalign: numbers.nvalign };
    }
    return layouts;
  }

  const lines = (layout) => [...layout.rows.map((row) => row.line), ...layout.footer];

  // --- The model of an object (layout.py's model) --------------------------------------------

  const PART = /^(?:class|struct) (\S+)(?: \((primary base|base|virtual base)\))?(?: \(empty\))?$/;
  const POINTER = /^\((\S+) (vtable|vbtable) pointer\)$/;

  function members(layout) {
    const parts = [];
    const held = [];
    const stack = [];
    let inside = null;
    for (const row of layout.rows) {
      if (row.offset === null) throw new Failure(`a bit-field row, which the page does not model: ${row.line}`);
      if (inside !== null && row.depth > inside) continue;
      inside = null;
      stack.length = Math.min(stack.length, row.depth);
      const part = PART.exec(row.text);
      if (part && (row.depth === 0 || part[2])) {
        if ((row.depth === 0) === Boolean(part[2])) throw new Failure(`a part that is neither the object nor a base: ${row.line}`);
        parts.push([part[1], part[2] || 'object', row.offset, row.depth]);
        stack.push(part[1]);
      } else {
        held.push([row, stack[stack.length - 1]]);
        inside = row.depth;
      }
    }
    return [parts, held];
  }

  function fieldType(text) {
    const match = /^(.*) (\S+)$/.exec(text.endsWith(' (empty)') ? text.slice(0, -' (empty)'.length) : text);
    return [match[1], match[2]];
  }

  const asWritten = (dumped) => dumped.replace(/\b_Bool\b/g, 'bool').replace(/\b(?:struct|class) (?=[\w:]*::\*)/g, '');

  function probeText(types) {
    return types.map((t, i) => `struct layout_probe_${i} { using type = ${asWritten(t)}; type field; };\n` +
      `static_assert(sizeof(layout_probe_${i}) > 0);\n`).join('');
  }

  // What the page compiles after the source to model NAME: a probe of each field type, whose
  // size Clang gives, and the void* that a table pointer takes, as layout.py's sizes() has it.
  function probesFor(layouts, name) {
    const own = layouts[name];
    if (!own) throw new Failure(`Clang printed no layout of ${name}`);
    const [, held] = members(own);
    const types = [...new Set(held.filter(([row]) => !POINTER.test(row.text)).map(([row]) => fieldType(row.text)[0]))]
      .sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
    return [...types, 'void*'];
  }

  // The object of class NAME: LAYOUTS is read() of the source's dump, PROBED read() of the dump of
  // the source with probeText(probesFor(LAYOUTS, NAME)) after it.
  function model(layouts, probed, name, abi) {
    const own = layouts[name];
    if (!own) throw new Failure(`Clang printed no layout of ${name}`);
    const [found, held] = members(own);
    const every = probesFor(layouts, name);
    const sizeOf = {};
    every.forEach((t, i) => {
      const probe = probed[`layout_probe_${i}`];
      if (!probe) throw new Failure(`Clang printed no layout of the probe of ${t}`);
      sizeOf[t] = probe.size;
    });
    const parts = found.map(([part, kind, offset, depth]) => {
      const layout = layouts[part] || probed[part];
      if (!layout) throw new Failure(`Clang printed no layout of ${part}`);
      return { name: part, kind, offset, depth, own: layout,
        end: offset + (kind === 'object' ? layout.size : layout.nvsize) };
    });

    const spans = [];
    for (const [row, holder] of held) {
      const pointer = POINTER.exec(row.text);
      if (pointer) {
        spans.push(span(row.offset, sizeOf['void*'], `${pointer[2]} pointer`, `${pointer[1]} ${pointer[2]} pointer`, '', holder, row.depth));
      } else {
        const [kind, field] = fieldType(row.text);
        spans.push(span(row.offset, sizeOf[kind], 'field', field, kind, holder, row.depth));
      }
    }
    spans.sort((a, b) => a.offset - b.offset);

    const ends = new Set(parts.slice(1).filter((p) => p.own.dsize !== null && p.own.dsize < p.own.size)
      .map((p) => p.offset + p.own.dsize));
    const all = [];
    let at = 0;
    for (const s of [...spans, span(own.size, 0, 'end')]) {
      if (s.offset < at) throw new Failure(`${label(s)} at ${s.offset} overlaps what ends at ${at}, in ${name} for ${abi}`);
      if (s.offset > at) {
        const tail = s.offset === own.size || ends.has(at);
        all.push(span(at, s.offset - at, tail ? 'tail padding' : 'padding'));
      }
      if (s.kind !== 'end') all.push(s);
      at = s.offset + s.size;
    }
    return { abi, layout: own, parts, spans: all, size: own.size };
  }

  function span(offset, size, kind, name = '', type = '', part = '', depth = 0) {
    return { offset, size, kind, name, type, part, depth };
  }
  const label = (s) => (s.kind === 'field' ? s.name : `(${s.name || s.kind})`);

  // Model.json() of layout.py, but for what the page knows otherwise (the source, the machine).
  function json(m) {
    const own = m.layout;
    return {
      class: own.name, abi: m.abi, size: own.size, align: own.align, dsize: own.dsize,
      nvsize: own.nvsize, nvalign: own.nvalign,
      parts: m.parts.map((p) => ({ class: p.name, kind: p.kind, offset: p.offset, depth: p.depth,
        end: p.end, size: p.own.size, dsize: p.own.dsize, nvsize: p.own.nvsize, align: p.own.align })),
      rows: m.spans.map((s) => {
        const kept = {};
        for (const key of ['offset', 'size', 'kind', 'name', 'type', 'part', 'depth']) {
          if (s[key] !== '' || ['offset', 'size', 'kind'].includes(key)) kept[key] = s[key];
        }
        return kept;
      }),
    };
  }

  // --- How the page reads each row (decoding.py) ----------------------------------------------

  const SIGNED = new Set(['char', 'signed char', 'short', 'int', 'long', 'long long', 'wchar_t',
    'ptrdiff_t', 'std::ptrdiff_t', 'ssize_t']);
  const UNSIGNED = new Set(['unsigned char', 'unsigned short', 'unsigned int', 'unsigned long',
    'unsigned long long', 'char8_t', 'char16_t', 'char32_t', 'size_t', 'std::size_t']);
  const SIZED = /^(?:std::)?(u?)int(?:(?:_least|_fast)?\d+|max|ptr)_t$/;
  const FLOATS = new Set(['float', 'double', 'long double']);
  const BOOLS = new Set(['bool', '_Bool']);
  const SIZES = { int: [1, 2, 4, 8], uint: [1, 2, 4, 8], bool: [1], float: [4, 8, 16], pointer: [4, 8], table: [4, 8] };
  const EXTENTS = /\[(\d+)\]/g;
  const ARRAY = /^(.*?) ?((?:\[\d+\])+)$/;
  const STD_ARRAY = /^std::array<(.*), (\d+)>$/;
  const POINTER_TO = /\(\*((?:\[\d+\])*)\)/;
  const extents = (text) => [...text.matchAll(EXTENTS)].map((m) => Number(m[1]));

  function outsideTemplates(spelling) {
    let depth = 0;
    let kept = '';
    for (const c of spelling) {
      depth -= c === '>';
      kept += depth === 0 ? c : ' ';
      depth += c === '<';
    }
    return kept;
  }

  function element(spelling) {
    spelling = spelling.replace(/\b(?:const|volatile)\b/g, ' ').split(/\s+/).filter(Boolean).join(' ');
    spelling = spelling.replace(/^(?:struct|class) /, '');
    const pointer = POINTER_TO.exec(outsideTemplates(spelling));
    if (pointer) return ['pointer', extents(pointer[1])];
    const array = ARRAY.exec(spelling);
    const stdArray = STD_ARRAY.exec(spelling);
    if (array || stdArray) {
      const inner = element((array || stdArray)[1]);
      if (inner === null) return null;
      const outer = array ? extents(array[2]) : [Number(stdArray[2])];
      return [inner[0], [...outer, ...inner[1]]];
    }
    if (spelling.endsWith('*') && !spelling.endsWith('::*')) return ['pointer', []];
    const sized = SIZED.exec(spelling);
    if (spelling === 'char') return ['char', []];
    if (SIGNED.has(spelling) || (sized && !sized[1])) return ['int', []];
    if (UNSIGNED.has(spelling) || sized) return ['uint', []];
    if (BOOLS.has(spelling)) return ['bool', []];
    if (FLOATS.has(spelling)) return ['float', []];
    return null;
  }

  // How the page reads S's bytes, or null for bytes that hold no value; a field that the page
  // cannot read is thrown, as decoding.py fails the build on it.
  function describe(s) {
    let kind;
    let shape;
    if (s.kind.endsWith('pointer')) {
      [kind, shape] = ['table', []];
    } else if (s.kind === 'field') {
      const found = element(s.type);
      if (found === null) throw new Failure(`${s.name} is of type ${s.type}, which the page cannot read`);
      [kind, shape] = found;
      if (kind === 'char') kind = shape.length ? 'text' : 'int';
    } else {
      return null;
    }
    const count = shape.reduce((n, e) => n * e, 1);
    const size = count ? Math.floor(s.size / count) : 0;
    if (count && (size * count !== s.size || !(SIZES[kind] || [1]).includes(size))) {
      throw new Failure(`${s.name}, of type ${s.type}, takes ${s.size} bytes, which are not ${count} of a ${kind} of a size that the page reads`);
    }
    return { kind, size, shape };
  }

  // --- The page's rows (objectview.py's rows) --------------------------------------------------

  function frames(m, s) {
    return m.parts.map((p, i) => [i, p]).sort((a, b) => a[1].depth - b[1].depth)
      .filter(([, p]) => p.offset <= s.offset && s.offset < p.end).map(([i]) => i);
  }

  function typeOf(s) {
    if (s.kind === 'field') return s.type.replace(/\b_Bool\b/g, 'bool');
    if (s.kind.endsWith('pointer')) return `pointer into a ${s.kind.split(' ')[0]}`;
    return '';
  }

  // The rows of the page's table; a field that the page cannot read gets no decode, and says why,
  // where the build would fail on the lesson's own.
  function rows(m, { lenient = false } = {}) {
    return m.spans.map((s) => {
      const row = { offset: s.offset, size: s.size, label: label(s), kind: s.kind, type: typeOf(s), frames: frames(m, s) };
      try {
        const reading = describe(s);
        if (reading) row.decode = reading;
      } catch (error) {
        if (!lenient || !(error instanceof Failure)) throw error;
        row.unread = error.message;
      }
      return row;
    });
  }

  return { Failure, read, lines, probesFor, probeText, model, json, describe, rows };
});
