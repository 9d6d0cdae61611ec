// The tuning page: reads the fields, asks the WebAssembly module (the
// library's core and the tool's formatting) for the tables, and shows the
// derived values, the verdict, the warnings, the plot, the summary and the
// table.  Every change recomputes at once; the settings live in the URL.
import createGclkgammaModule from 'gclkgamma-wasm';
import { ResultPlot } from './plot.js';
import { renderTable } from './table.js';
import { downloadName, moduleInput, queryFromState, readLink } from './url-state.js';

const $ = (id) => document.getElementById(id);
const textFields = ['gclk', 'frameFre', 'refreshFre', 'gamma', 'mergeBit', 'delta'];
const channelNames = ['r', 'g', 'b'];

let wasm = null;
let plot = null;
let last = null;        // {state, result} of the latest computation
let reference = null;   // the curves kept by Compare, with the settings they came from
let linkProblems = [];  // what the tool would refuse in the link, until a field changes

// The downloads the page offers: each a --format of the tool, written by the
// module with the tool's code.  Another format is one more entry here.
// cOptions: the C header's name, type and hex apply; memory: the word width
// (and, for ihex and bin, the byte order) apply, and the button stands with
// those choices.
const downloads = [
  { kind: 'csv', label: 'Download CSV', type: 'text/csv' },
  { kind: 'json', label: 'Download JSON', type: 'application/json' },
  { kind: 'values', label: 'Download values', type: 'text/plain' },
  { kind: 'c', label: 'Download C header', type: 'text/x-c', cOptions: true },
  { kind: 'mem', label: 'Download Verilog mem', type: 'text/plain', memory: true },
  { kind: 'coe', label: 'Download Xilinx COE', type: 'text/plain', memory: true },
  { kind: 'mif', label: 'Download Intel MIF', type: 'text/plain', memory: true },
  { kind: 'ihex', label: 'Download Intel HEX', type: 'text/plain', memory: true },
  { kind: 'bin', label: 'Download binary', type: 'application/octet-stream',
    memory: true },
  { kind: 'vhdl', label: 'Download VHDL package', type: 'text/x-vhdl',
    memory: true },
];

// Where a download's refusal is shown: beside the choices it depends on.
const problemOf = (d) => (d.memory ? 'download-refusal' : 'download-problem');

function clearDownloadProblems() {
  setText('download-problem', '');
  setText('download-refusal', '');
}

// How to get the page working when it cannot compute: it must be served over
// HTTP, from the folder that holds it and its .wasm file.
const serveHint = 'Serve the folder that holds index.html over HTTP and open the page from ' +
  'there, for example: cd into that folder, run "python3 -m http.server 8000" and open ' +
  'http://localhost:8000/';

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

// Empties the status box, gives it `className`, and returns what adds a
// paragraph to it (with an optional class of its own).
function clearStatus(className) {
  const status = $('status');
  status.className = className;
  status.replaceChildren();
  return (text, cls) => {
    const p = document.createElement('p');
    p.textContent = text;
    if (cls) p.className = cls;
    status.append(p);
  };
}

