// A lesson's page, live: the program runs in a terminal where the lesson shows its session, and
// its object stands where the lesson shows its bytes; on a wide screen both stand in a panel that
// stays beside the lesson as it scrolls. PROGRAM (from tools/web) holds the object's rows and
// parts, its address, main's frame base, the inputs to try and what the page says of how its
// build differs from the lesson's; PROGRAM_MODULE, which the page's head sets going before the
// lesson is read in, is the promise of the program, compiled. The terminal comes first, and the
// program starts in it as soon as both are there; the object and the rest follow once the first
// prompt is painted.
(function () {
  'use strict';
  const data = window.PROGRAM;
  const forced = new URLSearchParams(location.search).get('read') === 'replay';
  const mode = forced || !ProgramHost.canBlock ? 'replay' : 'blocking';

  const compiling = window.PROGRAM_MODULE;

  function element(tag, attributes, ...children) {
    const made = document.createElement(tag);
    for (const [key, value] of Object.entries(attributes || {})) made.setAttribute(key, value);
    for (const child of children) if (child !== null) made.append(child);
    return made;
  }
  const note = (n) => element('p', { class: 'note' }, n.text + ' ', element('a', { href: n.href }, n.link_text), ' ' + n.after);
  const reads = data.answers.length > 0;
  const decoder = new TextDecoder();

  // --- What the page shows -------------------------------------------------------------------

  const terminalBox = element('div', { class: 'terminal' });
  // What the program writes, a line at a time, for a screen reader: xterm's own rows are hidden
  // from it, and its screen reader mode would cost the page a tree of rows of its own.
  const heard = element('div', { class: 'visually-hidden', role: 'log', 'aria-label': 'What the program writes' });
  const status = element('p', { id: 'status', class: 'status', role: 'status' }, 'The program is loading.');
  const again = element('button', { type: 'button', id: 'again' }, 'Run again');
  const runSection = element('section', { class: 'run', id: 'program', 'aria-labelledby': 'run-heading',
    'data-state': 'starting', 'data-settled': '0' },
  element('h2', { id: 'run-heading' }, `${data.name}, running`),
  terminalBox, heard,
  element('p', { class: 'keys' }, 'Escape, then Tab, leaves the terminal.'),
  element('div', { class: 'controls' }, again, status));
  // The object, and the inputs to try, the notes and the source below the terminal, made once the
  // first prompt is painted.
  let view = null;
  let extras = null;
  function more() {
    const how = reads
      ? 'Type each answer, then Enter, as on a console: Backspace erases a character, Ctrl-U the ' +
        'line and Ctrl-W a word (a browser may keep Ctrl-W, which closes the tab), Ctrl-D hands ' +
        'over the line as it stands (on an empty line it ends the input), and Ctrl-C stops the ' +
        'program. An arrow, or any other key that sends an escape sequence, goes into the line ' +
        'whole, escape and all, as a console takes it, and shows as ^[[D; Tab types a tab. What ' +
        'you type before a prompt waits for it. The lesson\'s session answers ' +
        data.example.join(', ') + '.'
      : 'This program reads nothing: it runs at once, and Run again runs it once more.';
    const reading = mode === 'blocking'
      ? 'Each read waits for Enter: this browser suspends the program at a read.'
      : (forced ? 'The address asks for ?read=replay, so on' : 'This browser cannot suspend the ' +
        'program at a read, so on') + ' each Enter the page runs the program again from its start ' +
        'on all the lines typed so far, and stops it at the first read for which none is left.';
    const tries = data.tries.map((t) => {
      const made = element('button', { type: 'button', title: t.says }, t.label);
      made.addEventListener('click', () => { start(t.lines.join('\r') + '\r', t); terminal.focus(); });
      return element('li', {}, made, ` ${t.says}, into ${t.field}`);
    });
    extras = element('div', { class: 'extras' },
      element('details', { class: 'how' }, element('summary', {}, 'How this terminal reads your keys'),
        element('p', {}, how), reads ? element('p', {}, reading) : null),
      tries.length ? element('div', { class: 'tries' },
        element('h3', {}, 'Try another input'),
        element('p', {}, 'Each runs the lesson\'s answers with one changed; at the end the table ' +
          'shows what differs from the run before.'),
        element('ul', {}, ...tries)) : null,
      ...data.notes.filter((n) => !n.object).map(note),
      element('details', { class: 'source' }, element('summary', {}, 'The program\'s source, main.cpp'),
        element('pre', {}, element('code', {}, data.source))));

    view = ObjectView.create(data);
    view.element.append(...data.notes.filter((n) => n.object).map(note));
  }

  const skip = element('a', { class: 'skip', href: '#program' }, 'Skip to the program');
  document.body.prepend(skip);

  // On a wide screen, the panel beside the lesson; else the terminal in place of the session,
  // and the object in place of the bytes block, whose static copies stay for a page without
  // JavaScript.
  const panel = document.getElementById('panel');
  const lesson = document.getElementById('lesson');
  const sessionStatic = document.querySelector('.static-session');
  const bytesStatic = document.querySelector('.static-bytes');
  const wide = window.matchMedia('(min-width: 64rem)');
  function place() {
    const focused = terminalBox.contains(document.activeElement);
    if (wide.matches) {
      panel.append(runSection, ...(view ? [view.element, extras] : []));
    } else {
      (sessionStatic || lesson.firstElementChild).after(runSection, ...(view ? [extras] : []));
      if (view) (bytesStatic || extras).after(view.element);
    }
    for (const s of [sessionStatic, bytesStatic]) if (s) s.hidden = !wide.matches;
    for (const part of lesson.querySelectorAll('section.part')) {
      part.classList.toggle('live', part.contains(runSection) || Boolean(view && part.contains(view.element)));
    }
    panel.hidden = !wide.matches;
    if (focused) terminal.focus();
  }

  // --- The terminal --------------------------------------------------------------------------

  const terminal = new Terminal({
    convertEol: true, rows: data.terminal_rows, fontSize: wide.matches ? 13 : 12, cursorBlink: false, scrollback: 500,
    theme: { background: '#101418', foreground: '#e8e8e8' },
  });
  const fit = new FitAddon.FitAddon();
  terminal.loadAddon(fit);
  place();
  terminal.open(terminalBox);
  const follow = LineConsole.followBox(terminal, fit, terminalBox);
  wide.addEventListener('change', () => {
    terminal.options.fontSize = wide.matches ? 13 : 12;
    place();
    follow();
  });
  const textarea = terminalBox.querySelector('textarea');
  if (textarea) textarea.setAttribute('aria-label', 'The program\'s terminal: type an answer, then Enter; Escape, then Tab, leaves it');

  const line = LineConsole.create(terminal, { give, interrupt });
  terminal.onData((text) => line.type(text));
  // Tab types a tab, as on a console, so Escape, then Tab, leaves the terminal; Escape then any
  // other key is that escape, typed.
  let escaped = false;
  terminal.attachCustomKeyEventHandler((event) => {
    if (event.key === 'Escape') {
      if (event.type === 'keydown') escaped = true;
      return false;
    }
    if (!escaped || event.type !== 'keydown' || ['Shift', 'Control', 'Alt', 'Meta'].includes(event.key)) return true;
    escaped = false;
    if (event.key === 'Tab') return false;
    line.type('\x1b');
    return true;
  });

  // --- The runs ------------------------------------------------------------------------------

  let module = null;
  let run = null;
  let lastEnd = null; // the end of the last run that ended, to compare the next one with
  let settled = 0;

  // The object at each read and write while main is on the stack, with the lines taken so far;
  // a write keeps what it writes.
  function recorder(r) {
    return {
      observe(kind, instance, taken) {
        r.last = null;
        if (!ProgramHost.inMain(instance, data.frame)) return;
        r.last = { kind, taken, text: '',
          bytes: new Uint8Array(instance.exports.memory.buffer, data.address, data.size).slice() };
        r.snapshots.push(r.last);
      },
      wrote(bytes) { if (r.last && r.last.kind === 'write') r.last.text += decoder.decode(bytes); },
    };
  }

  let unheard = ''; // the part of a line that the program has written, not yet heard
  function print(bytes) {
    const text = decoder.decode(bytes);
    terminal.write(bytes);
    line.output(text);
    const lines = (unheard + text).split('\n');
    unheard = lines.pop();
    for (const said of lines) heard.append(element('p', {}, said));
  }
  // A prompt, which waits for its answer on its line, is heard as it waits.
  function hearPrompt() {
    if (unheard) heard.append(element('p', {}, unheard));
    unheard = '';
  }

  function start(typed, tried) {
    if (run) {
      stop(run);
      terminal.reset();
      heard.replaceChildren();
      unheard = '';
    }
    run = { chunks: [], taken: 0, snapshots: [], shown: 0, state: 'running', waiter: null, tried,
      before: lastEnd || (tried ? exampleEnd() : null) };
    line.reset(typed === undefined);
    if (typed) line.type(typed);
    if (view) {
      view.compareWith(run.before);
      view.show([], false);
    }
    try {
      if (mode === 'replay') replay(run); else block(run);
    } catch (error) {
      failed(run, error);
    }
  }

  // Blocking: one run, whose reads wait for the next line.
  function block(r) {
    const record = recorder(r);
    ProgramHost.run(module, {
      input: () => undefined,
      wait: () => new Promise((resolve) => { r.waiter = resolve; settle(r, 'waiting'); }),
      write: (fd, bytes) => { record.wrote(bytes); if (r === run) print(bytes); },
      observe: (kind, instance) => record.observe(kind, instance, r.taken),
      interrupted: () => r.state === 'stopping',
    }).then((result) => end(r, result.status), (error) => failed(r, error));
  }

  // Replay: each line runs the program again from its start on every line so far; the screen
  // gets only what the run writes beyond the last one.
  function replay(r) {
    const output = [];
    let next = 0;
    r.snapshots = [];
    const record = recorder(r);
    const result = ProgramHost.run(module, {
      input: () => (next < r.chunks.length ? r.chunks[next++] : undefined),
      write: (fd, bytes) => { record.wrote(bytes); output.push(bytes); },
      observe: (kind, instance) => record.observe(kind, instance, next),
    });
    r.taken = next;
    const all = new Uint8Array(output.reduce((n, b) => n + b.length, 0));
    let at = 0;
    for (const b of output) { all.set(b, at); at += b.length; }
    if (all.length > r.shown) print(all.subarray(r.shown));
    r.shown = all.length;
    if (result.status === 'pending') settle(r, 'waiting'); else end(r, result.status);
  }

  function give(chunk) {
    const r = run;
    if (!r || r.state !== 'waiting') return;
    r.chunks.push(chunk);
    r.state = 'running';
    if (mode === 'replay') {
      try { replay(r); } catch (error) { failed(r, error); }
    } else {
      const resume = r.waiter;
      r.waiter = null;
      r.taken++;
      resume(chunk);
    }
  }

  // Ctrl-C: the run stops where it waits, as a console's signal stops a program.
  function interrupt() {
    const r = run;
    if (!r || r.state !== 'waiting') return false;
    stop(r);
    if (mode === 'replay') end(r, 'interrupted');
    return true;
  }

  function stop(r) {
    if (r.state !== 'waiting' && r.state !== 'running') return;
    r.state = 'stopping';
    if (r.waiter) r.waiter(new Uint8Array(0));
  }

  // --- What each state shows -----------------------------------------------------------------

  const visible = (text) => text.replace(/[\x00-\x08\x0a-\x1f\x7f]/g, (c) => '^' + String.fromCharCode(c.charCodeAt(0) ^ 0x40));
  const zero = (bytes) => data.rows.every((row) => row.kind.endsWith('pointer') ||
    bytes.subarray(row.offset, row.offset + row.size).every((b) => b === 0));

  // A reading program's states: one for each line taken, the last snapshot before the next
  // line is read (or the run's end); a program that reads nothing: its start, then each write.
  function statesOf(r) {
    const states = [];
    const changed = (bytes) => {
      const names = states.length ? ObjectView.changes(data, bytes, states[states.length - 1].bytes) : [];
      return names.length ? `${names.join(', ')} changed` : 'nothing changed';
    };
    if (reads) {
      const last = new Map();
      for (const s of r.snapshots) last.set(s.taken, s);
      for (const [taken, s] of last) {
        let label;
        if (taken === 0) {
          label = `before the first answer: ${data.object} as main made it` +
            (zero(s.bytes) ? ', value-initialised, every byte zero' : '');
        } else {
          const chunk = decoder.decode(r.chunks[taken - 1]);
          const what = !chunk ? 'the end of input (Ctrl-D)' : chunk.endsWith('\n')
            ? `"${visible(chunk.slice(0, -1))}"` : `"${visible(chunk)}", then Ctrl-D`;
          label = `read ${taken} of ${data.answers.length}: ${what}; ${changed(s.bytes)}`;
        }
        states.push({ bytes: s.bytes, label });
      }
    } else {
      const writes = r.snapshots.filter((s) => s.kind === 'write');
      if (writes.length) {
        // The program calls the page first at its first write, so its start is the model's:
        // every byte zero, as {} value-initialises it, but for the table pointers that the
        // constructor sets, as the first write finds them.
        const begin = new Uint8Array(data.size);
        for (const row of data.rows) {
          if (row.kind.endsWith('pointer')) begin.set(writes[0].bytes.subarray(row.offset, row.offset + row.size), row.offset);
        }
        states.push({ bytes: begin, label: `the start: ${data.object} value-initialised, every byte zero` +
          (data.rows.some((row) => row.kind.endsWith('pointer')) ? ' but the table pointers, which its constructor sets' : '') +
          '; the program first calls the page at its first write, so this state is made from the model' });
      }
      for (const [j, s] of writes.entries()) {
        states.push({ bytes: s.bytes, label: `write ${j + 1}${r.state === 'ended' ? ` of ${writes.length}` : ''}: ` +
          `"${visible(s.text.replace(/\n$/, ''))}"; ${changed(s.bytes)}` });
      }
    }
    return states;
  }

  let coming = false;
  function refresh(r, says) {
    const states = statesOf(r);
    if (view) {
      view.show(states, r.state === 'ended');
    } else if (!coming) {
      // The first prompt paints alone; the object, and what stands below it, follow once the page
      // is idle after it: once what the program wrote is parsed, the terminal's next render shows it.
      coming = true;
      const idle = window.requestIdleCallback ? (then) => requestIdleCallback(then, { timeout: 100 }) : setTimeout;
      terminal.write('', () => {
        const rendered = terminal.onRender(() => {
          rendered.dispose();
          idle(() => {
            more();
            view.compareWith(run.before);
            place();
            view.show(statesOf(run), run.state === 'ended');
          });
        });
      });
    }
    const last = states[states.length - 1];
    const said = last && reads && r.taken > 0 ? `${last.label[0].toUpperCase()}${last.label.slice(1)}. ` : '';
    status.textContent = said + says;
    runSection.dataset.state = r.state;
    runSection.dataset.settled = String(++settled);
  }

  function settle(r, how) {
    if (r !== run) return;
    r.state = how;
    hearPrompt();
    refresh(r, r.taken === 0 ? 'Waiting for the first answer.' : 'Waiting for the next answer.');
    line.read();
  }

  function end(r, how) {
    if (r !== run) return;
    hearPrompt();
    if (how === 'interrupted') {
      r.state = 'interrupted';
      refresh(r, 'Ctrl-C stopped the program, as on a console. Run again starts it anew.');
      return;
    }
    r.state = 'ended';
    const states = statesOf(r);
    refresh(r, 'The program has ended.' + (r.tried ? ' The table shows what differs from the run before.' : ''));
    if (states.length) lastEnd = states[states.length - 1].bytes;
  }

  function failed(r, error) {
    if (r !== run) return;
    r.state = 'failed';
    refresh(r, `The program stopped with an error: ${error && error.message ? error.message : error}.`);
  }

  // The end of the lesson's own run, for a try made before any run has ended.
  let example = null;
  function exampleEnd() {
    if (example) return example;
    const chunks = data.example.map((answer) => new TextEncoder().encode(answer + '\n'));
    const r = { snapshots: [], last: null };
    const record = recorder(r);
    let next = 0;
    ProgramHost.run(module, {
      input: () => (next < chunks.length ? chunks[next++] : new Uint8Array(0)),
      write: (fd, bytes) => record.wrote(bytes),
      observe: (kind, instance) => record.observe(kind, instance, next),
    });
    example = r.snapshots.length ? r.snapshots[r.snapshots.length - 1].bytes : null;
    return example;
  }

  again.addEventListener('click', () => { start(''); terminal.focus(); });

  compiling
    .then((compiled) => { module = compiled; start(); })
    .catch((error) => {
      status.textContent = `The program could not start: ${error.message}.`;
      runSection.dataset.state = 'failed';
    });
})();
