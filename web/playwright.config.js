// Playwright against the built site (build/web/site, or GCLKGAMMA_SITE_DIR),
// served by python3 -m http.server, in Debian's Chromium: never a browser
// that Playwright downloads.
import { defineConfig } from '@playwright/test';
import { fileURLToPath } from 'node:url';
import { dirname, resolve } from 'node:path';

const here = dirname(fileURLToPath(import.meta.url));
const site = process.env.GCLKGAMMA_SITE_DIR ?? resolve(here, '..', 'build', 'web', 'site');
const port = Number(process.env.GCLKGAMMA_WEB_PORT ?? 8731);

export default defineConfig({
  testDir: 'tests',
  testMatch: '*.test.js',
  outputDir: resolve(here, '..', 'build', 'web', 'playwright-results'),
  fullyParallel: true,
  workers: 4,
  reporter: [['list']],
  use: {
    baseURL: `http://127.0.0.1:${port}/`,
    browserName: 'chromium',
    launchOptions: { executablePath: process.env.GCLKGAMMA_CHROMIUM ?? '/usr/bin/chromium' },
    acceptDownloads: true,
  },
  webServer: {
    command: `/usr/bin/python3 -m http.server --bind 127.0.0.1 --directory "${site}" ${port}`,
    url: `http://127.0.0.1:${port}/index.html`,
    reuseExistingServer: false,
    stdout: 'ignore',
    stderr: 'ignore',
  },
});
