"""sweep(): the tables' figures over a grid of settings, computed in C++ threads."""

from __future__ import annotations

import math
import numbers
from typing import Any, Callable

import numpy as np

from . import _checks
from . import _gclkgamma as _native
from ._tables import FIGURE_NAMES, figure_columns, figure_dicts
from . import _formats

_COLUMN = {name: k for k, name in enumerate(_native.FIGURE_COLUMNS)}

# The most settings a sweep takes, as the tool's sweep: 2^40.
MAX_ROWS = 2**40

# Rows computed per native call: the call's own arrays stay small (about 10 MB
# of figures), and the threads are started anew only a few times a second.
_CHUNK_ROWS = 1 << 16

# The figures that can exceed int32: steps between entries at opposite ends of
# the 32-bit range.
_WIDE_FIGURES = ("smallest_step", "largest_step")
_TABLE_NAMES = ("standard", "optimized", "cutoff", "result")
_LENGTH_COLUMNS = ("standard_entries", "optimized_entries", "cutoff_entries", "entries")


def _axis(name: str, value: object, check: Callable[[str, Any], Any]) -> list[Any]:
    """One keyword of sweep(): a single value or an iterable of values, each checked."""
    if isinstance(value, (str, bytes)):
        raise TypeError(f"{name} must be a value or an iterable of values, not "
                        f"{type(value).__name__} ({value!r})")
    if isinstance(value, (numbers.Number, np.generic)) or (
            isinstance(value, np.ndarray) and value.ndim == 0):
        return [check(name, value)]
    try:
        items = list(value)  # type: ignore[call-overload]
    except TypeError:
        raise TypeError(f"{name} must be a value or an iterable of values, not "
                        f"{type(value).__name__} ({value!r})") from None
    return [check(f"{name}[{k}]", v) for k, v in enumerate(items)]


def _want_dicts(as_frame: object) -> bool | None:
    """True: a list of dicts; False: a DataFrame; None: a DataFrame when pandas is there."""
    if as_frame is None:
        return None
    return not _checks.flag("as_frame", as_frame)


class Sweep:
    """The rows of a sweep, held column-wise: one numpy array per column.

    ``columns`` maps each column name to its array (settings int32, gamma float64,
    code int32, accepted bool, figures int32 or int64 as numpy masked arrays whose
    masked entries are the missing figures, the tables when asked as object arrays).
    ``to_frame()`` gives a pandas DataFrame, ``to_dicts()`` a list of dicts;
    ``to_csv()``, ``to_json()`` and ``write(path)`` the tool's sweep output, byte
    for byte.
    """

    __slots__ = ("_values", "_missing", "_tables", "_double_fre")

    def __init__(self, values: dict[str, np.ndarray], missing: dict[str, np.ndarray],
                 tables: dict[str, list[Any]], double_fre: bool):
        self._values = values
        self._missing = missing
        self._tables = tables
        self._double_fre = double_fre

    def __len__(self) -> int:
        return len(self._values["code"])

    def __repr__(self) -> str:
        return f"gclkgamma.Sweep({len(self)} rows: {', '.join(self._values)})"

    @property
    def names(self) -> tuple[str, ...]:
        """The column names, in the order of a row."""
        return tuple(self._values) + tuple(self._tables)

    @property
    def columns(self) -> dict[str, np.ndarray]:
        out: dict[str, np.ndarray] = {}
        for name, values in self._values.items():
            if name in self._missing:
                out[name] = np.ma.MaskedArray(values, mask=self._missing[name])
            else:
                out[name] = values
        for name, tables_of in self._tables.items():
            column = np.empty(len(tables_of), dtype=object)
            column[:] = tables_of
            out[name] = column
        return out

    def to_frame(self, copy: bool = True) -> Any:
        """The rows as a pandas DataFrame; the figures are nullable columns (Int32, the
        steps Int64) whose missing values are <NA>.  ``copy=False`` hands the columns
        over without copying them (the frame and this Sweep then share them)."""
        try:
            import pandas as pd
        except ImportError as error:
            raise ImportError("a DataFrame needs pandas (Debian: python3-pandas)") from error
        data: dict[str, Any] = {}
        for name, values in self._values.items():
            if name in self._missing:
                data[name] = pd.arrays.IntegerArray(values, self._missing[name])
            else:
                data[name] = values
        for name, tables_of in self._tables.items():
            data[name] = pd.Series(tables_of, dtype=object)
        return pd.DataFrame(data, copy=copy)

    def to_dicts(self) -> list[dict[str, Any]]:
        """The rows as a list of dicts of Python values (None for a missing figure)."""
        plain = {name: values.tolist() for name, values in self._values.items()}
        missing = {name: mask.tolist() for name, mask in self._missing.items()}
        out = []
        for r in range(len(self)):
            row = {name: (None if name in missing and missing[name][r] else values[r])
                   for name, values in plain.items()}
            for name, tables_of in self._tables.items():
                row[name] = tables_of[r]
            out.append(row)
        return out

    def to_csv(self) -> str:
        """The rows as the tool's ``sweep --format csv`` writes them."""
        return _formats.sweep_text(self, "csv")

    def to_json(self) -> str:
        """The rows as the tool's ``sweep --format json`` writes them."""
        return _formats.sweep_text(self, "json")

    def write(self, path: Any, format: Any = None) -> None:
        """Writes the rows to `path` as the tool's sweep does: JSON for a name ending in
        .json, else CSV (``format`` "csv" or "json" chooses), through the tool's file
        writer (a regular file replaced whole, keeping its mode)."""
        _formats.write_sweep(self, path, format)


