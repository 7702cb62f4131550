// What the page shows of the learner's own build, after each compile in the editor (editor.js):
// the layout of the program's object under each ABI that the in-page Clang can lay out, read
// and modelled by layout.js, which the web tests hold to tools/lib/layout.py, and shown in the
// lesson's rows. PROGRAM is tools/web's description of the lesson's program: the object's class
// and name, its parts' colours.
(function () {
  'use strict';
  const data = window.PROGRAM;
  const editor = window.LessonEditor;
  const here = new URL('.', document.currentScript.src);

  // The ABIs that the in-page Clang lays out: its sysroot is wasi-libc's, and with wasi-libc's
  // headers standing in for glibc's, x86-64 Linux lays out the program's own classes as the
  // lessons' Clang does (the headers decide no layout of them; the target does). Its 32-bit
  // and Microsoft targets find no headers that build there.
  const HEADERS = ['-nostdinc++', '-nostdlibinc', '-isystem', '/usr/include/c++/v1',
    '-isystem', '/usr/include/wasm32-wasip1'];
  const ABIS = [
    { abi: 'wasm32', column: 'wasm32 WASI', args: ['--target=wasm32-wasip1'] },
    { abi: 'itanium-x64', column: 'x86-64 Linux', args: ['--target=x86_64-linux-gnu', ...HEADERS] },
  ];

  function element(tag, attributes, ...children) {
    const made = document.createElement(tag);
    for (const [key, value] of Object.entries(attributes || {})) made.setAttribute(key, value);
    for (const child of children) if (child !== null && child !== undefined) made.append(child);
    return made;
  }

  const shown = element('div', { class: 'learner', id: 'learner', hidden: '' });
  editor.section.append(shown);

  // Each part of the learner's object, framed in its class's colour where the lesson has the
  // class, in grey where it is new.
  const colours = Object.fromEntries(data.parts.map((p) => [p.name, p]));
  const partsOf = (model) => model.parts.map((p) => ({ name: p.name, kind: p.kind, offset: p.offset, end: p.end,
    light: (colours[p.name] || {}).light || '#eeeeee', dark: (colours[p.name] || {}).dark || '#6e7781' }));

  // The rows of the model as a table, each part framed and named in the row that opens it, as the
  // live object's table frames them.
  function table(model, rows, parts) {
    const body = element('tbody');
    let open = [];
    const frames = (indices) => element('td', { class: 'frames', 'aria-hidden': 'true' }, ...indices.map((p) =>
      element('span', { class: parts[p].kind === 'virtual base' ? 'frame virtual' : 'frame',
        style: `--frame: ${parts[p].dark}; --fill: ${parts[p].light}` })));
    for (const row of rows) {
      for (const [k, p] of row.frames.entries()) {
        if (open.includes(p)) continue;
        const part = parts[p];
        body.append(element('tr', { class: 'part-head' }, frames(row.frames.slice(0, k + 1)),
          element('th', { scope: 'rowgroup', colspan: '3' }, `${part.name}: ${part.kind}, from offset ${part.offset} to ${part.end}`)));
      }
      open = row.frames;
      body.append(element('tr', { class: 'row', 'data-label': row.label }, frames(row.frames),
        element('td', { class: 'at' }, String(row.offset)),
        element('td', { class: 'field' }, row.label, row.type ? ' ' : null, row.type ? element('code', { class: 'type' }, row.type) : null),
        element('td', { class: 'size' }, `${row.size} byte${row.size === 1 ? '' : 's'}` +
          (row.unread ? '; the page cannot read its value' : ''))));
    }
    return element('table', { class: 'learner-rows', 'data-abi': model.abi },
      element('caption', {}, `${data.object}'s class, ${model.layout.name}, row by row on ${model.abi}`),
      element('thead', {}, element('tr', {}, element('td', { class: 'frames' }),
        element('th', { scope: 'col' }, 'offset'), element('th', { scope: 'col' }, 'field and type'),
        element('th', { scope: 'col' }, 'size'))), body);
  }

  // The object's class under each ABI: Clang's layout lines, as the lesson's layout block shows
  // them, and the model's rows.
  async function layOut({ source, built, worker, answer, status }) {
    const name = data.class;
    const first = LayoutModel.read(built.dump);
    if (!first[name]) {
      shown.hidden = false;
      shown.replaceChildren(element('p', { class: 'missing' }, `Clang laid out no class ${name} in this ` +
        `program, so the page has no object to show: the lesson's object, ${data.object}, is of class ${name}.`));
      return null;
    }
    status.textContent += ` Laying out ${name} for ${ABIS.map((a) => a.column).join(' and ')}.`;
    const after = LayoutModel.probeText(LayoutModel.probesFor(first, name));
    worker.postMessage({ kind: 'layouts', source, after, abis: ABIS.map(({ abi, args }) => ({ abi, args })) });
    const { dumps } = await answer('laid out');
    const models = {};
    const blocks = [];
    for (const { abi, column } of ABIS) {
      const got = dumps[abi];
      let block;
      try {
        if (!got.ok) throw new LayoutModel.Failure(`Clang could not lay it out for ${column}: ${got.messages.split('\n')[0]}`);
        const layouts = LayoutModel.read(got.dump);
        const model = LayoutModel.model(layouts, layouts, name, abi);
        const rows = LayoutModel.rows(model, { lenient: true });
        models[abi] = { model, rows, parts: partsOf(model) };
        block = element('div', { class: 'learner-abi', 'data-abi': abi },
          element('p', { class: 'learner-size' }, `${column}: ${name} takes ${model.size} bytes ` +
            `(sizeof=${model.size}, align=${model.layout.align}).`),
          element('pre', { class: 'learner-layout' }, element('code', {}, LayoutModel.lines(model.layout).join('\n'))),
          table(model, rows, models[abi].parts));
      } catch (error) {
        if (!(error instanceof LayoutModel.Failure)) throw error;
        block = element('p', { class: 'learner-abi', 'data-abi': abi }, `${column}: ${error.message}`);
      }
      blocks.push(block);
    }
    shown.hidden = false;
    shown.replaceChildren(element('p', { class: 'note' }, `The layout of ${data.object}'s class, ${name}, ` +
      `as this build's Clang prints it, under the ABIs that it can lay out here: ${ABIS.map((a) => a.column).join(' and ')}. ` +
      'The lessons\' other ABIs need headers that it lacks.'), ...blocks);
    return models;
  }

  // --- Where main keeps the object, from the build's debug information ----------------------

  // The object's address and main's frame base, or why there is none: FRAME names main's locals.
  async function locate({ built, worker, answer }, size) {
    const bytes = built.wasm;
    const found = WasmFrame.facts(bytes);
    const main = WasmFrame.mainBody(found);
    if (!main) return { why: 'the build has no main that the page can find' };
    const base = WasmFrame.frameBase(bytes, found, main);
    if (!base) return { why: `${main.name} does not begin by lowering the stack pointer to its frame base` };
    worker.postMessage({ kind: 'frame', wasm: bytes, address: main.offset });
    const { text } = await answer('framed');
    const locals = WasmFrame.locals(text).filter((l) => l.function === 'main' && l.offset !== null);
    const object = locals.find((l) => l.name === data.object);
    if (!object) {
      return { why: `main has no variable named ${data.object}, the lesson's object, which the page looks ` +
        `for by name: was it renamed? main's variables in this build: ${locals.map((l) => l.name).join(', ') || 'none'}` };
    }
    if (size !== undefined && object.size !== size) {
      return { why: `${data.object} takes ${object.size} bytes in the debug information, but ${data.class} ${size}: is it of another class?` };
    }
    return { address: base.base + object.offset, frame: base.base };
  }

  // --- Running it, in a worker, with a time limit -------------------------------------------

  const LIMIT = 5000; // ms for one run from the start to its first read without a line
  let runner = null;
  function runOnce(message) {
    if (!runner) runner = new Worker(new URL('run-worker.js', here));
    const worker = runner;
    return new Promise((resolve) => {
      const timer = setTimeout(() => { stopRunner(); resolve({ status: 'limit' }); }, LIMIT);
      worker.onmessage = ({ data: said }) => { clearTimeout(timer); resolve(said); };
      worker.onerror = (event) => { clearTimeout(timer); stopRunner(); resolve({ status: 'trap', message: event.message }); };
      runner.stop = () => { clearTimeout(timer); stopRunner(); resolve({ status: 'stopped' }); };
      worker.postMessage(message);
    });
  }
  function stopRunner() {
    if (runner) runner.terminate();
    runner = null;
  }

  // The address holds if a run on the lesson's answers leaves each answered field, read from it,
  // as the answer typed: the bytes that the read stored.
  async function check(module, place, rows) {
    const chunks = data.example.map((answer) => new TextEncoder().encode(answer + '\n'));
    if (!chunks.length) return { checked: false, why: 'this program reads nothing, so no read checks the address' };
    const ran = await runOnce({ module, chunks: [...chunks, new Uint8Array(0)], frame: place.frame,
      address: place.address, size: place.size });
    if (!ran.snapshots || !ran.snapshots.length) return { checked: false, why: `the lesson's answers ran no read or write while main ran (${ran.status})` };
    const end = ran.snapshots[ran.snapshots.length - 1].bytes;
    const compared = [];
    data.answers.forEach((field, i) => {
      const row = rows.find((r) => r.label === field && r.decode);
      if (!row) return;
      const shown = RowValue.valueText(row.decode, end.subarray(row.offset, row.offset + row.size), []);
      compared.push({ field, shown, typed: data.example[i], holds: shown.replace(/^"|"$/g, '') === data.example[i] });
    });
    if (!compared.length) return { checked: false, why: 'none of the fields that the lesson\'s answers fill is in this class' };
    const wrong = compared.filter((c) => !c.holds);
    if (wrong.length) {
      return { checked: false, failed: true, why: `after the lesson's answers ${wrong.map((c) => `${c.field} holds ${c.shown}, not ${c.typed}`).join('; ')}, ` +
        `so the address from the debug information, 0x${place.address.toString(16)}, does not hold` };
    }
    return { checked: true, fields: compared.map((c) => c.field) };
  }

  const run = {};
  function runView(model, rows, parts, place) {
    const visible = { ...data, rows, parts, picture: '', symbols: [], tables: {}, size: model.size,
      address: place.address, frame: place.frame, class: model.layout.name };
    const view = ObjectView.create(visible, 'learner-');
    view.element.querySelector('h2').textContent = `${data.object}, live: its ${model.size} bytes on wasm32, in your build`;
    const figure = view.element.querySelector('figure.picture');
    if (figure) figure.replaceWith(element('p', { class: 'note' }, 'The lesson\'s picture is drawn from the lesson\'s ' +
      'own build; this table is your build\'s object.'));
    return { view, visible };
  }

  function terminalFor(box) {
    const terminal = new Terminal({ convertEol: true, rows: 10, fontSize: 12, cursorBlink: false, scrollback: 500,
      theme: { background: '#101418', foreground: '#e8e8e8' } });
    const fit = new FitAddon.FitAddon();
    terminal.loadAddon(fit);
    terminal.open(box);
    LineConsole.followBox(terminal, fit, box);
    return terminal;
  }

  // The learner's build in a terminal of its own, with its object live, as the lesson's runs.
  function start(module, place, shownModel) {
    const box = element('div', { class: 'terminal' });
    const runStatus = element('p', { id: 'learner-status', class: 'status', role: 'status' });
    const again = element('button', { type: 'button', id: 'learner-again' }, 'Run again');
    const stop = element('button', { type: 'button', id: 'learner-stop' }, 'Stop');
    const section = element('section', { class: 'run learner-run', id: 'learner-program', 'aria-label': 'Your build, running', 'data-state': 'starting' },
      element('p', { class: 'editor-title' }, 'Your build, running'),
      element('p', { class: 'note' }, `It runs here, in a worker, under the page's own WASI host: no files, no network. ` +
        `Each Enter runs it again from its start on all the lines so far; a run that takes more than ${LIMIT / 1000} s ` +
        'is stopped, as Stop stops it.'),
      box, element('div', { class: 'controls' }, again, stop, runStatus));
    const old = document.getElementById('learner-program');
    if (old) old.remove();
    const oldView = document.getElementById('learner-object-view');
    if (oldView) oldView.remove();
    shown.after(section);
    const terminal = terminalFor(box);
    let live = null;
    if (shownModel) {
      live = runView(shownModel.model, shownModel.rows, shownModel.parts, place);
      section.after(live.view.element);
    }
    const decoder = new TextDecoder();
    let chunks = [];
    let printed = 0;
    let state = 'running';
    const line = LineConsole.create(terminal, {
      give(chunk) { if (state !== 'waiting') return; chunks.push(chunk); go(); },
      interrupt() { if (state !== 'waiting') return false; finish('interrupted', 'Ctrl-C stopped the program.'); return true; },
    });
    terminal.onData((text) => line.type(text));

    function finish(how, says) {
      state = how;
      section.dataset.state = how;
      runStatus.textContent = says;
      section.dataset.settled = String(Number(section.dataset.settled || 0) + 1);
    }
    function states(snapshots) {
      const reads = data.answers.length > 0;
      const made = [];
      if (reads) {
        const last = new Map();
        for (const s of snapshots) last.set(s.taken, s);
        for (const [taken, s] of last) {
          made.push({ bytes: s.bytes, label: taken === 0 ? `before the first answer: ${data.object} as main made it`
            : `read ${taken}: "${decoder.decode(chunks[taken - 1] || new Uint8Array(0)).replace(/\n$/, '')}"` });
        }
      } else {
        snapshots.filter((s) => s.kind === 'write').forEach((s, j) => made.push({ bytes: s.bytes, label: `write ${j + 1}: "${s.text.replace(/\n$/, '')}"` }));
      }
      return made;
    }
    async function go() {
      state = 'running';
      section.dataset.state = 'running';
      runStatus.textContent = 'Running.';
      const ran = await runOnce({ module, chunks, frame: place.frame || 0, address: place.address || 0, size: shownModel ? shownModel.model.size : 0 });
      if (ran.output && ran.output.length > printed) {
        const text = ran.output.subarray(printed);
        terminal.write(text);
        line.output(decoder.decode(text));
        printed = ran.output.length;
      }
      if (live && ran.snapshots) live.view.show(states(ran.snapshots), ran.status === 'exit');
      if (ran.status === 'pending') {
        state = 'waiting';
        section.dataset.state = 'waiting';
        runStatus.textContent = 'Waiting for the next answer.';
        section.dataset.settled = String(Number(section.dataset.settled || 0) + 1);
        line.read();
      } else if (ran.status === 'exit') {
        finish('ended', `The program has ended${ran.code ? ` with exit status ${ran.code}` : ''}.`);
      } else if (ran.status === 'limit') {
        finish('limit', `The run took more than ${LIMIT / 1000} s, so the page stopped it. Run again starts it anew.`);
      } else if (ran.status === 'stopped') {
        finish('stopped', 'Stop stopped the program. Run again starts it anew.');
      } else {
        finish('failed', `The program stopped with an error: ${ran.message}.`);
      }
    }
    function restart() {
      if (runner && runner.stop) runner.stop();
      chunks = [];
      printed = 0;
      terminal.reset();
      line.reset(true);
      go();
    }
    again.addEventListener('click', () => { restart(); terminal.focus(); });
    stop.addEventListener('click', () => { if (runner && runner.stop) runner.stop(); });
    run.restart = restart;
    restart();
  }

  // --- The exercise's numbers, beside the lesson's answer ------------------------------------

  const COLUMN = Object.fromEntries(ABIS.map((a) => [a.abi, a.column]));
  // The answer's block: what stands between the exercise's marker and its end.
  function answerBlock(marker) {
    let node = marker.nextSibling;
    while (node && !(node.nodeType === Node.ELEMENT_NODE && node.tagName === 'PRE')) node = node.nextSibling;
    let end = node;
    while (end && !(end.nodeType === Node.COMMENT_NODE && end.data.trim() === 'end exercise')) end = end.nextSibling;
    return { pre: node, end: end || node };
  }

  // The numbers of the learner's build in the answer's form: Clang's layout of the answer's class
  // under its ABI, or for each ABI laid out here the line of the five-ABI answer.
  function answerNumbers(exercise, models) {
    const { pre } = answerBlock(exercise.marker);
    const lines = [];
    let title;
    if (exercise.kind === 'layout') {
      const got = models[exercise.abi];
      if (!got || got.model.layout.name !== exercise.class) return null;
      title = `Compiled in the page, for ${COLUMN[exercise.abi]}:`;
      lines.push(...LayoutModel.lines(got.model.layout));
    } else if (exercise.kind === 'where') {
      const field = pre && /^.+?:\s+(\S+) at \d+/m.exec(pre.textContent);
      if (!field) return null;
      title = `Compiled in the page, under the ABIs that it lays out:`;
      for (const { abi, column } of ABIS) {
        const got = models[abi];
        const row = got && got.model.spans.find((span) => span.kind === 'field' && span.name === field[1]);
        if (row) lines.push(`${`${column}:`.padEnd(19)}${field[1]} at ${row.offset}, sizeof=${got.model.size}`);
      }
      // In the answer's order of the ABIs.
      const at = (line) => pre.textContent.indexOf(line.slice(0, line.indexOf(':') + 1));
      lines.sort((a, b) => at(a) - at(b));
    } else {
      return null;
    }
    return { title, lines };
  }

  function showAnswer(exercise, numbers) {
    const { end } = answerBlock(exercise.marker);
    const old = document.querySelector(`.compiled-answer[data-exercise="${exercise.name}"]`);
    if (old) old.remove();
    const made = element('div', { class: 'compiled-answer', 'data-exercise': exercise.name },
      element('p', {}, numbers.title), element('pre', {}, element('code', {}, numbers.lines.join('\n'))));
    (end || exercise.marker).after(made);
    const details = made.closest('details');
    if (details) details.open = true;
  }

  editor.afterCompile(async (compiled) => {
    compiled.models = await layOut(compiled);
    performance.mark('laid-out');
    const exercise = editor.exercise();
    if (exercise && compiled.models) {
      const numbers = answerNumbers(exercise, compiled.models);
      if (numbers) showAnswer(exercise, numbers);
    }
    const shownModel = compiled.models && compiled.models.wasm32;
    const place = await locate(compiled, shownModel ? shownModel.model.size : undefined);
    const module = await WebAssembly.compile(compiled.built.wasm);
    let says;
    if (place.why) {
      says = `The object is not shown live: ${place.why}.`;
    } else {
      place.size = shownModel ? shownModel.model.size : 0;
      const checked = shownModel ? await check(module, place, shownModel.rows) : { checked: false, why: 'no layout of it' };
      place.checked = checked;
      says = checked.checked
        ? `${data.object} lies at 0x${place.address.toString(16)}, by the build's debug information; a run on the lesson's answers leaves ${checked.fields.join(', ')} there as typed.`
        : `${data.object} lies at 0x${place.address.toString(16)}, by the build's debug information` + (checked.failed ? `; but ${checked.why}.` : `, unchecked: ${checked.why}.`);
      if (checked.failed) place.why = checked.why;
    }
    const note = element('p', { class: 'note', id: 'learner-address', 'data-checked': place.checked && place.checked.checked ? 'yes' : 'no' }, says);
    shown.append(note);
    start(module, place.why ? {} : place, place.why ? null : shownModel);
  });
  window.LearnerObject = { ABIS, run };
})();
