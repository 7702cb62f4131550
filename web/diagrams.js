// Renders class diagrams to SVG with Mermaid's own renderer in headless Chromium, for tools/web:
// the site's pages show each diagram as its SVG, and no Mermaid runs in them.
//   node web/diagrams.js < DIAGRAMS   DIAGRAMS is JSON, [[id, Mermaid source], ...]; prints
//                                      {id: svg, ...} as JSON
'use strict';
const path = require('node:path');
const { launch } = require('./test/browser.js');

const mermaid = path.join(__dirname, '..', 'node_modules', 'mermaid', 'dist', 'mermaid.min.js');

async function render(diagrams) {
  const browser = await launch();
  try {
    const page = await browser.newPage();
    await page.addScriptTag({ path: mermaid });
    return await page.evaluate(async (list) => {
      // Labels as SVG text, not HTML in a foreignObject, so that the picture is SVG alone; the
      // page's own fonts, not a web font, so that it asks for nothing.
      window.mermaid.initialize({
        startOnLoad: false, securityLevel: 'strict', theme: 'default', look: 'classic',
        htmlLabels: false, fontFamily: 'sans-serif', class: { htmlLabels: false },
      });
      const svgs = {};
      for (const [id, source] of list) svgs[id] = (await window.mermaid.render(`${id}-svg`, source)).svg;
      return svgs;
    }, diagrams);
  } finally {
    await browser.close();
  }
}

let input = '';
process.stdin.on('data', (chunk) => { input += chunk; });
process.stdin.on('end', () => {
  render(JSON.parse(input)).then((svgs) => process.stdout.write(JSON.stringify(svgs) + '\n'), (error) => {
    process.stderr.write(`web/diagrams.js: ${error.message}\n`);
    process.exitCode = 1;
  });
});
