// In headless Chromium, against a local static server: each lesson's editor, with the compiler
// of the site's own, asked for first and fetched once; Clang's messages by line; and from
// file:// the text area and its one line. No request leaves the origin.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const http = require('node:http');
const { pathToFileURL } = require('node:url');
const { execFileSync } = require('node:child_process');
const { top, site, example } = require('./site.js');
const { launch } = require('./browser.js');

const shots = path.join(top, 'build', 'web-screenshots');
const wide = { width: 1280, height: 900 };
const TYPES = { '.js': 'text/javascript', '.css': 'text/css', '.svg': 'image/svg+xml',
  '.wasm': 'application/wasm', '.json': 'application/json', '.tar': 'application/x-tar' };

let browser;
let server;
let origin;
const served = [];
test.before(async () => {
  fs.mkdirSync(shots, { recursive: true });
  browser = await launch();
  // A static host as any is: no special headers.
  server = http.createServer((request, response) => {
    const file = path.join(site, decodeURIComponent(new URL(request.url, 'http://x').pathname));
    served.push(request.url);
    if (!file.startsWith(site) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'text/html' });
    fs.createReadStream(file).pipe(response);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  origin = `http://127.0.0.1:${server.address().port}`;
});
test.after(async () => {
  if (browser) await browser.close();
  if (server) { server.closeAllConnections(); server.close(); }
});

// One page, kept for the tests that follow one another on it, with every request it makes.
let shared = null;
async function editorPage(name, hash = '') {
  const page = await browser.newPage();
  const requests = [];
  const errors = [];
  page.on('request', (request) => requests.push(request.url()));
  page.on('pageerror', (error) => errors.push(error.message));
  await page.setViewport(wide);
  await page.goto(`${origin}/${name}/index.html${hash}`);
  return { page, requests, errors };
}

// Compile and run, pressed (unless PRESS is false, as when it has been), the compiler let come if
// the page asks; the editor's state once the build is shown.
async function compileAndWait(page, press = true) {
  const before = await page.$eval('#editor', (e) => Number(e.dataset.compiles || 0));
  if (!press) {
    await page.waitForFunction((n) => Number(document.querySelector('#editor').dataset.compiles || 0) > n,
      { timeout: 240000 }, before);
    return page.$eval('#editor', (e) => e.dataset.state);
  }
  await page.click('#compile');
  const ask = await page.waitForSelector('#compiler-ask:not([hidden]), #editor[data-state="compiling"]', { timeout: 10000 });
  if (await ask.evaluate((e) => e.id === 'compiler-ask')) await page.click('#compiler-yes');
  await page.waitForFunction((n) => Number(document.querySelector('#editor').dataset.compiles || 0) > n,
    { timeout: 240000 }, before);
  return page.$eval('#editor', (e) => e.dataset.state);
}

test('the editor comes only near the screen, as CodeMirror, and the compiler only when asked', async () => {
  shared = await editorPage('marklevel');
  const { page, requests } = shared;
  await page.waitForFunction(() => document.querySelector('#program').dataset.settled > 0);
  assert.ok(!requests.some((u) => /codemirror|clang\//.test(u)), 'nothing of the editor loads with the page');
  await page.$eval('#editor', (e) => e.scrollIntoView());
  await page.waitForSelector('#editor[data-editor="codemirror"] .cm-gutters .cm-lineNumbers');
  assert.ok(!requests.some((u) => /clang\/.*\.(wasm|tar)$/.test(u)), 'the compiler waits to be asked');
  assert.strictEqual(await page.evaluate(() => LessonEditor.source()),
    fs.readFileSync(path.join(top, 'marklevel', 'main.cpp'), 'utf8'), 'the editor holds main.cpp');
  assert.ok(await page.$('.cm-content .tok-keyword, .cm-content span[class]'), 'C++ is highlighted');

  await page.click('#compile');
  await page.waitForSelector('#compiler-ask:not([hidden])');
  const asked = await page.$eval('#compiler-ask', (e) => e.textContent);
  assert.match(asked, /\d+\.\d MB from this site \(\d+\.\d MB where the server compresses it\)/);
  await page.click('#compiler-no');
  assert.ok(!requests.some((u) => /clang\/.*\.(wasm|tar)$/.test(u)), 'Not now downloads nothing');
});

test('a compile with the project\'s flags: progress while the compiler comes, then its messages by line', async () => {
  const { page, requests, errors } = shared;
  await page.evaluate(() => {
    window.seen = [];
    new MutationObserver(() => window.seen.push(document.querySelector('#editor-status').textContent))
      .observe(document.querySelector('#editor-status'), { childList: true, characterData: true, subtree: true });
  });
  // Two warnings of the project's: a narrowing conversion and a shadowed name.
  await page.evaluate(() => LessonEditor.setSource(LessonEditor.source().replace('    average a1{};',
    '    average a1{};\n    short narrowed = 100000 + 0;\n    { int a1 = narrowed; (void)a1; }')));
  assert.strictEqual(await compileAndWait(page), 'compiled');
  const seen = await page.evaluate(() => window.seen);
  assert.ok(seen.filter((t) => /^Downloading the compiler: \d+\.\d of \d+\.\d MB\.$/.test(t)).length > 2, seen.join('\n'));
  const listed = await page.$$eval('#diagnostics button', (bs) => bs.map((b) => b.textContent));
  const line = (await page.evaluate(() => LessonEditor.source())).split('\n').findIndex((l) => l.includes('short narrowed')) + 1;
  assert.ok(listed.some((t) => t.startsWith(`Line ${line}, column`) && /warning: .*Wconstant-conversion|warning: implicit conversion/.test(t)), listed.join('\n'));
  assert.ok(listed.some((t) => t.startsWith(`Line ${line + 1}, column`) && /warning: .*shadows/.test(t)), listed.join('\n'));
  await page.screenshot({ path: path.join(shots, 'editor-warnings.png') });
  assert.deepStrictEqual(errors, []);
  assert.ok(requests.every((u) => u.startsWith(origin)), 'no request leaves the origin');
  assert.ok(requests.some((u) => u === `${origin}/clang/llvm.core.wasm`), 'the compiler is the site\'s own');
  assert.ok((await page.evaluate(() => caches.keys())).some((k) => k.startsWith('in-page-clang-')),
    'the browser keeps the compiler in Cache Storage');
});

test('an error: Clang\'s message with its line, a click moves the editor there, and nothing runs', async () => {
  const { page } = shared;
  await page.evaluate(() => LessonEditor.setSource(LessonEditor.source().replace('    a1.getdata();', '    a1.getdata()')));
  const line = (await page.evaluate(() => LessonEditor.source())).split('\n').findIndex((l) => l === '    a1.getdata()') + 1;
  const started = Date.now();
  assert.strictEqual(await compileAndWait(page), 'failed');
  const warm = Date.now() - started;
  const listed = await page.$$eval('#diagnostics button.error', (bs) => bs.map((b) => b.dataset.line));
  assert.ok(listed.includes(String(line)), `an error on line ${line}: ${listed}`);
  assert.match(await page.$eval('#editor-status', (e) => e.textContent), /nothing runs/);
  await page.click(`#diagnostics button.error[data-line="${line}"]`);
  const cursor = await page.evaluate(() => {
    const selection = window.getSelection();
    return selection.anchorNode && selection.anchorNode.parentElement.closest('.cm-line').textContent;
  });
  assert.ok(cursor.includes('a1.getdata()'), `the editor's cursor stands on line ${line}: ${cursor}`);
  await page.screenshot({ path: path.join(shots, 'editor-error.png') });
  assert.ok(warm < 60000, `a compile with the compiler kept starts at once (${warm} ms)`);
  await page.close();
});

test('from file:// the text area stays, and one line says that compiling needs the site served', async () => {
  const page = await browser.newPage();
  const requests = [];
  page.on('request', (request) => requests.push(request.url()));
  await page.goto(pathToFileURL(path.join(site, 'marklevel', 'index.html')).href);
  await page.$eval('#editor', (e) => e.scrollIntoView());
  assert.strictEqual(await page.$eval('#editor', (e) => e.dataset.state), 'unserved');
  assert.ok(await page.$eval('#compile', (b) => b.disabled));
  assert.match(await page.$eval('#editor-where', (e) => e.textContent), /needs the site served over http: .*python3 -m http\.server/);
  assert.ok((await page.$eval('#editor-text', (t) => t.value)).includes('average a1{};'));
  assert.ok(!requests.some((u) => /codemirror|clang\//.test(u)));
  await page.close();
});

// Each exercise's change, by the sed script that its answer's marker names, as tools/exercises
// makes try.cpp.
function exerciseSource(program, name) {
  const lesson = fs.readFileSync(path.join(top, program, 'README.md'), 'utf8');
  const marker = new RegExp(`<!-- exercise ${name}: generated by tools/exercises from .*? changed by sed -e '([^']*)'`).exec(lesson);
  return execFileSync('sed', ['-e', marker[1], path.join(top, program, 'main.cpp')], { encoding: 'utf8' });
}
function tryFile(text) {
  const file = path.join(fs.mkdtempSync(path.join(require('node:os').tmpdir(), 'editor-')), 'try.cpp');
  fs.writeFileSync(file, text);
  return file;
}
const base64url = (text) => Buffer.from(text, 'utf8').toString('base64url');

test('#code= puts the source in the editor and nothing runs; Compile shows its layout as the tools do', async () => {
  const changed = exerciseSource('marklevel', 'marklevel-short-public');
  const { page, requests, errors } = await editorPage('marklevel', `#code=${base64url(changed)}`);
  try {
    await page.waitForSelector('#editor[data-editor="codemirror"]');
    assert.strictEqual(await page.evaluate(() => LessonEditor.source()), changed);
    assert.ok(!requests.some((u) => /clang\/.*\.(wasm|tar)$/.test(u)), 'nothing is compiled before the button');
    // The browser keeps the compiler that the tests before fetched: this page neither asks for it
    // nor fetches it again. (Run alone, this test fetches it first.)
    if ((await page.evaluate(() => caches.keys())).some((k) => k.startsWith('in-page-clang-'))) {
      served.length = 0;
      await page.click('#compile');
      await page.waitForSelector('#editor[data-state="compiling"]');
      assert.ok(await page.$eval('#compiler-ask', (e) => e.hidden), 'the kept compiler is not asked for again');
      assert.strictEqual(await compileAndWait(page, false), 'compiled');
      assert.ok(!served.some((u) => /clang\/.*\.(wasm|tar)$/.test(u)), `the server sent the compiler again: ${served}`);
    } else {
      assert.strictEqual(await compileAndWait(page), 'compiled');
    }
    const rows = await page.$$eval('#learner .learner-abi', (blocks) => Object.fromEntries(blocks.map((b) => [b.dataset.abi,
      { size: b.querySelector('.learner-size').textContent, layout: b.querySelector('pre').textContent,
        extra: [...b.querySelectorAll('tr.row')].find((r) => r.dataset.label === 'extra').querySelector('.at').textContent }])));
    // Where tools/exercises puts it: under wasm32 (its five-ABI answer) and x86-64 (its layout).
    for (const abi of ['wasm32', 'itanium-x64']) {
      assert.strictEqual(rows[abi].extra, '48', abi);
      assert.match(rows[abi].size, /takes 68 bytes/, abi);
      const tools = execFileSync(path.join(top, 'tools', 'layout-of'), [tryFile(changed), 'average', abi], { encoding: 'utf8' });
      assert.strictEqual(rows[abi].layout + '\n', tools, `${abi}: Clang's layout as tools/layout-of prints it`);
    }
    await page.$eval('#learner', (e) => e.scrollIntoView());
    await page.screenshot({ path: path.join(shots, 'editor-layout.png') });

    // The address from the build's debug information holds: a read stores there what was typed.
    assert.strictEqual(await page.$eval('#learner-address', (e) => e.dataset.checked), 'yes',
      await page.$eval('#learner-address', (e) => e.textContent));
    await page.waitForSelector('#learner-program[data-state="waiting"]');
    await page.focus('#learner-program .xterm-helper-textarea');
    for (const answer of example('marklevel')) {
      const settled = await page.$eval('#learner-program', (e) => Number(e.dataset.settled));
      await page.keyboard.type(answer);
      await page.keyboard.press('Enter');
      await page.waitForFunction((n) => Number(document.querySelector('#learner-program').dataset.settled) > n, {}, settled);
    }
    assert.strictEqual(await page.$eval('#learner-program', (e) => e.dataset.state), 'ended');
    const live = await page.$$eval('#learner-object tr.row', (trs) => Object.fromEntries(trs.map((tr) =>
      [tr.querySelector('.field').firstChild.textContent, { bytes: tr.querySelector('.bytes').textContent.replace(/\s+/g, ' ').trim(),
        value: tr.querySelector('.value').textContent }])));
    assert.strictEqual(live.extra.bytes, '00 00', 'the new field\'s bytes, live');
    assert.strictEqual(live.name.value, `"${example('marklevel')[0]}"`);
    assert.strictEqual(live.stu_id.value, example('marklevel')[1]);
    await page.$eval('#learner-object-view', (e) => e.scrollIntoView());
    await page.screenshot({ path: path.join(shots, 'editor-live.png') });
    assert.deepStrictEqual(errors, []);
    // The address keeps the source, in the form that it reads.
    await page.evaluate(() => LessonEditor.setSource(LessonEditor.source() + '// kept\n'));
    await page.waitForFunction(() => location.hash.length > 10 && LessonEditor.decode(location.hash.slice(6)).endsWith('// kept\n'));
  } finally {
    await page.close();
  }
});

test('a program that loops without reading is stopped at the limit, and the page still answers; a renamed object is named', async () => {
  const { page, errors } = await editorPage('marklevel');
  try {
    await page.$eval('#editor', (e) => e.scrollIntoView());
    await page.waitForSelector('#editor[data-editor="codemirror"]');
    await page.evaluate(() => LessonEditor.setSource(LessonEditor.source().replace('    average a1{};',
      '    average a1{};\n    volatile int spin = 1;\n    while (spin) {\n    }').replace(/\ba1\b/g, 'mine')));
    assert.strictEqual(await compileAndWait(page), 'compiled');
    assert.match(await page.$eval('#learner-address', (e) => e.textContent),
      /main has no variable named a1, the lesson's object, .*renamed\? main's variables in this build: mine\b/);
    assert.strictEqual(await page.$('#learner-object-view'), null, 'no live object without its address');
    await page.waitForSelector('#learner-program[data-state="running"]');
    const started = Date.now();
    // While it runs, the page answers: the lesson's own terminal takes keys.
    await page.focus('#program .xterm-helper-textarea');
    await page.keyboard.type('Sample');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.querySelector('#status').textContent.startsWith('Read 1 of'), { timeout: 3000 });
    await page.waitForSelector('#learner-program[data-state="limit"]', { timeout: 20000 });
    assert.ok(Date.now() - started < 15000);
    assert.match(await page.$eval('#learner-status', (e) => e.textContent), /took more than 5 s, so the page stopped it/);
    // Stop ends a run at once.
    await page.click('#learner-again');
    await page.waitForSelector('#learner-program[data-state="running"]');
    await page.click('#learner-stop');
    await page.waitForSelector('#learner-program[data-state="stopped"]', { timeout: 2000 });
    assert.deepStrictEqual(errors, []);
  } finally {
    await page.close();
  }
});

// Each exercise of a lesson, by its answer's marker: its name, and its answer's block.
function lessonExercises(program) {
  const lesson = fs.readFileSync(path.join(top, program, 'README.md'), 'utf8');
  return [...lesson.matchAll(/^( *)<!-- exercise ([\w-]+): generated by tools\/exercises from (.*?); run tools\/exercises to refresh -->\n(?:.*\n)*? *```text\n((?:.*\n)*?) *```\n *<!-- end exercise -->/gm)]
    .map(([, indent, name, from, block]) => ({ name, from,
      block: block.replace(/\n$/, '').split('\n').map((line) => (line.startsWith(indent) ? line.slice(indent.length) : line)) }));
}

test('each exercise\'s button loads its change, and the numbers compiled in the page are tools/exercises\'', async () => {
  const programs = JSON.parse(fs.readFileSync(path.join(top, 'registry.json'), 'utf8')).programs.map((p) => p.name);
  for (const program of programs) {
    const { page, errors } = await editorPage(program);
    try {
      const exercises = lessonExercises(program);
      const buttons = await page.$$eval('button.load-exercise', (bs) => bs.map((b) => b.dataset.exercise));
      assert.deepStrictEqual(buttons, exercises.map((e) => e.name), `${program}: a button for each exercise`);
      for (const exercise of exercises) {
        await page.$eval(`button.load-exercise[data-exercise="${exercise.name}"]`, (b) => b.click());
        await page.waitForFunction((name) => document.querySelector('#editor').dataset.exercise === name, { timeout: 10000 }, exercise.name)
          .catch(async (error) => { throw new Error(`${exercise.name}: ${await page.$eval('#editor-status', (e) => e.textContent)}: ${error.message}`); });
        assert.strictEqual(await page.evaluate(() => LessonEditor.source()), exerciseSource(program, exercise.name),
          `${exercise.name}: the button loads its change`);
        // The answers with numbers of a layout that builds: Clang's layout of the class, or the
        // five-ABI lines, of which the page lays out x86-64 Linux's and wasm32's.
        const layout = / -fdump-record-layouts /.test(exercise.from) && !/cut at its first static_assert/.test(exercise.from);
        const where = /under five ABIs/.test(exercise.from);
        if (/-fno-caret-diagnostics/.test(exercise.from)) {
          // Clang's errors: on the lines of the answer's, whatever their words and columns, which
          // Clang 22 puts at the failing part of a static_assert, Clang 14 at its start.
          assert.strictEqual(await compileAndWait(page), 'failed', exercise.name);
          const shown = await page.$eval(`.compiled-answer[data-exercise="${exercise.name}"] pre`, (p) => p.textContent.split('\n'));
          const at = (lines, file) => lines.map((line) => new RegExp(`^${file}:(\\d+):\\d+: (?:fatal )?error: `).exec(line)).filter(Boolean).map((m) => m[1]);
          assert.deepStrictEqual(at(shown, 'main\\.cpp'), at(exercise.block, 'try\\.cpp'), `${exercise.name}: the errors' places`);
          continue;
        }
        if (!layout && !where) continue;
        assert.strictEqual(await compileAndWait(page), 'compiled', exercise.name);
        const shown = await page.$eval(`.compiled-answer[data-exercise="${exercise.name}"] pre`, (p) => p.textContent.split('\n'));
        if (layout) {
          assert.deepStrictEqual(shown, exercise.block, `${exercise.name}: the layout, as tools/exercises prints it`);
        } else {
          const lines = exercise.block.filter((line) => /^(x86-64 Linux|wasm32 WASI):/.test(line));
          assert.strictEqual(lines.length, 2);
          assert.deepStrictEqual(shown, lines, `${exercise.name}: x86-64 Linux's and wasm32's lines, as tools/exercises prints them`);
        }
        if (exercise.name === 'marklevel-short-abis') {
          await page.$eval(`.compiled-answer[data-exercise="${exercise.name}"]`, (e) => e.scrollIntoView());
          await page.screenshot({ path: path.join(shots, 'editor-exercise.png') });
        }
      }
      assert.deepStrictEqual(errors, []);
    } finally {
      await page.close();
    }
  }
});
