// The value of a row's bytes, as the page shows it, for the page and for node alike. tools/web
// says for each row how its bytes read (tools/lib/decoding.py): the kind of one element, its size
// and the shape of the arrays around it; this follows that and knows no type by name. The bytes
// are wasm32's: little-endian, and IEEE floats of 4, 8 and 16 bytes.
(function (root, make) {
  if (typeof module === 'object' && module.exports) module.exports = make();
  else root.RowValue = make();
})(typeof globalThis !== 'undefined' ? globalThis : this, function () {
  'use strict';

  function integer(bytes, signed) {
    let value = 0n;
    for (let i = bytes.length - 1; i >= 0; i--) value = (value << 8n) | BigInt(bytes[i]);
    if (signed && bytes.length && bytes[bytes.length - 1] & 0x80) value -= 1n << BigInt(8 * bytes.length);
    return value;
  }

  // The shortest decimal that reads back as the same float, as a debugger prints it; a double's
  // is JavaScript's own.
  function floatText(value, single) {
    if (!Number.isFinite(value)) return Number.isNaN(value) ? 'nan' : value > 0 ? 'inf' : '-inf';
    if (Object.is(value, -0)) return '-0';
    if (!single) return String(value);
    for (let digits = 1; digits <= 9; digits++) {
      const text = String(Number(value.toPrecision(digits)));
      if (Math.fround(Number(text)) === value) return text;
    }
    return String(value);
  }

  // DIGITS times ten to the POINT less their count, written as JavaScript writes a number.
  function decimalText(negative, digits, point) {
    const k = digits.length;
    let text;
    if (k <= point && point <= 21) text = digits + '0'.repeat(point - k);
    else if (point > 0 && point <= 21) text = digits.slice(0, point) + '.' + digits.slice(point);
    else if (point > -6 && point <= 0) text = '0.' + '0'.repeat(-point) + digits;
    else {
      const exponent = point - 1;
      text = (k === 1 ? digits : digits[0] + '.' + digits.slice(1)) +
        'e' + (exponent < 0 ? '-' : '+') + Math.abs(exponent);
    }
    return (negative ? '-' : '') + text;
  }

  // A binary128, as wasm32 lays out a long double: decoded, as a float is, to the shortest decimal
  // that reads back as the same value. No JavaScript number holds its 113 bits, so BigInt
  // carries the exact value and each candidate's distance from it.
  function quadText(bytes) {
    const bits = integer(bytes, false);
    const negative = bits >> 127n === 1n;
    const biased = Number((bits >> 112n) & 0x7fffn);
    const fraction = bits & ((1n << 112n) - 1n);
    if (biased === 0x7fff) return fraction ? 'nan' : negative ? '-inf' : 'inf';
    if (biased === 0 && fraction === 0n) return negative ? '-0' : '0';
    const mantissa = biased ? fraction | (1n << 112n) : fraction;
    const exponent = (biased || 1) - 16383 - 112; // the value is mantissa times 2 ** exponent
    // Its exact decimal: every digit of mantissa * 5 ** -exponent, then as many places.
    const exact = exponent >= 0
      ? (mantissa << BigInt(exponent)).toString()
      : (mantissa * 5n ** BigInt(-exponent)).toString();
    const exactPoint = exact.length - Math.max(-exponent, 0);
    // The nearest neighbours lie an ulp away, the one below half an ulp at a power of two; every
    // quantity below is scaled by 2 ** shift so that each is a whole number.
    const shift = Math.max(2 - exponent, 0);
    const twos = (n) => 1n << BigInt(n + shift);
    const above = twos(exponent - 1);
    const below = fraction === 0n && biased > 1 ? twos(exponent - 2) : above;
    for (let count = 1; ; count++) {
      let head = BigInt(exact.slice(0, count));
      const rest = exact.slice(count);
      if (rest[0] > '5' || (rest[0] === '5' && (/[1-9]/.test(rest.slice(1)) || head % 2n))) head++;
      let digits = head.toString();
      let point = exactPoint + digits.length - count;
      // The candidate, head * 10 ** (point - its digits), against the value, both scaled.
      const power = point - digits.length;
      const ten = 10n ** BigInt(Math.abs(power));
      const candidate = head * (power >= 0 ? ten : 1n) << BigInt(shift);
      const value = mantissa * (power < 0 ? ten : 1n) * twos(exponent);
      const half = (candidate >= value ? above : below) * (power < 0 ? ten : 1n);
      const distance = candidate >= value ? candidate - value : value - candidate;
      if (distance < half || (distance === half && mantissa % 2n === 0n) || count >= exact.length) {
        digits = digits.replace(/0+$/, '');
        return decimalText(negative, digits || '0', point);
      }
    }
  }

  function wordText(bytes) {
    const end = bytes.indexOf(0);
    let text = '';
    for (const b of end < 0 ? bytes : bytes.subarray(0, end)) {
      text += b >= 0x20 && b < 0x7f && b !== 0x22 && b !== 0x5c
        ? String.fromCharCode(b) : '\\' + b.toString(8).padStart(3, '0');
    }
    return `"${text}"`;
  }

  function tableText(address, symbols) {
    // A table pointer points just past the entries before it, so the byte before names its table.
    const symbol = symbols.find((s) => s.address <= address - 1 && address - 1 < s.address + s.size);
    return symbol ? `<${symbol.name}+${address - symbol.address}>` : '0x' + address.toString(16);
  }

  function one(kind, bytes, symbols) {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    switch (kind) {
      case 'int': return String(integer(bytes, true));
      case 'uint': return String(integer(bytes, false));
      case 'bool': return bytes[0] === 1 ? 'true' : bytes[0] === 0 ? 'false' : String(bytes[0]);
      case 'float':
        if (bytes.length === 16) return quadText(bytes);
        return floatText(bytes.length === 4 ? view.getFloat32(0, true) : view.getFloat64(0, true),
          bytes.length === 4);
      case 'pointer': return '0x' + integer(bytes, false).toString(16);
      case 'table': return tableText(Number(integer(bytes, false)), symbols);
      case 'text': return wordText(bytes);
      default: throw new Error(`no way to read a ${kind}`);
    }
  }

  // A value, or an array of them in braces, nested as the shape nests; an innermost array of
  // text is one word.
  function valueText(decode, bytes, symbols) {
    if (!decode) return '';
    const shape = decode.kind === 'text' ? decode.shape.slice(0, -1) : decode.shape;
    const size = decode.kind === 'text' ? decode.size * decode.shape[decode.shape.length - 1] : decode.size;
    const at = (depth, offset) => {
      if (depth === shape.length) return one(decode.kind, bytes.subarray(offset, offset + size), symbols);
      const stride = size * shape.slice(depth + 1).reduce((n, m) => n * m, 1);
      const items = [];
      for (let i = 0; i < shape[depth]; i++) items.push(at(depth + 1, offset + i * stride));
      return `{${items.join(', ')}}`;
    };
    return at(0, 0);
  }

  return { valueText };
});
