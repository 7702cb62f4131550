// What the page shows of the learner's own build, after each compile in the editor (editor.js):
// the layout of the program's object under each ABI that the in-page Clang can lay out, read
// and modelled by layout.js, which the web tests hold to tools/lib/layout.py, and shown in the
// lesson's rows. PROGRAM is tools/web's description of the lesson's program: the object's class
// and name, its parts' colours.
(function () {
  'use strict';
  const data = window.PROGRAM;
  const editor = window.LessonEditor;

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

  editor.afterCompile(async (compiled) => {
    compiled.models = await layOut(compiled);
  });
  window.LearnerObject = { ABIS };
})();
