// The object on a program's page: a control that steps through its states, the table of its rows
// grouped by the base parts that frame them, and the lesson's picture of it with each box's value.
// PROGRAM (from tools/web) gives the rows, with each row's type, how its bytes read (decode.js)
// and its frames, the parts with their colours, the entries of each table that a table pointer
// points at, and the picture.
(function () {
  'use strict';

  function element(tag, attributes, ...children) {
    const made = document.createElement(tag);
    for (const [key, value] of Object.entries(attributes || {})) made.setAttribute(key, value);
    for (const child of children) if (child !== null) made.append(child);
    return made;
  }
  const hex = (b) => b.toString(16).padStart(2, '0');
  const rowBytes = (bytes, row) => bytes.subarray(row.offset, row.offset + row.size);
  const differs = (a, b, row) => rowBytes(a, row).some((x, i) => x !== rowBytes(b, row)[i]);
  const KINDS = { object: 'the whole object', 'primary base': 'its primary base part',
    base: 'a base part', 'virtual base': 'its virtual base part' };

  // PREFIX, given, goes before each id, so that a second view can stand on the page.
  function create(data, prefix = '') {
    const valueOf = (bytes, row) => RowValue.valueText(row.decode, rowBytes(bytes, row), data.symbols);

    const range = element('input', { type: 'range', min: '0', max: '0', value: '0', step: '1',
      id: `${prefix}step`, 'aria-describedby': `${prefix}step-says` });
    const says = element('p', { id: `${prefix}step-says`, class: 'step-says' });
    const button = (label, text, move) => {
      const made = element('button', { type: 'button', 'aria-label': label, title: label }, text);
      made.addEventListener('click', () => go(move()));
      return made;
    };
    const steps = element('div', { class: 'steps', role: 'group', 'aria-label': 'The object\'s states' },
      button('The start', 'Start', () => 0), button('One state back', '◀', () => at - 1),
      element('label', { for: `${prefix}step`, class: 'step-label' }, 'State'), range,
      button('One state on', '▶', () => at + 1), button('The end', 'End', () => states.length - 1));
    range.addEventListener('input', () => go(Number(range.value)));

    const body = element('tbody');
    const compareHead = element('th', { scope: 'col', class: 'before', hidden: '' }, 'the run before');
    const table = element('table', { id: `${prefix}object` },
      element('caption', {}, `${data.object}, row by row, grouped by the parts that hold each row`),
      element('thead', {}, element('tr', {},
        element('td', { class: 'frames' }),
        ...[['offset', ' and address'], ['field', ' and type'], ['bytes', ''], ['value', '']].map(([h, more]) =>
          element('th', { scope: 'col' }, h, more ? element('span', { class: 'visually-hidden' }, more) : null)),
        compareHead)),
      body);
    const picture = element('div', { class: 'live-picture' });
    picture.innerHTML = data.picture;
    // Each box and value of the picture, with the row it shows, read once.
    const texts = [...picture.querySelectorAll('text.value')].map((text) => ({ text,
      row: Number(text.dataset.row), width: Number(text.dataset.width), shown: null }));
    const boxes = [...picture.querySelectorAll('rect.box')].map((box) => ({ box, row: Number(box.dataset.row) }));

    const section = element('section', { class: 'object', id: `${prefix}object-view`, 'aria-labelledby': `${prefix}object-heading` },
      element('h2', { id: `${prefix}object-heading` },
        `${data.object}, live: its ${data.size} bytes on wasm32`),
      steps, says,
      element('div', { class: 'table-box' }, table),
      element('p', { class: 'note' }, `Read from the program's memory at 0x${data.address.toString(16)} ` +
        `at each read and write while main runs. The rows are Clang's layout of ${data.class} for ` +
        'wasm32; each part is framed in its class\'s colour and named in the row that opens it.'),
      element('figure', { class: 'picture' }, picture,
        element('figcaption', {}, 'The lesson\'s picture of the object, drawn for wasm32, with the ' +
          'value of each field in its box; a box that the step changed has a thick dashed outline.')));

    // Eight bytes a line where the table has room for them, else four.
    let perLine = 8;
    const tableBox = section.querySelector('.table-box');
    new ResizeObserver(() => {
      const fits = tableBox.clientWidth >= 440 ? 8 : 4;
      if (fits !== perLine) {
        perLine = fits;
        for (const cells of made) cells.shown = null;
        if (states.length) render();
      }
    }).observe(tableBox);
    let states = [];
    let ended = false;
    let at = 0;
    let before = null; // the end of the run before, to compare with at the end
    let columns = null; // the columns that the part rows span

    function frames(indices) {
      return element('td', { class: 'frames', 'aria-hidden': 'true' }, ...indices.map((p) => element('span', {
        class: data.parts[p].kind === 'virtual base' ? 'frame virtual' : 'frame',
        style: `--frame: ${data.parts[p].dark}; --fill: ${data.parts[p].light}`,
      })));
    }

    // The rows, made once, each part's row before the first row that it holds; each state then
    // changes only the cells that show it.
    const heads = [];
    const made = data.rows.map((row) => {
      const changed = element('strong', { class: 'mark', hidden: '' }, 'changed');
      const other = element('strong', { class: 'mark', hidden: '' }, 'differs');
      const cells = {
        tr: element('tr', { class: 'row' }), changed, other, shown: null, valued: null,
        bytes: element('td', { class: 'bytes' }), value: element('td', { class: 'value' }),
        before: element('td', { class: 'before', hidden: '' }),
      };
      cells.tr.append(frames(row.frames),
        element('td', { class: 'at' }, String(row.offset), element('br'),
          element('span', { class: 'address' }, '0x' + (data.address + row.offset).toString(16))),
        element('td', { class: 'field' }, row.label, ' ', element('code', { class: 'type' }, row.type), changed, other),
        cells.bytes, cells.value, cells.before);
      return cells;
    });
    let open = [];
    for (const [i, row] of data.rows.entries()) {
      for (const [k, p] of row.frames.entries()) {
        if (open.includes(p)) continue;
        const part = data.parts[p];
        const th = element('th', { scope: 'rowgroup', colspan: '4' },
          `${part.name}: ${KINDS[part.kind]}, from offset ${part.offset} to ${part.end}`);
        heads.push(th);
        body.append(element('tr', { class: 'part-head' }, frames(row.frames.slice(0, k + 1)), th));
      }
      open = row.frames;
      body.append(made[i].tr);
    }

    function entries(target) {
      const found = data.tables[String(target)];
      if (!found) return null;
      return element('ul', { class: 'entries', 'aria-label': 'The entries before the address it holds' },
        ...found.map((e) => element('li', {}, `${-e.at} bytes before it, ${e.entry}: ${e.value}, ${e.says}`)));
    }

    function showBytes(cell, bytes, baseline) {
      const parts = [];
      for (let i = 0; i < bytes.length; i++) {
        if (i && i % perLine === 0) parts.push(element('br'));
        else if (i) parts.push(' ');
        parts.push(baseline && baseline[i] !== bytes[i] ? element('mark', {}, hex(bytes[i])) : hex(bytes[i]));
      }
      cell.replaceChildren(...parts);
    }

    // The state at AT, with what changed since the state before marked; at the end of a run that
    // has a run before it, a column of what differs from that run's end.
    function render() {
      const state = states[at];
      const previous = at > 0 ? states[at - 1].bytes : null;
      const compared = before && ended && at === states.length - 1 ? before : null;
      compareHead.hidden = !compared;
      if (columns !== (compared ? '5' : '4')) {
        columns = compared ? '5' : '4';
        for (const th of heads) th.setAttribute('colspan', columns);
      }
      // Each row's value and whether the step changed it, worked out once for the table and the
      // picture; a cell is written only where it shows otherwise.
      const values = [];
      const changes = [];
      for (const [i, row] of data.rows.entries()) {
        const cells = made[i];
        const bytes = rowBytes(state.bytes, row);
        const changed = Boolean(previous && differs(state.bytes, previous, row));
        changes.push(changed);
        const other = Boolean(compared && differs(state.bytes, compared, row));
        // A row's bytes and marks are made again only where they show otherwise.
        const shown = Array.from(bytes, (b, k) => (changed && previous[row.offset + k] !== b ? '*' : '') + hex(b)).join(' ');
        if (shown !== cells.shown) {
          showBytes(cells.bytes, bytes, changed ? rowBytes(previous, row) : null);
          cells.shown = shown;
        }
        const value = valueOf(state.bytes, row);
        values.push(value);
        if (value !== cells.valued) {
          cells.value.replaceChildren(value);
          if (row.decode && row.decode.kind === 'table') {
            const list = entries(Number(RowValue.valueText({ kind: 'uint', size: row.size, shape: [] }, bytes, [])));
            if (list) cells.value.append(list);
          }
          cells.valued = value;
        }
        cells.tr.classList.toggle('row-changed', changed);
        cells.changed.hidden = !changed;
        cells.other.hidden = !other;
        cells.before.hidden = !compared;
        const was = other ? valueOf(compared, row) || 'other bytes' : '';
        if (cells.before.textContent !== was) cells.before.textContent = was;
      }
      for (const t of texts) {
        const shown = fitted(values[t.row], t.width);
        if (shown !== t.shown) t.text.textContent = t.shown = shown;
      }
      for (const b of boxes) b.box.classList.toggle('changed', changes[b.row]);
      range.max = String(states.length - 1);
      range.value = String(at);
      range.setAttribute('aria-valuetext', `${at + 1} of ${states.length}: ${state.label}`);
      says.textContent = `State ${at + 1} of ${states.length}: ${state.label}`;
    }

    // A value that fits WIDTH pixels of the picture's monospace text, 6 a character: a table's
    // name is left out first, then the end.
    function fitted(text, width) {
      const room = Math.floor(width / 6);
      if (text.length <= room) return text;
      const short = text.replace(/^<(?:[\w ]+ for )?(.*)>$/, '$1');
      if (short.length <= room) return short;
      return short.slice(0, Math.max(1, room - 1)) + '…';
    }

    function go(index) {
      if (!states.length) return;
      at = Math.max(0, Math.min(states.length - 1, index));
      render();
    }

    return {
      element: section,
      // The states so far, each {bytes, label}, and whether the run is over; the view goes to the
      // newest.
      show(list, over) {
        states = list;
        ended = over;
        at = states.length - 1;
        if (states.length) render();
      },
      // The end of the run before, which the end of this one is compared with.
      compareWith(bytes) { before = bytes; },
      get at() { return at; },
    };
  }

  // The labels of PROGRAM's rows that differ between two states' bytes.
  function changes(data, after, earlier) {
    return data.rows.filter((row) => row.decode && differs(after, earlier, row)).map((row) => row.label);
  }

  window.ObjectView = { create, changes };
})();
