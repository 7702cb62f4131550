// A lesson's editor: the program's main.cpp, which the learner changes, compiles in the page
// with Clang built for WebAssembly, and runs. The editor is CodeMirror, whose ES modules load
// through an import map only over http, and only once the editor comes into view or is used;
// before that, and from file://, it is a plain text area. The compiler (web/compile-worker.js)
// runs in a worker and is fetched only when the learner, told how big it is, says so. PROGRAM is
// tools/web's description of the lesson's program.
(function () {
  'use strict';
  const data = window.PROGRAM;
  const here = new URL('.', document.currentScript.src);
  const served = location.protocol === 'http:' || location.protocol === 'https:';

  function element(tag, attributes, ...children) {
    const made = document.createElement(tag);
    for (const [key, value] of Object.entries(attributes || {})) made.setAttribute(key, value);
    for (const child of children) if (child !== null && child !== undefined) made.append(child);
    return made;
  }
  const megabytes = (bytes) => (bytes / 1048576).toFixed(1);

  // --- What the page shows -------------------------------------------------------------------

  const plain = element('textarea', { id: 'editor-text', class: 'editor-text', spellcheck: 'false',
    rows: '24', 'aria-label': 'main.cpp, to change' });
  plain.value = data.source;
  const host = element('div', { class: 'editor-host' }, plain);
  const compileButton = element('button', { type: 'button', id: 'compile' }, 'Compile and run');
  const status = element('p', { id: 'editor-status', class: 'status', role: 'status' });
  const progress = element('progress', { id: 'compiler-progress', max: '1', value: '0', hidden: '' });
  const ask = element('div', { class: 'ask', id: 'compiler-ask', hidden: '' });
  const messages = element('ol', { id: 'diagnostics', class: 'diagnostics', 'aria-label': 'What Clang said, by line' });
  const said = element('pre', { id: 'clang-says', class: 'clang-says', hidden: '' });
  const where = element('p', { class: 'note', id: 'editor-where' }, served
    ? 'Compiled here by Clang 22 built for WebAssembly, with the project\'s warnings, ' +
      '-fno-exceptions and -O0 -g, for wasm32, as this page runs the lesson\'s program.'
    : 'Compiling needs the site served over http: in build/web/, run python3 -m http.server and ' +
      'open http://localhost:8000/.');
  // Its title is no heading, so that the lesson's headings stay the lesson's.
  const section = element('section', { class: 'editor', id: 'editor', 'aria-labelledby': 'editor-heading',
    'data-state': served ? 'idle' : 'unserved' },
  element('p', { id: 'editor-heading', class: 'editor-title' }, 'Change the program here'),
  where, host,
  element('div', { class: 'controls' }, compileButton, progress, status),
  ask, messages, said);
  if (!served) compileButton.disabled = true;

  const tryIt = document.getElementById('try-it');
  const first = tryIt && tryIt.nextElementSibling;
  if (first) first.after(section); else document.getElementById('lesson').append(section);
  document.head.append(element('link', { rel: 'stylesheet', href: new URL('editor.css', here).href }));

  // --- The editor ----------------------------------------------------------------------------

  // --- The address: #code= and the source's UTF-8 in base64url (RFC 4648, section 5) ---------

  function encode(text) {
    let binary = '';
    for (const byte of new TextEncoder().encode(text)) binary += String.fromCharCode(byte);
    return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }
  function decode(text) {
    const binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
    return new TextDecoder('utf-8', { fatal: true }).decode(Uint8Array.from(binary, (c) => c.charCodeAt(0)));
  }
  // The source in the address while it differs from the lesson's; the lesson's own leaves none.
  let writing = null;
  function remember() {
    clearTimeout(writing);
    writing = setTimeout(() => {
      const text = source();
      const address = location.pathname + location.search + (text === data.source ? '' : `#code=${encode(text)}`);
      history.replaceState(history.state, '', address);
    }, 300);
  }
  plain.addEventListener('input', remember);
  const shared = /^#code=([A-Za-z0-9_-]*)$/.exec(location.hash);
  if (shared) {
    try {
      plain.value = decode(shared[1]);
      section.dataset.shared = 'yes';
      status.textContent = 'The source in this page\'s address is in the editor; Compile and run builds it.';
      requestAnimationFrame(() => section.scrollIntoView());
    } catch {
      status.textContent = 'The address holds a #code= that is no UTF-8 text in base64url; the editor holds main.cpp.';
    }
  }

  let view = null; // CodeMirror's, once it has come
  let coming = null;
  const source = () => (view ? view.state.doc.toString() : plain.value);

  function setSource(text) {
    if (view) view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text } });
    else plain.value = text;
    remember();
  }

  // The cursor to LINE (and COLUMN), in view, and the editor focused.
  function goTo(line, column) {
    if (view) {
      const at = view.state.doc.line(Math.min(line, view.state.doc.lines));
      const pos = Math.min(at.from + Math.max(0, (column || 1) - 1), at.to);
      view.dispatch({ selection: { anchor: pos }, scrollIntoView: true });
      view.focus();
    } else {
      const lines = plain.value.split('\n');
      let pos = 0;
      for (let i = 0; i < line - 1 && i < lines.length; i++) pos += lines[i].length + 1;
      pos += Math.max(0, (column || 1) - 1);
      plain.focus();
      plain.setSelectionRange(pos, pos);
      const height = plain.scrollHeight / Math.max(1, lines.length);
      plain.scrollTop = Math.max(0, (line - 4) * height);
    }
  }

  async function codeMirror() {
    if (!served) return null;
    if (!coming) {
      coming = (async () => {
        const described = await fetch(new URL('clang/compiler.json', here)).then((r) => r.json());
        // The import map, before the first import, names each module by the site's copy of it.
        const imports = {};
        for (const [name, site] of Object.entries(described.imports)) imports[name] = new URL(site, here).href;
        document.head.append(element('script', { type: 'importmap' }, JSON.stringify({ imports })));
        const [{ EditorView, keymap, lineNumbers, highlightActiveLine, highlightActiveLineGutter, drawSelection },
          { EditorState }, { syntaxHighlighting, defaultHighlightStyle, indentOnInput, bracketMatching },
          { defaultKeymap, history, historyKeymap, indentWithTab }, { cpp }] = await Promise.all(
          ['@codemirror/view', '@codemirror/state', '@codemirror/language', '@codemirror/commands',
            '@codemirror/lang-cpp'].map((name) => import(name)));
        view = new EditorView({
          parent: host,
          state: EditorState.create({
            doc: plain.value,
            extensions: [lineNumbers(), highlightActiveLineGutter(), highlightActiveLine(), history(),
              drawSelection(), indentOnInput(), bracketMatching(), cpp(),
              syntaxHighlighting(defaultHighlightStyle),
              // Tab indents; Escape, then Tab, leaves the editor, as CodeMirror has it.
              keymap.of([...defaultKeymap, ...historyKeymap, indentWithTab]),
              EditorView.contentAttributes.of({ 'aria-label': 'main.cpp, to change' }),
              EditorView.updateListener.of((update) => { if (update.docChanged) remember(); })],
          }),
        });
        plain.hidden = true;
        section.dataset.editor = 'codemirror';
        return view;
      })().catch((error) => {
        section.dataset.editor = 'plain';
        status.textContent = `The code editor did not load (${error.message}); the text area stays.`;
        return null;
      });
    }
    return coming;
  }
  if (served) {
    // The editor's modules come when it is near the screen, never with the page's first paint.
    const near = new IntersectionObserver((seen) => {
      if (seen.some((s) => s.isIntersecting)) { near.disconnect(); codeMirror(); }
    }, { rootMargin: '200px' });
    near.observe(section);
    plain.addEventListener('focus', codeMirror, { once: true });
  }

  // --- The exercises ------------------------------------------------------------------------

  // Each answer that tools/exercises writes opens with its marker; a button before it loads that
  // exercise's change (NAME/exercises.js, by the marker's own sed script) into the editor.
  const MARKER = /^ exercise ([\w-]+): generated by tools\/exercises /;
  let exercises = null;
  let active = null; // {name, marker, source} of the change last loaded
  function exerciseSources() {
    if (!exercises) {
      exercises = new Promise((resolve, reject) => {
        const script = element('script', { src: new URL(`${data.name}/exercises.js`, here).href });
        script.addEventListener('load', () => resolve(window.EXERCISES));
        script.addEventListener('error', () => reject(new Error('its changes did not load')));
        document.head.append(script);
      });
    }
    return exercises;
  }
  const markers = [];
  const walk = document.createTreeWalker(document.getElementById('lesson'), NodeFilter.SHOW_COMMENT);
  while (walk.nextNode()) {
    const found = MARKER.exec(walk.currentNode.data);
    if (found) markers.push({ name: found[1], marker: walk.currentNode });
  }
  const placed = new Map(); // each answer's details, with the buttons before it
  for (const { name, marker } of markers) {
    // Before the answer's details, closed or not; else before the answer itself.
    const answer = marker.parentElement.closest('#lesson details') || marker;
    const count = (placed.get(answer) || 0) + 1;
    placed.set(answer, count);
    const load = element('button', { type: 'button', class: 'load-exercise', 'data-exercise': name },
      count === 1 ? 'Load this change into the editor' : `Load change ${count} into the editor`);
    load.addEventListener('click', async () => {
      try {
        const sources = await exerciseSources();
        setSource(sources[name].source);
        active = { name, marker, source: sources[name].source, ...sources[name] };
        section.dataset.exercise = name;
        status.textContent = `The change of this exercise (${name}) is in the editor` +
          (served ? '; Compile and run builds it, and its numbers then stand beside the answer.' : '.');
        section.scrollIntoView();
      } catch (error) {
        status.textContent = `The exercise's change did not load: ${error.message}.`;
      }
    });
    const before = answer.previousElementSibling || answer.previousSibling;
    const row = before && before.classList && before.classList.contains('load-exercises')
      ? before : element('p', { class: 'load-exercises' });
    row.append(load);
    if (!row.isConnected) answer.before(row);
  }

  // --- The compiler --------------------------------------------------------------------------

  let worker = null;
  let described = null;
  let allowed = false; // the learner said that the compiler may come, or it is kept already

  function compilerWorker() {
    if (!worker) worker = new Worker(new URL('compile-worker.js', here), { type: 'module' });
    return worker;
  }

  // The worker's next answer of KIND; progress is shown as it comes.
  function answer(kind) {
    return new Promise((resolve, reject) => {
      const heard = ({ data: said }) => {
        if (said.kind === 'progress') {
          progress.hidden = false;
          progress.max = said.total;
          progress.value = said.done;
          status.textContent = `Downloading the compiler: ${megabytes(said.done)} of ${megabytes(said.total)} MB.`;
          if (said.done >= said.total) status.textContent = 'The compiler has come; compiling.';
          return;
        }
        if (said.kind !== kind && said.kind !== 'failed') return;
        worker.removeEventListener('message', heard);
        if (said.kind === 'failed') reject(new Error(said.message)); else resolve(said);
      };
      worker.addEventListener('message', heard);
    });
  }

  async function description() {
    if (!described) described = fetch(new URL('clang/compiler.json', here)).then((r) => r.json());
    return described;
  }

  // Whether the compiler may come: asked once, with its size, unless the browser keeps it.
  async function mayFetch() {
    if (allowed) return true;
    const about = await description();
    if (typeof caches !== 'undefined' && await caches.has(`in-page-clang-${about.version}`)) {
      allowed = true;
      return true;
    }
    const bytes = about.files.reduce((n, f) => n + f.bytes, 0);
    const zipped = about.files.reduce((n, f) => n + f.gzipped, 0);
    const yes = element('button', { type: 'button', id: 'compiler-yes' }, 'Download the compiler and compile');
    const no = element('button', { type: 'button', id: 'compiler-no' }, 'Not now');
    ask.replaceChildren(element('p', {}, `Compiling here needs the compiler, Clang ${about.version} built ` +
      `for WebAssembly: ${megabytes(bytes)} MB from this site (${megabytes(zipped)} MB where the server ` +
      'compresses it), fetched once; the browser keeps it, so later compiles start at once.'), yes, no);
    ask.hidden = false;
    yes.focus();
    allowed = await new Promise((resolve) => {
      yes.addEventListener('click', () => resolve(true), { once: true });
      no.addEventListener('click', () => resolve(false), { once: true });
    });
    ask.hidden = true;
    return allowed;
  }

  // What Clang said of main.cpp, as a list of its messages, each with its line; choosing one
  // moves the editor to that line.
  const DIAGNOSTIC = /^main\.cpp:(\d+):(\d+): (fatal error|error|warning|note): (.*)$/;
  function showMessages(text) {
    const found = text.split('\n').map((line) => DIAGNOSTIC.exec(line)).filter(Boolean);
    messages.replaceChildren(...found.map(([, line, column, kind, message]) => {
      const go = element('button', { type: 'button', class: `diagnostic ${kind.replace(' ', '-')}`,
        'data-line': line }, `Line ${line}, column ${column}: ${kind}: ${message}`);
      go.addEventListener('click', () => goTo(Number(line), Number(column)));
      return element('li', {}, go);
    }));
    said.hidden = !text.trim();
    said.textContent = text;
    return { errors: found.filter((f) => f[3].endsWith('error')).length,
      warnings: found.filter((f) => f[3] === 'warning').length };
  }

  // Beside an answer of Clang's errors, after a build of its change, unchanged: this Clang's
  // errors, by line and column, where the answer shows the lessons' Clang's of try.cpp.
  function showErrors(text) {
    const exercise = window.LessonEditor.exercise();
    if (!exercise || exercise.kind !== 'errors') return;
    const errors = text.split('\n').filter((line) => /^main\.cpp:\d+:\d+: (fatal )?error: /.test(line));
    const old = document.querySelector(`.compiled-answer[data-exercise="${exercise.name}"]`);
    if (old) old.remove();
    let end = exercise.marker.nextSibling;
    while (end && !(end.nodeType === Node.COMMENT_NODE && end.data.trim() === 'end exercise')) end = end.nextSibling;
    const made = element('div', { class: 'compiled-answer', 'data-exercise': exercise.name },
      element('p', {}, 'Compiled in the page, by its Clang, whose words may differ from the lessons\' Clang\'s:'),
      element('pre', {}, element('code', {}, errors.join('\n'))));
    (end || exercise.marker).after(made);
    const details = made.closest('details');
    if (details) details.open = true;
  }

  // What a build shows, and how it runs: scripts of their own, loaded at the first build that
  // links, so that a page that compiles nothing never loads them.
  const AFTER = ['layout.js', 'frame.js', 'learner.js'];
  let extras = null;
  function loadExtras() {
    if (!extras) {
      extras = AFTER.reduce((before, name) => before.then(() => new Promise((resolve, reject) => {
        const script = element('script', { src: new URL(name, here).href });
        script.addEventListener('load', resolve);
        script.addEventListener('error', () => reject(new Error(`${name} did not load`)));
        document.head.append(script);
      })), Promise.resolve());
    }
    return extras;
  }

  const hooks = [];
  async function compile() {
    if (!(await mayFetch())) {
      status.textContent = 'Nothing was downloaded. Compile and run asks again.';
      return;
    }
    compileButton.disabled = true;
    section.dataset.state = 'compiling';
    status.textContent = 'Compiling.';
    const started = performance.now();
    performance.mark('compile-start');
    try {
      const text = source();
      compilerWorker().postMessage({ kind: 'compile', source: text });
      const built = await answer('compiled');
      performance.mark('compiled');
      const seconds = ((performance.now() - started) / 1000).toFixed(1);
      const counted = showMessages(built.messages);
      if (!built.ok) {
        showErrors(built.messages);
        section.dataset.state = 'failed';
        status.textContent = `Clang found ${counted.errors} error${counted.errors === 1 ? '' : 's'}, ` +
          `in ${seconds} s; nothing runs. Choose one to go to its line.`;
        return;
      }
      status.textContent = `Compiled in ${seconds} s` + (counted.warnings
        ? `, with ${counted.warnings} warning${counted.warnings === 1 ? '' : 's'}.` : ', without a warning.');
      await loadExtras();
      for (const hook of hooks) await hook({ source: text, built, worker, answer, status, section });
      section.dataset.state = 'compiled';
    } catch (error) {
      section.dataset.state = 'failed';
      status.textContent = `The compiler stopped with an error: ${error.message}.`;
    } finally {
      progress.hidden = true;
      compileButton.disabled = false;
      section.dataset.compiles = String(Number(section.dataset.compiles || 0) + 1);
    }
  }
  compileButton.addEventListener('click', compile);

  window.LessonEditor = {
    section, source, setSource, goTo, codeMirror, encode, decode,
    // The exercise whose change the editor holds, unchanged, or null.
    exercise: () => (active && source() === active.source ? active : null),
    // HOOK(compiled) is called after each compile that builds, in order, awaited.
    afterCompile(hook) { hooks.push(hook); },
  };
})();
