// The figures in CONTRIBUTING: bytes each page transfers, gzipped; and in headless Chromium, the
// median time from load to the first prompt and from Enter to the updated bytes, over a scripted
// session of each reading program, both ways of reading.
//   node web/figures.js [RUNS]   after tools/web; RUNS loads of each page (default 10)
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const http = require('node:http');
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
  const middle = Math.floor(sorted.length / 2);
  if (!sorted.length) return NaN;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

(async () => {
  console.log('page            gzipped KB');
  for (const page of ['index.html', ...programs.map((name) => `${name}.html`)]) {
    const total = loads(page).reduce((sum, file) => sum + gzipped(file), 0);
    console.log(`${page.padEnd(16)}${(total / 1024).toFixed(1).padStart(10)}`);
  }
  // From a static host too, where the browser keeps the scripts it has compiled between loads.
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css' };
  const server = http.createServer((request, response) => {
    const file = path.join(site, path.normalize(new URL(request.url, 'http://x').pathname));
    if (!file.startsWith(site) || !fs.existsSync(file)) { response.writeHead(404).end(); return; }
    response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
      'Cache-Control': 'max-age=3600' });
    response.end(fs.readFileSync(file));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const hosts = { 'file://': pathToFileURL(site).href, http: `http://127.0.0.1:${server.address().port}` };
  const browser = await launch();
  console.log(`\nmedians over ${runs} loads, ms: page, from, reading, load to first prompt, Enter to updated bytes`);
  for (const [from, base] of Object.entries(hosts)) for (const name of programs.filter((n) => example(n).length)) {
    for (const query of ['', '?read=replay']) {
      const first = [];
      const enter = [];
      for (let i = 0; i < runs; i++) {
        const page = await browser.newPage();
        await page.goto(`${base}/${name}.html${query}`);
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
      console.log(`${name.padEnd(10)} ${from.padEnd(8)}${(query ? 'replay' : 'blocking').padEnd(9)} ` +
        `${median(first).toFixed(1).padStart(7)} ${median(enter).toFixed(2).padStart(7)}`);
    }
  }
  await browser.close();
  server.close();
})();
