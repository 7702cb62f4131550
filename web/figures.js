// The figures in CONTRIBUTING: the bytes that each page loads, gzipped, lesson included; and in
// headless Chromium, over a scripted session of each reading program, both ways of reading, the
// median time from load to the first prompt painted and from Enter to the updated table and
// picture painted.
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
// What each figure should not pass: KB a page, and ms to the first prompt and to an update.
const LIMITS = { kilobytes: 350, prompt: 100, update: 16 };
const gzipped = (file) => zlib.gzipSync(fs.readFileSync(path.join(site, file)), { level: 9 }).length;

// What a page loads: its HTML and each script, style sheet, icon and picture that it names.
function loads(page) {
  const text = fs.readFileSync(path.join(site, page), 'utf8');
  const named = [...text.matchAll(/<(?:script|link|img)\b[^>]*?\b(?:src|href)="([^"#:]+)"/g)].map((m) => m[1]);
  return [page, ...new Set(named.map((file) => path.posix.join(path.posix.dirname(page), file)))];
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  if (!sorted.length) return NaN;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

// Timed in the page, from outside it: a change is painted at the end of the frame in which it is
// made, or of the next frame if it is made between frames; a message posted then is taken once
// that frame is painted.
function timing(prompt) {
  const times = { prompt: null, enters: [], updates: [] };
  window.figureTimes = times;
  const frame = window.requestAnimationFrame.bind(window);
  let inFrame = false;
  window.requestAnimationFrame = (callback) => frame((at) => {
    inFrame = true;
    try { callback(at); } finally { queueMicrotask(() => { inFrame = false; }); }
  });
  const painted = (then) => {
    const post = () => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => then(performance.now());
      channel.port2.postMessage(0);
    };
    if (inFrame) post(); else frame(post);
  };
  let waiting = false;
  window.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') { times.enters.push(event.timeStamp); waiting = true; }
  }, true);
  // The table and the picture change together, in one task, after each Enter.
  const inObject = (record) => {
    const node = record.target.nodeType === Node.ELEMENT_NODE ? record.target : record.target.parentElement;
    return node && node.closest('#object-view');
  };
  new MutationObserver((records) => {
    const rows = document.querySelector('.xterm-rows');
    if (times.prompt === null && rows && rows.textContent.includes(prompt)) {
      times.prompt = 0;
      painted((at) => { times.prompt = at; });
    }
    if (waiting && records.some(inObject)) {
      waiting = false;
      painted((at) => { times.updates.push(at); });
    }
  }).observe(document, { childList: true, subtree: true, characterData: true, attributes: true });
}

(async () => {
  console.log(`page                     gzipped KB (at most ${LIMITS.kilobytes})`);
  for (const page of ['index.html', ...programs.map((name) => `${name}/index.html`)]) {
    const total = loads(page).reduce((sum, file) => sum + gzipped(file), 0);
    console.log(`${page.padEnd(25)}${(total / 1024).toFixed(1).padStart(10)}`);
  }
  // From a static host too, where the browser keeps the scripts it has compiled between loads.
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.svg': 'image/svg+xml' };
  const server = http.createServer((request, response) => {
    const file = path.join(site, path.normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname)));
    if (!file.startsWith(site) || !fs.existsSync(file)) { response.writeHead(404).end(); return; }
    response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
      'Cache-Control': 'max-age=3600' });
    response.end(fs.readFileSync(file));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const hosts = { 'file://': pathToFileURL(site).href, http: `http://127.0.0.1:${server.address().port}` };
  const browser = await launch();
  console.log(`\nmedians over ${runs} loads, ms: page, from, reading, load to first prompt painted ` +
    `(at most ${LIMITS.prompt}), Enter to updated table and picture painted (at most ${LIMITS.update})`);
  for (const [from, base] of Object.entries(hosts)) for (const name of programs.filter((n) => example(n).length)) {
    for (const query of ['', '?read=replay']) {
      const first = [];
      const enter = [];
      for (let i = 0; i < runs; i++) {
        const page = await browser.newPage();
        await page.setViewport({ width: 1280, height: 900 });
        await page.evaluateOnNewDocument(timing, 'Enter');
        await page.goto(`${base}/${name}/index.html${query}`);
        await page.waitForFunction('window.figureTimes.prompt > 0');
        await page.focus('.xterm-helper-textarea');
        for (const answer of example(name)) {
          const before = await page.$eval('#program', (e) => Number(e.dataset.settled));
          await page.keyboard.type(answer);
          await page.keyboard.press('Enter');
          await page.waitForFunction(`Number(document.querySelector('#program').dataset.settled) > ${before}`);
        }
        await page.waitForFunction(`window.figureTimes.updates.length === ${example(name).length}`);
        const times = await page.evaluate('window.figureTimes');
        first.push(times.prompt);
        enter.push(...times.updates.map((at, k) => at - times.enters[k]));
        await page.close();
      }
      console.log(`${name.padEnd(10)} ${from.padEnd(8)}${(query ? 'replay' : 'blocking').padEnd(9)} ` +
        `${median(first).toFixed(1).padStart(7)} ${median(enter).toFixed(2).padStart(7)}`);
    }
  }
  await browser.close();
  server.close();
})();
