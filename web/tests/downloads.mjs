// The page's downloads against the Linux tool, byte for byte, on a few
// hundred settings: the module's download() for CSV, JSON, values, the C
// header (with the tool's defaults and with --c-name, --c-type, --hex) and the
// memory files (with a word of 16 or 32 bits and either byte order, drawn at
// random) beside `gclkgamma --format csv|json|values|c|mem|coe|mif|ihex|bin|vhdl`
// for the same texts, one gamma or
// three, GCLK or double frequency, accepted or rejected (then computed anyway,
// with --force, as the page does after "Compute anyway").  Where the tool
// writes nothing (an empty result table) the module must refuse too, with the
// tool's reason.  The settings come from a fixed pseudo-random sequence, so a
// failure names a set that repeats.
//
//   node tests/downloads.mjs --module DIR/gclkgamma_web.mjs --tool PATH/gclkgamma [--count N]
import { spawnSync } from 'node:child_process';

import { argument, loadModule } from './node_check.mjs';

const modulePath = argument('--module');
const toolPath = argument('--tool');
const count = Number(argument('--count', '400'));
const wasm = await loadModule(modulePath);

// A 32-bit linear congruential generator: the same sets on every machine.
let state = 20251223;
function next(n) {
  state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
  return (state >>> 8) % n;
}
const pick = (list) => list[next(list.length)];

// Mostly settings the library accepts, a quarter of each kind it rejects.
const usualGammas = ['2.2', '2.8', '3', '3.0', '1.5', '4.999999', '1.000001', '22e-1', '+2.4', '.24e1'];
const oddGammas = ['1', '5', '0.5', '6', '1e-50', '1e40', 'nan', '-inf', 'INF', '-2.2'];
const deltas = ['0', '0', '0', '3', '-7', '150', '-3000', '3000', '2147483647', '-2147483648'];

function randomGamma() {
  return next(4) === 0 ? pick(oddGammas) : pick(usualGammas);
}

function randomSettings() {
  const s = {};
  const frame = pick([1, 24, 50, 60, 120, 144]);
  const k = 1 + next(64);
  s.frameFre = next(12) === 0 ? '0' : String(frame);
  s.refreshFre = String(frame * k);
  if (next(5) === 0) {
    s.doubleFre = pick(['1', '2', '4', '8']);
  } else if (next(6) === 0) {
    s.gclk = pick(['0', '10', '65538', '8193', '2147483647', '-5']);
  } else {
    // A real gray level of about 2^e, e from 4 to 16: every bit depth.
    const target = 2 ** (4 + next(13)) + next(2 ** 12);
    s.gclk = String(1 + Math.floor(target / k));
  }
  s.gamma = next(4) === 0 ? [randomGamma(), randomGamma(), randomGamma()].join(',') : randomGamma();
  s.mergeBit = String(next(7) - 1);
  s.delta = pick(deltas);
  return s;
}

function toolArguments(s) {
  const args = s.doubleFre !== undefined ? ['--double-fre', s.doubleFre] : ['--gclk', s.gclk];
  args.push('--frame-fre', s.frameFre, '--refresh-fre', s.refreshFre, '--gamma', s.gamma,
    '--merge-bit', s.mergeBit, '--delta', s.delta);
  return args;
}

function tool(args) {
  const run = spawnSync(toolPath, args, { encoding: 'buffer' });
  if (run.error) throw run.error;
  return { stdout: run.stdout, stderr: run.stderr.toString('utf8'), status: run.status };
}

