// A Node.js host of the shared library through koffi: runs the rows of
// cases.txt through both interfaces and writes the canonical text of
// reference.c.  The library is found through LD_LIBRARY_PATH.
//
//     node host.js CASES OUTPUT
'use strict';
const fs = require('fs');

// bindings-doc: begin declarations
const koffi = require('koffi');

const lib = koffi.load('libgclkgamma.so'); // 'gclkgamma.dll' on Windows

koffi.struct('gclkgamma_settings', {
  gclk: 'int',
  frame_fre: 'int',
  refresh_fre: 'int',
  gamma: 'float',
  merge_bit: 'int',
  delta: 'int',
});

koffi.struct('gclkgamma_tables', {
  real_gray_level: 'int',
  gray_level_bit: 'int',
  standard: koffi.array('int', 256),
  optimized: koffi.array('int', 256),
  cutoff: koffi.array('int', 256),
  result: koffi.array('int', 256),
});

const gclkgamma = {
  setGCLK: lib.func('void setGCLK(int gclk)'),
  doubleFre: lib.func('void doubleFre(int multiple)'),
  setFrameFre: lib.func('void setFrameFre(int frameFrequency)'),
  setRefreshFre: lib.func('void setRefreshFre(int refreshFrequency)'),
  setGammaValue: lib.func('void setGammaValue(float gamma)'),
  set_GammaModel: lib.func('void set_GammaModel(int model)'),
  set_MergeBit: lib.func('void set_MergeBit(int mode)'),
  setGammaDelta: lib.func('void setGammaDelta(int delta)'),
  reserve: lib.func('void reserve(int code)'),
  get_ErrorInfo: lib.func('int get_ErrorInfo(void)'),
  getRealGrayLevel: lib.func('int getRealGrayLevel(void)'),
  getGrayLevelBit: lib.func('int getGrayLevelBit(void)'),
  process: lib.func('void process(void)'),
  isGammaCorrectionOverFlag: lib.func('bool isGammaCorrectionOverFlag(void)'),
  // Takes an Int32Array of 256 entries, which the library fills in place.
  getCorrectedDataSet: lib.func('void getCorrectedDataSet(int *buffer)'),

  gclkgamma_settings_init: lib.func('void gclkgamma_settings_init(_Out_ gclkgamma_settings *settings)'),
  gclkgamma_compute: lib.func(
    'int gclkgamma_compute(const gclkgamma_settings *settings, _Out_ gclkgamma_tables *tables)'),
  gclkgamma_error_text: lib.func('const char *gclkgamma_error_text(int code)'),
};
// bindings-doc: end

// bindings-doc: begin example
// The 256 entries for a panel; a RangeError with the library's reason if refused.
function gammaTable(gclk, frameFre, refreshFre, gamma, mergeBit = 0, delta = 0) {
  const settings = {};
  gclkgamma.gclkgamma_settings_init(settings);
  Object.assign(settings, { gclk, frame_fre: frameFre, refresh_fre: refreshFre, gamma, merge_bit: mergeBit, delta });
  const tables = {};
  const code = gclkgamma.gclkgamma_compute(settings, tables);
  if (code !== 0) throw new RangeError(gclkgamma.gclkgamma_error_text(code));
  return Array.from(tables.result);
}
// bindings-doc: end

// A JavaScript number is a double: a signalling NaN passed through it
// arrives quiet, which the library treats the same way.
function floatFromBits(bits) {
  const view = new DataView(new ArrayBuffer(4));
  view.setUint32(0, bits);
  return view.getFloat32(0);
}

function bitsFromFloat(value) {
  const view = new DataView(new ArrayBuffer(4));
  view.setFloat32(0, value);
  return view.getUint32(0);
}

const hex8 = (value) => value.toString(16).toUpperCase().padStart(8, '0');
const flag = () => (gclkgamma.isGammaCorrectionOverFlag() ? 1 : 0);
const tableLine = (name, values) => [name, ...Array.from(values, String)].join(' ');

function main(casesPath, outputPath) {
  const lines = [];
  lines.push(`sizes ${koffi.sizeof('gclkgamma_settings')} ${koffi.sizeof('gclkgamma_tables')}`);
  const defaults = {};
  gclkgamma.gclkgamma_settings_init(defaults);
  lines.push(`defaults ${defaults.gclk} ${defaults.frame_fre} ${defaults.refresh_fre} ` +
             `${hex8(bitsFromFloat(defaults.gamma))} ${defaults.merge_bit} ${defaults.delta}`);
  for (let code = -3; code <= 4; ++code) lines.push(`text ${code} ${gclkgamma.gclkgamma_error_text(code)}`);
  const buffer = new Int32Array(256);
  buffer[0] = -7;
  gclkgamma.getCorrectedDataSet(buffer);
  lines.push(`start ${flag()} ${buffer[0] !== -7 ? 1 : 0}`);

  let row = 0;
  for (const line of fs.readFileSync(casesPath, 'utf8').split('\n')) {
    const fields = line.replace(/#.*/, '').trim().split(/\s+/).filter((f) => f !== '');
    if (fields.length === 0) continue;
    const [gclk, doubling, frame, refresh] = fields.slice(0, 4).map(Number);
    const gammaBits = parseInt(fields[4], 16);
    const [model, merge, delta, anyway] = fields.slice(5, 9).map(Number);
    lines.push(`case ${++row}`);

    if (doubling !== 0) gclkgamma.doubleFre(doubling);
    else gclkgamma.setGCLK(gclk);
    gclkgamma.setFrameFre(frame);
    gclkgamma.setRefreshFre(refresh);
    gclkgamma.setGammaValue(floatFromBits(gammaBits));
    gclkgamma.set_GammaModel(model);
    gclkgamma.set_MergeBit(merge);
    gclkgamma.setGammaDelta(delta);
    gclkgamma.reserve(0);
    let code = gclkgamma.get_ErrorInfo();
    lines.push(`get ${code} ${gclkgamma.getRealGrayLevel()} ${gclkgamma.getGrayLevelBit()} ${flag()}`);
    if (code === 0 || anyway !== 0) {
      gclkgamma.process();
      const afterProcess = flag();
      gclkgamma.getCorrectedDataSet(buffer);
      lines.push(`process ${afterProcess} ${flag()}`);
      lines.push(tableLine('fifteen', buffer));
    }

    const settings = {};
    gclkgamma.gclkgamma_settings_init(settings);
    Object.assign(settings, {
      gclk, frame_fre: frame, refresh_fre: refresh, gamma: floatFromBits(gammaBits), merge_bit: merge, delta,
    });
    const tables = {};
    code = gclkgamma.gclkgamma_compute(settings, tables);
    lines.push(`compute ${code} ${tables.real_gray_level} ${tables.gray_level_bit}`);
    for (const name of ['standard', 'optimized', 'cutoff', 'result']) lines.push(tableLine(name, tables[name]));
  }
  for (const gamma of [2.2, 5.0]) {
    try {
      lines.push(tableLine('example', gammaTable(130, 60, 960, gamma)));
    } catch (refusal) {
      if (!(refusal instanceof RangeError)) throw refusal;
      lines.push(`refused ${refusal.message}`);
    }
  }
  fs.writeFileSync(outputPath, lines.join('\n') + '\n');
}

main(process.argv[2], process.argv[3]);
