// The line editing of a console in canonical mode, as the lessons' sessions assume, between the
// terminal and the program: what is typed is echoed and kept in a line, which the program reads
// only at Enter (or Ctrl-D). Backspace erases a character, Ctrl-U the line and Ctrl-W a word;
// Ctrl-D hands over the line as it stands, which on an empty line ends the input; Ctrl-C stops
// the program and drops what was typed ahead. Any other control character goes into the line and
// echoes as ^X, ESC among them, so that a key that sends an escape sequence (an arrow sends
// ESC [ D) is kept whole and echoes as ^[[D; a tab goes in as a tab. What is typed before the
// program reads waits, and is echoed when a read takes it, so that a pasted block of lines goes
// in line by line, each at its prompt.
(function (root, make) {
  if (typeof module === 'object' && module.exports) module.exports = make();
  else root.LineConsole = make();
})(typeof globalThis !== 'undefined' ? globalThis : this, function () {
  'use strict';

  const TAB_STOP = 8;
  const encoder = new TextEncoder();

  // A console between TERMINAL, which has write(text) and cols, and a program, to which it hands
  // each line with give(bytes) and which interrupt() stops, if it runs (it says whether it did).
  function create(terminal, program) {
    let line = [];          // of {text, at}: each character and the column where its echo begins
    let column = 0;         // the cursor's column since the start of the screen's line
    let incoming = '';      // what is typed, not yet taken
    let reading = false;    // the program waits at a read
    let afterReturn = false;

    // The terminal's cursor after COLUMN, which after the last cell of a row waits there to wrap.
    const rowOf = (at, cols) => (at > 0 && at % cols === 0 ? at / cols - 1 : Math.floor(at / cols));

    function echo(text) {
      terminal.write(text);
      track(text);
    }

    function track(text) {
      const cols = terminal.cols;
      for (const c of text) {
        if (c === '\n' || c === '\r') column = 0;
        else if (c === '\b') column = Math.max(0, column - 1);
        else if (c === '\t') column += tabWidth(column, cols);
        else if (c >= ' ') column++;
      }
    }

    // A tab moves to the next stop, but never past the row's last column.
    function tabWidth(at, cols) {
      const x = at % cols;
      return Math.max(0, Math.min((Math.floor(x / TAB_STOP) + 1) * TAB_STOP, cols - 1) - x);
    }

    // Erases the last COUNT characters of the line from the screen and from the line.
    function erase(count) {
      if (!count) return;
      const to = line[line.length - count].at;
      line = line.slice(0, line.length - count);
      const cols = terminal.cols;
      const up = rowOf(column, cols) - Math.floor(to / cols);
      terminal.write((up > 0 ? `\x1b[${up}A` : '') + `\x1b[${(to % cols) + 1}G\x1b[J`);
      column = to;
    }

    function keep(c) {
      const code = c.codePointAt(0);
      const shown = c === '\t' ? '\t' : code < 0x20 || code === 0x7f ? '^' + String.fromCharCode(code ^ 0x40) : c;
      line.push({ text: c, at: column });
      echo(shown);
    }

    function hand(text) {
      line = [];
      reading = false;
      program.give(encoder.encode(text));
    }

    function key(c) {
      const wasReturn = afterReturn;
      afterReturn = c === '\r';
      const text = () => line.map((k) => k.text).join('');
      if (c === '\r' || c === '\n') {
        if (c === '\n' && wasReturn) return;
        const typed = text() + '\n';
        echo('\r\n');
        hand(typed);
      } else if (c === '\x7f' || c === '\b') {
        erase(Math.min(1, line.length));
      } else if (c === '\x15') {
        erase(line.length);
      } else if (c === '\x17') {
        let count = 0;
        const blank = (k) => k.text === ' ' || k.text === '\t';
        while (count < line.length && blank(line[line.length - 1 - count])) count++;
        while (count < line.length && !blank(line[line.length - 1 - count])) count++;
        erase(count);
      } else if (c === '\x04') {
        hand(text());
      } else {
        keep(c);
      }
    }

    function feed() {
      while (incoming && reading) {
        const c = String.fromCodePoint(incoming.codePointAt(0));
        incoming = incoming.slice(c.length);
        key(c);
      }
    }

    return {
      // What the terminal sends: typed keys, or a paste.
      type(text) {
        const stop = text.lastIndexOf('\x03');
        if (stop >= 0) {
          // As a console's Ctrl-C: the signal at once, and what was typed ahead is dropped.
          incoming = '';
          line = [];
          reading = false;
          if (program.interrupt()) echo('^C\r\n');
          return;
        }
        incoming += text;
        feed();
      },
      // What the program writes, which moves the cursor.
      output: track,
      // The program has come to a read.
      read() {
        reading = true;
        feed();
      },
      // A new run: an empty line, at the screen's start; KEEP keeps what was typed ahead.
      reset(keepTyped) {
        line = [];
        column = 0;
        reading = false;
        if (!keepTyped) incoming = '';
      },
    };
  }

  // A terminal whose columns follow its box as the box is resized; its rows stay. What it gives
  // back fits the columns again, for a change that the box does not see, such as the font's.
  function followBox(terminal, fit, box) {
    const follow = () => {
      const size = fit.proposeDimensions();
      if (size && size.cols > 0 && size.cols !== terminal.cols) terminal.resize(size.cols, terminal.rows);
    };
    follow();
    new ResizeObserver(follow).observe(box);
    return follow;
  }

  return { create, followBox };
});
