// The page's tables, verdict, summary, warnings and downloads against what
// the Linux tool gives for the same settings.
import { expect, test } from '@playwright/test';
import {
  download, errorText, expectSameBytes, openPage, pageUrl, runTool, shownTablesAsCsv,
  toolArguments, toolOutput, toolWarnings,
} from './support.js';

// Settings the page shows tables for and offers downloads of: accepted ones,
// and rejected ones with "Compute anyway" (the tool's --force).
const shownCases = [
  { name: 'an accepted panel', settings: { gclk: 130, frame: 60, refresh: 960, gamma: '2.2' } },
  { name: 'double frequency, merge bit and delta',
    settings: { double: 2, frame: 60, refresh: 1920, gamma: '2.8', merge: 2, delta: 3 } },
  { name: '16 bits at the largest real gray level',
    settings: { gclk: 1024, frame: 60, refresh: 3840, gamma: '2.4', merge: 3, delta: -2 } },
  { name: 'a real gray level of exactly 2^13 (plain bit reversal)',
    settings: { gclk: 8193, frame: 1, refresh: 1, gamma: '3', merge: 2 } },
  { name: 'three channels',
    settings: { gclk: 130, frame: 60, refresh: 1920, gamma: '2.2,2.4,2.0', merge: 1, delta: 1 } },
  { name: 'warnings: entries above 65535 and a falling table',
    settings: { gclk: 130, frame: 60, refresh: 960, gamma: '2.2', delta: 3000 }, warnings: 2 },
  { name: 'forced: gamma out of range',
    settings: { gclk: 130, frame: 60, refresh: 960, gamma: '5.5', force: true }, code: 1 },
  { name: 'forced: real gray level too small',
    settings: { gclk: 10, frame: 1, refresh: 1, gamma: '2.2', force: true }, code: 2 },
  { name: 'forced: three channels, one gamma out of range',
    settings: { gclk: 130, frame: 60, refresh: 960, gamma: '2.2,0.8,2.0', force: true }, code: 1 },
];

const memoryDownloads = [
  ['Download Verilog mem', 'mem', 'mem'], ['Download Xilinx COE', 'coe', 'coe'],
  ['Download Intel MIF', 'mif', 'mif'], ['Download Intel HEX', 'ihex', 'hex'],
  ['Download binary', 'bin', 'bin'], ['Download VHDL package', 'vhdl', 'vhd']];

function expectedHeads(settings) {
  const tables = ['standard', 'optimized', 'cutoff', 'result'];
  if (!settings.gamma.includes(',')) return tables;
  return ['r', 'g', 'b'].flatMap((k) => tables.map((t) => `${t} ${k}`));
}

