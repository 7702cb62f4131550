// The editor's figures in CONTRIBUTING: the compiler's download, gzipped, and in headless
// Chromium, over http from a local static server, marklevel's page compiled as it stands, first
// with nothing in the browser's caches, then again on a page opened anew with the compiler kept,
// and once more on that page: from Compile and run to the build (the compiler's download and
// compiling included the first time), and to the object's layout shown.
//   node web/editor-figures.js   after tools/web
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const http = require('node:http');
const { site } = require('./test/site.js');
const { launch } = require('./test/browser.js');

const described = JSON.parse(fs.readFileSync(path.join(site, 'clang', 'compiler.json'), 'utf8'));
const mb = (bytes) => (bytes / 1048576).toFixed(1);
const total = described.files.reduce((n, f) => n + f.bytes, 0);
const zipped = described.files.reduce((n, f) => n + f.gzipped, 0);
console.log(`the compiler, ${described.package} ${described.version}: ${mb(total)} MB, ${mb(zipped)} MB gzipped (a MB here is 1048576 bytes)`);

const TYPES = { '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm', '.json': 'application/json' };
async function main() {
  const server = http.createServer((request, response) => {
    const file = path.join(site, decodeURIComponent(new URL(request.url, 'http://x').pathname));
    if (!file.startsWith(site) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) { response.writeHead(404).end(); return; }
    response.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'text/html' });
    fs.createReadStream(file).pipe(response);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const browser = await launch();
  try {
    for (const cache of ['nothing in the cache', 'the compiler kept']) {
      const page = await browser.newPage();
      await page.goto(`http://127.0.0.1:${server.address().port}/marklevel/index.html`);
      await page.$eval('#editor', (e) => e.scrollIntoView());
      await page.waitForSelector('#editor[data-editor="codemirror"]');
      await page.click('#compile');
      const asked = await page.waitForSelector('#compiler-ask:not([hidden]), #editor[data-state="compiling"]');
      if (await asked.evaluate((e) => e.id === 'compiler-ask')) await page.click('#compiler-yes');
      await page.waitForFunction(() => performance.getEntriesByName('laid-out').length > 0, { timeout: 600000, polling: 1000 });
      const [start, built, laid] = await page.evaluate(() => ['compile-start', 'compiled', 'laid-out']
        .map((name) => performance.getEntriesByName(name)[0].startTime));
      console.log(`${cache.padEnd(26)} Compile and run to the build ${((built - start) / 1000).toFixed(1)} s, ` +
        `to the layout shown ${((laid - start) / 1000).toFixed(1)} s`);
      if (cache === 'the compiler kept') {
        // Once more on the same page, whose worker holds the compiler compiled.
        await page.evaluate(() => { performance.clearMarks(); document.querySelector('#compile').click(); });
        await page.waitForFunction(() => performance.getEntriesByName('laid-out').length > 0, { timeout: 600000, polling: 1000 });
        const [again, rebuilt, relaid] = await page.evaluate(() => ['compile-start', 'compiled', 'laid-out']
          .map((name) => performance.getEntriesByName(name)[0].startTime));
        console.log(`${'a second build, same page'.padEnd(26)} Compile and run to the build ${((rebuilt - again) / 1000).toFixed(1)} s, ` +
          `to the layout shown ${((relaid - again) / 1000).toFixed(1)} s`);
      }
      await page.close();
    }
  } finally {
    await browser.close();
    server.close();
  }
}
main().catch((error) => { console.error(error); process.exit(1); });
