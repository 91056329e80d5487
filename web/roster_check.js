// Whether a file brought in with Import can be a list of pupils (numbo.cfg):
// 1 to 200 records of 117 bytes, each starting with a name of 1 to 20
// characters (a length byte, then the name) that holds only printable
// characters of code page 437, the PC's character set:
//   0x20-0x7E   blank, digits, letters, punctuation;
//   0x80-0xFE   accented letters (Ö is 0x99), Greek, box drawing, symbols.
// Refused are the control codes 0x00-0x1F, which no keyboard types into a
// name and which every picture, archive or text file of another kind holds
// at its start (a PNG: 0x89 'P' 'N' 'G' 0x0D 0x0A 0x1A ...), 0x7F (DEL),
// and 0xFF, a blank that cannot be told from a space on the screen.
// The editor writes names of 0x20-0x7D, so every list the programs write
// passes; a list from elsewhere with letters beyond that (JÖRG) passes too,
// since both programs show such names. The settings and colours are not
// checked: the programs take any value there (a setting out of its range is
// shown and used as it is, as on the PC).

export const RECORD_SIZE = 117;
export const MOST_RECORDS = 200;
export const NAME_CAPACITY = 20;

// Code page 437's characters 0x80-0xFF, for showing names on the page.
const HIGH_HALF =
  'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀' +
  'αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0';

// Whether `byte` may stand in a pupil's name.
export function isNameByte(byte) {
  return (byte >= 0x20 && byte <= 0x7e) || (byte >= 0x80 && byte <= 0xfe);
}

// A name's bytes as the page shows them.
export function nameText(bytes) {
  let text = '';
  for (const byte of bytes) text += byte < 0x80 ? String.fromCharCode(byte) : HIGH_HALF[byte - 0x80];
  return text;
}

// Checks `bytes` (a Uint8Array). Answers { names } (each record's name, in
// file order) for a list, or { problem } saying what is wrong with it:
//   { key: 'empty' }
//   { key: 'size', size }                      not whole records
//   { key: 'too-many', records }               more than MOST_RECORDS
//   { key: 'name-length', record, length }     record counts from 1
//   { key: 'name-byte', record, place, byte }  place in the name, from 1
export function checkRoster(bytes) {
  if (bytes.length === 0) return { problem: { key: 'empty' } };
  if (bytes.length % RECORD_SIZE !== 0) return { problem: { key: 'size', size: bytes.length } };
  const records = bytes.length / RECORD_SIZE;
  if (records > MOST_RECORDS) return { problem: { key: 'too-many', records } };
  const names = [];
  for (let record = 1; record <= records; record++) {
    const at = (record - 1) * RECORD_SIZE;
    const length = bytes[at];
    if (length < 1 || length > NAME_CAPACITY) return { problem: { key: 'name-length', record, length } };
    const name = bytes.subarray(at + 1, at + 1 + length);
    const bad = name.findIndex((byte) => !isNameByte(byte));
    if (bad >= 0) return { problem: { key: 'name-byte', record, place: bad + 1, byte: name[bad] } };
    names.push(nameText(name));
  }
  return { names };
}

const hex = (byte) => '0x' + byte.toString(16).toUpperCase().padStart(2, '0');

const PROBLEMS = {
  empty: () => 'the file is empty',
  size: (p) => `its size, ${p.size} bytes, is not a whole number of ${RECORD_SIZE}-byte records`,
  'too-many': (p) => `it holds ${p.records} records; a list holds at most ${MOST_RECORDS}`,
  'name-length': (p) => `record ${p.record} gives its name a length of ${p.length}; a name has 1 to ` +
    `${NAME_CAPACITY} characters`,
  'name-byte': (p) => `character ${p.place} of the name in record ${p.record} is the byte ${hex(p.byte)}, ` +
    'which is no printable character',
};

// What the page says about a file that is not a list.
export function problemText(problem) {
  return PROBLEMS[problem.key](problem);
}

// The names an import brought, as the page says them: all of them, or the
// first `most` and how many more.
export function namesText(names, most = 12) {
  const shown = names.slice(0, most).join(', ');
  return names.length > most ? `${shown} and ${names.length - most} more` : shown;
}
