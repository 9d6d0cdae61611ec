// The result against code with uPlot: each channel's result in its colour,
// its ideal curve 65536 * (code / 255)^gamma dashed beside it, and, with
// Compare on, the kept reference curves (grey, or faded channel colours,
// dotted), labelled with the settings they came from.  The limits 0 and
// 65535 of a 16-bit register are drawn when a table crosses them.  Each
// legend mark is a piece of its line: solid, dashed or dotted.
import uPlot from 'uplot';

const codes = Array.from({ length: 256 }, (_, i) => i);
const channelColours = {
  single: '#1f5fa8',
  r: '#d62728',
  g: '#2ca02c',
  b: '#1f4fd6',
};

function ideal(gamma) {
  return codes.map((i) => 65536 * Math.pow(i / 255, gamma));
}

// On a log axis entries below one count are left out: the results are whole
// counts, and the ideal curve's tiny dark-end values would otherwise stretch
// the axis down over decades that hold nothing.
function forAxis(values, log) {
  return Array.from(values, (v) => (log && !(v >= 1) ? null : v));
}

// A reference curve in its channel's colour, faded, so that three kept
// channels stay apart.
function faded(colour) {
  const n = Number.parseInt(colour.slice(1), 16);
  return `rgba(${n >> 16}, ${(n >> 8) & 255}, ${n & 255}, 0.45)`;
}

export class ResultPlot {
  constructor(container) {
    this.container = container;
    this.chart = null;
    this.layout = '';
    new ResizeObserver(() => this.resize()).observe(container);
  }

  size() {
    const width = Math.max(260, this.container.clientWidth);
    return { width, height: Math.round(Math.min(420, Math.max(240, width * 0.55))) };
  }

  resize() {
    if (this.chart) this.chart.setSize(this.size());
  }

  clear() {
    if (this.chart) this.chart.destroy();
    this.chart = null;
    this.layout = '';
  }

  // channels: [{name: 'single'|'r'|'g'|'b', gamma, result}]; reference: [{name, result,
  // settings}] or null.
  draw(channels, reference, log) {
    const series = [{ label: 'code' }];
    const styles = ['solid'];  // each series' line, for its legend mark
    const data = [codes];
    const add = (options, values, style) => {
      series.push({ points: { show: false }, ...options });
      styles.push(style);
      data.push(forAxis(values, log));
    };
    for (const c of channels) {
      const colour = channelColours[c.name];
      add({ label: c.name === 'single' ? 'result' : `result ${c.name}`, stroke: colour, width: 2 },
        c.result, 'solid');
      add({ label: c.name === 'single' ? 'ideal' : `ideal ${c.name}`, stroke: colour, width: 1,
        dash: [4, 4] }, ideal(c.gamma), 'dashed');
    }
    for (const c of reference ?? []) {
      const name = c.name === 'single' ? 'reference' : `reference ${c.name}`;
      add({ label: `${name} (${c.settings})`,
        stroke: c.name === 'single' ? '#8a8a8a' : faded(channelColours[c.name]), width: 1.5,
        dash: [2, 3] }, c.result, 'dotted');
    }
    // The 16-bit limits, where a table shown crosses them (0 has no place on
    // a log axis).
    const tables = [...channels, ...(reference ?? [])].map((c) => Array.from(c.result));
    const above = tables.some((t) => t.some((v) => v > 65535));
    const below = tables.some((t) => t.some((v) => v < 0));
    if (above) {
      add({ label: '65535 limit', stroke: '#444', width: 1, dash: [1, 3] },
        codes.map(() => 65535), 'dotted');
    }
    if (below && !log) {
      add({ label: '0 limit', stroke: '#444', width: 1, dash: [1, 3] }, codes.map(() => 0), 'dotted');
    }
    const layout = series.map((s) => s.label).join('|') + (log ? '|log' : '');
    if (this.chart && layout === this.layout) {
      this.chart.setData(data);
      return;
    }
    this.clear();
    this.layout = layout;
    const options = {
      ...this.size(),
      series,
      scales: { x: { time: false }, y: log ? { distr: 3 } : {} },
      axes: [{ label: 'code' }, { label: 'result', size: 64 }],
      legend: { live: false, markers: { width: 3, dash: (u, i) => styles[i] } },
      cursor: { drag: { x: false, y: false } },
    };
    this.chart = new uPlot(options, data, this.container);
  }
}
