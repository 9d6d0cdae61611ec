// The page's settings in the query string, so that a link reproduces a view:
// ?gclk=130&frame=60&refresh=960&gamma=2.2&merge=0&delta=0 (double=2 instead
// of gclk; force=1 and log=1 when ticked).
//
// A link is read as the tool reads the same options: what it leaves out takes
// the tool's default (gamma 3.0, merge 0, delta 0, no force), gclk (or
// double), frame and refresh are required, each key may be given once, gclk
// and double exclude each other, and force and log take the tool's yes/no
// words.  Anything else is a problem the page names; it is never replaced by
// a value the link did not give.

// The tool's defaults for what a link leaves out; gclk, frame and refresh
// have none.
export const toolDefaults = Object.freeze({
  timing: 'gclk',
  gclk: '',
  doubleFre: '1',
  frameFre: '',
  refreshFre: '',
  gamma: '3.0',
  mergeBit: '0',
  delta: '0',
  force: false,
  log: false,
});

// The first view of a page opened without settings: a worked example, given
// as explicit values.
export const example = Object.freeze({
  ...toolDefaults,
  gclk: '130',
  frameFre: '60',
  refreshFre: '960',
  gamma: '2.2',
});

// No setting the tool reads is longer than this (an int32 is at most 11
// characters, three gammas a few dozen); a longer value is refused unread.
export const maxValueLength = 256;

// Each key of a link, the field it sets, and the tool's option for it.
const linkKeys = [
  { key: 'gclk', field: 'gclk', option: '--gclk' },
  { key: 'double', field: 'doubleFre', option: '--double-fre' },
  { key: 'frame', field: 'frameFre', option: '--frame-fre' },
  { key: 'refresh', field: 'refreshFre', option: '--refresh-fre' },
  { key: 'gamma', field: 'gamma', option: '--gamma' },
  { key: 'merge', field: 'mergeBit', option: '--merge-bit' },
  { key: 'delta', field: 'delta', option: '--delta' },
  { key: 'force', field: 'force', option: '--force', flag: true },
  { key: 'log', field: 'log', option: '--plot-log', flag: true },
];
const knownKeys = linkKeys.map((k) => k.key).join(', ');

// A yes/no value as the tool's command-line parser reads --force=VALUE: an
// empty value, 1..9, t, y, +, true, on, yes, enable or a positive whole
// number is yes; 0, f, n, -, false, off, no, disable or a whole number of 0
// or below is no (letters in any case); anything else is refused (null).
export function flagValue(text) {
  const value = text.toLowerCase();
  if (value === '') return true;
  if (value.length === 1) {
    if (value >= '1' && value <= '9') return true;
    if ('ty+'.includes(value)) return true;
    if ('0fn-'.includes(value)) return false;
    return null;
  }
  if (['true', 'on', 'yes', 'enable'].includes(value)) return true;
  if (['false', 'off', 'no', 'disable'].includes(value)) return false;
  // A whole number, read as strtoll reads it: leading blanks, a sign, digits
  // (what follows them is ignored).
  const number = /^[ \t\n\v\f\r]*([+-]?)(\d+)/.exec(value);
  if (!number || number[2].replace(/^0+/, '').length > 18) return null;
  return number[1] !== '-' && /[1-9]/.test(number[2]);
}

// The settings a query string gives, and the problems of the link, each
// naming the key (an empty list when the tool would read the same options).
export function readLink(search) {
  const params = new URLSearchParams(search);
  if ([...params.keys()].length === 0) return { state: { ...example }, problems: [] };

  const state = { ...toolDefaults };
  const problems = [];
  const counts = new Map();
  for (const [key, value] of params) {
    counts.set(key, (counts.get(key) ?? 0) + 1);
    const known = linkKeys.find((k) => k.key === key);
    if (!known) {
      if (counts.get(key) === 1) {
        const shown = key.length > 40 ? `${key.slice(0, 40)}...` : key;
        problems.push(`The link's '${shown}' is not a setting of the page (it knows ${knownKeys}).`);
      }
      continue;
    }
    if (counts.get(key) === 2) {
      const times = params.getAll(key).length;
      problems.push(`${key} is given ${times} times; give it once (as the tool's ${known.option}).`);
    }
    if (counts.get(key) > 1) continue;
    if (value.length > maxValueLength) {
      problems.push(`${key}: a value of ${value.length} characters is longer than any setting ` +
        `(at most ${maxValueLength}); it is not read.`);
      continue;
    }
    if (known.flag) {
      const flag = flagValue(value);
      if (flag === null) {
        problems.push(`${key}: '${value}' is not a yes/no value (as the tool's ${known.option}=VALUE: ` +
          '1, 0, true, false, yes, no, on, off).');
      } else {
        state[known.field] = flag;
      }
      continue;
    }
    if (key === 'double' && value.trim() === '') {
      problems.push('double has no value (the tool\'s --double-fre takes 1, 2, 4 or 8).');
      continue;
    }
    state[known.field] = value;
    if (key === 'double') state.timing = 'double';
  }
  if (params.has('gclk') && params.has('double')) {
    problems.push('gclk and double cannot both be given: the tool\'s --gclk excludes --double-fre.');
  } else if (!params.has('gclk') && !params.has('double')) {
    problems.push('The link gives neither gclk nor double (the tool requires --gclk or --double-fre).');
  }
  if (!params.has('frame')) problems.push('The link gives no frame (the tool requires --frame-fre).');
  if (!params.has('refresh')) {
    problems.push('The link gives no refresh (the tool requires --refresh-fre).');
  }
  return { state, problems };
}

export function queryFromState(state) {
  const params = new URLSearchParams();
  if (state.timing === 'double') {
    params.set('double', state.doubleFre);
  } else {
    params.set('gclk', state.gclk);
  }
  for (const { key, field, flag } of linkKeys) {
    if (flag || key === 'gclk' || key === 'double') continue;
    params.set(key, state[field]);
  }
  if (state.force) params.set('force', '1');
  if (state.log) params.set('log', '1');
  return '?' + params.toString();
}

// The fields the module reads: exactly one of gclk and doubleFre.
export function moduleInput(state) {
  const input = {
    frameFre: state.frameFre,
    refreshFre: state.refreshFre,
    gamma: state.gamma,
    mergeBit: state.mergeBit,
    delta: state.delta,
  };
  if (state.timing === 'double') input.doubleFre = state.doubleFre;
  else input.gclk = state.gclk;
  return input;
}

// A file name after the settings, e.g.
// gclkgamma_gclk130_frame60_refresh960_gamma2.2_merge0_delta0.csv; `extra`
// names further choices (the C header's type).
export function downloadName(state, extension, extra = '') {
  const timing = state.timing === 'double' ? `double${state.doubleFre}` : `gclk${state.gclk}`;
  const name = `gclkgamma_${timing}_frame${state.frameFre}_refresh${state.refreshFre}` +
    `_gamma${state.gamma.replace(/\s*,\s*/g, '-')}_merge${state.mergeBit}_delta${state.delta}` +
    (extra ? `_${extra}` : '');
  return name.replace(/[^A-Za-z0-9._+-]/g, '_') + '.' + extension;
}