const failures = [];
const tally = { sets: 0, accepted: 0, forced: 0, threeChannels: 0, refused: 0, wordRefused: 0, files: 0 };
for (let index = 0; index < count; ++index) {
  const s = randomSettings();
  const page = wasm.compute(s);
  const describe = `set ${index}: gclkgamma ${toolArguments(s).join(' ')}`;
  if (page.errors.length > 0) {
    failures.push(`${describe}: the page refuses it: ${page.errors.map((e) => e.message).join('; ')}`);
    continue;
  }
  ++tally.sets;
  if (page.channels.length === 3) ++tally.threeChannels;
  const forced = page.code !== 0;
  if (forced) ++tally.forced;
  else ++tally.accepted;
  for (const format of ['csv', 'json', 'values', 'c', 'c-options', 'mem', 'coe', 'mif', 'ihex',
    'bin', 'vhdl']) {
    // The C header once with the tool's defaults, once with a name, a type
    // and hexadecimal as a firmware engineer would choose them (a name the
    // tool refuses now and then).
    const options = format === 'c-options'
      ? { cName: pick(['lut', 'panel_gamma', 'gamma_r2', 'int', 'x_t']),
          cType: pick(['int32_t', 'uint16_t', 'uint16_t', 'uint32_t']), hex: next(2) === 0 }
      : {};
    const kind = format === 'c-options' ? 'c' : format;
    const flags = format !== 'c-options' ? []
      : ['--c-name', options.cName, '--c-type', options.cType, ...(options.hex ? ['--hex'] : [])];
    if (!['csv', 'json', 'values', 'c', 'c-options'].includes(format)) {
      options.wordBits = pick([16, 32]);
      flags.push('--word-bits', String(options.wordBits));
      if (format === 'ihex' || format === 'bin') {
        options.endian = pick(['little', 'big']);
        flags.push('--endian', options.endian);
      }
    }
    const args = [...toolArguments(s), '--format', kind, ...flags, ...(forced ? ['--force'] : [])];
    const expected = tool(args);
    const got = wasm.download(s, kind, options);
    const what = `${describe} ${args.slice(toolArguments(s).length).join(' ')}`;
    if (expected.status === 2) {
      // A name the tool refuses as a usage error: the page names the same problem.
      const reason = expected.stderr.trim().split('\n').pop()
        .replace(/^gclkgamma: --c-name: /, '').replace(/ \(see gclkgamma --help\)$/, '');
      ++tally.refused;
      if (got.error === undefined || !got.error.includes(reason.replace(/^.*?: /, ''))) {
        failures.push(`${what}: the tool refuses (${reason}), the page says ` +
          `${got.error === undefined ? 'nothing' : `"${got.error}"`}`);
      }
      continue;
    }
    if (expected.status === 0) {
      ++tally.files;
      const bytes = format === 'bin' ? Buffer.from(got.bytes ?? []) : Buffer.from(got.text ?? '', 'utf8');
      if (got.error !== undefined) {
        failures.push(`${what}: the page refuses (${got.error}), the tool writes`);
      } else if (format === 'bin') {
        if (!(got.bytes instanceof Uint8Array) || Buffer.compare(bytes, expected.stdout) !== 0) {
          failures.push(`${what}: ${bytes.length} bytes differ from the tool's ${expected.stdout.length}`);
        }
      } else if (Buffer.compare(bytes, expected.stdout) !== 0) {
        const a = got.text.split('\n');
        const e = expected.stdout.toString('utf8').split('\n');
        let line = 0;
        while (line < a.length && a[line] === e[line]) ++line;
        failures.push(`${what}: line ${line + 1} is ` +
          `${JSON.stringify(a[line])}, the tool's ${JSON.stringify(e[line])}`);
      }
    } else {
      // The tool's last line says why it wrote nothing.
      const reason = expected.stderr.trim().split('\n').pop().replace(/^gclkgamma: /, '');
      ++tally.refused;
      if (reason.includes('-bit word cannot hold')) ++tally.wordRefused;
      if (got.error === undefined) {
        failures.push(`${what}: the tool writes nothing (${reason}), the page does`);
      } else if (got.error !== reason) {
        failures.push(`${what}: the page says "${got.error}", the tool "${reason}"`);
      }
    }
  }
}

if (failures.length > 0) {
  for (const f of failures.slice(0, 20)) console.error(f);
  console.error(`${failures.length} differences`);
  process.exit(1);
}
if (tally.accepted === 0 || tally.forced === 0 || tally.threeChannels === 0 || tally.refused === 0 ||
    tally.wordRefused === 0) {
  console.error(`the sets miss a kind: ${JSON.stringify(tally)}`);
  process.exit(1);
}
console.log(`${tally.sets} settings (${tally.accepted} accepted, ${tally.forced} forced, ` +
  `${tally.threeChannels} with three channels): ${tally.files} downloads equal the tool's ` +
  `files byte for byte, ${tally.refused} refused as the tool refuses them ` +
  `(${tally.wordRefused} for a word too narrow)`);
