// A program's page: the program in a terminal, and beside it its one object, read from the
// program's memory at each read and write while main runs. PROGRAM (from tools/web) holds the
// program in base64, with the object's rows, each with how its bytes read (for decode.js), its
// address and the tables it may point to.
(function () {
  'use strict';
  const data = window.PROGRAM;
  const params = new URLSearchParams(location.search);
  const mode = params.get('read') === 'replay' || !ProgramHost.canBlock ? 'replay' : 'blocking';
  const page = document.getElementById('page');

  // From file:// a page may not fetch its program, so it carries it in base64. It compiles on
  // another thread while the page and the terminal are made; a gzipped copy would be smaller but
  // would unpack on this thread, after the terminal, and start the program 20 ms later.
  function unbase64(text) {
    if (Uint8Array.fromBase64) return Uint8Array.fromBase64(text);
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }
  const compiling = WebAssembly.compile(unbase64(data.wasm));

  // --- What the page shows ------------------------------------------------------------------

  function element(tag, attributes, ...children) {
    const made = document.createElement(tag);
    for (const [key, value] of Object.entries(attributes || {})) made.setAttribute(key, value);
    for (const child of children) made.append(child);
    return made;
  }
  const lesson = (path) => '../../' + path;

  const terminalBox = element('div', { id: 'terminal', class: 'terminal' });
  const status = element('p', { id: 'status', role: 'status', 'aria-live': 'polite' });
  const again = element('button', { type: 'button', id: 'again' }, 'Run again');
  const how = data.reads
    ? 'Click the terminal or tab to it, type each answer, then Enter. Backspace edits the line, ' +
      'Ctrl-D ends the input, and a pasted block of lines is taken line by line. The lesson\'s ' +
      'session answers ' + data.example.join(', ') + '.'
    : 'This program reads nothing: it runs at once, and "Run again" runs it once more.';
  const reading = mode === 'blocking'
    ? 'Each read waits for Enter: this browser can suspend the program at a read.'
    : 'This browser cannot suspend the program at a read, so on each Enter the page runs it ' +
      'again from the start on all the lines typed so far, and stops it at the first read ' +
      'for which none is left.';
  page.append(element('section', { class: 'run', 'aria-labelledby': 'run-heading' },
    element('h2', { id: 'run-heading' }, 'The program'),
    element('p', {}, how), data.reads ? element('p', { class: 'reading' }, reading) : '',
    terminalBox, element('div', { class: 'controls' }, again, status)));

  const body = element('tbody');
  const changedNote = element('p', { class: 'note' },
    'A byte that the last answer changed is shown ', element('mark', {}, 'so'),
    ', in bold and underlined, and its row says "changed".');
  const differences = data.differences.map((d) => element('p', { class: 'differs' },
    d.text + ' ', element('a', { href: lesson(d.link) }, d.link_text), ' ' + d.after));
  page.append(element('section', { class: 'object', 'aria-labelledby': 'object-heading' },
    element('h2', { id: 'object-heading' },
      `The object ${data.object}, of class ${data.class}: ${data.size} bytes on wasm32`),
    element('p', {}, `Read from the program's memory at address ${data.address} each time the ` +
      'program reads or writes while main runs; the rows are Clang\'s layout for wasm32.'),
    ...differences,
    element('div', { class: 'table-box' }, element('table', { id: 'object' },
      element('caption', {}, `${data.object}, byte by byte`),
      element('thead', {}, element('tr', {},
        ...['offset', 'size', 'field', 'bytes', 'value'].map((h) => element('th', { scope: 'col' }, h)))),
      body)),
    data.reads ? changedNote : ''));
  // tools/web gives it only to a page whose program reads into a Points field.
  if (data.libcxx) page.append(element('p', { class: 'libcxx' }, data.libcxx + ' ',
    element('a', { href: lesson('CONTRIBUTING.md#platforms') }, 'CONTRIBUTING.md'), ' shows what each gives.'));
  page.append(element('p', {}, 'The lesson: ', element('a', { href: lesson(data.name + '/README.md') },
    data.name + '/README.md'), ' in the folder this site was built from.'));

  // --- The object's rows --------------------------------------------------------------------

  // Eight bytes a line, four on a phone, so that the value column stays on the screen.
  const perLine = window.matchMedia('(max-width: 40rem)').matches ? 4 : 8;
  const hex = (b) => b.toString(16).padStart(2, '0');

  function render(current, baseline) {
    const rows = [];
    for (const row of data.rows) {
      const bytes = current.subarray(row.offset, row.offset + row.size);
      const cell = element('td', { class: 'bytes' });
      let changed = false;
      for (let i = 0; i < bytes.length; i++) {
        if (i && i % perLine === 0) cell.append(element('br'));
        else if (i) cell.append(' ');
        const differs = baseline && baseline[row.offset + i] !== bytes[i];
        changed = changed || differs;
        cell.append(differs ? element('mark', {}, hex(bytes[i])) : hex(bytes[i]));
      }
      const field = element('td', {}, row.label);
      if (changed) field.append(' ', element('span', { class: 'changed' }, 'changed'));
      const tr = element('tr', changed ? { class: 'changed' } : {},
        element('td', { class: 'number' }, String(row.offset)),
        element('td', { class: 'number' }, String(row.size)), field, cell,
        element('td', { class: 'value' }, RowValue.valueText(row.decode, bytes, data.symbols)));
      rows.push(tr);
    }
    body.replaceChildren(...rows);
    state.updates++;
    state.updated = performance.now();
  }

  // The object as the last snapshot holds it, with what changed since the read that took the
  // last answer: the read before the last, while the program waits at a read, else the last.
  function show(snapshots) {
    if (!snapshots.length) return;
    const current = snapshots[snapshots.length - 1];
    let baseline = null;
    for (let i = snapshots.length - 2; i >= 0 && !baseline; i--) {
      if (snapshots[i].kind === 'read') baseline = snapshots[i].bytes;
    }
    render(current.bytes, baseline);
  }

  // --- The terminal and the runs ------------------------------------------------------------

  const small = window.matchMedia('(max-width: 40rem)').matches;
  const terminal = new Terminal({
    convertEol: true, cols: small ? 56 : 64, rows: 18, fontSize: small ? 11 : 14,
    cursorBlink: false, scrollback: 200,
    theme: { background: '#101418', foreground: '#e8e8e8' },
  });
  terminal.open(terminalBox);
  // Tab leaves the terminal, as it leaves any field, so the keyboard alone can reach the rest.
  terminal.attachCustomKeyEventHandler((event) => event.key !== 'Tab');
  const textarea = terminalBox.querySelector('textarea');
  if (textarea) textarea.setAttribute('aria-label', 'The program\'s terminal: type an answer, then Enter');

  const state = {
    mode, updates: 0, settled: 0, updated: 0, firstPrompt: null, ended: false, timings: [],
    screen() {
      const buffer = terminal.buffer.active;
      const lines = [];
      for (let i = 0; i < buffer.length; i++) {
        const row = buffer.getLine(i);
        const next = buffer.getLine(i + 1);
        const text = row.translateToString(!(next && next.isWrapped));
        if (row.isWrapped && lines.length) lines[lines.length - 1] += text;
        else lines.push(text);
      }
      while (lines.length && lines[lines.length - 1] === '') lines.pop();
      return lines;
    },
  };
  state.paste = (text) => terminal.paste(text);
  window.programPage = state;

  let module = null;
  let generation = 0;
  let line = '';        // the line being typed
  let typed = [];       // every chunk given so far (replay), each a line, or empty for the end
  let queue = [];       // chunks not yet read (blocking)
  let waiter = null;    // the blocked read's resolver (blocking)
  let inputEnded = false;
  let shown = 0;        // bytes of output already on the screen (replay)
  const encoder = new TextEncoder();

  function settle(how) {
    state.settled++;
    if (how === 'waiting' && state.firstPrompt === null) state.firstPrompt = performance.now();
    state.ended = how === 'ended';
    status.textContent = how === 'waiting' ? 'Waiting for your answer.' : 'The program has ended.';
    const last = state.timings[state.timings.length - 1];
    if (last && last.settled === undefined) { last.settled = performance.now(); last.updated = state.updated; }
    busy = false;
    feed();
  }

  function snapshotter(list, instance) {
    return (kind) => {
      if (!ProgramHost.onStack(data.main)) return;
      const bytes = new Uint8Array(instance.memory.buffer, data.address, data.size).slice();
      list.push({ kind, bytes });
    };
  }

  function runReplay() {
    const snapshots = [];
    const output = [];
    let next = 0;
    let instance = null;
    const observe = (kind) => snapshotter(snapshots, instance.exports)(kind);
    const result = ProgramHost.runSync(module, {
      input: () => (next < typed.length ? typed[next++] : undefined),
      write: (fd, bytes) => output.push(bytes),
      started: (made) => { instance = made; },
      observe,
    });
    // The program does what it did last time, and more: the screen gets only the more.
    const all = new Uint8Array(output.reduce((n, b) => n + b.length, 0));
    let at = 0;
    for (const b of output) { all.set(b, at); at += b.length; }
    if (all.length > shown) terminal.write(all.slice(shown));
    shown = all.length;
    show(snapshots);
    settle(result.status === 'pending' ? 'waiting' : 'ended');
  }

  function runBlocking() {
    const mine = ++generation;
    const snapshots = [];
    let instance = null;
    let later = false; // the render of a write waits for the next frame, as many come at once
    ProgramHost.runBlocking(module, {
      input: () => queue.shift(),
      wait: () => new Promise((resolve) => {
        if (mine !== generation) return; // an older run, left waiting for ever
        waiter = resolve;
        show(snapshots);
        settle('waiting');
      }),
      write: (fd, bytes) => { if (mine === generation) terminal.write(bytes.slice()); },
      started: (made) => { instance = made; },
      observe: (kind) => {
        if (mine !== generation) return;
        snapshotter(snapshots, instance.exports)(kind);
        if (kind === 'write' && !later) {
          later = true;
          requestAnimationFrame(() => { later = false; if (mine === generation) show(snapshots); });
        }
      },
    }).then(() => {
      if (mine !== generation) return;
      show(snapshots);
      settle('ended');
    });
  }

  function give(chunk) {
    if (inputEnded) return;
    if (chunk.length === 0) inputEnded = true;
    state.timings.push({ enter: performance.now() });
    if (mode === 'replay') {
      typed.push(chunk);
      if (!state.ended) runReplay();
    } else if (waiter) {
      const resolve = waiter;
      waiter = null;
      resolve(chunk);
    } else {
      queue.push(chunk);
    }
  }

  function start() {
    generation++;
    waiter = null;
    typed = [];
    queue = [];
    line = '';
    incoming = '';
    busy = true;
    inputEnded = false;
    shown = 0;
    state.ended = false;
    terminal.reset();
    body.replaceChildren();
    if (mode === 'replay') runReplay(); else runBlocking();
  }

  // What arrives from the keyboard or a paste is taken a character at a time, and only while the
  // program waits at a read: a pasted block goes in line by line, each echoed as its read takes it,
  // as if typed at each prompt.
  let incoming = '';
  let busy = true;      // the program has not yet come to a read since the last line
  let feeding = false;
  let afterReturn = false;

  function handle(c) {
    const wasReturn = afterReturn;
    afterReturn = c === '\r';
    if (c === '\r' || c === '\n') {
      if (c === '\n' && wasReturn) return;
      terminal.write('\r\n');
      const chunk = encoder.encode(line + '\n');
      line = '';
      busy = true;
      give(chunk);
    } else if (c === '\x7f' || c === '\b') {
      if (line) {
        const chars = Array.from(line);
        chars.pop();
        line = chars.join('');
        terminal.write('\b\x1b[K');
      }
    } else if (c === '\x04') {
      // As on a console: Ctrl-D hands over the line typed so far, or on an empty line ends the input.
      const chunk = encoder.encode(line);
      line = '';
      busy = true;
      give(chunk);
    } else if (c >= ' ') {
      line += c;
      terminal.write(c);
    }
  }

  function feed() {
    if (feeding) return;
    feeding = true;
    while (incoming && !busy && !state.ended && !inputEnded) {
      const c = String.fromCodePoint(incoming.codePointAt(0));
      incoming = incoming.slice(c.length);
      handle(c);
    }
    feeding = false;
  }

  terminal.onData((text) => {
    incoming += text;
    feed();
  });
  again.addEventListener('click', () => { start(); terminal.focus(); });

  compiling
    .then((compiled) => {
      module = compiled;
      start();
      if (data.reads) terminal.focus();
    })
    .catch((error) => { status.textContent = `The program could not start: ${error.message}`; });
})();