function renderStatus(state, result) {
  const status = $('status');
  const line = clearStatus('status');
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

// For a refused real gray level: a button per timing parameter that applies
// its nearest accepted value, the others unchanged.
function renderNearest(state, result) {
  const status = $('status');
  if (result.errors.length > 0 || !result.channels.some((c) => c.code === 2)) return;
  const gclk = result.channels[0].gclk;
  const frame = Number(state.frameFre);
  const refresh = Number(state.refreshFre);
  if (!Number.isInteger(frame) || !Number.isInteger(refresh)) return;
  const names = { gclk: 'GCLK', refresh_fre: 'refresh', frame_fre: 'frame' };
  const fields = { gclk: 'gclk', refresh_fre: 'refreshFre', frame_fre: 'frameFre' };
  const p = document.createElement('p');
  p.className = 'detail nearest';
  for (const n of wasm.nearest(gclk, frame, refresh)) {
    const button = document.createElement('button');
    button.type = 'button';
    button.dataset.parameter = n.parameter;
    button.textContent = `Apply ${names[n.parameter]} ${n.value}`;
    button.addEventListener('click', () => {
      if (n.parameter === 'gclk') {
        document.querySelector('input[name="timing"][value="gclk"]').checked = true;
        showTiming('gclk');
      }
      $(fields[n.parameter]).value = String(n.value);
      linkProblems = [];
      syncSliders();
      update();
    });
    p.append(button);
  }
  if (p.childElementCount > 0) status.append(p);
}

const adviseFields = ['frameFre', 'scanLines', 'maxGclkMhz', 'minRefresh', 'maxRefresh',
  'refreshStep', 'gclk', 'mergeBit', 'gamma', 'darkCodes', 'top', 'lineOverhead'];
const adviseColumns = [['rank', 'rank'], ['gclk', 'GCLK'], ['frameFre', 'frame'],
  ['refreshFre', 'refresh'], ['mergeBit', 'merge bit'], ['darkLevels', 'dark levels'],
  ['faintest', 'faintest'], ['largestStep', 'largest step'], ['realGrayLevel', 'real gray level'],
  ['clockMhz', 'clock MHz'], ['options', 'options']];

// The advice for the limits typed, as the tool's advise lists it.
function runAdvise() {
  const input = {};
  for (const f of adviseFields) input[f] = $(`adv-${f}`).value;
  const answer = wasm.advise(input);
  const status = $('advise-status');
  const table = $('advise-rows');
  table.replaceChildren();
  if (answer.error !== undefined) {
    status.className = 'status error';
    status.textContent = answer.error;
    return;
  }
  status.className = 'status ok';
  status.textContent = `${answer.rows.length} rows; best: gclkgamma ${answer.rows[0].options}`;
  const head = table.createTHead().insertRow();
  for (const [, label] of adviseColumns) {
    const th = document.createElement('th');
    th.textContent = label;
    head.append(th);
  }
  const body = table.createTBody();
  for (const row of answer.rows) {
    const tr = body.insertRow();
    tr.className = 'advice-row';
    tr.tabIndex = 0;
    tr.title = 'Load into the tuning view';
    for (const [key] of adviseColumns) tr.insertCell().textContent = String(row[key]);
    const load = () => {
      document.querySelector('input[name="timing"][value="gclk"]').checked = true;
      showTiming('gclk');
      $('gclk').value = String(row.gclk);
      $('frameFre').value = String(row.frameFre);
      $('refreshFre').value = String(row.refreshFre);
      $('gamma').value = $('adv-gamma').value.trim();
      $('mergeBit').value = String(row.mergeBit);
      $('delta').value = String(row.delta);
      linkProblems = [];
      syncSliders();
      update();
    };
    tr.addEventListener('click', load);
    tr.addEventListener('keydown', (event) => { if (event.key === 'Enter') load(); });
  }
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
function setDownloadsEnabled(enabled, result) {
  const empty = enabled && result.channels.some((c) => c.result.length === 0);
  for (const d of downloads) {
    const button = $(`download-${d.kind}`);
    button.disabled = !enabled || empty;
    button.title = empty ? 'The cutoff stage refused these settings: there is no result table' : '';
  }
  clearDownloadProblems();
}

function clearResults() {
  for (const id of ['realGrayLevel', 'grayLevelBit', 'effectiveGclk']) setText(id, '–');
  renderWarnings([]);
  setText('summary', '');
  $('table').replaceChildren();
  plot.clear();
}

// The link's problems, as a usage error of the tool: nothing is computed.
function renderLinkProblems() {
  const line = clearStatus('status error');
  line('The link cannot be read as the tool would read these options:');
  for (const problem of linkProblems) line(problem, 'detail');
  line('Correct the link, or change any field to compute from the fields as they are.', 'detail');
}

function update() {
  const state = readForm();
  for (const f of [...textFields, 'doubleFre']) $(f).removeAttribute('aria-invalid');
  if (linkProblems.length > 0) {
    last = null;
    renderLinkProblems();
    clearResults();
    setDownloadsEnabled(false, null);
    return;
  }
  const query = queryFromState(state);
  if (query !== location.search) history.replaceState(null, '', query + location.hash);

  const result = wasm.compute(moduleInput(state));
  last = { state, result };
  renderStatus(state, result);
  renderNearest(state, result);
  for (const e of result.errors) $(e.field)?.setAttribute('aria-invalid', 'true');
  if (result.errors.length > 0) {
    clearResults();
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

// The C header's choices, as the tool's --c-name, --c-type and --hex.
function cOptions() {
  return { cName: $('cName').value.trim(), cType: $('cType').value, hex: $('cHex').checked };
}

// The memory files' choices, as the tool's --word-bits and --endian.
function memoryOptions() {
  return { wordBits: Number($('wordBits').value), endian: $('endian').value };
}

function download(d) {
  if (!last || last.result.errors.length > 0) return;
  const { state } = last;
  const options = d.cOptions ? cOptions() : d.memory ? memoryOptions() : {};
  const answer = wasm.download(moduleInput(state), d.kind, options);
  clearDownloadProblems();
  // The tool's reason when it writes nothing (a name it refuses, a type or a
  // word that cannot hold an entry).
  if (answer.error) {
    setText(problemOf(d), answer.error);
    return;
  }
  // bin comes as a Uint8Array of raw bytes, every other format as ASCII text.
  const url = URL.createObjectURL(new Blob([answer.bytes ?? answer.text], { type: d.type }));
  const a = document.createElement('a');
  a.href = url;
  a.download = downloadName(state, answer.extension, d.cOptions ? options.cType : '');
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}

function addDownloadButtons() {
  for (const d of downloads) {
    const row = $(d.memory ? 'memory-buttons' : 'download-buttons');
    const button = document.createElement('button');
    button.type = 'button';
    button.id = `download-${d.kind}`;
    button.textContent = d.label;
    button.disabled = true;
    button.addEventListener('click', () => download(d));
    row.append(button);
  }
}

// The page cannot compute: say why and what to do, and disable every control
// (none of them would do anything).
function cannotWork(reason) {
  const status = $('status');
  status.className = 'status error';
  status.replaceChildren();
  for (const [text, cls] of [[reason, ''], [serveHint, 'detail']]) {
    const p = document.createElement('p');
    p.textContent = text;
    if (cls) p.className = cls;
    status.append(p);
  }
  for (const control of document.querySelectorAll('input, select, button, textarea')) {
    control.disabled = true;
  }
  document.body.dataset.ready = 'failed';
}

function wire() {
  const form = $('settings');
  form.addEventListener('input', (event) => {
    const target = event.target;
    linkProblems = [];
    if (target.type === 'range') {
      $(target.id.replace(/-range$/, '')).value = target.value;
    } else if (textFields.includes(target.id)) {
      syncSliders();
    }
    update();
  });
  form.addEventListener('change', (event) => {
    linkProblems = [];
    if (event.target.name === 'timing') showTiming(event.target.value);
    if (event.target.id === 'doubleFre') {
      for (const option of [...event.target.options]) {
        if (option.dataset.fromLink && !option.selected) option.remove();
      }
    }
    update();
  });
  form.addEventListener('submit', (event) => event.preventDefault());
  $('advise-form').addEventListener('submit', (event) => {
    event.preventDefault();
    // The whole grid is computed on this thread (a few seconds for the default
    // 16:1024): say so first, and let the browser show it before starting.
    const status = $('advise-status');
    status.className = 'status';
    status.textContent = 'Computing every candidate within the clock limit...';
    $('advise-rows').replaceChildren();
    setTimeout(runAdvise, 30);
  });
  $('logAxis').addEventListener('change', update);
  $('compare').addEventListener('change', () => {
    reference = null;
    // Only curves the page shows can be kept: not those of rejected settings
    // that are not computed anyway.
    const shown = last && last.result.errors.length === 0 &&
      (last.result.code === 0 || last.state.force);
    if ($('compare').checked && shown) {
      reference = channelsOf(last.result).map((c) => ({
        name: c.name, result: c.result, settings: last.result.settings,
      }));
    }
    update();
  });
  for (const id of ['cName', 'cType', 'cHex']) {
    $(id).addEventListener('input', () => setText('download-problem', ''));
  }
  for (const id of ['wordBits', 'endian']) {
    $(id).addEventListener('change', () => setText('download-refusal', ''));
  }
  addEventListener('popstate', () => {
    const link = readLink(location.search);
    linkProblems = link.problems;
    writeForm(link.state);
    update();
  });
}

async function start() {
  addDownloadButtons();
  if (location.protocol === 'file:') {
    cannotWork('This page cannot work opened as a file (file://): browsers do not run its ' +
      'WebAssembly module from a file.');
    return;
  }
  const link = readLink(location.search);
  linkProblems = link.problems;
  writeForm(link.state);
  plot = new ResultPlot($('plot'));
  try {
    wasm = await createGclkgammaModule();
  } catch (error) {
    cannotWork(`The page could not load its WebAssembly module (gclkgamma_web.wasm): ${error}. ` +
      'Nothing can be computed without it.');
    return;
  }
  wire();
  update();
  document.body.dataset.ready = 'true';
}

start().catch((error) => {
  cannotWork(`The page could not start: ${error}`);
});
