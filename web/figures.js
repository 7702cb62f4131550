// The figures in CONTRIBUTING: bytes each page transfers, gzipped; and in headless Chromium, the
// median time from load to the first prompt and from Enter to the updated bytes, over a scripted
// session of each reading program, both ways of reading.
//   node web/figures.js [RUNS]   after tools/web; RUNS loads of each page (default 10)
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const { pathToFileURL } = require('node:url');
const { site, programs, example } = require('./test/site.js');
const { launch } = require('./test/browser.js');

const runs = Number(process.argv[2] || 10);
const gzipped = (file) => zlib.gzipSync(fs.readFileSync(path.join(site, file)), { level: 9 }).length;

// What a page loads: its HTML and each file it names.
function loads(page) {
  const text = fs.readFileSync(path.join(site, page), 'utf8');
  return [page, ...[...text.matchAll(/(?:src|href)="([^"#:]+\.(?:js|css))"/g)].map((m) => m[1])];
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted.length ? sorted[Math.floor((sorted.length - 1) / 2)] : NaN;
};

(async () => {
  console.log('page            gzipped KB');
  for (const page of ['index.html', ...programs.map((name) => `${name}.html`)]) {
    const total = loads(page).reduce((sum, file) => sum + gzipped(file), 0);
    console.log(`${page.padEnd(16)}${(total / 1024).toFixed(1).padStart(10)}`);
  }
  const browser = await launch();
  console.log(`\nmedians over ${runs} loads, ms: page, reading, load to first prompt, Enter to updated bytes`);
  for (const name of programs.filter((n) => example(n).length)) {
    for (const query of ['', '?read=replay']) {
      const first = [];
      const enter = [];
      for (let i = 0; i < runs; i++) {
        const page = await browser.newPage();
        await page.goto(pathToFileURL(path.join(site, `${name}.html`)).href + query);
        await page.waitForFunction('window.programPage && programPage.firstPrompt !== null');
        first.push(await page.evaluate('programPage.firstPrompt'));
        for (const answer of example(name)) {
          const before = await page.evaluate('programPage.settled');
          await page.keyboard.type(answer);
          await page.keyboard.press('Enter');
          await page.waitForFunction(`programPage.settled > ${before}`);
        }
        await page.waitForFunction('programPage.ended');
        const timings = await page.evaluate('programPage.timings');
        enter.push(...timings.map((t) => t.updated - t.enter));
        await page.close();
      }
      console.log(`${name.padEnd(10)} ${(query ? 'replay' : 'blocking').padEnd(9)} ` +
        `${median(first).toFixed(1).padStart(7)} ${median(enter).toFixed(2).padStart(7)}`);
    }
  }
  await browser.close();
})();
