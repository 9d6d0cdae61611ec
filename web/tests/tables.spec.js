// The page's tables, verdict, summary, warnings and downloads against what
// the Linux tool gives for the same settings.
import { expect, test } from '@playwright/test';
import {
  download, errorText, expectSameBytes, openPage, pageUrl, runTool, shownTablesAsCsv,
  toolArguments, toolOutput,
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
  { name: 'forced: gamma out of range',
    settings: { gclk: 130, frame: 60, refresh: 960, gamma: '5.5', force: true }, code: 1 },
  { name: 'forced: real gray level too small',
    settings: { gclk: 10, frame: 1, refresh: 1, gamma: '2.2', force: true }, code: 2 },
  { name: 'forced: the cutoff stage refuses (real gray level 65537)',
    settings: { gclk: 65538, frame: 1, refresh: 1, gamma: '2.2', force: true }, code: 2,
    noResult: true },
];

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
      const message = run.stderr.trim().replace(/^gclkgamma: /, '');
      await expect(status).toContainText(message);
      await expect(status).toContainText('Computed anyway');
    }

    // Derived values as the tool's JSON reports them.
    const json = JSON.parse(toolOutput(c.settings, '--format', 'json').toString('utf8'));
    await expect(page.locator('#realGrayLevel')).toHaveText(String(json.derived.real_gray_level));
    await expect(page.locator('#grayLevelBit')).toHaveText(String(json.derived.gray_level_bit));
    await expect(page.locator('#effectiveGclk')).toHaveText(String(json.parameters.gclk));

    // The table view, all 256 rows, as the tool's CSV.
    const shown = await shownTablesAsCsv(page);
    expect(shown).toHaveLength(1);
    expect(shown[0].csv).toBe(toolOutput(c.settings, '--format', 'csv').toString('utf8'));

    // The summary and its warnings as the tool prints them.
    const summary = toolOutput(c.settings, '--summary').toString('utf8');
    expect(await page.locator('#summary').textContent()).toBe(summary);

    // The downloads, byte for byte, named after the settings.
    for (const [label, format, extension] of [
      ['Download CSV', 'csv', 'csv'], ['Download JSON', 'json', 'json'], ['Download C header', 'c', 'h']]) {
      const button = page.getByRole('button', { name: label });
      if (format === 'c' && c.noResult) {
        await expect(button).toBeDisabled();
        expect(runTool([...toolArguments(c.settings), '--format', 'c']).status).not.toBe(0);
        continue;
      }
      await expect(button).toBeEnabled();
      const file = await download(page, label);
      expectSameBytes(file.bytes, toolOutput(c.settings, '--format', format), `${label}`);
      expect(file.name).toMatch(new RegExp(`^gclkgamma_.*_gamma${c.settings.gamma}_.*\\.${extension}$`));
    }
    expect(problems).toEqual([]);
  });
}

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

test('warnings: entries outside 0..65535 and a falling table, as the tool gives them',
  async ({ page }) => {
    for (const delta of [3000, -3000]) {
      const settings = { gclk: 130, frame: 60, refresh: 960, gamma: '2.2', delta };
      await openPage(page, pageUrl(settings));
      const expected = toolOutput(settings, '--summary').toString('utf8').split('\n')
        .filter((line) => line.startsWith('warning: ') || line.startsWith('falls '));
      expect(expected.length).toBe(2);
      await expect(page.locator('#warnings li')).toHaveText(expected);
    }
    // An ordinary table gives none.
    await openPage(page, pageUrl({ gclk: 130, frame: 60, refresh: 960, gamma: '2.2' }));
    await expect(page.locator('#warnings li')).toHaveCount(0);
  });

test('three gammas give three channels, each the tool\'s table for its gamma', async ({ page }) => {
  const gammas = ['2.2', '2.4', '2.0'];
  const base = { gclk: 130, frame: 60, refresh: 1920, merge: 1, delta: 1 };
  const problems = await openPage(page, pageUrl({ ...base, gamma: gammas.join(',') }));
  const shown = await shownTablesAsCsv(page);
  expect(shown).toHaveLength(3);
  shown.forEach((channel, k) => {
    const colour = ['r', 'g', 'b'][k];
    expect(channel.heads).toEqual(['standard', 'optimized', 'cutoff', 'result'].map((t) => `${t} ${colour}`));
    expect(channel.csv, `channel ${colour}`)
      .toBe(toolOutput({ ...base, gamma: gammas[k] }, '--format', 'csv').toString('utf8'));
  });
  // One channel out of range rejects the set, and says which.
  await page.getByRole('textbox', { name: 'Gamma', exact: true }).fill('2.2,5.5,2.0');
  await expect(page.locator('#status')).toContainText(`Rejected (code 1): ${errorText(1)}`);
  await expect(page.locator('#status')).toContainText('g: gamma 5.5 is out of range');
  expect(problems).toEqual([]);
});

test('fields the tool would not read are named with the value and what is allowed',
  async ({ page }) => {
    const problems = await openPage(page, pageUrl({ gclk: 130, frame: 60, refresh: 960, gamma: '2.2' }));
    const cases = [
      ['GCLK', 'abc', "GCLK: 'abc' is not a whole decimal number", ['--gclk', 'abc']],
      ['Frame frequency', '4294967296', 'Frame frequency: 4294967296 is outside the accepted range',
        ['--frame-fre', '4294967296']],
      ['Gamma', '2.2,2.4', "Gamma: '2.2,2.4' is neither one value nor three", null],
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
