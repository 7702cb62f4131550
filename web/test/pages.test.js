// In headless Chromium, the site as a learner meets it: each lesson's page holds its lesson; every
// link of a copy of the site leads to a page of that copy; the example answers typed key by key
// give the lesson's session on the screen, and the object steps back to its value-initialised
// start and on to the lesson's bytes (the diamond as wasm32 lays it out), both ways of reading;
// the keys do what a console does with them; the accessibility tree holds the program's
// output; the terminal fits a phone, and from 1024 px the object stands beside it. No request
// leaves the site's folder. Screenshots go to build/web-screenshots/.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const http = require('node:http');
const { pathToFileURL } = require('node:url');
const {
  top, site, programs, session, lessonBytes, example, answerRows, readsPoints,
} = require('./site.js');
const { launch } = require('./browser.js');

const shots = path.join(top, 'build', 'web-screenshots');
const lessonUrl = (name, query = '') => pathToFileURL(path.join(site, name, 'index.html')).href + query;
const wide = { width: 1280, height: 900 };

// The diamond on wasm32: 4-byte table pointers, so 24 bytes and other offsets than the lesson's.
const diamondWasm32 = [
  { field: '(B vtable pointer)', value: '<vtable for D+12>' },
  { field: 'b', bytes: '0a000000', value: '10' },
  { field: '(C vtable pointer)', value: '<vtable for D+24>' },
  { field: 'c', bytes: '0a000000', value: '10' },
  { field: 'mul', bytes: 'e8030000', value: '1000' },
  { field: 'a', bytes: '0a000000', value: '10' },
];

let browser;
test.before(async () => {
  fs.mkdirSync(shots, { recursive: true });
  browser = await launch();
});
test.after(async () => { if (browser) await browser.close(); });

// A page of the site, with every request it makes and every error it throws.
async function open(url, viewport = wide) {
  const page = await browser.newPage();
  const requests = [];
  const errors = [];
  page.on('request', (request) => requests.push(request.url()));
  page.on('pageerror', (error) => errors.push(error.message));
  await page.setViewport(viewport);
  await page.goto(url);
  if (await page.$('#program')) await page.waitForFunction(settledPast(0), { timeout: 5000 });
  return { page, requests, errors };
}

const settledPast = (n) => `Number(document.querySelector('#program').dataset.settled) > ${n}`;
async function settledAfter(page, action) {
  const before = await page.$eval('#program', (e) => Number(e.dataset.settled));
  await action();
  await page.waitForFunction(settledPast(before), { timeout: 5000 });
}

// Keys as puppeteer names them; C-x is Ctrl and x; anything else is typed as it stands.
async function press(page, keys) {
  for (const key of keys) {
    if (key.startsWith('C-')) {
      await page.keyboard.down('Control');
      await page.keyboard.press(`Key${key[2].toUpperCase()}`);
      await page.keyboard.up('Control');
    } else if (/^(Arrow|Home$|End$|Delete$|Backspace$|Enter$|Tab$|Escape$|F\d)/.test(key)) {
      await page.keyboard.press(key);
    } else {
      await page.keyboard.type(key);
    }
  }
}

// What the terminal shows, a line each, once it has painted.
async function screen(page) {
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  // A row's text, without the cursor's cell, which ends it.
  const lines = await page.$$eval('.xterm-rows > div', (rows) => rows.map((row) => [...row.childNodes]
    .filter((cell) => !(cell.classList && cell.classList.contains('xterm-cursor'))).map((cell) => cell.textContent).join('')));
  while (lines.length && lines[lines.length - 1].trim() === '') lines.pop();
  return lines;
}

function rows(page) {
  return page.$$eval('#object tr.row', (trs) => trs.map((tr) => ({
    field: tr.querySelector('.field').firstChild.textContent,
    bytes: tr.querySelector('.bytes').textContent.replace(/\s+/g, ''),
    value: tr.querySelector('.value').firstChild ? tr.querySelector('.value').firstChild.textContent : '',
    changed: tr.classList.contains('row-changed'),
    marked: tr.querySelectorAll('mark').length,
    differs: [...tr.querySelectorAll('.mark:not([hidden])')].some((m) => m.textContent === 'differs'),
  })));
}

