// The view: settings kept in the URL, live recomputation, the plot.
import { expect, test } from '@playwright/test';
import { openPage, pageUrl, shownTablesAsCsv, toolOutput } from './support.js';

test('the URL holds the settings: a link reproduces the view', async ({ page, context }) => {
  const problems = await openPage(page, 'index.html');
  // Change every input through the page.
  await page.getByRole('radio', { name: 'Double frequency' }).check();
  await page.getByRole('combobox', { name: 'Double frequency' }).selectOption('4');
  await page.getByRole('textbox', { name: 'Frame frequency', exact: true }).fill('50');
  await page.getByRole('textbox', { name: 'Refresh frequency', exact: true }).fill('3200');
  await page.getByRole('textbox', { name: 'Gamma', exact: true }).fill('2.6');
  await page.getByRole('textbox', { name: 'Merge bit', exact: true }).fill('2');
  await page.getByRole('textbox', { name: 'Delta', exact: true }).fill('-4');
  await page.getByLabel('Log axis').check();
  const url = page.url();
  expect(new URL(url).search).toBe('?double=4&frame=50&refresh=3200&gamma=2.6&merge=2&delta=-4&log=1');
  const tables = await shownTablesAsCsv(page);
  const settings = { double: 4, frame: 50, refresh: 3200, gamma: '2.6', merge: 2, delta: -4 };
  expect(tables.csv).toBe(toolOutput(settings, '--format', 'csv').toString('utf8'));

  // The same URL in a new page shows the same fields and tables.
  const other = await context.newPage();
  const otherProblems = await openPage(other, url);
  await expect(other.getByRole('radio', { name: 'Double frequency' })).toBeChecked();
  await expect(other.getByRole('combobox', { name: 'Double frequency' })).toHaveValue('4');
  await expect(other.locator('#row-gclk')).toBeHidden();
  await expect(other.getByRole('textbox', { name: 'Frame frequency', exact: true })).toHaveValue('50');
  await expect(other.getByRole('textbox', { name: 'Refresh frequency', exact: true })).toHaveValue('3200');
  await expect(other.getByRole('textbox', { name: 'Gamma', exact: true })).toHaveValue('2.6');
  await expect(other.getByRole('textbox', { name: 'Merge bit', exact: true })).toHaveValue('2');
  await expect(other.getByRole('textbox', { name: 'Delta', exact: true })).toHaveValue('-4');
  await expect(other.getByLabel('Log axis')).toBeChecked();
  expect(await shownTablesAsCsv(other)).toEqual(tables);
  expect(problems).toEqual([]);
  expect(otherProblems).toEqual([]);
});

test('every change recomputes at once, sliders included', async ({ page }) => {
  const problems = await openPage(page, pageUrl({ gclk: 130, frame: 60, refresh: 960, gamma: '2.2' }));
  await expect(page.locator('#realGrayLevel')).toHaveText('2079');
  await page.getByRole('textbox', { name: 'GCLK', exact: true }).fill('260');
  await expect(page.locator('#realGrayLevel')).toHaveText('4159');
  await expect(page.locator('#grayLevelBit')).toHaveText('13');
  // A slider sets its field, and the page recomputes.
  await page.locator('#mergeBit-range').fill('3');
  await expect(page.getByRole('textbox', { name: 'Merge bit', exact: true })).toHaveValue('3');
  await expect(page).toHaveURL(/merge=3/);
  const tables = await shownTablesAsCsv(page);
  expect(tables.csv).toBe(toolOutput({ gclk: 260, frame: 60, refresh: 960, gamma: '2.2', merge: 3 },
    '--format', 'csv').toString('utf8'));
  expect(problems).toEqual([]);
});

// The share of the plot canvas's pixels that are not the background.
async function inkedShare(page) {
  return page.evaluate(() => {
    const canvas = document.querySelector('#plot canvas');
    const { width, height } = canvas;
    const pixels = canvas.getContext('2d').getImageData(0, 0, width, height).data;
    let inked = 0;
    for (let i = 0; i < pixels.length; i += 4) {
      if (pixels[i + 3] !== 0 && !(pixels[i] > 250 && pixels[i + 1] > 250 && pixels[i + 2] > 250)) {
        ++inked;
      }
    }
    return inked / (width * height);
  });
}

async function legend(page) {
  return page.locator('#plot .u-legend .u-series .u-label').allTextContents();
}

