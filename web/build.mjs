// Bundles the page into one folder that any static web server can serve:
//   node build.mjs --module DIR/gclkgamma_web.mjs --out SITE
// SITE gets index.html, app.js (the page's modules, uPlot and the module's
// loader in one ES module), app.css and gclkgamma_web.wasm, which the loader
// fetches from beside app.js.
import { build } from 'esbuild';
import { copyFileSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));

function argument(name) {
  const at = process.argv.indexOf(name);
  if (at < 0 || at + 1 >= process.argv.length) {
    console.error(`build.mjs: ${name} is required (usage: node build.mjs --module FILE.mjs --out DIR)`);
    process.exit(2);
  }
  return resolve(process.argv[at + 1]);
}

const moduleJs = argument('--module');
const out = argument('--out');
mkdirSync(out, { recursive: true });

await build({
  entryPoints: { app: join(here, 'src', 'main.js') },
  bundle: true,
  format: 'esm',
  target: ['es2020'],
  minify: true,
  sourcemap: false,
  legalComments: 'none',
  outdir: out,
  alias: { 'gclkgamma-wasm': moduleJs },
  logLevel: 'warning',
});
copyFileSync(moduleJs.replace(/\.m?js$/, '.wasm'), join(out, 'gclkgamma_web.wasm'));
copyFileSync(join(here, 'src', 'index.html'), join(out, 'index.html'));
// app.css: the page's own rules after uPlot's.
const css = readFileSync(join(here, 'node_modules', 'uplot', 'dist', 'uPlot.min.css'), 'utf8') +
  '\n' + readFileSync(join(here, 'src', 'style.css'), 'utf8');
writeFileSync(join(out, 'app.css'), css);
