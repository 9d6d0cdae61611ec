// The page reads its fields as the tool reads its options: for each text in
// a table, the module refuses the field exactly when the Linux tool refuses
// the option as a usage error (exit 2), and where both accept it, both
// compute the same result table.  Blanks around a field are the one
// difference: the page drops them (phone keyboards add them), the tool
// refuses them, so the table holds none.
//
//   node tests/fields.mjs --module DIR/gclkgamma_web.mjs --tool PATH/gclkgamma
import { spawnSync } from 'node:child_process';

import { argument, loadModule } from './node_check.mjs';

const modulePath = argument('--module');
const toolPath = argument('--tool');
const wasm = await loadModule(modulePath);

const integerTexts = ['130', '+130', '0130', '-5', '0', '2147483647', '-2147483648', '2147483648',
  '-2147483649', '99999999999999999999', '1e3', '13.0', '0x10', '1_000', '13x', '+-1', '-+1', '+',
  '-', ''];
const gammaTexts = ['2.2', '+2.2', '-2.2', '22e-1', '2.2E+0', '.5', '5.', '1e-50', '1e40', 'inf',
  'INF', '-Infinity', 'nan', 'NaN', '0x1p1', '2,2', '2.2,2.4,2.6', '2.2,,2.6', '2.2,2.4',
  '2.2,2.4,2.6,2.8', '1,2,x', 'e5', '.', '2.2.2', ''];
const doubleTexts = ['1', '2', '4', '8', '3', '16', '0', '+2', '02', '2.0'];

const base = { gclk: '130', frameFre: '60', refreshFre: '960', gamma: '2.2', mergeBit: '0', delta: '0' };
const optionOf = {
  gclk: '--gclk', doubleFre: '--double-fre', frameFre: '--frame-fre', refreshFre: '--refresh-fre',
  gamma: '--gamma', mergeBit: '--merge-bit', delta: '--delta',
};

function toolArguments(fields) {
  const args = [];
  for (const [field, text] of Object.entries(fields)) args.push(`${optionOf[field]}=${text}`);
  return [...args, '--format', 'values', '--force'];
}

const cases = [];
for (const field of ['gclk', 'frameFre', 'refreshFre', 'mergeBit', 'delta']) {
  for (const text of integerTexts) cases.push({ ...base, [field]: text });
}
for (const text of gammaTexts) cases.push({ ...base, gamma: text });
for (const text of doubleTexts) {
  const { gclk, ...rest } = base;
  cases.push({ ...rest, doubleFre: text });
}

const failures = [];
let accepted = 0;
let refused = 0;
for (const fields of cases) {
  const page = wasm.compute(fields);
  const run = spawnSync(toolPath, toolArguments(fields), { encoding: 'utf8' });
  if (run.error) throw run.error;
  const describe = `gclkgamma ${toolArguments(fields).join(' ')}`;
  const pageRefuses = page.errors.length > 0;
  const toolRefuses = run.status === 2;
  if (pageRefuses !== toolRefuses) {
    failures.push(`${describe}: the tool ${toolRefuses ? 'refuses' : 'reads'} it ` +
      `(exit ${run.status}${toolRefuses ? `: ${run.stderr.trim()}` : ''}), the page ` +
      `${pageRefuses ? `refuses it: ${page.errors.map((e) => e.message).join('; ')}` : 'reads it'}`);
    continue;
  }
  if (pageRefuses) {
    ++refused;
    continue;
  }
  ++accepted;
  // --format values: the result entries, one line per code (three columns
  // for three channels), or nothing when a result table is empty.
  const rows = page.channels[0].result.length === 0 ? '' : Array.from({ length: 256 }, (_, i) =>
    page.channels.map((c) => c.result[i]).join(' ')).join('\n') + '\n';
  if (run.status === 0 ? run.stdout !== rows : rows !== '') {
    failures.push(`${describe}: the page's result table differs from the tool's`);
  }
}

if (failures.length > 0) {
  for (const f of failures) console.error(f);
  console.error(`${failures.length} of ${cases.length} texts read differently`);
  process.exit(1);
}
console.log(`${cases.length} field texts: ${accepted} read by both alike, ${refused} refused by both`);
