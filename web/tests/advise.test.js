// The Advise section lists the tool's rows and a click loads one into the
// tuning view; a refused gray level offers the nearest accepted values.
import { expect, test } from '@playwright/test';
import { openPage, pageUrl, runTool } from './support.js';

test('the advice is the tool\'s rows and a click loads a row', async ({ page }) => {
  const problems = await openPage(page, pageUrl({ gclk: 130, frame: 60, refresh: 960, gamma: 2.2 }));
  await page.fill('#adv-gclk', '150:300');
  await page.fill('#adv-top', '5');
  await page.click('#advise-run');
  const rows = page.locator('#advise-rows tbody tr');
  await expect(rows).toHaveCount(5);
  const tool = runTool(['advise', '--frame-fre', '50', '--scan-lines', '32', '--max-gclk-mhz', '60',
    '--gamma', '2.2', '--gclk', '150:300', '--top', '5', '--format', 'csv']);
  const expected = tool.stdout.toString().trim().split('\n').slice(1)
    .map((line) => line.split(',').slice(0, 4).join(','));
  const shown = await rows.evaluateAll((trs) => trs.map((tr) =>
    [...tr.cells].slice(0, 4).map((c) => c.textContent).join(',')));
  expect(shown).toEqual(expected);
  await rows.nth(1).click();
  const [, gclk, frame, refresh] = expected[1].split(',');
  await expect(page.locator('#gclk')).toHaveValue(gclk);
  await expect(page.locator('#frameFre')).toHaveValue(frame);
  await expect(page.locator('#refreshFre')).toHaveValue(refresh);
  await expect(page.locator('#status')).toContainText('Accepted');
  // A limit that excludes every candidate is named.
  await page.fill('#adv-maxGclkMhz', '1');
  await page.click('#advise-run');
  await expect(page.locator('#advise-status')).toContainText('no candidate fits --max-gclk-mhz 1');
  await expect(rows).toHaveCount(0);
  expect(problems).toEqual([]);
});

test('a refused gray level names and applies the nearest accepted values', async ({ page }) => {
  const problems = await openPage(page, pageUrl({ gclk: 427, frame: 50, refresh: 7680, gamma: 2.2 }));
  await expect(page.locator('#status')).toContainText(
    'GCLK at most 426, or refresh at most 7674 Hz, or frame at least 51 Hz is accepted');
  await expect(page.locator('#status button')).toHaveText(
    ['Apply GCLK 426', 'Apply refresh 7674', 'Apply frame 51']);
  await page.getByRole('button', { name: 'Apply refresh 7674' }).click();
  await expect(page.locator('#refreshFre')).toHaveValue('7674');
  await expect(page.locator('#status')).toContainText('Accepted');
  expect(problems).toEqual([]);
});
