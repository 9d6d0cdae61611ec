// The tuning page: reads the fields, asks the WebAssembly module (the
// library's core and the tool's formatting) for the tables, and shows the
// derived values, the verdict, the warnings, the plot, the summary and the
// table.  Every change recomputes at once; the settings live in the URL.
import createGclkgammaModule from 'gclkgamma-wasm';
import { ResultPlot } from './plot.js';
import { renderTable } from './table.js';
import { downloadName, moduleInput, queryFromState, stateFromQuery } from './url-state.js';

const $ = (id) => document.getElementById(id);
const textFields = ['gclk', 'frameFre', 'refreshFre', 'gamma', 'mergeBit', 'delta'];
const channelNames = ['r', 'g', 'b'];

let wasm = null;
let plot = null;
let last = null;        // {state, result} of the latest computation
let reference = null;   // the curves kept by Compare

function readForm() {
  const state = {
    timing: document.querySelector('input[name="timing"]:checked').value,
    doubleFre: $('doubleFre').value,
    force: $('force').checked,
    log: $('logAxis').checked,
  };
  for (const f of textFields) state[f] = $(f).value;
  return state;
}

// A link may carry a multiple the list does not offer (double=3): it gets an
// entry of its own, so that the page reads it and says why it is refused
// instead of falling back to the GCLK field.
function selectDoubleFre(value) {
  const select = $('doubleFre');
  for (const option of [...select.options]) {
    if (option.dataset.fromLink) option.remove();
  }
  if (![...select.options].some((option) => option.value === value)) {
    const option = new Option(`${value} (not offered)`, value);
    option.dataset.fromLink = 'true';
    select.add(option);
  }
  select.value = value;
}

function writeForm(state) {
  const timing = state.timing === 'double' ? 'double' : 'gclk';
  document.querySelector(`input[name="timing"][value="${timing}"]`).checked = true;
  selectDoubleFre(state.doubleFre);
  for (const f of textFields) $(f).value = state[f];
  $('force').checked = state.force;
  $('logAxis').checked = state.log;
  syncSliders();
  showTiming(timing);
}

function showTiming(timing) {
  $('row-gclk').hidden = timing !== 'gclk';
  $('row-double').hidden = timing !== 'double';
}

// A slider follows its field when the field holds a number it can show.
function syncSliders() {
  for (const f of textFields) {
    const range = $(`${f}-range`);
    if (!range) continue;
    const value = Number($(f).value);
    const usable = $(f).value.trim() !== '' && Number.isFinite(value);
    range.disabled = f === 'gamma' && $(f).value.includes(',');
    if (usable) range.value = String(value);
  }
}

function channelsOf(result) {
  const many = result.channels.length === 3;
  return result.channels.map((c, k) => ({ ...c, name: many ? channelNames[k] : 'single' }));
}

function setText(id, text) {
  $(id).textContent = text;
}

function renderStatus(state, result) {
  const status = $('status');
  status.className = 'status';
  status.replaceChildren();
  const line = (text, cls) => {
    const p = document.createElement('p');
    p.textContent = text;
    if (cls) p.className = cls;
    status.append(p);
  };
  if (result.errors.length > 0) {
    status.classList.add('error');
    for (const e of result.errors) line(e.message);
    return;
  }
  if (result.code === 0) {
    status.classList.add('ok');
    line(`Accepted: ${result.errorText}`);
    return;
  }
  status.classList.add(state.force ? 'forced' : 'error');
  line(`Rejected (code ${result.code}): ${result.errorText}`);
  // The tool's message for each rejected channel, each distinct one once (the
  // gray-level checks say the same for every channel).
  const messages = [...new Set(result.channels.filter((c) => c.code !== 0).map((c) => c.rejection))];
  for (const m of messages) line(m, 'detail');
  line(state.force ? 'Computed anyway, as gclkgamma --force does.'
    : 'Tick "Compute anyway" to see the tables these settings give.', 'detail');
}

function renderWarnings(warnings) {
  const list = $('warnings');
  list.replaceChildren(...warnings.map((w) => {
    const li = document.createElement('li');
    li.textContent = w;
    return li;
  }));
}

// The tool writes no table when a result table is empty (the cutoff stage
// refused settings computed anyway), in any format: nor does the page.
// The download buttons: the kind the module writes, the file's extension and
// type, and whether the word width and byte order apply.
const downloads = [
  { id: 'download-csv', kind: 'csv', extension: 'csv', type: 'text/csv' },
  { id: 'download-json', kind: 'json', extension: 'json', type: 'application/json' },
  { id: 'download-c', kind: 'c', extension: 'h', type: 'text/x-c' },
  { id: 'download-mem', kind: 'mem', extension: 'mem', type: 'text/plain', memory: true },
  { id: 'download-coe', kind: 'coe', extension: 'coe', type: 'text/plain', memory: true },
  { id: 'download-mif', kind: 'mif', extension: 'mif', type: 'text/plain', memory: true },
  { id: 'download-ihex', kind: 'ihex', extension: 'hex', type: 'text/plain', memory: true },
  { id: 'download-bin', kind: 'bin', extension: 'bin', type: 'application/octet-stream', memory: true },
  { id: 'download-vhdl', kind: 'vhdl', extension: 'vhd', type: 'text/x-vhdl', memory: true },
];