for (const c of shownCases) {
  test(`tables and downloads equal the tool's: ${c.name}`, async ({ page }) => {
    const problems = await openPage(page, pageUrl(c.settings));
    const code = c.code ?? 0;

    // The verdict: the library's sentence for the code, and for a rejected
    // set the tool's message naming the parameter.
    const status = page.locator('#status');
    await expect(status).toContainText(errorText(code));
    if (code !== 0) {
      const run = runTool(toolArguments({ ...c.settings, force: false }));
      expect(run.status).toBe(1);
      for (const line of run.stderr.trim().split('\n')) {
        await expect(status).toContainText(line.replace(/^gclkgamma: /, ''));
      }
      await expect(status).toContainText('Computed anyway');
    }

    // Derived values as the tool's JSON reports them.
    const json = JSON.parse(toolOutput(c.settings, '--format', 'json').toString('utf8'));
    await expect(page.locator('#realGrayLevel')).toHaveText(String(json.derived.real_gray_level));
    await expect(page.locator('#grayLevelBit')).toHaveText(String(json.derived.gray_level_bit));
    await expect(page.locator('#effectiveGclk')).toHaveText(String(json.parameters.gclk));

    // The table view, all 256 rows, as the tool's CSV.
    const shown = await shownTablesAsCsv(page);
    expect(shown.heads).toEqual(expectedHeads(c.settings));
    expect(shown.csv).toBe(toolOutput(c.settings, '--format', 'csv').toString('utf8'));

    // The warnings and the summary as the tool prints them.
    const warnings = toolWarnings(c.settings);
    if (c.warnings !== undefined) expect(warnings).toHaveLength(c.warnings);
    if (warnings.length > 0) await expect(page.locator('#warnings li')).toHaveText(warnings);
    else await expect(page.locator('#warnings li')).toHaveCount(0);
    expect(await page.locator('#summary').textContent())
      .toBe(toolOutput(c.settings, '--summary').toString('utf8'));

    // The downloads, byte for byte, named after the settings.
    for (const [label, format, extension] of [
      ['Download CSV', 'csv', 'csv'], ['Download JSON', 'json', 'json'], ['Download C header', 'c', 'h']]) {
      await expect(page.getByRole('button', { name: label })).toBeEnabled();
      const file = await download(page, label);
      expectSameBytes(file.bytes, toolOutput(c.settings, '--format', format), label);
      const gammaInName = c.settings.gamma.replaceAll(',', '-');
      expect(file.name).toMatch(new RegExp(`^gclkgamma_.*_gamma${gammaInName}_.*\\.${extension}$`));
    }
    // The memory files with 16-bit words: the tool's bytes, or its refusal
    // where a word cannot hold an entry.
    for (const [label, format, extension] of memoryDownloads) {
      const run = runTool([...toolArguments(c.settings), '--format', format]);
      if (run.status !== 0) {
        await page.getByRole('button', { name: label }).click();
        await expect(page.locator('#download-refusal'))
          .toHaveText(run.stderr.trim().split('\n').pop().replace(/^gclkgamma: /, ''));
        continue;
      }
      const file = await download(page, label);
      expectSameBytes(file.bytes, run.stdout, label);
      expect(file.name).toMatch(new RegExp(`^gclkgamma_.*\\.${extension}$`));
    }
    expect(problems).toEqual([]);
  });
}

// One page per byte order: Chromium let no eleventh download start from one
// page here.
for (const endian of ['little', 'big']) {
  test(`memory files with 32-bit words, ${endian}-endian, equal the tool's`, async ({ page }) => {
    // Blue's code 254 = 65552: refused with 16-bit words, written with 32.
    const settings = { gclk: 130, frame: 60, refresh: 960, gamma: '2.2,2.4,2.6' };
    const problems = await openPage(page, pageUrl(settings));
    await page.getByRole('button', { name: 'Download Intel HEX' }).click();
    await expect(page.locator('#download-refusal')).toContainText(
      'no Intel HEX file written: a 16-bit word cannot hold code 254 = 65552 of the blue channel');
    await page.locator('#wordBits').selectOption('32');
    await expect(page.locator('#download-refusal')).toHaveText('');
    await page.locator('#endian').selectOption(endian);
    for (const [label, format] of memoryDownloads) {
      const file = await download(page, label);
      const options = ['--word-bits', '32'];
      if (format === 'ihex' || format === 'bin') options.push('--endian', endian);
      expectSameBytes(file.bytes, toolOutput(settings, '--format', format, ...options),
        `${label}, 32 bits, ${endian}`);
    }
    expect(problems).toEqual([]);
  });
}

test('forced settings whose cutoff stage refuses: tables shown, nothing to download, as the tool',
  async ({ page }) => {
    const settings = { gclk: 65538, frame: 1, refresh: 1, gamma: '2.2', force: true };
    const problems = await openPage(page, pageUrl(settings));
    await expect(page.locator('#status')).toContainText(errorText(2));
    await expect(page.locator('#realGrayLevel')).toHaveText('65537');
    // The standard and optimized curves exist; cutoff and result are empty.
    const rows = await page.locator('#table tbody tr').evaluateAll((trs) =>
      trs.map((tr) => [...tr.children].map((cell) => cell.textContent)));
    expect(rows).toHaveLength(256);
    expect(rows[255][1]).toBe('65537');
    expect(rows.every((r) => r[3] === '' && r[4] === '')).toBe(true);
    for (const [label, format] of [['Download CSV', 'csv'], ['Download JSON', 'json'],
      ['Download C header', 'c'], ...memoryDownloads]) {
      await expect(page.getByRole('button', { name: label })).toBeDisabled();
      const run = runTool([...toolArguments(settings), '--format', format]);
      expect(run.status).toBe(1);
      expect(run.stdout.length).toBe(0);
    }
    expect(problems).toEqual([]);
  });

