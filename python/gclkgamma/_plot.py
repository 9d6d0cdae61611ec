"""plot(): the result table against the ideal power law, with matplotlib."""

from __future__ import annotations

from typing import Any, Iterable

import numpy as np

from . import _checks
from ._tables import Tables

_CHANNEL_COLOURS = ("tab:red", "tab:green", "tab:blue")
_IDEAL_SAMPLES_PER_CODE = 4


def _label(tables: Tables) -> str:
    s = tables.settings
    timing = (f"gclk {tables.gclk}" if "gclk" in s else f"double_fre {s['double_fre']}")
    return (f"{timing}, frame {s['frame_fre']}, refresh {s['refresh_fre']}, "
            f"merge-bit {s['merge_bit']}, delta {s['delta']}")


def plot(tables: Tables | Iterable[Tables], ax: Any = None, log: bool = False) -> Any:
    """Draws each result table (one line per channel) and the ideal curve
    65536 * (i/255)^gamma on matplotlib Axes and returns them.

    ``tables`` is a :class:`Tables` or an iterable of them (drawn on the same
    axes).  Without ``ax`` a new figure is made with ``matplotlib.pyplot``.
    ``log=True`` gives a logarithmic y axis starting at the smallest result or
    ideal value of at least 1 count (entries of 0 are then not drawn).  Each
    ideal curve is dashed in the colour of its result line (with three channels,
    its channel's colour); the 0 and 65535 limits of a 16-bit register are drawn
    (dotted) when a table leaves them.
    Needs matplotlib (Debian: python3-matplotlib).
    """
    items = [tables] if isinstance(tables, Tables) else list(tables)
    if not items:
        raise ValueError("plot: no tables given")
    for k, t in enumerate(items):
        if not isinstance(t, Tables):
            raise TypeError(f"plot: tables[{k}] is a {type(t).__name__}, not gclkgamma.Tables")
        if t.result.shape[-1] == 0:
            raise ValueError(f"plot: the result table of {t!r} has no entries (the cutoff stage "
                             f"refused its settings)")
    logarithmic = _checks.flag("log", log)

    if ax is None:
        import matplotlib.pyplot as plt

        _, ax = plt.subplots()

    codes = np.arange(256)
    x = np.arange(255 * _IDEAL_SAMPLES_PER_CODE + 1) / _IDEAL_SAMPLES_PER_CODE
    # Each distinct gamma's ideal curve, in the colour of the first result line
    # drawn with it (its channel's colour with three channels).
    ideal: dict[float, Any] = {}
    lowest, highest = np.inf, -np.inf
    smallest_count = np.inf  # the first value at or above 1 count, for the log axis
    for t in items:
        gammas = t.gamma if isinstance(t.gamma, tuple) else (t.gamma,)
        rows = t.result if t.channels == 3 else t.result[np.newaxis, :]
        for k, (row, g) in enumerate(zip(rows, gammas)):
            label = _label(t) + f", gamma {_checks.single_text(g)}"
            if t.channels == 3:
                label = f"{_checks.CHANNELS[k]}: " + label
            colour = _CHANNEL_COLOURS[k] if t.channels == 3 else None
            (line,) = ax.plot(codes, row, drawstyle="steps-post", label=label, color=colour,
                              linewidth=1.2)
            ideal.setdefault(g, line.get_color())
            lowest, highest = min(lowest, int(row.min())), max(highest, int(row.max()))
            counted = row[row >= 1]
            if counted.size:
                smallest_count = min(smallest_count, float(counted.min()))
    for g, colour in ideal.items():
        with np.errstate(over="ignore", invalid="ignore"):
            y = 65536.0 * (x / 255.0) ** float(_checks.single(g))
        ax.plot(x, y, linestyle="--", linewidth=0.8, color=colour, alpha=0.8,
                label=f"ideal 65536 (i/255)^{_checks.single_text(g)}")
        counted = y[np.isfinite(y) & (y >= 1)]
        if counted.size:
            smallest_count = min(smallest_count, float(counted.min()))
    # The range a 16-bit register holds, drawn where a table leaves it.
    if highest > 65535:
        ax.axhline(65535, color="0.2", linestyle=":", linewidth=0.9, label="65535 (16-bit limit)")
    if lowest < 0 and not logarithmic:
        ax.axhline(0, color="0.2", linestyle=":", linewidth=0.9, label="0 (16-bit limit)")

    ax.set_xlim(0, 255)
    ax.set_xlabel("input code")
    ax.set_ylabel("result (16-bit)")
    if logarithmic:
        ax.set_yscale("log")
        if np.isfinite(smallest_count):
            ax.set_ylim(bottom=smallest_count)
    ax.set_title("gclkgamma result table" + (", logarithmic" if logarithmic else ""))
    ax.legend(fontsize="small")
    return ax