function setDownloadsEnabled(enabled, result) {
  const empty = enabled && result.channels.some((c) => c.result.length === 0);
  $('download-refusal').textContent = '';
  for (const { id } of downloads) {
    $(id).disabled = !enabled || empty;
    $(id).title = empty ? 'The cutoff stage refused these settings: there is no result table' : '';
  }
}

function update() {
  const state = readForm();
  const query = queryFromState(state);
  if (query !== location.search) history.replaceState(null, '', query + location.hash);
  for (const f of [...textFields, 'doubleFre']) $(f).removeAttribute('aria-invalid');

  const result = wasm.compute(moduleInput(state));
  last = { state, result };
  renderStatus(state, result);
  for (const e of result.errors) $(e.field)?.setAttribute('aria-invalid', 'true');
  if (result.errors.length > 0) {
    for (const id of ['realGrayLevel', 'grayLevelBit', 'effectiveGclk']) setText(id, '–');
    renderWarnings([]);
    setText('summary', '');
    $('table').replaceChildren();
    plot.clear();
    setDownloadsEnabled(false, result);
    return;
  }
  const first = result.channels[0];
  setText('realGrayLevel', String(first.realGrayLevel));
  setText('grayLevelBit', String(first.grayLevelBit));
  setText('effectiveGclk', String(first.gclk));

  const shown = result.code === 0 || state.force;
  document.body.classList.toggle('rejected', !shown);
  setDownloadsEnabled(shown, result);
  if (!shown) {
    renderWarnings([]);
    setText('summary', '');
    $('table').replaceChildren();
    plot.clear();
    return;
  }
  const channels = channelsOf(result);
  renderWarnings(result.warnings);
  setText('summary', result.summary);
  renderTable($('table'), channels);
  plot.draw(channels, $('compare').checked ? reference : null, state.log);
}

function download({ kind, extension, type, memory }) {
  if (!last || last.result.errors.length > 0) return;
  const { state } = last;
  const options = memory ? { wordBits: Number($('wordBits').value), endian: $('endian').value } : {};
  const answer = wasm.download(moduleInput(state), kind, options);
  // The tool's reason when it writes nothing (a word that cannot hold an entry).
  $('download-refusal').textContent = answer.error ?? '';
  if (answer.error) return;
  const url = URL.createObjectURL(new Blob([answer.bytes ?? answer.text], { type }));
  const a = document.createElement('a');
  a.href = url;
  a.download = downloadName(state, extension);
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}

function wire() {
  const form = $('settings');
  form.addEventListener('input', (event) => {
    const target = event.target;
    if (target.type === 'range') {
      $(target.id.replace(/-range$/, '')).value = target.value;
    } else if (textFields.includes(target.id)) {
      syncSliders();
    }
    update();
  });
  form.addEventListener('change', (event) => {
    if (event.target.name === 'timing') showTiming(event.target.value);
    if (event.target.id === 'doubleFre') {
      for (const option of [...event.target.options]) {
        if (option.dataset.fromLink && !option.selected) option.remove();
      }
    }
    update();
  });
  form.addEventListener('submit', (event) => event.preventDefault());
  $('logAxis').addEventListener('change', update);
  $('compare').addEventListener('change', () => {
    reference = null;
    // Only curves the page shows can be kept: not those of rejected settings
    // that are not computed anyway.
    const shown = last && last.result.errors.length === 0 &&
      (last.result.code === 0 || last.state.force);
    if ($('compare').checked && shown) {
      reference = channelsOf(last.result).map((c) => ({ name: c.name, result: c.result }));
    }
    update();
  });
  for (const entry of downloads) $(entry.id).addEventListener('click', () => download(entry));
  for (const id of ['wordBits', 'endian']) {
    $(id).addEventListener('change', () => { $('download-refusal').textContent = ''; });
  }
  addEventListener('popstate', () => {
    writeForm(stateFromQuery(location.search));
    update();
  });
}

async function start() {
  writeForm(stateFromQuery(location.search));
  plot = new ResultPlot($('plot'));
  wasm = await createGclkgammaModule();
  wire();
  update();
  document.body.dataset.ready = 'true';
}

start().catch((error) => {
  const status = $('status');
  status.className = 'status error';
  status.textContent = `The page could not start its WebAssembly module: ${error}`;
});
