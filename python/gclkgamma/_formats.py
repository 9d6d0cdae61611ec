"""The tool's output formats for Tables and sweeps, written by the shared report
library in the native part: the same bytes as the tool for the same settings."""

from __future__ import annotations

import os
from typing import Any

import numpy as np

from . import _checks
from . import _gclkgamma as _native

# The formats of the tool's --format, and the extensions it chooses them by
# when no format is given (any other extension: the table format).
FORMATS: tuple[str, ...] = tuple(_native.FORMATS)
EXTENSIONS = {".csv": "csv", ".json": "json", ".h": "c", ".c": "c", ".txt": "values"}
C_TYPES = ("int32_t", "uint16_t", "uint32_t")
DEFAULT_C_NAME = "gclkgamma_table"

# The options that only the C header takes, with the tool's defaults.
_C_OPTIONS = {"name": DEFAULT_C_NAME, "c_type": "int32_t", "hex": False}


def _path_text(path: Any) -> str:
    text = os.fspath(path)
    return text.decode() if isinstance(text, bytes) else text


def format_for_path(path: Any) -> str:
    """The format the tool writes to `path` when no --format is given."""
    return EXTENSIONS.get(os.path.splitext(_path_text(path))[1].lower(), "table")


def _format_name(value: object) -> str:
    if not isinstance(value, str):
        raise TypeError(f"format must be a str, not {type(value).__name__} ({value!r})")
    if value not in FORMATS:
        raise ValueError(f"format: {value!r} is not one of {', '.join(FORMATS)}")
    return value


def render(tables: Any, format: Any, name: Any = None, c_type: Any = None,
           hex: Any = None) -> str:
    """The text the tool writes for `tables`' settings in `format`."""
    chosen = _format_name(format)
    given = {"name": name, "c_type": c_type, "hex": hex}
    if chosen != "c":
        for option, value in given.items():
            if value is not None:
                raise ValueError(f"{option} applies to the C header (format 'c') only")
    options = {k: (_C_OPTIONS[k] if v is None else v) for k, v in given.items()}
    if not isinstance(options["name"], str):
        raise TypeError(f"name must be a str, not {type(options['name']).__name__}")
    if options["c_type"] not in C_TYPES:
        raise ValueError(f"c_type: {options['c_type']!r} is not one of {', '.join(C_TYPES)}")
    s = tables.settings
    gammas = tables.gamma if isinstance(tables.gamma, tuple) else (tables.gamma,)
    return _native.render(tables.gclk, s.get("double_fre"), s["frame_fre"], s["refresh_fre"],
                          [float(_checks.single(g)) for g in gammas], s["merge_bit"], s["delta"],
                          chosen, options["name"], options["c_type"],
                          _checks.flag("hex", options["hex"]))


def write_text(path: Any, text: str) -> None:
    """`text` written to `path` with the tool's file writer (OSError on failure)."""
    _native.write_file(_path_text(path), text.encode("ascii"))


def write(tables: Any, path: Any, format: Any = None, **c_options: Any) -> None:
    chosen = format_for_path(path) if format is None else _format_name(format)
    write_text(path, render(tables, chosen, **c_options))


_SWEEP_FIGURES = ("distinct_levels", "smallest_step", "largest_step", "first_above_zero", "falls",
                  "out_of_range")


def _sweep_columns(rows: Any) -> tuple[dict[str, np.ndarray], bool]:
    """The columns the sweep's text needs, from a Sweep, a DataFrame or a list of dicts."""
    from ._sweep import Sweep

    if isinstance(rows, Sweep):
        columns = dict(rows._values)
    elif isinstance(rows, list):
        names = list(rows[0]) if rows else ["gclk", "code"]
        columns = {n: np.array([r[n] for r in rows], dtype=object) for n in names}
    elif hasattr(rows, "columns") and hasattr(rows, "to_numpy"):
        columns = {}
        for n in rows.columns:
            column = rows[n]
            if str(column.dtype) in ("Int32", "Int64"):
                column = column.fillna(0)
            columns[str(n)] = column.to_numpy()
    else:
        raise TypeError(f"sweep rows must be a Sweep, a DataFrame or a list of dicts, not "
                        f"{type(rows).__name__}")
    needed = ("gclk", "frame_fre", "refresh_fre", "gamma", "merge_bit", "delta", "code",
              "real_gray_level", "gray_level_bit") + _SWEEP_FIGURES
    if len(columns.get("code", ())) and any(n not in columns for n in needed):
        missing = [n for n in needed if n not in columns]
        raise ValueError(f"sweep rows lack the columns {', '.join(missing)}")
    return columns, "double_fre" in columns


def _ints(values: Any, dtype: Any) -> np.ndarray:
    """A column as `dtype`, a missing figure (None) as 0 (only rejected rows miss
    figures, and theirs are not written)."""
    array = np.asarray(values)
    if array.dtype == object:
        array = np.array([0 if v is None else v for v in array], dtype=dtype)
    return np.ascontiguousarray(array, dtype=dtype)


def sweep_text(rows: Any, format: Any = "csv") -> str:
    """The rows as the tool's sweep writes them in `format` ("csv" or "json")."""
    if format not in ("csv", "json"):
        raise ValueError(f"format: {format!r} is not one of csv, json")
    columns, double_fre = _sweep_columns(rows)
    if not len(columns.get("code", ())):
        columns = {n: np.empty(0) for n in ("gclk", "frame_fre", "refresh_fre", "gamma",
                                             "merge_bit", "delta", "code", "real_gray_level",
                                             "gray_level_bit") + _SWEEP_FIGURES}
    code = _ints(columns["code"], np.int32)
    ints = {n: _ints(columns[n], np.int32)
            for n in ("gclk", "frame_fre", "refresh_fre", "merge_bit", "delta",
                      "real_gray_level", "gray_level_bit")}
    figures = {n: _ints(columns[n], np.int64) for n in _SWEEP_FIGURES}
    with np.errstate(over="ignore"):
        gamma = np.asarray(columns["gamma"], dtype=np.float64).astype(np.float32)
    extra = _ints(columns["double_fre"], np.int32) if double_fre else None
    return _native.sweep_text(format == "json", extra, ints["gclk"], ints["frame_fre"],
                              ints["refresh_fre"], gamma, ints["merge_bit"], ints["delta"], code,
                              ints["real_gray_level"], ints["gray_level_bit"],
                              figures["distinct_levels"], figures["smallest_step"],
                              figures["largest_step"], figures["first_above_zero"],
                              figures["falls"], figures["out_of_range"])


def write_sweep(rows: Any, path: Any, format: Any = None) -> None:
    """The rows written to `path` as the tool's sweep writes them: JSON for a name ending
    in .json (whatever its case), else CSV, unless `format` says."""
    if format is None:
        format = "json" if os.path.splitext(_path_text(path))[1].lower() == ".json" else "csv"
    write_text(path, sweep_text(rows, format))