test('the plot draws the result, the ideal curve, three channels, log axis and Compare',
  async ({ page }, testInfo) => {
    const problems = await openPage(page, pageUrl({ gclk: 130, frame: 60, refresh: 960, gamma: '2.2' }));
    const canvas = page.locator('#plot canvas');
    await expect(canvas).toHaveCount(1);
    await expect(canvas).toBeVisible();
    await expect.poll(() => legend(page)).toEqual(['result', 'ideal']);
    expect(await inkedShare(page)).toBeGreaterThan(0.002);
    await page.locator('#plot').screenshot({ path: testInfo.outputPath('plot-linear.png') });

    await page.getByLabel('Log axis').check();
    await expect(page).toHaveURL(/log=1/);
    expect(await inkedShare(page)).toBeGreaterThan(0.002);
    await page.locator('#plot').screenshot({ path: testInfo.outputPath('plot-log.png') });

    await page.getByRole('textbox', { name: 'Gamma', exact: true }).fill('2.2,2.4,2.0');
    await expect.poll(() => legend(page)).toEqual(
      ['result r', 'ideal r', 'result g', 'ideal g', 'result b', 'ideal b']);

    // Compare keeps the current curves as a reference while settings change,
    // labelled with the settings they came from (the tool's table header).
    await page.getByLabel('Compare').check();
    await page.getByRole('textbox', { name: 'Gamma', exact: true }).fill('2.8');
    const kept = toolOutput({ gclk: 130, frame: 60, refresh: 960, gamma: '2.2,2.4,2.0' },
      '--format', 'table').toString('utf8').split('\n')[0];
    expect(kept).toContain('gamma 2.2/2.4/2 (red/green/blue)');
    // The current table reaches above 65535: the limit is drawn too.
    await expect.poll(() => legend(page)).toEqual(['result', 'ideal', `reference r (${kept})`,
      `reference g (${kept})`, `reference b (${kept})`, '65535 limit']);
    // Each legend mark is a piece of its line, wider than high: solid result,
    // dashed ideal, dotted reference and limit.
    const marks = await page.locator('#plot .u-legend .u-series').evaluateAll((rows) =>
      rows.filter((row) => row.querySelector('.u-marker') && row.querySelector('.u-label'))
        .map((row) => {
          const mark = row.querySelector('.u-marker').getBoundingClientRect();
          const style = getComputedStyle(row.querySelector('.u-marker'));
          return [style.borderTopStyle, mark.width > 2 * mark.height];
        }));
    expect(marks.slice(-6)).toEqual([['solid', true], ['dashed', true], ['dotted', true],
      ['dotted', true], ['dotted', true], ['dotted', true]]);
    await page.screenshot({ path: testInfo.outputPath('page-compare.png'), fullPage: true });
    await page.getByLabel('Compare').uncheck();
    await expect.poll(() => legend(page)).toEqual(['result', 'ideal', '65535 limit']);
    expect(problems).toEqual([]);
  });

test('usable at phone width', async ({ browser }, testInfo) => {
  const page = await browser.newPage({ viewport: { width: 390, height: 844 } });
  const problems = await openPage(page, pageUrl({ gclk: 130, frame: 60, refresh: 960, gamma: '2.2' }));
  // Nothing wider than the screen, and the plot fits.
  const widest = await page.evaluate(() => document.documentElement.scrollWidth);
  expect(widest).toBeLessThanOrEqual(390);
  const box = await page.locator('#plot canvas').boundingBox();
  expect(box.width).toBeLessThanOrEqual(390);
  expect(await inkedShare(page)).toBeGreaterThan(0.002);
  await page.screenshot({ path: testInfo.outputPath('phone.png'), fullPage: true });
  // Three channels' table view scrolls inside its own box, not the page.
  await page.getByRole('textbox', { name: 'Gamma', exact: true }).fill('2.2,2.4,2.0');
  await page.getByText('Table of all 256 entries').click();
  await expect(page.locator('#table tbody tr')).toHaveCount(256);
  expect(await page.evaluate(() => document.documentElement.scrollWidth)).toBeLessThanOrEqual(390);
  expect(problems).toEqual([]);
  await page.close();
});

test('a link with a setting the page cannot use names it', async ({ page }) => {
  const cases = [
    ['index.html?double=3&frame=60&refresh=960&gamma=2.2', "Double frequency: '3' is not one of 1, 2, 4, 8"],
    ['index.html?gclk=13x&frame=60&refresh=960&gamma=2.2', "GCLK: '13x' is not a whole decimal number"],
    ['index.html?gclk=130&frame=60&refresh=960&gamma=2.2,2.4', "Gamma: '2.2,2.4' has 2 values"],
  ];
  for (const [url, message] of cases) {
    const problems = await openPage(page, url);
    await expect(page.locator('#status')).toContainText(message);
    await expect(page.locator('#table tbody tr')).toHaveCount(0);
    await expect(page.getByRole('button', { name: 'Download CSV' })).toBeDisabled();
    expect(problems).toEqual([]);
  }
  // Choosing an offered multiple drops the one from the link.
  await openPage(page, 'index.html?double=3&frame=60&refresh=960&gamma=2.2');
  await page.getByRole('combobox', { name: 'Double frequency' }).selectOption('8');
  await expect(page).toHaveURL(/double=8/);
  await expect(page.locator('#effectiveGclk')).toHaveText('128');
  await expect(page.locator('#doubleFre option')).toHaveText(
    ['1 (GCLK 1024)', '2 (GCLK 512)', '4 (GCLK 256)', '8 (GCLK 128)']);
});