function checkNoRequests(requests, root = pathToFileURL(site).href) {
  for (const url of requests) assert.ok(url.startsWith(root + '/'), `a request left the site: ${url}`);
}

// The headings of a Markdown page, as its text gives them, outside its code blocks.
function headings(markdown) {
  const found = [];
  let fence = false;
  for (const line of markdown.split('\n')) {
    if (/^ *```/.test(line)) fence = !fence;
    const heading = !fence && /^#{1,6} +(.*?) *$/.exec(line);
    if (heading) found.push(heading[1].replace(/\[([^\]]*)\]\([^)]*\)/g, '$1').replace(/[`*]/g, ''));
  }
  return found;
}

test('each lesson\'s page holds its lesson: its headings, its picture, its diagram as SVG, its fine print closed', async () => {
  const registry = JSON.parse(fs.readFileSync(path.join(top, 'registry.json'), 'utf8'));
  for (const program of registry.programs) {
    const markdown = fs.readFileSync(path.join(top, program.name, 'README.md'), 'utf8');
    const { page, errors } = await open(lessonUrl(program.name));
    const shown = await page.$$eval('#lesson :is(h1, h2, h3, h4, h5, h6)', (hs) => hs.map((h) => h.textContent.trim()));
    assert.deepStrictEqual(shown, headings(markdown), `${program.name}: the headings`);
    assert.ok(await page.$eval('#lesson img[src="object.svg"]', (img) => img.complete && img.naturalWidth > 0),
      `${program.name}: the picture`);
    const diagram = await page.$eval('#lesson figure.diagram svg', (svg) => svg.textContent);
    for (const cls of Object.keys(program.hues)) assert.ok(diagram.includes(cls), `${program.name}: ${cls} in the diagram`);
    const details = await page.$$eval('#lesson details', (all) => all.map((d) => d.open));
    assert.strictEqual(details.length, (markdown.match(/<details>/g) || []).length, `${program.name}: the fine print`);
    assert.ok(details.every((isOpen) => !isOpen), `${program.name}: fine print open`);
    assert.deepStrictEqual(errors, []);
    await page.close();
  }
});

test('every link of a copy of the site leads to a page of that copy', async () => {
  const copy = fs.mkdtempSync(path.join(os.tmpdir(), 'web-copy-'));
  try {
    fs.cpSync(site, copy, { recursive: true });
    const root = pathToFileURL(copy).href + '/';
    const page = await browser.newPage();
    const seen = new Set();
    const waiting = [root + 'index.html'];
    const anchors = new Map(); // page: the ids it holds
    const wanted = [];         // [from, url] of each link with an anchor
    let outside = 0;
    while (waiting.length) {
      const url = waiting.shift();
      if (seen.has(url)) continue;
      seen.add(url);
      assert.ok(fs.existsSync(new URL(url)), `a link leads to no file: ${url}`);
      if (!url.endsWith('.html')) continue;
      await page.goto(url);
      anchors.set(url, new Set(await page.$$eval('[id]', (all) => all.map((e) => e.id))));
      const links = await page.$$eval('a[href], img[src]', (all) => all.map((e) => e.href || e.src));
      for (const link of links) {
        if (/^https?:/.test(link)) { outside++; continue; }
        assert.ok(link.startsWith(root), `${url} links out of the site: ${link}`);
        const [file, anchor] = link.split('#');
        if (anchor) wanted.push([url, file, anchor]);
        waiting.push(file);
      }
    }
    for (const [from, file, anchor] of wanted) {
      assert.ok(anchors.get(file) && anchors.get(file).has(decodeURIComponent(anchor)), `${from} links to ${file}#${anchor}, which is not there`);
    }
    // Every page of the site can be reached, and the lessons link to the web at large too.
    const all = fs.readdirSync(copy, { recursive: true }).filter((f) => f.endsWith('.html')).map((f) => root + f);
    assert.deepStrictEqual(all.filter((f) => !seen.has(f)), [], 'pages that no link reaches');
    assert.ok(outside > 0);
    await page.close();
  } finally {
    fs.rmSync(copy, { recursive: true, force: true });
  }
});

