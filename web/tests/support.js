// What the browser tests compare the page with: the Linux build of the tool
// gclkgamma and of the library, run with the same settings.  Both come from
// the web preset's native build (GCLKGAMMA_WEB_NATIVE_DIR overrides where).
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { expect } from '@playwright/test';

const here = dirname(fileURLToPath(import.meta.url));
const nativeDir = process.env.GCLKGAMMA_WEB_NATIVE_DIR ??
  resolve(here, '..', '..', 'build', 'web', 'web', 'native');
const toolPath = join(nativeDir, 'gclkgamma', 'tools', 'gclkgamma', 'gclkgamma');
const errorTextPath = join(nativeDir, 'web_error_text');

function requireProgram(path) {
  if (!existsSync(path)) {
    throw new Error(`${path} not found: build and test the web preset first ` +
      '(cmake --workflow --preset web builds it), or set GCLKGAMMA_WEB_NATIVE_DIR');
  }
  return path;
}

// Settings as the page's query names them: {gclk | double, frame, refresh,
// gamma, merge, delta, force}.
export function toolArguments(settings) {
  const args = settings.double !== undefined
    ? ['--double-fre', String(settings.double)] : ['--gclk', String(settings.gclk)];
  args.push('--frame-fre', String(settings.frame), '--refresh-fre', String(settings.refresh),
    '--gamma', String(settings.gamma), '--merge-bit', String(settings.merge ?? 0),
    '--delta', String(settings.delta ?? 0));
  if (settings.force) args.push('--force');
  return args;
}

// The tool's stdout (bytes), stderr (text) and exit status.
export function runTool(args) {
  const run = spawnSync(requireProgram(toolPath), args, { encoding: 'buffer' });
  if (run.error) throw run.error;
  return { stdout: run.stdout, stderr: run.stderr.toString('utf8'), status: run.status };
}

// The tool's output for the settings in a format; it must succeed.
export function toolOutput(settings, ...extra) {
  const run = runTool([...toolArguments(settings), ...extra]);
  if (run.status !== 0) {
    throw new Error(`gclkgamma ${[...toolArguments(settings), ...extra].join(' ')} ` +
      `exited with ${run.status}: ${run.stderr}`);
  }
  return run.stdout;
}

export function errorText(code) {
  return execFileSync(requireProgram(errorTextPath), [String(code)], { encoding: 'utf8' });
}

export function pageUrl(settings, extra = {}) {
  const params = new URLSearchParams();
  if (settings.double !== undefined) params.set('double', String(settings.double));
  else params.set('gclk', String(settings.gclk));
  params.set('frame', String(settings.frame));
  params.set('refresh', String(settings.refresh));
  params.set('gamma', String(settings.gamma));
  params.set('merge', String(settings.merge ?? 0));
  params.set('delta', String(settings.delta ?? 0));
  if (settings.force) params.set('force', '1');
  for (const [k, v] of Object.entries(extra)) params.set(k, v);
  return `index.html?${params}`;
}

// Opens the page and waits until its module has computed the first view;
// a script error or console error fails the test.
export async function openPage(page, url) {
  const problems = [];
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  page.on('console', (m) => {
    if (m.type() === 'error') problems.push(`console error: ${m.text()}`);
  });
  await page.goto(url);
  await page.waitForSelector('body[data-ready="true"]');
  return problems;
}

// The table view in the layout of the tool's CSV: "code,standard,optimized,
// cutoff,result" for one channel; for three, each table's red, green and blue
// columns side by side ("code,standard_r,standard_g,standard_b,optimized_r,...").
// Also the column heads the page shows.
export async function shownTablesAsCsv(page) {
  return page.evaluate(() => {
    const table = document.getElementById('table');
    const heads = [...table.querySelectorAll('thead th')].slice(1).map((th) => th.textContent);
    const channels = heads.length / 4;
    const names = ['standard', 'optimized', 'cutoff', 'result'];
    const suffixes = channels === 3 ? ['_r', '_g', '_b'] : [''];
    // Column of table t, channel k in the page's per-channel groups.
    const columns = [];
    for (let t = 0; t < 4; ++t) {
      for (let k = 0; k < channels; ++k) columns.push({ name: names[t] + suffixes[k], at: 1 + 4 * k + t });
    }
    let csv = ['code', ...columns.map((c) => c.name)].join(',') + '\n';
    for (const tr of table.querySelectorAll('tbody tr')) {
      const cells = [...tr.children].map((cell) => cell.textContent);
      csv += [cells[0], ...columns.map((c) => cells[c.at])].join(',') + '\n';
    }
    return { heads, csv };
  });
}

// The table-quality warnings the tool prints on stderr, as the page shows
// them ("warning: ..."), without the rejections --force turns into warnings.
export function toolWarnings(settings) {
  return runTool([...toolArguments(settings), '--format', 'values']).stderr.split('\n')
    .filter((line) => line.startsWith('gclkgamma: warning: ') && !line.endsWith('(--force)'))
    .map((line) => line.slice('gclkgamma: '.length));
}

// Clicks a download button and returns the file's name and bytes.
export async function download(page, label) {
  const [file] = await Promise.all([
    page.waitForEvent('download'),
    page.getByRole('button', { name: label }).click(),
  ]);
  const path = await file.path();
  return { name: file.suggestedFilename(), bytes: readFileSync(path) };
}

// Byte equality with a readable failure: the first differing line.
export function expectSameBytes(actual, expected, what) {
  if (Buffer.compare(actual, expected) === 0) return;
  const a = actual.toString('utf8').split('\n');
  const e = expected.toString('utf8').split('\n');
  let line = 0;
  while (line < a.length && line < e.length && a[line] === e[line]) ++line;
  expect(`${what}, line ${line + 1}: ${JSON.stringify(a[line])}`)
    .toBe(`${what}, line ${line + 1}: ${JSON.stringify(e[line])}`);
  expect(actual.length, `${what}: length`).toBe(expected.length);
}
