// What the node checks share: their command-line options and the page's
// WebAssembly module, loaded from its file as the page would fetch it.
import { readFileSync } from 'node:fs';
import { basename } from 'node:path';
import { pathToFileURL } from 'node:url';

// The value after `name` on the command line; `fallback` when it is not
// given, or exit 2 naming the option when there is none.
export function argument(name, fallback) {
  const at = process.argv.indexOf(name);
  if (at < 0 || at + 1 >= process.argv.length) {
    if (fallback !== undefined) return fallback;
    const script = basename(process.argv[1] ?? 'check');
    console.error(`${script}: ${name} is required (the usage is at the top of ${script})`);
    process.exit(2);
  }
  return process.argv[at + 1];
}

// The module built as FILE.mjs, with FILE.wasm beside it.
export async function loadModule(modulePath) {
  const { default: createGclkgammaModule } = await import(pathToFileURL(modulePath).href);
  return createGclkgammaModule({
    wasmBinary: readFileSync(modulePath.replace(/\.m?js$/, '.wasm')),
  });
}
