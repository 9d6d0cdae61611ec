// The result against code with uPlot: each channel's result in its colour,
// its ideal curve 65536 * (code / 255)^gamma dashed beside it, and, with
// Compare on, the kept reference curves (grey, or faded channel colours).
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

  // channels: [{name: 'single'|'r'|'g'|'b', gamma, result}], reference: same or null.
  draw(channels, reference, log) {
    const series = [{ label: 'code' }];
    const data = [codes];
    for (const c of channels) {
      const colour = channelColours[c.name];
      const label = c.name === 'single' ? 'result' : `result ${c.name}`;
      series.push({ label, stroke: colour, width: 2, points: { show: false } });
      data.push(forAxis(c.result, log));
      series.push({ label: c.name === 'single' ? 'ideal' : `ideal ${c.name}`, stroke: colour,
        width: 1, dash: [4, 4], points: { show: false } });
      data.push(forAxis(ideal(c.gamma), log));
    }
    for (const c of reference ?? []) {
      series.push({ label: c.name === 'single' ? 'reference' : `reference ${c.name}`,
        stroke: c.name === 'single' ? '#8a8a8a' : faded(channelColours[c.name]), width: 1.5,
        dash: [2, 3], points: { show: false } });
      data.push(forAxis(c.result, log));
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
      legend: { live: false },
      cursor: { drag: { x: false, y: false } },
    };
    this.chart = new uPlot(options, data, this.container);
  }
}
