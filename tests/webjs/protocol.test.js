// The page's script and the program name the numbers they hand each other
// alike: web/protocol.js against the C++ enums it mirrors.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import * as protocol from '../../web/protocol.js';

const SOURCE = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

// The enumerators of `enum [class] NAME [: type] { ... }` in C++ `code`, by
// name: their values, counted on from the last one given as C++ does.
function cppEnum(code, name) {
  const plain = code.replace(/\/\*[\s\S]*?\*\//g, '').replace(/\/\/[^\n]*/g, '');
  const found = new RegExp(`enum\\s+(?:class\\s+|struct\\s+)?${name}\\s*(?::\\s*[\\w:]+\\s*)?\\{([^}]*)\\}`).exec(plain);
  if (!found) throw new Error(`no enum ${name}`);
  const values = {};
  let next = 0;
  for (const item of found[1].split(',').map((s) => s.trim()).filter(Boolean)) {
    const [, enumerator, value] = /^(\w+)\s*(?:=\s*(.+))?$/.exec(item);
    next = value === undefined ? next : Number(value);
    if (!Number.isInteger(next)) throw new Error(`${name}::${enumerator}: not a plain number`);
    values[enumerator] = next++;
  }
  return values;
}

const read = (file) => fs.readFileSync(path.join(SOURCE, file), 'utf8');

test('reading C++ enums: implicit, given and continued values, comments', () => {
  const code = `
    enum class Kind { Nothing, Put, Append };  // not this one
    enum class Bits : int { A = 1, /* B = 9, */ B = 4, C, };
    enum Plain { X = 2, Y // the last
    };`;
  assert.deepEqual(cppEnum(code, 'Kind'), { Nothing: 0, Put: 1, Append: 2 });
  assert.deepEqual(cppEnum(code, 'Bits'), { A: 1, B: 4, C: 5 });
  assert.deepEqual(cppEnum(code, 'Plain'), { X: 2, Y: 3 });
  assert.throws(() => cppEnum(code, 'Missing'), /no enum Missing/);
});

test('the script names every number as the program does', () => {
  const cases = [
    // JavaScript name, C++ file, C++ enum, whether the program has more (never sent to the page)
    ['StoreKind', 'platform/web/folder_store.h', 'Kind', true],
    ['StoreNeed', 'platform/web/folder_store.h', 'StoreNeed', false],
    ['Modifier', 'platform/web/page_protocol.h', 'Modifier', false],
    ['KeyAnswer', 'platform/web/page_protocol.h', 'KeyAnswer', false],
    ['ScreenState', 'platform/web/page_protocol.h', 'ScreenState', false],
    ['NamesAnswer', 'setup/names_import.h', 'NamesOutcome', false],
    ['LockAnswer', 'platform/files.h', 'LockAnswer', false],
  ];
  for (const [js, file, cpp, programHasMore] of cases) {
    const program = cppEnum(read(file), cpp);
    const page = protocol[js];
    assert.ok(page, `web/protocol.js has no ${js}`);
    for (const [name, value] of Object.entries(page)) {
      assert.equal(program[name], value, `${js}.${name} is ${value} in web/protocol.js, ${program[name]} in ${file}`);
    }
    if (!programHasMore) {
      assert.deepEqual(Object.keys(page).sort(), Object.keys(program).sort(), `${js} and ${file}'s ${cpp} name other things`);
    }
  }
});
