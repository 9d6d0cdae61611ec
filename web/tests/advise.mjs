// The page's advice against the Linux tool: the module's advise() for a few
// panels' limits gives the rows, the CSV, the JSON and the table text that
// `gclkgamma advise` writes for the same options, and the same refusals; and
// nearest() offers the values the tool's refusal of a gray level names.
//
//   node tests/advise.mjs --module DIR/gclkgamma_web.mjs --tool PATH/gclkgamma
import { spawnSync } from 'node:child_process';

import { argument, loadModule } from './node_check.mjs';

const modulePath = argument('--module');
const toolPath = argument('--tool');
const wasm = await loadModule(modulePath);

const options = {
  frameFre: '--frame-fre', scanLines: '--scan-lines', maxGclkMhz: '--max-gclk-mhz',
  minRefresh: '--min-refresh', maxRefresh: '--max-refresh', refreshStep: '--refresh-step',
  gclk: '--gclk', mergeBit: '--merge-bit', delta: '--delta', gamma: '--gamma',
  darkCodes: '--dark-codes', top: '--top', lineOverhead: '--line-overhead',
};
const cases = [
  { frameFre: '50', scanLines: '32', maxGclkMhz: '60', gamma: '2.2', gclk: '150:300', top: '8' },
  { frameFre: '60,50', scanLines: '48', maxGclkMhz: '30.5', gamma: '2.0,2.4,2.8',
    gclk: '100:300:10', mergeBit: '0,2', refreshStep: '480', minRefresh: '1920',
    lineOverhead: '8', darkCodes: '16', top: '12' },
  { frameFre: ' 60 ', scanLines: '16', maxGclkMhz: '12.5', gamma: '2.6', gclk: '64:512:4' },
  // Refusals: the clock excludes all, a text the tool refuses, a limit out of range.
  { frameFre: '50', scanLines: '32', maxGclkMhz: '5', gclk: '200:260' },
  { frameFre: '59.94', scanLines: '32', maxGclkMhz: '60' },
  { frameFre: '50', scanLines: '32', maxGclkMhz: '60', darkCodes: '0' },
];

let failures = 0;
function fail(message) {
  if (++failures <= 10) console.error(`advise.mjs: ${message}`);
}

for (const limits of cases) {
  const args = ['advise', '--jobs', '2'];
  for (const [key, value] of Object.entries(limits)) args.push(options[key], value);
  const answer = wasm.advise(limits);
  for (const format of ['table', 'csv', 'json']) {
    const done = spawnSync(toolPath, [...args, '--format', format], { encoding: 'utf8' });
    if (done.status === 0) {
      if (answer.error !== undefined) {
        fail(`${JSON.stringify(limits)}: the page refuses (${answer.error}), the tool lists rows`);
      } else if (answer[format] !== done.stdout) {
        fail(`${JSON.stringify(limits)}: the page's ${format} differs from the tool's`);
      }
    } else {
      const message = done.stderr.replace(/^gclkgamma: advise: /, '').replace(/ \(see [^)]*\)\n$|\n$/, '');
      if (answer.error !== message) {
        fail(`${JSON.stringify(limits)}: the tool says "${message}", the page "${answer.error}"`);
      }
    }
  }
  if (answer.rows) {
    const csvRows = answer.csv.trim().split('\n').slice(1);
    if (csvRows.length !== answer.rows.length) fail(`${JSON.stringify(limits)}: rows and CSV differ`);
    answer.rows.forEach((row, k) => {
      if (!csvRows[k].startsWith(`${row.rank},${row.gclk},${row.frameFre},${row.refreshFre},`)) {
        fail(`${JSON.stringify(limits)}: row ${k + 1} is not the CSV's`);
      }
    });
  }
}

// The nearest accepted values, as the tool names them for a refused level.
const nearest = wasm.nearest(427, 50, 7680).map((n) => `${n.parameter} ${n.atMost ? '<=' : '>='} ${n.value}`);
if (nearest.join(', ') !== 'gclk <= 426, refresh_fre <= 7674, frame_fre >= 51') {
  fail(`nearest(427, 50, 7680) gives ${nearest.join(', ')}`);
}
const refused = spawnSync(toolPath, ['--gclk', '427', '--frame-fre', '50', '--refresh-fre', '7680'],
  { encoding: 'utf8' });
if (!refused.stderr.includes('GCLK at most 426, or refresh at most 7674 Hz, or frame at least 51 Hz is accepted')) {
  fail(`the tool's refusal does not name the nearest values: ${refused.stderr}`);
}
const page = wasm.compute({ gclk: '427', frameFre: '50', refreshFre: '7680', gamma: '2.2', mergeBit: '0', delta: '0' });
if (`gclkgamma: ${page.channels[0].rejection}\n` !== refused.stderr) {
  fail(`the page's status line differs from the tool's refusal: ${page.channels[0].rejection}`);
}

if (failures > 0) {
  console.error(`advise.mjs: ${failures} differences`);
  process.exit(1);
}
console.log(`advise: ${cases.length} limits, the page's rows equal the tool's`);
