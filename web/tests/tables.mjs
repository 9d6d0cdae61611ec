// The page's WebAssembly module against the Linux library, entry for entry:
// reads the records web_table_reference wrote (code, derived values and the
// four tables of each parameter set, "Compute anyway" tables for rejected
// sets), computes every set with the module's computeNumbers, and fails on
// the first few differences, naming the set.
//
//   node tests/tables.mjs --module DIR/gclkgamma_web.mjs --reference FILE
import { readFileSync } from 'node:fs';

import { argument, loadModule } from './node_check.mjs';

const modulePath = argument('--module');
const referencePath = argument('--reference');
const wasm = await loadModule(modulePath);

const tableNames = ['standard', 'optimized', 'cutoff', 'result'];
const floatOfBits = (hex) => {
  const view = new DataView(new ArrayBuffer(4));
  view.setUint32(0, Number.parseInt(hex, 16));
  return view.getFloat32(0);
};

function* records(text) {
  const lines = text.split('\n');
  for (let at = 0; at < lines.length; ++at) {
    if (lines[at] === '') continue;
    const head = lines[at].split(' ');
    if (head[0] !== 'case' || head.length !== 11) {
      throw new Error(`${referencePath}:${at + 1}: expected a case line`);
    }
    const [index, gclk, frame, refresh] = head.slice(1, 5).map(Number);
    const gammaBits = head[5];
    const [mergeBit, delta, code, realGrayLevel, grayLevelBit] = head.slice(6).map(Number);
    const tables = {};
    for (const name of tableNames) {
      const fields = (lines[++at] ?? '').split(' ');
      const count = Number(fields[1]);
      if (fields[0] !== name || fields.length !== count + 2) {
        throw new Error(`${referencePath}:${at + 1}: expected "${name} <count> <values>"`);
      }
      tables[name] = Int32Array.from(fields.slice(2), Number);
    }
    yield { index, gclk, frame, refresh, gammaBits, mergeBit, delta, code, realGrayLevel,
      grayLevelBit, tables };
  }
}

// The first entry where two tables differ, or null.
function firstDifference(expected, actual) {
  const n = Math.max(expected.length, actual.length);
  for (let i = 0; i < n; ++i) {
    if (expected[i] !== actual[i]) return i;
  }
  return null;
}

let sets = 0;
let accepted = 0;
let entries = 0;
const failures = [];
for (const r of records(readFileSync(referencePath, 'utf8'))) {
  ++sets;
  if (r.code === 0) ++accepted;
  const got = wasm.computeNumbers(r.gclk, r.frame, r.refresh, floatOfBits(r.gammaBits),
    r.mergeBit, r.delta);
  const describe = () => `set ${r.index} (gclk ${r.gclk}, frame ${r.frame}, refresh ${r.refresh}, ` +
    `gamma bits ${r.gammaBits}, merge bit ${r.mergeBit}, delta ${r.delta})`;
  for (const key of ['code', 'realGrayLevel', 'grayLevelBit']) {
    if (got[key] !== r[key]) failures.push(`${describe()}: ${key} ${got[key]}, Linux ${r[key]}`);
  }
  for (const name of tableNames) {
    const at = firstDifference(r.tables[name], got[name]);
    entries += r.tables[name].length;
    if (at !== null) {
      failures.push(`${describe()}: ${name}[${at}] is ${got[name][at]} ` +
        `(${got[name].length} entries), Linux ${r.tables[name][at]} (${r.tables[name].length} entries)`);
    }
  }
}

if (sets === 0) {
  console.error(`${referencePath}: no parameter sets`);
  process.exit(1);
}
if (failures.length > 0) {
  for (const f of failures.slice(0, 20)) console.error(f);
  console.error(`${failures.length} differences in ${sets} parameter sets`);
  process.exit(1);
}
console.log(`${sets} parameter sets (${accepted} accepted, ${sets - accepted} rejected), ` +
  `${entries} table entries: the WebAssembly module equals the Linux library`);
