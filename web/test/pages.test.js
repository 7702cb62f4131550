// In headless Chromium, each page from file://: the example answers typed key by key give the
// lesson's session on the screen, each answer's field shows its new bytes, and the object ends as
// the lesson's bytes block (the diamond as wasm32 lays it out), with the libc++ note only where the
// program reads Points; both ways of reading, Ctrl-D, a paste and "Run again"; and no request
// leaves the site's folder. Screenshots go to build/web-screenshots/.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const {
  top, site, programs, carried, session, lessonBytes, example, answerRows, readsPoints,
} = require('./site.js');
const { run } = require('../session.js');
const { launch } = require('./browser.js');

const shots = path.join(top, 'build', 'web-screenshots');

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
async function open(name, query = '', viewport = { width: 1280, height: 900 }) {
  const page = await browser.newPage();
  const requests = [];
  const errors = [];
  page.on('request', (request) => requests.push(request.url()));
  page.on('pageerror', (error) => errors.push(error.message));
  await page.setViewport(viewport);
  await page.goto(pathToFileURL(path.join(site, `${name}.html`)).href + query);
  await page.waitForFunction('window.programPage && programPage.settled >= 1', { timeout: 5000 });
  return { page, requests, errors };
}

async function settledAfter(page, action) {
  const before = await page.evaluate('programPage.settled');
  await action();
  await page.waitForFunction(`programPage.settled > ${before}`, { timeout: 5000 });
}

function rows(page) {
  return page.$$eval('#object tbody tr', (trs) => trs.map((tr) => {
    const cells = [...tr.children].map((td) => td.textContent);
    return {
      field: tr.children[2].childNodes[0].textContent, bytes: cells[3].replace(/\s+/g, ''),
      value: cells[4], changed: tr.classList.contains('changed'),
      marked: tr.querySelectorAll('mark').length,
    };
  }));
}

function checkNoRequests(requests) {
  for (const url of requests) {
    assert.ok(url.startsWith(pathToFileURL(site).href + '/'), `a request left the site: ${url}`);
  }
}

for (const mode of ['blocking', 'replay']) {
  for (const name of programs) {
    test(`${name}: the example session, ${mode}`, async () => {
      const { page, requests, errors } = await open(name, mode === 'replay' ? '?read=replay' : '');
      assert.strictEqual(await page.evaluate('programPage.mode'), mode);
      assert.strictEqual(await page.$('.libcxx') !== null, readsPoints(name), `${name}: the libc++ note`);
      const answers = example(name);
      const fields = answerRows(name);
      for (const [k, answer] of answers.entries()) {
        await settledAfter(page, async () => {
          // The first answer with a slip, mended with Backspace.
          await page.keyboard.type(k === 0 ? answer + 'x' : answer);
          if (k === 0) await page.keyboard.press('Backspace');
          await page.keyboard.press('Enter');
        });
        const row = (await rows(page)).find((r) => r.field === fields[k]);
        assert.ok(row, `${name}: no row for ${fields[k]}`);
        assert.ok(row.changed && row.marked > 0, `${name}: ${row.field} is not marked after "${answer}"`);
        assert.ok(row.value.includes(answer), `${name}: ${row.field} shows ${row.value} after "${answer}"`);
        if (mode === 'blocking' && k === Math.floor(answers.length / 2)) {
          await page.screenshot({ path: path.join(shots, `${name}.png`), fullPage: true });
        }
      }
      await page.waitForFunction('programPage.ended', { timeout: 5000 });
      assert.deepStrictEqual(await page.evaluate('programPage.screen()'), session(name));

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
      if (mode === 'blocking' && !answers.length) {
        await page.screenshot({ path: path.join(shots, `${name}.png`), fullPage: true });
      }
      assert.deepStrictEqual(errors, []);
      checkNoRequests(requests);
      await page.close();
    });
  }
}

// Ctrl-D at the second prompt ends the input: the program goes on as a console's would.
for (const [name, mode] of [['marklevel', 'blocking'], ['marklevel', 'replay'], ['markjoin', 'blocking'],
  ['shortlist', 'replay'], ['askrect', 'blocking']]) {
  test(`${name}: Ctrl-D at the second prompt, ${mode}`, async () => {
    const { page } = await open(name, mode === 'replay' ? '?read=replay' : '');
    const first = example(name)[0];
    await settledAfter(page, async () => { await page.keyboard.type(first); await page.keyboard.press('Enter'); });
    await settledAfter(page, async () => {
      await page.keyboard.down('Control');
      await page.keyboard.press('KeyD');
      await page.keyboard.up('Control');
    });
    assert.ok(await page.evaluate('programPage.ended'));
    // The console shows the first prompt, the answer echoed, then all that the program writes.
    const out = run(carried(name).module, Buffer.from(`${first}\n`), null).stdout;
    let prompt = out.slice(0, out.indexOf(': ') + 2);
    if (out[prompt.length] === '\n') prompt += '\n';
    const screen = (prompt + first + '\n' + out.slice(prompt.length)).replace(/\n$/, '').split('\n');
    assert.deepStrictEqual(await page.evaluate('programPage.screen()'), screen);
    await page.close();
  });
}

test('marklevel: a pasted session goes in line by line, and Tab, then Enter on Run again starts over', async () => {
  const { page } = await open('marklevel');
  const answers = example('marklevel');
  await page.evaluate((text) => programPage.paste(text), answers.join('\n') + '\n');
  await page.waitForFunction('programPage.ended', { timeout: 5000 });
  assert.deepStrictEqual(await page.evaluate('programPage.screen()'), session('marklevel'));
  // By keyboard alone: Tab leaves the terminal for the button.
  await page.keyboard.press('Tab');
  assert.strictEqual(await page.evaluate('document.activeElement.id'), 'again');
  await settledAfter(page, () => page.keyboard.press('Enter'));
  assert.deepStrictEqual(await page.evaluate('programPage.screen()'), ['Enter name: ']);
  await page.close();
});

test('a page at a phone\'s width, mid-session, and the index', async () => {
  const { page, requests } = await open('shortlist', '', { width: 390, height: 844, isMobile: true });
  for (const answer of example('shortlist').slice(0, 3)) {
    await settledAfter(page, async () => { await page.keyboard.type(answer); await page.keyboard.press('Enter'); });
  }
  // Nothing wider than the screen but the terminal and the table, which scroll in their boxes.
  const wide = await page.evaluate(() => document.documentElement.scrollWidth);
  assert.ok(wide <= 390, `the page is ${wide} px wide on a 390 px screen`);
  await page.screenshot({ path: path.join(shots, 'shortlist-phone.png'), fullPage: true });
  checkNoRequests(requests);
  await page.goto(pathToFileURL(path.join(site, 'index.html')).href);
  const links = await page.$$eval('a[href$=".html"]', (as) => as.map((a) => a.getAttribute('href')));
  assert.deepStrictEqual(links, programs.map((name) => `${name}.html`));
  await page.close();
});