test('the 0 and 65535 limits are drawn when a table crosses them', async ({ page }) => {
  const settings = { gclk: 130, frame: 60, refresh: 960, gamma: '2.2' };
  const problems = await openPage(page, pageUrl(settings));
  await expect.poll(() => legend(page)).toEqual(['result', 'ideal']);
  await page.getByRole('textbox', { name: 'Delta', exact: true }).fill('100');
  await expect.poll(() => legend(page)).toEqual(['result', 'ideal', '65535 limit']);
  await page.getByRole('textbox', { name: 'Delta', exact: true }).fill('-100');
  await expect.poll(() => legend(page)).toEqual(['result', 'ideal', '0 limit']);
  // A log axis has no place for 0.
  await page.getByLabel('Log axis').check();
  await expect.poll(() => legend(page)).toEqual(['result', 'ideal']);
  expect(problems).toEqual([]);
});

test('a long message wraps inside the status box at desktop and phone width', async ({ browser }) => {
  for (const viewport of [{ width: 1280, height: 900 }, { width: 390, height: 844 }]) {
    const page = await browser.newPage({ viewport });
    const problems = await openPage(page, pageUrl({ gclk: 130, frame: 60, refresh: 960, gamma: '2.2' }));
    await page.getByRole('textbox', { name: 'GCLK', exact: true }).fill('9'.repeat(200));
    await expect(page.locator('#status')).toContainText('is outside the accepted range');
    const box = await page.locator('#status').evaluate((e) => [e.scrollWidth, e.clientWidth]);
    expect(box[0], `status at ${viewport.width} px`).toBeLessThanOrEqual(box[1]);
    expect(await page.evaluate(() => document.documentElement.scrollWidth))
      .toBeLessThanOrEqual(viewport.width);
    expect(problems).toEqual([]);
    await page.close();
  }
});

test('the keyboard reaches every control, and shows where it is', async ({ page }) => {
  const problems = await openPage(page, pageUrl({ gclk: 130, frame: 60, refresh: 960, gamma: '2.2' }));
  const reached = new Map();
  await page.locator('body').focus();
  for (let k = 0; k < 60; ++k) {
    await page.keyboard.press('Tab');
    const focused = await page.evaluate(() => {
      const e = document.activeElement;
      if (!e || e === document.body) return null;
      const style = getComputedStyle(e);
      return { id: e.id || e.textContent.trim(), outline: style.outlineStyle,
        width: parseFloat(style.outlineWidth) };
    });
    if (focused) reached.set(focused.id, focused);
  }
  const controls = await page.evaluate(() =>
    [...document.querySelectorAll('input:enabled, select:enabled, button:enabled, summary')]
      .filter((e) => e.offsetParent !== null && !(e.type === 'radio' && !e.checked))
      .map((e) => e.id || e.textContent.trim()));
  expect(controls).toContain('download-c');
  expect(controls).toContain('cName');
  for (const id of controls) {
    expect(reached.has(id), `${id} reached by Tab`).toBe(true);
    const { outline, width } = reached.get(id);
    expect(outline, `${id} shows its focus`).not.toBe('none');
    expect(width).toBeGreaterThanOrEqual(2);
  }
  expect(problems).toEqual([]);
});

test('screenshots of the main views at desktop and phone width hold what must be there',
  async ({ browser }, testInfo) => {
    for (const [name, viewport] of [['desktop', { width: 1280, height: 900 }],
      ['phone', { width: 390, height: 844 }]]) {
      const page = await browser.newPage({ viewport });
      const problems = await openPage(page, pageUrl(
        { gclk: 130, frame: 60, refresh: 960, gamma: '2.2,2.4,2.0', delta: 100 }));
      await page.getByLabel('Compare').check();
      await page.getByRole('textbox', { name: 'Gamma', exact: true }).fill('2.6');
      await expect.poll(() => legend(page)).toHaveLength(2 + 3 + 1);
      await page.screenshot({ path: testInfo.outputPath(`${name}.png`), fullPage: true });
      for (const selector of ['#status', '#derived', '#plot canvas', '#plot .u-legend',
        '#download-buttons button', '.c-options', '#summary', '#settings']) {
        const boxes = await page.locator(selector).evaluateAll((elements) =>
          elements.map((e) => e.getBoundingClientRect().toJSON()));
        expect(boxes.length, `${name}: ${selector}`).toBeGreaterThan(0);
        for (const box of boxes) {
          expect(box.width, `${name}: ${selector} has a size`).toBeGreaterThan(0);
          expect(box.height, `${name}: ${selector} has a size`).toBeGreaterThan(0);
          expect(box.x + box.width, `${name}: ${selector} within the width`)
            .toBeLessThanOrEqual(viewport.width + 0.5);
        }
      }
      expect(await page.evaluate(() => document.documentElement.scrollWidth))
        .toBeLessThanOrEqual(viewport.width);
      expect(problems).toEqual([]);
      await page.close();
    }
  });