test('rejected settings show the verdict and offer no tables or downloads until forced',
  async ({ page }) => {
    const settings = { gclk: 130, frame: 60, refresh: 960, gamma: '5.5' };
    const problems = await openPage(page, pageUrl(settings));
    const run = runTool(toolArguments(settings));
    expect(run.status).toBe(1);
    const status = page.locator('#status');
    await expect(status).toContainText(`Rejected (code 1): ${errorText(1)}`);
    await expect(status).toContainText(run.stderr.trim().replace(/^gclkgamma: /, ''));
    for (const label of ['Download CSV', 'Download JSON', 'Download C header']) {
      await expect(page.getByRole('button', { name: label })).toBeDisabled();
    }
    await expect(page.locator('#table tbody tr')).toHaveCount(0);
    await expect(page.locator('#plot canvas')).toHaveCount(0);
    // Derived values are still shown: they explain the verdict.
    await expect(page.locator('#realGrayLevel')).toHaveText('2079');

    await page.getByLabel('Compute anyway').check();
    await expect(page).toHaveURL(/force=1/);
    await expect(page.locator('#table tbody tr')).toHaveCount(256);
    const file = await download(page, 'Download CSV');
    expectSameBytes(file.bytes, toolOutput({ ...settings, force: true }, '--format', 'csv'), 'CSV');
    expect(problems).toEqual([]);
  });

test('a warning appears and goes with the settings that cause it', async ({ page }) => {
  const settings = { gclk: 130, frame: 60, refresh: 960, gamma: '2.2' };
  const problems = await openPage(page, pageUrl(settings));
  await expect(page.locator('#warnings li')).toHaveCount(0);
  await page.getByRole('textbox', { name: 'Delta', exact: true }).fill('-3000');
  await expect(page.locator('#warnings li')).toHaveText(toolWarnings({ ...settings, delta: -3000 }));
  await page.getByRole('textbox', { name: 'Delta', exact: true }).fill('0');
  await expect(page.locator('#warnings li')).toHaveCount(0);
  expect(problems).toEqual([]);
});

test('one rejected channel of three rejects the set and names the channel', async ({ page }) => {
  const settings = { gclk: 130, frame: 60, refresh: 960, gamma: '2.2,5.5,2.0' };
  const problems = await openPage(page, pageUrl(settings));
  const run = runTool(toolArguments(settings));
  expect(run.status).toBe(1);
  await expect(page.locator('#status')).toContainText(`Rejected (code 1): ${errorText(1)}`);
  await expect(page.locator('#status')).toContainText(run.stderr.trim().replace(/^gclkgamma: /, ''));
  await expect(page.locator('#status')).toContainText('green gamma 5.5');
  await expect(page.getByRole('button', { name: 'Download CSV' })).toBeDisabled();
  expect(problems).toEqual([]);
});

test('fields the tool would not read are named with the value and what is allowed',
  async ({ page }) => {
    const problems = await openPage(page, pageUrl({ gclk: 130, frame: 60, refresh: 960, gamma: '2.2' }));
    const cases = [
      ['GCLK', 'abc', "GCLK: 'abc' is not a whole decimal number", ['--gclk', 'abc']],
      ['Frame frequency', '4294967296', 'Frame frequency: 4294967296 is outside the accepted range',
        ['--frame-fre', '4294967296']],
      ['Gamma', '2.2,2.4', "Gamma: '2.2,2.4' has 2 values; give one, or three (red,green,blue)",
        ['--gamma', '2.2,2.4']],
      ['Gamma', 'x', "Gamma: 'x' is not a number", ['--gamma', 'x']],
      ['Delta', '', 'Delta is missing', null],
    ];
    for (const [label, value, message, toolArgs] of cases) {
      await page.getByRole('textbox', { name: label, exact: true }).fill(value);
      await expect(page.locator('#status')).toContainText(message);
      await expect(page.getByRole('button', { name: 'Download CSV' })).toBeDisabled();
      if (toolArgs) {
        // The tool refuses the same text as a usage error.
        const args = toolArguments({ gclk: 130, frame: 60, refresh: 960, gamma: '2.2' });
        const at = args.indexOf(toolArgs[0]);
        args[at + 1] = toolArgs[1];
        expect(runTool(args).status).toBe(2);
      }
      await openPage(page, pageUrl({ gclk: 130, frame: 60, refresh: 960, gamma: '2.2' }));
    }
    expect(problems).toEqual([]);
  });

