"""advise(): from a panel's limits to the timings with the best dark end.

The candidates, the clock model and the ranking are the library's shared
code (the tool's ``gclkgamma advise``); this module only checks the arguments
and shapes the rows.
"""

from __future__ import annotations

import csv
import io
import numbers
import operator
from typing import Any

from . import _checks
from . import _gclkgamma as _native

_INT_COLUMNS = ("rank", "gclk", "frame_fre", "refresh_fre", "merge_bit", "delta", "dark_levels",
                "faintest", "largest_step", "real_gray_level")


def _axis(name: str, value: Any) -> str:
    """An axis as the tool's text: "16:1024", an int, a range or a sequence of ints."""
    if isinstance(value, str):
        return value
    if isinstance(value, range):
        if len(value) == 0:
            raise ValueError(f"{name}: the range is empty")
        step = value.step
        last = value[-1]
        return f"{value.start}:{last}:{step}"
    if isinstance(value, numbers.Integral) and not isinstance(value, bool):
        return str(_checks.int32(name, value))
    try:
        items = list(value)
    except TypeError:
        raise TypeError(f"{name} must be an int, a sequence of ints, a range or a text such as "
                        f"'16:1024', not {type(value).__name__} ({value!r})") from None
    if not items:
        raise ValueError(f"{name}: give at least one value")
    return ",".join(str(_checks.int32(f"{name}[{k}]", v)) for k, v in enumerate(items))


def _megahertz(value: Any) -> str:
    if isinstance(value, str):
        return value
    if isinstance(value, bool) or not isinstance(value, numbers.Real):
        raise TypeError(f"max_gclk_mhz must be a number, not {type(value).__name__} ({value!r})")
    if isinstance(value, numbers.Integral):
        return str(operator.index(value))
    return repr(float(value))


def advise_text(*, frame_fre: Any, scan_lines: Any, max_gclk_mhz: Any, min_refresh: Any = 960,
                max_refresh: Any = 7680, refresh_step: Any = None, gclk: Any = "16:1024",
                merge_bit: Any = "0:3", delta: Any = 0, gamma: Any = 3.0, dark_codes: Any = 32,
                top: Any = 10, line_overhead: Any = 0, format: str = "table",
                threads: Any = None) -> str:
    """The text ``gclkgamma advise --format FORMAT`` writes for the same limits."""
    if format not in ("table", "csv", "json"):
        raise ValueError(f"format: {format!r} is not one of 'table', 'csv', 'json'")
    frames = [frame_fre] if isinstance(frame_fre, numbers.Integral) else list(frame_fre)
    if not frames:
        raise ValueError("frame_fre: give at least one frame frequency")
    gammas = _checks.gamma(gamma)
    gammas = list(gammas) if isinstance(gammas, tuple) else [gammas]
    for g in gammas:
        if not 1.0 < float(_checks.single(g)) < 5.0:
            raise ValueError(f"gamma {g!r} is out of range: the gamma exponent must lie strictly "
                             f"between 1 and 5")
    step = 0 if refresh_step is None else _checks.int32("refresh_step", refresh_step)
    if refresh_step is not None and step < 1:
        raise ValueError(f"refresh_step {step} is not positive: it must be at least 1")
    texts = _native.advise_text(
        [_checks.int32(f"frame_fre[{k}]", f) for k, f in enumerate(frames)],
        _checks.int32("scan_lines", scan_lines), _megahertz(max_gclk_mhz),
        _checks.int32("min_refresh", min_refresh), _checks.int32("max_refresh", max_refresh), step,
        _axis("gclk", gclk), _axis("merge_bit", merge_bit), _checks.int32("delta", delta), gammas,
        _checks.int32("dark_codes", dark_codes), _checks.int32("top", top),
        _checks.int32("line_overhead", line_overhead), _checks.threads(threads))
    return texts[format]


def advise(*, frame_fre: Any, scan_lines: Any, max_gclk_mhz: Any, min_refresh: Any = 960,
           max_refresh: Any = 7680, refresh_step: Any = None, gclk: Any = "16:1024",
           merge_bit: Any = "0:3", delta: Any = 0, gamma: Any = 3.0, dark_codes: Any = 32,
           top: Any = 10, line_overhead: Any = 0, as_frame: Any = None, threads: Any = None) -> Any:
    """The timings with the smoothest dark end for a panel's limits, ranked.

    The clock model is an approximation: the grayscale clock runs at
    (gclk + line_overhead) x scan_lines x refresh frequency cycles per second,
    and a candidate is kept only where that is at most ``max_gclk_mhz``.  The
    grid is gclk outermost, then frame, refresh (``min_refresh..max_refresh``,
    multiples of the frame frequency unless ``refresh_step`` is given), merge_bit.

    The ranking, exactly: only candidates the library accepts whose result
    table never falls and stays within 0..65535 (three gammas: every channel,
    each figure from the worst channel); then the most distinct result values
    among codes 0..dark_codes-1 (``dark_levels``); then the smallest nonzero
    result value (``faintest``); then the highest refresh frequency; then the
    smallest ``largest_step``; ties by the grid order.

    Returns the ``top`` rows (rank, gclk, frame_fre, refresh_fre, gamma,
    merge_bit, delta, dark_levels, faintest, largest_step, real_gray_level,
    clock_mhz, options), the same rows as ``gclkgamma advise``: a pandas
    DataFrame when pandas is there (``as_frame=None``) or asked for
    (``as_frame=True``), else a list of dicts.  Raises ValueError with the
    tool's message when no candidate fits (naming the limit that excludes
    them all and the smallest clock needed).
    """
    text = advise_text(frame_fre=frame_fre, scan_lines=scan_lines, max_gclk_mhz=max_gclk_mhz,
                       min_refresh=min_refresh, max_refresh=max_refresh,
                       refresh_step=refresh_step, gclk=gclk, merge_bit=merge_bit, delta=delta,
                       gamma=gamma, dark_codes=dark_codes, top=top,
                       line_overhead=line_overhead, format="csv", threads=threads)
    rows: list[dict[str, Any]] = []
    for record in csv.DictReader(io.StringIO(text)):
        row: dict[str, Any] = dict(record)
        for name in _INT_COLUMNS:
            row[name] = int(row[name])
        row["clock_mhz"] = float(row["clock_mhz"])
        rows.append(row)
    if as_frame is False:
        return rows
    try:
        import pandas as pd
    except ImportError:
        if as_frame:
            raise
        return rows
    columns = ["rank", "gclk", "frame_fre", "refresh_fre", "gamma", "merge_bit", "delta",
               "dark_levels", "faintest", "largest_step", "real_gray_level", "clock_mhz", "options"]
    return pd.DataFrame(rows, columns=columns)
