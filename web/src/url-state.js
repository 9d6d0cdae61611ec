// The page's settings in the query string, so that a link reproduces a view:
// ?gclk=130&frame=60&refresh=960&gamma=2.2&merge=0&delta=0 (double=2 instead
// of gclk; force=1 and log=1 when ticked).

export const defaults = Object.freeze({
  timing: 'gclk',
  gclk: '130',
  doubleFre: '1',
  frameFre: '60',
  refreshFre: '960',
  gamma: '2.2',
  mergeBit: '0',
  delta: '0',
  force: false,
  log: false,
});

const textKeys = [
  ['gclk', 'gclk'],
  ['frameFre', 'frame'],
  ['refreshFre', 'refresh'],
  ['gamma', 'gamma'],
  ['mergeBit', 'merge'],
  ['delta', 'delta'],
];

// The settings a query string names, over the defaults.
export function stateFromQuery(search) {
  const params = new URLSearchParams(search);
  const state = { ...defaults };
  for (const [field, key] of textKeys) {
    if (params.has(key)) state[field] = params.get(key);
  }
  if (params.has('double')) {
    state.timing = 'double';
    state.doubleFre = params.get('double');
  }
  state.force = params.get('force') === '1';
  state.log = params.get('log') === '1';
  return state;
}

export function queryFromState(state) {
  const params = new URLSearchParams();
  if (state.timing === 'double') {
    params.set('double', state.doubleFre);
  } else {
    params.set('gclk', state.gclk);
  }
  for (const [field, key] of textKeys) {
    if (field !== 'gclk') params.set(key, state[field]);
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
// gclkgamma_gclk130_frame60_refresh960_gamma2.2_merge0_delta0.csv
export function downloadName(state, extension) {
  const timing = state.timing === 'double' ? `double${state.doubleFre}` : `gclk${state.gclk}`;
  const name = `gclkgamma_${timing}_frame${state.frameFre}_refresh${state.refreshFre}` +
    `_gamma${state.gamma.replace(/\s*,\s*/g, '-')}_merge${state.mergeBit}_delta${state.delta}`;
  return name.replace(/[^A-Za-z0-9._+-]/g, '_') + '.' + extension;
}