test('texts the tool reads, the page reads alike', async ({ page }) => {
  // Each: settings with a field written unusually; the page's tables must be
  // the tool's for the same texts.
  const cases = [
    { gclk: '+130', frame: 60, refresh: 960, gamma: '2.2' },
    { gclk: 130, frame: '060', refresh: 960, gamma: '22e-1' },
    { gclk: 130, frame: 60, refresh: 960, gamma: '+2.5', merge: '-1', delta: '+7' },
    { gclk: 130, frame: 60, refresh: 960, gamma: '.24e1,2.2,2.' },
    { gclk: 130, frame: 60, refresh: 960, gamma: 'INF', force: true },
  ];
  for (const settings of cases) {
    const problems = await openPage(page, pageUrl(settings));
    const shown = await shownTablesAsCsv(page);
    expect(shown.csv, JSON.stringify(settings))
      .toBe(toolOutput(settings, '--format', 'csv').toString('utf8'));
    expect(problems).toEqual([]);
  }
});

test("the firmware downloads: values and the C header with the tool's name, type and hex",
  async ({ page }) => {
    const settings = { gclk: 130, frame: 60, refresh: 960, gamma: '2.2,2.4,2.0', merge: 1 };
    const problems = await openPage(page, pageUrl(settings));
    const values = await download(page, 'Download values');
    expectSameBytes(values.bytes, toolOutput(settings, '--format', 'values'), 'values');
    expect(values.name).toBe('gclkgamma_gclk130_frame60_refresh960_gamma2.2-2.4-2.0_merge1_delta0.txt');

    await page.getByLabel('Array name').fill('panel_gamma');
    await page.getByLabel('Element type').selectOption('uint16_t');
    await page.getByLabel('Hexadecimal').check();
    const header = await download(page, 'Download C header');
    expectSameBytes(header.bytes, toolOutput(settings, '--format', 'c', '--c-name', 'panel_gamma',
      '--c-type', 'uint16_t', '--hex'), 'C header');
    expect(header.name).toBe(
      'gclkgamma_gclk130_frame60_refresh960_gamma2.2-2.4-2.0_merge1_delta0_uint16_t.h');

    // What the tool refuses, the page refuses with the tool's words.
    await page.getByLabel('Array name').fill('int');
    await page.getByRole('button', { name: 'Download C header' }).click();
    await expect(page.locator('#download-problem')).toHaveText("--c-name: 'int' is a C keyword");
    const tool = runTool([...toolArguments(settings), '--format', 'c', '--c-name', 'int']);
    expect(tool.status).toBe(2);
    expect(tool.stderr).toContain("--c-name: 'int' is a C keyword");

    await page.getByLabel('Array name').fill('lut');
    await page.getByRole('textbox', { name: 'Delta', exact: true }).fill('100');
    await page.getByRole('button', { name: 'Download C header' }).click();
    const high = { ...settings, delta: 100 };
    const refused = runTool([...toolArguments(high), '--format', 'c', '--c-name', 'lut',
      '--c-type', 'uint16_t', '--hex']);
    expect(refused.status).toBe(1);
    await expect(page.locator('#download-problem')).toHaveText(
      refused.stderr.trim().split('\n').pop().replace(/^gclkgamma: /, ''));
    expect(problems).toEqual([]);
  });