for (const mode of ['blocking', 'replay']) {
  for (const name of programs) {
    test(`${name}: the lesson's session, then its states from the start to the end, ${mode}`, async () => {
      const { page, requests, errors } = await open(lessonUrl(name, mode === 'replay' ? '?read=replay' : ''));
      assert.strictEqual(await page.$('.note a[href*="the-web-pages"]') !== null, readsPoints(name), `${name}: the wasi-libc note`);
      const answers = example(name);
      const fields = answerRows(name);
      await page.focus('.xterm-helper-textarea');
      for (const [k, answer] of answers.entries()) {
        await settledAfter(page, async () => {
          // The first answer with a slip, mended with Backspace.
          await press(page, k === 0 ? [answer + 'x', 'Backspace', 'Enter'] : [answer, 'Enter']);
        });
        const row = (await rows(page)).find((r) => r.field === fields[k]);
        assert.ok(row && row.changed && row.marked > 0, `${name}: ${fields[k]} is not marked after "${answer}"`);
        assert.ok(row.value.includes(answer), `${name}: ${row.field} shows ${row.value} after "${answer}"`);
        assert.match(await page.$eval('#status', (s) => s.textContent), new RegExp(`^Read ${k + 1} of ${answers.length}: .*${fields[k]}`));
      }
      await page.waitForFunction('document.querySelector("#program").dataset.state === "ended"', { timeout: 5000 });
      assert.deepStrictEqual(await screen(page), session(name));

      // From the keyboard: Home steps to the start, End to the end.
      await page.focus('#step');
      await page.keyboard.press('Home');
      for (const row of await rows(page)) {
        if (!row.field.includes('pointer')) assert.match(row.bytes, /^(00)+$/, `${name}: ${row.field} at the start`);
      }
      assert.match(await page.$eval('#step-says', (s) => s.textContent), /^State 1 of \d+: .*value-initialised/);
      await page.keyboard.press('End');
      const shown = await rows(page);
      if (name === 'diamond') {
        assert.deepStrictEqual(shown.map((r) => r.field), diamondWasm32.map((r) => r.field));
        for (const [i, want] of diamondWasm32.entries()) {
          assert.strictEqual(shown[i].value, want.value, `diamond: ${want.field}`);
          if (want.bytes) assert.strictEqual(shown[i].bytes, want.bytes, `diamond: ${want.field}`);
        }
      } else {
        assert.strictEqual(shown.map((r) => r.bytes).join(''),
          lessonBytes(name).map((r) => r.bytes).join(''), `${name}: the bytes at the end`);
      }
      const count = await page.$eval('#step', (s) => Number(s.max) + 1);
      assert.strictEqual(count, answers.length ? answers.length + 1 : session(name).length + 1, `${name}: its states`);
      assert.deepStrictEqual(errors, []);
      checkNoRequests(requests);
      await page.close();
    });
  }
}

// What each key does at marklevel's first prompt: the screen's first line, and the name it
// stores, as the table shows it.
const KEYS = [
  { keys: ['Sampel', 'ArrowLeft', 'ArrowLeft', 'Enter'], line: 'Enter name: Sampel^[[D^[[D', name: '"Sampel\\033[D\\033[D"' },
  { keys: ['a', 'Home', 'End', 'Delete', 'F1', 'Enter'], line: 'Enter name: a^[[H^[[F^[[3~^[OP', name: '"a\\033[H\\033[F\\033[3~\\033OP"' },
  { keys: ['Samplx', 'Backspace', 'e', 'Enter'], line: 'Enter name: Sample', name: '"Sample"' },
  { keys: ['Sam', 'Tab', 'ple', 'Enter'], line: 'Enter name: Sam ple', name: '"Sam"', state: 'ended' },
  { keys: ['Ann Lee', 'C-u', 'Sample', 'Enter'], line: 'Enter name: Sample', name: '"Sample"' },
  { keys: ['Ann Lee', 'C-w', 'Enter'], line: 'Enter name: Ann ', name: '"Ann"' },
  { keys: ['Sam', 'C-d', 'ple', 'Enter'], line: 'Enter name: Sample', name: '"Sample"' },
  { keys: ['Sample', 'Enter', 'C-d'], line: 'Enter name: Sample', name: '"Sample"', state: 'ended' },
  { keys: ['Sam', 'C-c'], line: 'Enter name: Sam^C', name: '""', state: 'interrupted' },
];

