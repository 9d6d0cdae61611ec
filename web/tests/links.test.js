// Links read as the tool reads the same options: its defaults for what a link
// leaves out, and every option it would refuse named in the status line,
// never replaced by a value the link did not give.
import { expect, test } from '@playwright/test';
import { openPage, pageUrl, runTool, shownTablesAsCsv, toolOutput } from './support.js';

const base = 'gclk=130&frame=60&refresh=960';
const usual = ['--gclk', '130', '--frame-fre', '60', '--refresh-fre', '960'];

// Each: the link's query, what the status must say, and the tool's command
// line for the same options (which must be a usage error), if it has one.
const refused = [
  { query: `${base}&gamma=2.2&gamma=2.4`, message: 'gamma is given 2 times; give it once',
    tool: [...usual, '--gamma', '2.2', '--gamma', '2.4'] },
  { query: `${base}&gama=2.2`, message: "The link's 'gama' is not a setting of the page" },
  { query: 'frame=60&refresh=960&gamma=2.2', message: 'neither gclk nor double',
    tool: ['--frame-fre', '60', '--refresh-fre', '960', '--gamma', '2.2'] },
  { query: 'gclk=130&refresh=960', message: 'The link gives no frame',
    tool: ['--gclk', '130', '--refresh-fre', '960'] },
  { query: `${base}&double=2`, message: "gclk and double cannot both be given: the tool's --gclk excludes --double-fre",
    tool: [...usual, '--double-fre', '2'] },
  { query: `${base}&log=maybe`, message: "log: 'maybe' is not a yes/no value",
    tool: [...usual, '--plot', 'x.svg', '--plot-log=maybe'] },
  { query: `${base}&force=si`, message: "force: 'si' is not a yes/no value",
    tool: [...usual, '--force=si'] },
  { query: 'double=&frame=60&refresh=960', message: "double has no value (the tool's --double-fre takes 1, 2, 4 or 8)",
    tool: ['--double-fre', '', '--frame-fre', '60', '--refresh-fre', '960'] },
  { query: `${base}&delta=${'1'.repeat(300)}`, message: 'delta: a value of 300 characters is longer than any setting' },
];

test('a link the tool would refuse is named in the status line and computes nothing',
  async ({ page }) => {
    for (const c of refused) {
      const problems = await openPage(page, `index.html?${c.query}`);
      await expect(page.locator('#status'), c.query).toContainText(c.message);
      await expect(page.locator('#status')).toHaveClass(/error/);
      await expect(page.locator('#table tbody tr')).toHaveCount(0);
      await expect(page.locator('#plot canvas')).toHaveCount(0);
      await expect(page.getByRole('button', { name: 'Download CSV' })).toBeDisabled();
      // The link stays as it was given, for the user to correct.
      expect(new URL(page.url()).search).toBe(`?${c.query}`);
      if (c.tool) expect(runTool(c.tool).status, c.tool.join(' ')).toBe(2);
      expect(problems).toEqual([]);
    }
    // A field changed: the page computes from the fields as they are.
    await openPage(page, `index.html?${base}&gamma=2.2&gamma=2.4`);
    await page.getByRole('textbox', { name: 'Gamma', exact: true }).fill('2.6');
    await expect(page.locator('#status')).toHaveClass(/ok/);
    await expect(page).toHaveURL(/gamma=2\.6/);
    await expect(page.locator('#table tbody tr')).toHaveCount(256);
  });

test("what a link leaves out takes the tool's default, not the example's", async ({ page }) => {
  const problems = await openPage(page, `index.html?${base}`);
  await expect(page.getByRole('textbox', { name: 'Gamma', exact: true })).toHaveValue('3.0');
  const shown = await shownTablesAsCsv(page);
  expect(shown.csv).toBe(runTool([...usual, '--format', 'csv']).stdout.toString('utf8'));
  // A page opened without settings shows the worked example, as explicit values.
  await openPage(page, 'index.html');
  await expect(page.getByRole('textbox', { name: 'Gamma', exact: true })).toHaveValue('2.2');
  await expect(page).toHaveURL(/\?gclk=130&frame=60&refresh=960&gamma=2\.2&merge=0&delta=0$/);
  expect(problems).toEqual([]);
});

test("force and log take the tool's yes/no words, and no means no", async ({ page }) => {
  const rejected = { gclk: 130, frame: 60, refresh: 960, gamma: '5.5' };
  const tool = (value) => runTool([...usual, '--gamma', '5.5', '--format', 'csv', `--force=${value}`]);
  for (const [value, forced] of [['1', true], ['yes', true], ['On', true], ['', true], ['0', false],
    ['no', false], ['false', false], ['OFF', false]]) {
    const problems = await openPage(page, pageUrl(rejected, { force: value, log: value }));
    await expect(page.locator('#status')).toContainText('Rejected (code 1)');
    await expect(page.getByLabel('Compute anyway'), `force=${value}`).toBeChecked({ checked: forced });
    await expect(page.getByLabel('Log axis'), `log=${value}`).toBeChecked({ checked: forced });
    await expect(page.locator('#table tbody tr')).toHaveCount(forced ? 256 : 0);
    expect(tool(value).status, `--force=${value}`).toBe(forced ? 0 : 1);
    expect(problems).toEqual([]);
  }
  const forcedCsv = toolOutput({ ...rejected, force: true }, '--format', 'csv').toString('utf8');
  await openPage(page, pageUrl(rejected, { force: 'yes' }));
  expect((await shownTablesAsCsv(page)).csv).toBe(forcedCsv);
});

test('a parameter far longer than any setting is refused at once', async ({ page }) => {
  // 60000 characters through the server (its request line holds 64 KiB), and
  // 1 MiB through the page's history, which a link can carry in a browser.
  const long = '2'.repeat(60000);
  const problems = await openPage(page, `index.html?${base}&gamma=${long}`);
  await expect(page.locator('#status')).toContainText(
    'gamma: a value of 60000 characters is longer than any setting (at most 256)');
  await expect(page.getByRole('textbox', { name: 'Gamma', exact: true })).toHaveValue('3.0');
  await page.evaluate((query) => {
    history.pushState(null, '', query);
    dispatchEvent(new PopStateEvent('popstate'));
  }, `?${base}&merge=${'1'.repeat(1 << 20)}`);
  await expect(page.locator('#status')).toContainText(
    `merge: a value of ${1 << 20} characters is longer than any setting`);
  await expect(page.getByRole('textbox', { name: 'Merge bit', exact: true })).toHaveValue('0');
  expect(problems).toEqual([]);
});
