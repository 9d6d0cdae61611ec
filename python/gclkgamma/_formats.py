"""The tool's output formats for Tables and sweeps, written by the shared shell
library in the native part: the same bytes as the tool for the same settings."""

from __future__ import annotations

import os
from typing import Any

import numpy as np

from . import _checks
from . import _gclkgamma as _native

# The formats of the tool's --format, and the extensions it chooses them by
# when no format is given (no extension: the table format; any other
# extension is refused, as the tool refuses it).
FORMATS: tuple[str, ...] = tuple(_native.FORMATS)
EXTENSIONS: dict[str, str] = dict(_native.EXTENSIONS)
C_TYPES: tuple[str, ...] = tuple(_native.C_TYPES)
DEFAULT_C_NAME = "gclkgamma_table"
# The formats that hold the result table as memory words (word_bits applies),
# and those of them that lay the words out as bytes (endian applies).
MEMORY_FORMATS: tuple[str, ...] = tuple(_native.MEMORY_FORMATS)
BYTE_FORMATS: tuple[str, ...] = tuple(_native.BYTE_FORMATS)

# The options that only some formats take, with the tool's defaults.
_C_OPTIONS = {"name": DEFAULT_C_NAME, "c_type": "int32_t", "hex": False}
_MEMORY_OPTIONS = {"word_bits": 16, "endian": "little"}


def _path_text(path: Any) -> str:
    text = os.fspath(path)
    return text.decode() if isinstance(text, bytes) else text


def format_for_path(path: Any) -> str:
    """The format the tool writes to `path` when no --format is given; ValueError for
    an extension that names none, in the tool's words."""
    extension = os.path.splitext(_path_text(path))[1]
    if not extension:
        return "table"
    chosen = EXTENSIONS.get(extension.lower())
    if chosen is None:
        raise ValueError(f"{_path_text(path)}: {_native.unknown_extension_text(extension, 'format=')}")
    return chosen


def _format_name(value: object) -> str:
    if not isinstance(value, str):
        raise TypeError(f"format must be a str, not {type(value).__name__} ({value!r})")
    if value not in FORMATS:
        raise ValueError(f"format: {value!r} is not one of {', '.join(FORMATS)}")
    return value


def _refuse_options(chosen: str, given: dict[str, Any], where: str = "") -> None:
    """ValueError for an option given to a format that does not take it, as the
    tool refuses --c-name with --format csv or --endian with --format mem.
    `where` names the file whose extension chose the format, if one did."""
    for option in _C_OPTIONS:
        if chosen != "c" and given.get(option) is not None:
            raise ValueError(f"{where}{option} applies to the C header (format 'c') only")
    if chosen not in MEMORY_FORMATS and given.get("word_bits") is not None:
        raise ValueError(f"{where}word_bits applies to the memory formats "
                         f"({', '.join(MEMORY_FORMATS)}) only")
    if chosen not in BYTE_FORMATS and given.get("endian") is not None:
        if where:
            raise ValueError(f"{where}endian applies to .hex, .ihex and .bin only")
        raise ValueError("endian applies to the formats ihex and bin only")


def render_bytes(tables: Any, format: Any, name: Any = None, c_type: Any = None, hex: Any = None,
                 word_bits: Any = None, endian: Any = None) -> bytes:
    """The bytes the tool writes for `tables`' settings in `format` (with --force for
    settings the library rejects).  An option left at None takes the tool's default;
    one given to a format that does not take it is a ValueError."""
    chosen = _format_name(format)
    given = {"name": name, "c_type": c_type, "hex": hex, "word_bits": word_bits,
             "endian": endian}
    _refuse_options(chosen, given)
    options = {k: ((_C_OPTIONS | _MEMORY_OPTIONS)[k] if v is None else v)
               for k, v in given.items()}
    if not isinstance(options["name"], str):
        raise TypeError(f"name must be a str, not {type(options['name']).__name__}")
    if options["c_type"] not in C_TYPES:
        raise ValueError(f"c_type: {options['c_type']!r} is not one of {', '.join(C_TYPES)}")
    bits = _checks.word_bits(options["word_bits"])
    order = _checks.endian(options["endian"])
    s = tables.settings
    gammas = tables.gamma if isinstance(tables.gamma, tuple) else (tables.gamma,)
    try:
        return _native.render(tables.gclk, s.get("double_fre"), s["frame_fre"],
                              s["refresh_fre"], [float(_checks.single(g)) for g in gammas],
                              s["merge_bit"], s["delta"], chosen, options["name"],
                              options["c_type"], _checks.flag("hex", options["hex"]), bits,
                              order)
    except ValueError as error:
        # The tool's advice names its option; here it is the keyword.
        raise ValueError(str(error).replace("--word-bits 32", "word_bits=32")) from None


def render(tables: Any, format: Any, name: Any = None, c_type: Any = None, hex: Any = None,
           word_bits: Any = None, endian: Any = None) -> str:
    """The text the tool writes for `tables`' settings in `format` (any format but
    "bin", whose bytes render_bytes() gives)."""
    if format == "bin":
        raise ValueError("format 'bin' is bytes, not text: use to_bin() or write()")
    return render_bytes(tables, format, name=name, c_type=c_type, hex=hex, word_bits=word_bits,
                        endian=endian).decode("ascii")


def write_bytes(path: Any, data: bytes) -> None:
    """`data` written to `path` with the tool's file writer (OSError on failure)."""
    _native.write_file(_path_text(path), data)


def write_text(path: Any, text: str) -> None:
    """`text` written to `path` with the tool's file writer (OSError on failure)."""
    write_bytes(path, text.encode("ascii"))


def write(tables: Any, path: Any, format: Any = None, **options: Any) -> None:
    """`tables` written to `path` as ``gclkgamma -o path`` writes them: the format from
    the extension unless `format` says, `options` as render_bytes() takes them."""
    if format is None:
        chosen = format_for_path(path)
        _refuse_options(chosen, options, f"write: {_path_text(path)!r}: ")
    else:
        chosen = _format_name(format)
    write_bytes(path, render_bytes(tables, chosen, **options))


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