def _grid_index(start: int, stop: int, sizes: list[int]) -> list[np.ndarray]:
    """For rows start..stop-1 of the grid, each axis's position (the last axis fastest)."""
    index = np.arange(start, stop, dtype=np.int64)
    out: list[np.ndarray] = [np.empty(0, dtype=np.int64)] * len(sizes)
    for k in range(len(sizes) - 1, -1, -1):
        out[k] = index % sizes[k]
        index //= sizes[k]
    return out


def sweep(*, gclk: Any = None, double_fre: Any = None, frame_fre: Any, refresh_fre: Any,
          gamma: Any = 3.0, merge_bit: Any = 0, delta: Any = 0, force: Any = False,
          keep_rejected: Any = False, tables: Any = False, as_frame: Any = None,
          threads: Any = None) -> Any:
    """The figures of every combination of settings, computed in parallel.

    Each setting keyword takes one value or an iterable of values (gamma: real
    numbers, one channel per row; the others: ints within int32, double_fre 1, 2,
    4 or 8).  Exactly one of ``gclk`` and ``double_fre``.  The rows are the
    cartesian product in the order of the keywords as listed here, the last
    varying fastest: gclk (or double_fre), frame_fre, refresh_fre, gamma,
    merge_bit, delta; ``itertools.product`` of the six value lists gives the same
    order.  At most 2^40 rows, as the tool's sweep (ValueError beyond).

    A row holds the settings (with double_fre also the gclk it stands for),
    ``code``, ``accepted``, ``real_gray_level``, ``gray_level_bit`` and the figures
    of the result table as :class:`Tables` names them (``entries``,
    ``distinct_levels``, ..., ``out_of_range``, ``first_out_of_range_at``); with
    ``tables=True`` also the four tables as read-only arrays.  Rows the library
    rejects (code not 0) are left out, as the tool leaves them out;
    ``keep_rejected=True`` keeps them with their code and derived values, their
    figures and tables None unless ``force=True`` (figures of the tables computed
    anyway).

    Returns a pandas DataFrame if pandas can be imported, else a :class:`Sweep`
    (numpy columns, with ``to_frame()``, ``to_dicts()``, ``to_csv()``,
    ``to_json()`` and ``write()``); ``as_frame=True`` asks for the DataFrame,
    ``as_frame=False`` for a list of dicts.  In a DataFrame the figures are
    nullable columns (Int32, the steps Int64) whose missing values are <NA>.
    :func:`sweep_rows` returns the :class:`Sweep` itself.  ``threads``: how many
    C++ threads compute, 1..1024 (default: one per hardware thread); the GIL is
    released while they run, Ctrl-C stops them within a few milliseconds
    (KeyboardInterrupt), and the rows come back in grid order whatever the count.
    """
    dicts = _want_dicts(as_frame)
    rows = sweep_rows(gclk=gclk, double_fre=double_fre, frame_fre=frame_fre,
                      refresh_fre=refresh_fre, gamma=gamma, merge_bit=merge_bit, delta=delta,
                      force=force, keep_rejected=keep_rejected, tables=tables, threads=threads)
    if dicts:
        return rows.to_dicts()
    if dicts is None:
        try:
            import pandas  # noqa: F401
        except ImportError:
            return rows
    # The Sweep is not kept: its columns become the frame's, without a copy.
    return rows.to_frame(copy=False)


