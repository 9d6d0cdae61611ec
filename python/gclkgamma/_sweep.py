"""sweep(): the tables' figures over a grid of settings, computed in C++ threads."""

from __future__ import annotations

import numbers
from typing import Any, Callable

import numpy as np

from . import _checks
from . import _gclkgamma as _native
from ._tables import FIGURE_NAMES, figure_columns, figure_dicts

_COLUMN = {name: k for k, name in enumerate(_native.FIGURE_COLUMNS)}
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


def _grid_column(values: np.ndarray, sizes: list[int], axis: int) -> np.ndarray:
    """Axis `axis` of the cartesian product of axes of `sizes`, the last varying fastest."""
    inner = int(np.prod(sizes[axis + 1:], dtype=np.int64))
    outer = int(np.prod(sizes[:axis], dtype=np.int64))
    return np.tile(np.repeat(values, inner), outer)


def _want_frame(as_frame: object) -> bool:
    if as_frame is None:
        try:
            import pandas  # noqa: F401
        except ImportError:
            return False
        return True
    if _checks.flag("as_frame", as_frame):
        try:
            import pandas  # noqa: F401
        except ImportError as error:
            raise ImportError("sweep(as_frame=True) needs pandas (Debian: python3-pandas); "
                              "as_frame=False gives a list of dicts") from error
        return True
    return False


def sweep(*, gclk: Any = None, double_fre: Any = None, frame_fre: Any, refresh_fre: Any,
          gamma: Any = 3.0, merge_bit: Any = 0, delta: Any = 0, force: Any = False,
          keep_rejected: Any = True, tables: Any = False, as_frame: Any = None,
          threads: Any = None) -> Any:
    """The figures of every combination of settings, computed in parallel.

    Each setting keyword takes one value or an iterable of values (gamma: real
    numbers, one channel per row; the others: ints within int32, double_fre 1, 2,
    4 or 8).  Exactly one of ``gclk`` and ``double_fre``.  The rows are the
    cartesian product in the order of the keywords as listed here, the last
    varying fastest: gclk (or double_fre), frame_fre, refresh_fre, gamma,
    merge_bit, delta; ``itertools.product`` of the six value lists gives the same
    order.

    A row holds the settings (with double_fre also the gclk it stands for),
    ``code``, ``accepted``, ``real_gray_level``, ``gray_level_bit`` and the figures
    of the result table as :class:`Tables` names them (``entries``,
    ``distinct_levels``, ..., ``out_of_range``, ``first_out_of_range_at``); with
    ``tables=True`` also the four tables as read-only arrays.  Rows the library
    rejects (code not 0) are kept with their code and derived values, their
    figures and tables None, unless ``force=True`` (figures of the tables computed
    anyway); ``keep_rejected=False`` leaves them out.

    Returns a pandas DataFrame if pandas can be imported, else a list of dicts;
    ``as_frame`` True or False chooses.  In a DataFrame the figures are nullable
    columns (Int64) whose missing values are <NA>.  ``threads``: how many
    C++ threads compute (default: one per hardware thread); the GIL is released
    while they run, and the rows come back in grid order whatever the count.
    """
    given = _checks.one_of_gclk("sweep", gclk, double_fre)
    axes: dict[str, list[Any]] = {}
    if given == "gclk":
        axes["gclk"] = _axis("gclk", gclk, _checks.int32)
        gclk_counts = axes["gclk"]
    else:
        axes["double_fre"] = _axis("double_fre", double_fre, _checks.double_fre)
        gclk_counts = [_native.gclk_from_double_fre(m) for m in axes["double_fre"]]
    axes["frame_fre"] = _axis("frame_fre", frame_fre, _checks.int32)
    axes["refresh_fre"] = _axis("refresh_fre", refresh_fre, _checks.int32)
    axes["gamma"] = _axis("gamma", gamma, _checks.real)
    axes["merge_bit"] = _axis("merge_bit", merge_bit, _checks.int32)
    axes["delta"] = _axis("delta", delta, _checks.int32)
    forced = _checks.flag("force", force)
    keep = _checks.flag("keep_rejected", keep_rejected)
    with_tables = _checks.flag("tables", tables)
    frame = _want_frame(as_frame)
    thread_count = _checks.threads(threads)

    names = list(axes)
    sizes = [len(axes[n]) for n in names]
    rows = int(np.prod(sizes, dtype=np.int64))

    columns: dict[str, np.ndarray] = {}
    for k, name in enumerate(names):
        dtype = np.float64 if name == "gamma" else np.int64
        columns[name] = _grid_column(np.array(axes[name], dtype=dtype), sizes, k)
        if name == "double_fre":
            columns["gclk"] = _grid_column(np.array(gclk_counts, dtype=np.int64), sizes, k)

    ints = np.empty((rows, 5), dtype=np.int32)
    for k, name in enumerate(("gclk", "frame_fre", "refresh_fre", "merge_bit", "delta")):
        ints[:, k] = columns[name]
    with np.errstate(over="ignore"):
        singles = columns["gamma"].astype(np.float32)
    figures, table_rows = _native.compute_rows(ints, singles, thread_count, with_tables)

    code = figures[:, _COLUMN["code"]]
    rejected = code != 0
    if not keep:
        chosen = ~rejected
        figures = figures[chosen]
        table_rows = table_rows[chosen] if table_rows is not None else None
        columns = {name: values[chosen] for name, values in columns.items()}
        code, rejected = code[chosen], rejected[chosen]
    hidden = rejected & (not forced)

    columns["code"] = code
    columns["accepted"] = ~rejected
    columns["real_gray_level"] = figures[:, _COLUMN["real_gray_level"]]
    columns["gray_level_bit"] = figures[:, _COLUMN["gray_level_bit"]]
    figure_cols = figure_columns(figures, hidden)

    table_lists: dict[str, list[Any]] = {}
    if table_rows is not None:
        table_rows.setflags(write=False)
        for k, name in enumerate(_TABLE_NAMES):
            lengths = figures[:, _COLUMN[_LENGTH_COLUMNS[k]]]
            table_lists[name] = [None if hidden[r] else table_rows[r, k, :lengths[r]]
                                 for r in range(len(figures))]

    if frame:
        import pandas as pd

        data: dict[str, Any] = dict(columns)
        for name, (values, missing) in figure_cols.items():
            data[name] = pd.arrays.IntegerArray(values.astype(np.int64), missing)
        for name, tables_of in table_lists.items():
            data[name] = pd.Series(tables_of, dtype=object)
        return pd.DataFrame(data)

    plain = {name: values.tolist() for name, values in columns.items()}
    figure_rows = figure_dicts(figure_cols)
    out = []
    for r in range(len(figures)):
        row = {name: values[r] for name, values in plain.items()}
        row.update(figure_rows[r])
        for name, tables_of in table_lists.items():
            row[name] = tables_of[r]
        out.append(row)
    return out


__all__ = ["sweep", "FIGURE_NAMES"]
