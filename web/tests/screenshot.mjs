// Screenshots of the page at desktop and phone width, for a person to look at:
//   node tests/screenshot.mjs URL OUTDIR
import { chromium } from '@playwright/test';

const [url, out] = process.argv.slice(2);
const browser = await chromium.launch({
  executablePath: process.env.GCLKGAMMA_CHROMIUM ?? '/usr/bin/chromium',
});
for (const [name, viewport] of [['desktop', { width: 1280, height: 900 }], ['phone', { width: 390, height: 844 }]]) {
  const page = await browser.newPage({ viewport });
  page.on('console', (m) => console.log(`[${name}] console.${m.type()}: ${m.text()}`));
  page.on('pageerror', (e) => console.log(`[${name}] page error: ${e}`));
  const start = Date.now();
  await page.goto(url);
  await page.waitForSelector('body[data-ready="true"]');
  console.log(`${name}: ready after ${Date.now() - start} ms`);
  await page.screenshot({ path: `${out}/${name}.png`, fullPage: true });
  await page.close();
}
await browser.close();