def sweep_rows(*, gclk: Any = None, double_fre: Any = None, frame_fre: Any, refresh_fre: Any,
               gamma: Any = 3.0, merge_bit: Any = 0, delta: Any = 0, force: Any = False,
               keep_rejected: Any = False, tables: Any = False, threads: Any = None) -> Sweep:
    """sweep()'s rows as a :class:`Sweep` (numpy columns), whatever is installed."""
    given = _checks.one_of_gclk("sweep", gclk, double_fre)
    axes: dict[str, list[Any]] = {}
    if given == "gclk":
        axes["gclk"] = _axis("gclk", gclk, _checks.int32)
    else:
        axes["double_fre"] = _axis("double_fre", double_fre, _checks.double_fre)
    axes["frame_fre"] = _axis("frame_fre", frame_fre, _checks.int32)
    axes["refresh_fre"] = _axis("refresh_fre", refresh_fre, _checks.int32)
    axes["gamma"] = _axis("gamma", gamma, _checks.real)
    axes["merge_bit"] = _axis("merge_bit", merge_bit, _checks.int32)
    axes["delta"] = _axis("delta", delta, _checks.int32)
    forced = _checks.flag("force", force)
    keep = _checks.flag("keep_rejected", keep_rejected)
    with_tables = _checks.flag("tables", tables)
    thread_count = _checks.threads(threads)

    names = list(axes)
    sizes = [len(axes[n]) for n in names]
    total = math.prod(sizes)  # a Python int: no overflow however large
    if total > MAX_ROWS:
        raise ValueError(f"sweep: the grid has {total} settings "
                         f"({' x '.join(str(n) for n in sizes)}), more than 2^40 = {MAX_ROWS}")

    values = {n: np.array(axes[n], dtype=np.float64 if n == "gamma" else np.int32) for n in names}
    if given == "double_fre":
        values["gclk"] = np.array([_native.gclk_from_double_fre(m) for m in axes["double_fre"]],
                                  dtype=np.int32)
    setting_names = names[:1] + (["gclk"] if given == "double_fre" else []) + names[1:]
    axis_of = {n: names.index(n) for n in names}
    axis_of["gclk"] = 0
    with np.errstate(over="ignore"):
        singles = values["gamma"].astype(np.float32)

    # The columns, allocated once for every row of the grid and filled chunk by
    # chunk (rows left out close up); pages never filled are never touched.
    derived = ("code", "real_gray_level", "gray_level_bit")
    out: dict[str, np.ndarray] = {n: np.empty(total, dtype=values[n].dtype) for n in setting_names}
    for n in derived:
        out[n] = np.empty(total, dtype=np.int32)
    out["accepted"] = np.empty(total, dtype=bool)
    missing: dict[str, np.ndarray] = {}
    for n in FIGURE_NAMES:
        out[n] = np.empty(total, dtype=np.int64 if n in _WIDE_FIGURES else np.int32)
        missing[n] = np.empty(total, dtype=bool)
    table_rows = np.empty((total if with_tables else 0, 4, _native.TABLE_SIZE), dtype=np.int32)
    lengths = np.empty((total if with_tables else 0, 4), dtype=np.int64)
    filled = 0
    for start in range(0, total, _CHUNK_ROWS):
        stop = min(total, start + _CHUNK_ROWS)
        position = _grid_index(start, stop, sizes)
        ints = np.empty((stop - start, 5), dtype=np.int32)
        for k, n in enumerate(("gclk", "frame_fre", "refresh_fre", "merge_bit", "delta")):
            ints[:, k] = values[n][position[axis_of[n]]]
        figures, chunk_tables = _native.compute_rows(ints, singles[position[axis_of["gamma"]]],
                                                     thread_count, with_tables)
        chosen = slice(None) if keep else figures[:, _COLUMN["code"]] == 0
        figures = figures[chosen]
        rows = slice(filled, filled + len(figures))
        filled += len(figures)
        for n in setting_names:
            out[n][rows] = values[n][position[axis_of[n]]][chosen]
        for n in derived:
            out[n][rows] = figures[:, _COLUMN[n]]
        rejected = figures[:, _COLUMN["code"]] != 0
        out["accepted"][rows] = ~rejected
        for n, (column, absent) in figure_columns(figures, rejected & (not forced)).items():
            out[n][rows] = column
            missing[n][rows] = absent
        if chunk_tables is not None:
            table_rows[rows] = chunk_tables[chosen]
            lengths[rows] = figures[:, [_COLUMN[n] for n in _LENGTH_COLUMNS]]
    if filled < total:
        # Rows were left out: each column is copied to its own size, one at a time.
        for columns in (out, missing):
            for n in columns:
                columns[n] = columns[n][:filled].copy()
        table_rows, lengths = table_rows[:filled].copy(), lengths[:filled].copy()
    # The setting columns first in keyword order, then code, accepted, the
    # derived values and the figures.
    order = setting_names + ["code", "accepted", "real_gray_level", "gray_level_bit"] + list(
        FIGURE_NAMES)
    out = {n: out[n] for n in order}

    table_lists: dict[str, list[Any]] = {}
    if with_tables:
        table_rows.setflags(write=False)
        hidden = (~out["accepted"]) & (not forced)
        for k, n in enumerate(_TABLE_NAMES):
            length_of = lengths[:, k].tolist()
            table_lists[n] = [None if hidden[r] else table_rows[r, k, :length_of[r]]
                              for r in range(filled)]
    return Sweep(out, missing, table_lists, given == "double_fre")


__all__ = ["sweep", "sweep_rows", "Sweep", "FIGURE_NAMES", "MAX_ROWS"]
