// A page that cannot compute says what to do and offers no control that would
// do nothing: opened from disk, or with its WebAssembly blocked.
import { expect, test } from '@playwright/test';
import { dirname, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const site = process.env.GCLKGAMMA_SITE_DIR ?? resolve(here, '..', '..', 'build', 'web', 'site');

async function expectNothingUsable(page) {
  await expect(page.locator('body[data-ready="failed"]')).toHaveCount(1);
  await expect(page.locator('#status')).toContainText('python3 -m http.server 8000');
  const enabled = await page.locator('input:enabled, select:enabled, button:enabled').count();
  expect(enabled).toBe(0);
  await expect(page.locator('#table tbody tr')).toHaveCount(0);
}

test('opened from file:// it says to serve it over HTTP and disables every control',
  async ({ page }) => {
    await page.goto(pathToFileURL(resolve(site, 'index.html')).href +
      '?gclk=130&frame=60&refresh=960');
    await expect(page.locator('#status')).toContainText('cannot work opened as a file (file://)');
    await expectNothingUsable(page);
  });

test('with its WebAssembly blocked it says so and disables every control', async ({ page }) => {
  await page.route('**/*.wasm', (route) => route.abort('blockedbyclient'));
  await page.goto('index.html?gclk=130&frame=60&refresh=960');
  await expect(page.locator('#status')).toContainText(
    'could not load its WebAssembly module (gclkgamma_web.wasm)');
  await expectNothingUsable(page);
  // Every download button is there (the text formats and the memory files),
  // and disabled.
  await expect(page.getByRole('button', { name: /^Download / })).toHaveCount(10);
});