for (const mode of ['blocking', 'replay']) {
  test(`marklevel: each key as a console takes it, ${mode}`, async () => {
    for (const { keys, line, name, state } of KEYS) {
      const { page } = await open(lessonUrl('marklevel', mode === 'replay' ? '?read=replay' : ''));
      await page.focus('.xterm-helper-textarea');
      await settledAfter(page, () => press(page, keys));
      const shown = await screen(page);
      assert.strictEqual(shown[0], line, `${keys.join(' ')}: the screen`);
      const row = (await rows(page)).find((r) => r.field === 'name');
      assert.strictEqual(row.value, name, `${keys.join(' ')}: the name stored`);
      assert.strictEqual(await page.$eval('#program', (p) => p.dataset.state), state || 'waiting', keys.join(' '));
      await page.close();
    }
  });
}

test('marklevel: keys typed before the program has come are kept for its first read', async () => {
  // Over http, with the program held back until the keys are typed: the file that streams in, and
  // the script that carries it in base64, whichever the page asks for.
  const held = [];
  const release = () => held.splice(0).forEach((send) => send());
  const server = http.createServer((request, response) => {
    const file = path.join(site, decodeURIComponent(new URL(request.url, 'http://x').pathname));
    if (!fs.existsSync(file)) { response.writeHead(404).end(); return; }
    const type = { '.js': 'text/javascript', '.css': 'text/css', '.svg': 'image/svg+xml',
      '.wasm': 'application/wasm' }[path.extname(file)];
    const send = () => response.writeHead(200, { 'Content-Type': type || 'text/html' }).end(fs.readFileSync(file));
    if (/(program\.wasm|module\.js)$/.test(file)) held.push(send); else send();
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const page = await browser.newPage();
  try {
    await page.setViewport(wide);
    await page.goto(`http://127.0.0.1:${server.address().port}/marklevel/index.html`, { waitUntil: 'domcontentloaded' });
    await page.focus('.xterm-helper-textarea');
    await press(page, ['Sample', 'Enter', '101', 'Enter']);
    assert.strictEqual(await page.$eval('#program', (p) => p.dataset.state), 'starting');
    assert.ok(held.length > 0, 'the page asked for its program');
    release();
    await page.waitForFunction(settledPast(2), { timeout: 5000 });
    assert.deepStrictEqual(await screen(page), [...session('marklevel').slice(0, 2), 'Enter course: ']);
  } finally {
    await page.close();
    server.closeAllConnections();
    server.close();
  }
});

test('marklevel: focus starts at the top, Escape then Tab leaves the terminal, and Run again starts over', async () => {
  const { page } = await open(lessonUrl('marklevel'));
  assert.strictEqual(await page.evaluate(() => document.activeElement === document.body), true);
  await page.keyboard.press('Tab');
  assert.strictEqual(await page.evaluate(() => document.activeElement.className), 'skip');
  await page.focus('.xterm-helper-textarea');
  await press(page, ['Sam', 'Escape', 'Tab']);
  assert.strictEqual(await page.evaluate(() => document.activeElement.id), 'again');
  await settledAfter(page, () => page.keyboard.press('Enter'));
  assert.deepStrictEqual(await screen(page), ['Enter name: ']);
  await page.close();
});

test('marklevel: the accessibility tree holds the prompts and the report', async () => {
  const { page } = await open(lessonUrl('marklevel'));
  await page.focus('.xterm-helper-textarea');
  for (const answer of example('marklevel')) await settledAfter(page, () => press(page, [answer, 'Enter']));
  const names = [];
  const walk = (node) => {
    if (node.name) names.push(node.name);
    for (const child of node.children || []) walk(child);
  };
  // The program's own part of the page: the lesson's static session says the same.
  walk(await page.accessibility.snapshot({ interestingOnly: false, root: await page.$('#program') }));
  const heard = names.join('\n');
  // What the program writes: each line of the session, a prompt without the answer typed after it.
  const answers = example('marklevel');
  let k = 0;
  for (const line of session('marklevel')) {
    const written = k < answers.length && line.endsWith(' ' + answers[k]) ? line.slice(0, -answers[k++].length) : line;
    assert.ok(heard.includes(written.trim()), `not in the accessibility tree: ${written}`);
  }
  await page.close();
});

test('marklevel: an input to try runs with one click, and the rows that differ from the run before are marked', async () => {
  const { page } = await open(lessonUrl('marklevel'));
  const [button] = await page.$$('.tries button');
  await button.click();
  await page.waitForFunction('document.querySelector("#program").dataset.state === "ended"', { timeout: 5000 });
  const lesson = Object.fromEntries(lessonBytes('marklevel').map((r) => [r.field, r.bytes]));
  for (const row of await rows(page)) {
    if (row.field.startsWith('(')) continue;
    assert.strictEqual(row.differs, row.bytes !== lesson[row.field], `${row.field} after the first try`);
  }
  assert.ok((await rows(page)).some((r) => r.differs));
  await page.close();
});

// The widest session, at each width: mid-session and at its end, a screenshot, every terminal
// column inside its box, the object's table inside its own, and nothing wider than the screen;
// from 1024 px up, the object in view beside the terminal.
for (const width of [320, 390, 1024, 1440]) {
  test(`shortlist at ${width} px: the terminal fits its box, and the screenshots`, async () => {
    const viewport = { width, height: width < 1024 ? 760 : 800, isMobile: width < 1024 };
    const { page, requests } = await open(lessonUrl('shortlist'), viewport);
    const answers = example('shortlist');
    await page.focus('.xterm-helper-textarea');
    for (const [k, answer] of answers.entries()) {
      await settledAfter(page, () => press(page, [answer, 'Enter']));
      if (k === Math.floor(answers.length / 2) || k === answers.length - 1) {
        const at = k === answers.length - 1 ? 'end' : 'mid';
        if (width < 1024) await page.$eval(at === 'end' ? '#object-view' : '#program', (e) => e.scrollIntoView());
        await page.screenshot({ path: path.join(shots, `shortlist-${width}-${at}.png`) });
        const fits = await page.evaluate(() => {
          const box = document.querySelector('.terminal').getBoundingClientRect();
          const screen = document.querySelector('.xterm-screen').getBoundingClientRect();
          const table = document.querySelector('.table-box');
          return { inside: screen.left >= box.left && screen.right <= box.right, page: document.documentElement.scrollWidth,
            table: table.scrollWidth - table.clientWidth };
        });
        assert.ok(fits.inside, `at ${width} px a terminal column is outside its box`);
        assert.ok(fits.page <= width, `at ${width} px the page is ${fits.page} px wide`);
        assert.strictEqual(fits.table, 0, `at ${width} px the object's table runs out of its box`);
        if (width >= 1024) {
          const out = await page.evaluate(() => [document.querySelector('.terminal'), document.querySelector('#object tr.row')]
            .map((e) => e.getBoundingClientRect()).filter((r) => r.top < 0 || r.bottom > innerHeight || r.left < 0 || r.right > innerWidth)
            .map((r) => `${r.left},${r.top} to ${r.right},${r.bottom}`));
          assert.deepStrictEqual(out, [], `at ${width} px the terminal or the object's first row is out of view`);
        }
      }
    }
    checkNoRequests(requests);
    await page.close();
  });
}
