"""compute(): one set of settings in, a Tables object out."""

from __future__ import annotations

import math
from types import MappingProxyType
from typing import Any, Mapping

import numpy as np

from . import _checks
from . import _formats
from . import _gclkgamma as _native

_COLUMN = {name: k for k, name in enumerate(_native.FIGURE_COLUMNS)}

# The figures of a result table, in the order rows and reprs list them.  Those
# that name a code are None when there is no such code (a table that never
# falls has no first fall).
FIGURE_NAMES = (
    "entries",
    "distinct_levels",
    "minimum",
    "maximum",
    "smallest_step",
    "smallest_step_at",
    "largest_step",
    "largest_step_at",
    "first_above_zero",
    "falls",
    "first_fall_at",
    "out_of_range",
    "first_out_of_range_at",
)

_CODE_FIGURES = ("smallest_step_at", "largest_step_at", "first_above_zero", "first_fall_at",
                 "first_out_of_range_at")
_VALUE_FIGURES = ("minimum", "maximum", "smallest_step", "largest_step")


def figure_columns(figures: np.ndarray,
                   hidden: np.ndarray | None = None) -> dict[str, tuple[np.ndarray, np.ndarray]]:
    """The figures of compute_rows' rows as columns: for each name, the values and a
    mask of the rows where the figure is missing (None).  A figure that names a code
    is missing when there is no such code, the extremes when the table is empty, the
    steps with fewer than two entries, and every figure in the `hidden` rows."""
    rows = figures.shape[0]
    hidden = np.zeros(rows, dtype=bool) if hidden is None else hidden
    entries = figures[:, _COLUMN["entries"]]
    out: dict[str, tuple[np.ndarray, np.ndarray]] = {}
    for name in FIGURE_NAMES:
        values = figures[:, _COLUMN[name]]
        if name in _CODE_FIGURES:
            missing = values < 0
        elif name in ("minimum", "maximum"):
            missing = entries == 0
        elif name in ("smallest_step", "largest_step"):
            missing = entries < 2
        else:
            missing = np.zeros(rows, dtype=bool)
        out[name] = (values, missing | hidden)
    return out


def figure_dicts(columns: Mapping[str, tuple[np.ndarray, np.ndarray]]) -> list[dict[str, Any]]:
    """figure_columns() as one dict of Python values per row."""
    lists = {name: (values.tolist(), missing.tolist()) for name, (values, missing) in columns.items()}
    rows = len(next(iter(lists.values()))[0]) if lists else 0
    return [{name: (None if missing[r] else values[r]) for name, (values, missing) in lists.items()}
            for r in range(rows)]


def error_text(code: int) -> str:
    """The library's sentence for a validation code (0 usable, 1 gamma, 2 real gray
    level, 3 bit depth)."""
    return _native.error_text(_checks.int32("code", code))


class SettingsError(ValueError):
    """Settings the library rejects (a validation code other than 0).

    ``code`` is the library's code (1: gamma exponent, 2: real gray level, 3: bit
    depth), ``sentence`` the library's sentence for it (:func:`error_text`), ``channel``
    the channel ("red", "green", "blue") whose gamma was refused when gamma was a
    sequence of three (else None), ``settings`` the arguments and
    ``real_gray_level``, ``gray_level_bit`` the values the library derived.  The
    message names the parameter, its value and the accepted range.
    """

    def __init__(self, message: str, *, code: int, settings: Mapping[str, Any],
                 real_gray_level: int, gray_level_bit: int, channel: str | None = None,
                 nearest: list[dict[str, Any]] | None = None):
        super().__init__(message)
        self.code = code
        self.sentence = _native.error_text(code)
        self.channel = channel
        self.settings = dict(settings)
        self.real_gray_level = real_gray_level
        self.gray_level_bit = gray_level_bit
        # For a refused real gray level: the nearest accepted value of each timing
        # parameter with the others unchanged ({"parameter", "at_most", "value"}).
        self.nearest = list(nearest or [])


def describe_rejection(code: int, *, gclk: int, frame_fre: int, refresh_fre: int, gamma: float,
                       bits: int, level: int, channel: str | None = None) -> str:
    """One sentence naming what the library refused, its value and the accepted range: the
    tool's, with the module's argument names."""
    index = -1 if channel is None else _checks.CHANNELS.index(channel)
    text = "nan" if math.isnan(gamma) else repr(gamma)
    return _native.rejection_text(code, gclk, frame_fre, refresh_fre, gamma, text, bits, level,
                                  index)


def _frozen(array: np.ndarray) -> np.ndarray:
    array.setflags(write=False)
    return array


def _table_property(index: int, doc: str) -> property:
    def get(self: "Tables") -> np.ndarray:
        return self._tables[index]
    return property(get, doc=doc)


def _figure_property(name: str, doc: str) -> property:
    def get(self: "Tables") -> Any:
        if self.channels == 1:
            return self._figure_rows()[0][name]
        return tuple(f[name] for f in self._figure_rows())
    return property(get, doc=doc + "\n\nA tuple (red, green, blue) when gamma was a sequence of three.")


class Tables:
    """The derived values, the four tables and the figures of one computation.

    The tables are read-only numpy int32 arrays of shape (256,), or (3, 256) when
    gamma was a sequence of three (rows red, green, blue).  ``cutoff`` and
    ``result`` have no entries (shape (0,) or (3, 0)) when the cutoff stage
    refused the settings, which only ``force=True`` lets through.  The figures
    (``distinct_levels``, ``falls`` ...) describe the result table, as the tool's
    ``--summary`` does; with three channels each is a tuple of three.
    """

    __slots__ = ("_settings", "_gclk", "_code", "_real_gray_level", "_gray_level_bit", "_tables",
                 "_raw_figures", "_figures", "channels")

    def __init__(self, settings: Mapping[str, Any], gclk: int, figures: np.ndarray,
                 tables: np.ndarray):
        channels = figures.shape[0]
        rows = figures.tolist()  # Python ints, cheaper to read than numpy scalars
        set_ = object.__setattr__
        set_(self, "channels", channels)
        set_(self, "_settings", MappingProxyType(dict(settings)))
        set_(self, "_gclk", gclk)
        set_(self, "_code", tuple(row[_COLUMN["code"]] for row in rows))
        set_(self, "_real_gray_level", rows[0][_COLUMN["real_gray_level"]])
        set_(self, "_gray_level_bit", rows[0][_COLUMN["gray_level_bit"]])
        # The figures as Python values are made on first use: most callers
        # only want the tables, and making them costs more than the computation.
        set_(self, "_raw_figures", figures)
        set_(self, "_figures", None)
        arrays = []
        for k, length_column in enumerate(("standard_entries", "optimized_entries",
                                           "cutoff_entries", "entries")):
            lengths = {row[_COLUMN[length_column]] for row in rows}
            if len(lengths) != 1:
                raise RuntimeError("gclkgamma: the channels' tables differ in length")
            length = lengths.pop()
            own = np.array(tables[0, k, :length] if channels == 1 else tables[:, k, :length])
            arrays.append(_frozen(own))
        set_(self, "_tables", tuple(arrays))

    def _figure_rows(self) -> tuple[dict[str, Any], ...]:
        """The figures, one dict per channel, made on first use."""
        if self._figures is None:
            object.__setattr__(self, "_figures",
                               tuple(figure_dicts(figure_columns(self._raw_figures))))
        return self._figures

    def __setattr__(self, name: str, value: object) -> None:
        raise AttributeError(f"Tables objects are read-only (cannot set {name!r})")

    def __delattr__(self, name: str) -> None:
        raise AttributeError(f"Tables objects are read-only (cannot delete {name!r})")

    standard = _table_property(0, """The standard gamma curve: entry i is the real gray level times
(i/255)^gamma, in gray-level counts (0 .. real_gray_level), as the library rounds it.""")
    optimized = _table_property(1, """The optimized curve: the standard curve with every repeated
neighbour (at the dark end, where one input step is worth less than a count) and every inner
entry after it lifted by one more count, so neighbouring inner entries never coincide; entry 0
is 0, entry 255 the standard curve's; then the delta added to codes 1..254.""")
    cutoff = _table_property(2, """The cutoff table: each optimized entry raised by the number of values
taken so far from the bit-reversed scan order of the 2^gray_level_bit slots of a frame (past its
first real_gray_level + 1 values), a value being taken while it lies below that raised entry.
No entries when the cutoff stage refused (a real gray level above 65536 or negative).""")
    result = _table_property(3, """The result table, what the library hands a host: each cutoff entry
shifted left by 16 - gray_level_bit, a 16-bit value per input code.""")

    @property
    def settings(self) -> Mapping[str, Any]:
        """The arguments of the computation (gclk or double_fre, frame_fre, refresh_fre,
        gamma, merge_bit, delta), as a read-only mapping: ``compute(**t.settings)``
        computes it again."""
        return self._settings

    @property
    def gclk(self) -> int:
        """The GCLK count computed with: gclk, or the count double_fre stands for."""
        return self._gclk

    @property
    def gamma(self) -> float | tuple[float, float, float]:
        """The gamma exponent as given (the library computes with its nearest
        single-precision value, ``numpy.float32(gamma)``)."""
        return self._settings["gamma"]

    @property
    def code(self) -> int | tuple[int, int, int]:
        """The library's validation code: 0 usable, 1 gamma exponent, 2 real gray level,
        3 bit depth.  Not 0 only with force=True.  A tuple of three with three channels."""
        return self._code[0] if self.channels == 1 else self._code

    @property
    def accepted(self) -> bool:
        """Whether the library accepts the settings (every channel's code is 0)."""
        return all(c == 0 for c in self._code)

    @property
    def real_gray_level(self) -> int:
        """refresh_fre * gclk / frame_fre - 1: the GCLK counts a frame gives a pixel."""
        return self._real_gray_level

    @property
    def gray_level_bit(self) -> int:
        """The bit depth of the real gray level: the smallest of 11..16 bits that holds it."""
        return self._gray_level_bit

    @property
    def figures(self) -> dict[str, Any]:
        """All the figures of the result table as a dict (values as the properties give)."""
        return {name: getattr(self, name) for name in FIGURE_NAMES}

    entries = _figure_property("entries", "Entries of the result table: 256, or 0 when the cutoff "
                               "stage refused.")
    distinct_levels = _figure_property("distinct_levels", "How many different values the result "
                                       "table holds.")
    minimum = _figure_property("minimum", "The smallest entry of the result table (None if empty).")
    maximum = _figure_property("maximum", "The largest entry of the result table (None if empty).")
    smallest_step = _figure_property("smallest_step", "The smallest step result[i] - result[i-1] "
                                     "(None with fewer than two entries).")
    smallest_step_at = _figure_property("smallest_step_at", "The code i of the smallest step (the "
                                        "first if several).")
    largest_step = _figure_property("largest_step", "The largest step result[i] - result[i-1].")
    largest_step_at = _figure_property("largest_step_at", "The code i of the largest step (the "
                                       "first if several).")
    first_above_zero = _figure_property("first_above_zero", "The first code whose result is above "
                                        "0 (None if none is).")
    falls = _figure_property("falls", "How many times the result table falls: the codes i with "
                             "result[i] < result[i-1] (0 if it never does).")
    first_fall_at = _figure_property("first_fall_at", "The first code at which the table falls "
                                     "(None if it never does).")
    out_of_range = _figure_property("out_of_range", "How many result entries lie outside "
                                    "0..65535, which a 16-bit register cannot hold.")
    first_out_of_range_at = _figure_property("first_out_of_range_at", "The first code whose "
                                             "result lies outside 0..65535 (None if none).")

    # The tool's formats, written by the same report code as the tool: the same
    # bytes as ``gclkgamma --format ...`` on the same settings (with --force for
    # settings the library rejects).

    def to_text(self, format: str = "table", *, name: Any = None, c_type: Any = None,
                hex: Any = None, word_bits: Any = None, endian: Any = None) -> str:
        """The tables in one of the tool's text formats (``FORMATS`` but "bin":
        "table", "csv", "json", "c", "values", "mem", "coe", "mif", "ihex",
        "vhdl").  The C header takes ``name``, ``c_type`` and ``hex``, the memory
        formats ``word_bits`` and ihex ``endian``; an option the format does not
        take is a ValueError, as the tool refuses it."""
        return _formats.render(self, format, name=name, c_type=c_type, hex=hex,
                               word_bits=word_bits, endian=endian)

    def to_csv(self) -> str:
        """The tool's ``--format csv``: code and the four tables, one row per code."""
        return _formats.render(self, "csv")

    def to_json(self) -> str:
        """The tool's ``--format json``: settings, derived values and the four tables."""
        return _formats.render(self, "json")

    def to_c_header(self, name: str = "gclkgamma_table", c_type: str = "int32_t",
                    hex: bool = False) -> str:
        """The tool's ``--format c``: a C header with the 256 result values as
        ``static const <c_type> <name>[256]`` (three channels: name_r, name_g,
        name_b), in hexadecimal with ``hex=True``.  ValueError, with the tool's
        message, for a name that is not a usable C identifier or a type that cannot
        hold an entry (``c_type`` "int32_t", "uint16_t" or "uint32_t")."""
        return _formats.render(self, "c", name=name, c_type=c_type, hex=hex)

    def to_values(self) -> str:
        """The tool's ``--format values``: the result values, one line per code."""
        return _formats.render(self, "values")

    # The memory formats: the result table as the words an FPGA's block RAM or a
    # microcontroller's flash is loaded with.

    def _memory(self, kind: str, word_bits: Any, endian: Any = None) -> bytes:
        bits = _checks.word_bits(word_bits)
        order = None if endian is None else _checks.endian(endian)
        return _formats.render_bytes(self, kind, word_bits=bits, endian=order)

    def to_mem(self, *, word_bits: Any = 16) -> str:
        """The result table for Verilog's $readmemh: one hexadecimal word a line,
        ``//`` comments naming the command, settings, layout and word width.  Three
        channels stand red, green, blue at addresses 0..255, 256..511, 512..767.
        ValueError when a word of ``word_bits`` (16 or 32) cannot hold an entry."""
        return self._memory("mem", word_bits).decode("ascii")

    def to_coe(self, *, word_bits: Any = 16) -> str:
        """A Xilinx coefficient file (radix 16, the words comma-separated, ``;``
        comments), laid out as to_mem()."""
        return self._memory("coe", word_bits).decode("ascii")

    def to_mif(self, *, word_bits: Any = 16) -> str:
        """An Intel (Altera) memory initialization file (DEPTH, WIDTH, hexadecimal
        addresses and data, ``--`` comments), laid out as to_mem()."""
        return self._memory("mif", word_bits).decode("ascii")

    def to_ihex(self, *, word_bits: Any = 16, endian: Any = "little") -> str:
        """The words' bytes (``endian`` "little" or "big") from address 0 as Intel HEX
        records of 16 bytes, laid out as to_mem()."""
        return self._memory("ihex", word_bits, _checks.endian(endian)).decode("ascii")

    def to_bin(self, *, word_bits: Any = 16, endian: Any = "little") -> bytes:
        """The words' bytes (``endian`` "little" or "big"), nothing else, laid out as
        to_mem()."""
        return self._memory("bin", word_bits, _checks.endian(endian))

    def to_vhdl(self, *, word_bits: Any = 16) -> str:
        """A VHDL package ``gclkgamma_table_pkg`` with the constant ``gclkgamma_table``
        (three channels: ``gclkgamma_table_r``, ``_g``, ``_b``) of std_logic_vector
        words, ``--`` comments."""
        return self._memory("vhdl", word_bits).decode("ascii")

    def write(self, path: Any, format: str | None = None, *, name: Any = None,
              c_type: Any = None, hex: Any = None, word_bits: Any = None,
              endian: Any = None) -> None:
        """Writes the tables to `path` as ``gclkgamma -o path`` does: the format from
        the extension (.csv, .json, .h or .c, .txt for values, .mem, .coe, .mif,
        .hex or .ihex, .bin, .vhd or .vhdl; any other: the table) unless ``format``
        is given, byte for byte what the to_...() methods give.  ``name``,
        ``c_type`` and ``hex`` apply to the C header, ``word_bits`` (default 16) to
        the memory formats, ``endian`` (default "little") to .hex, .ihex and .bin;
        any other use is a ValueError, as the tool's.  Written through the tool's
        file writer (a regular file is replaced whole, keeping its mode, never left
        half-written); OSError with the tool's message when it cannot be written,
        and nothing written when the tool would write nothing (ValueError)."""
        _formats.write(self, path, format, name=name, c_type=c_type, hex=hex,
                       word_bits=word_bits, endian=endian)

    def __repr__(self) -> str:
        s = self._settings
        timing = ", ".join(f"{k}={v!r}" for k, v in s.items())
        code = self.code
        parts = [f"code {code}", f"real gray level {self._real_gray_level} "
                 f"({self._gray_level_bit} bits)"]
        for k, f in enumerate(self._figure_rows()):
            prefix = "" if self.channels == 1 else f"{_checks.CHANNELS[k]}: "
            if f["entries"] == 0:
                parts.append(prefix + "no result (the cutoff stage refused)")
                continue
            text = (f"{prefix}result {f['minimum']}..{f['maximum']}, "
                    f"{f['distinct_levels']} distinct levels, ")
            count = f["falls"]
            text += f"falls {count} time{'' if count == 1 else 's'}" if count else "never falls"
            if f["out_of_range"]:
                text += f", {f['out_of_range']} outside 0..65535"
            parts.append(text)
        return f"gclkgamma.Tables({timing}; " + "; ".join(parts) + ")"


def settings_rows(gclk: int, frame_fre: int, refresh_fre: int, gammas: tuple[float, ...],
                  merge_bit: int, delta: int) -> tuple[np.ndarray, np.ndarray]:
    """The arrays compute_rows takes, one row per gamma."""
    ints = np.array([[gclk, frame_fre, refresh_fre, merge_bit, delta]] * len(gammas),
                    dtype=np.int32)
    doubles = np.array(gammas, dtype=np.float64)
    if all(abs(g) < 3e38 for g in gammas):  # no overflow to infinity possible
        singles = doubles.astype(np.float32)
    else:
        with np.errstate(over="ignore"):
            singles = doubles.astype(np.float32)
    return ints, singles


def compute(*, gclk: Any = None, double_fre: Any = None, frame_fre: Any, refresh_fre: Any,
            gamma: Any = 3.0, merge_bit: Any = 0, delta: Any = 0, force: Any = False) -> Tables:
    """Computes the tables of one set of settings.

    Exactly one of ``gclk`` (grayscale-clock cycles per refresh period) and
    ``double_fre`` (a frequency multiple 1, 2, 4 or 8, standing for a GCLK of
    1024, 512, 256 or 128).  ``frame_fre``: frames per second; ``refresh_fre``:
    times per second the driver scans a frame out; ``gamma``: the exponent, a
    real number or a sequence of three (red, green, blue), which gives tables of
    3 x 256; ``merge_bit``: low bits of the scan order kept together (0, 1, 2,
    other 3); ``delta``: counts added to codes 1..254 of the optimized curve.
    Integers must be ints (bool refused) within -2147483648..2147483647.

    Raises :class:`SettingsError` for settings the library rejects, unless
    ``force`` is true: then the tables are computed anyway and ``code`` says what
    the library thought of them.  TypeError or ValueError for an argument that is
    not one the library can take.  The GIL is released while the tables are
    computed; any number of threads may call this at once.
    """
    given = _checks.one_of_gclk("compute", gclk, double_fre)
    if given == "gclk":
        gclk_count = _checks.int32("gclk", gclk)
        timing: dict[str, Any] = {"gclk": gclk_count}
    else:
        multiple = _checks.double_fre("double_fre", double_fre)
        gclk_count = _native.gclk_from_double_fre(multiple)
        timing = {"double_fre": multiple}
    timing["frame_fre"] = _checks.int32("frame_fre", frame_fre)
    timing["refresh_fre"] = _checks.int32("refresh_fre", refresh_fre)
    gamma_value = _checks.gamma(gamma)
    timing["gamma"] = gamma_value
    timing["merge_bit"] = _checks.int32("merge_bit", merge_bit)
    timing["delta"] = _checks.int32("delta", delta)
    forced = _checks.flag("force", force)

    gammas = gamma_value if isinstance(gamma_value, tuple) else (gamma_value,)
    ints, singles = settings_rows(gclk_count, timing["frame_fre"], timing["refresh_fre"], gammas,
                                  timing["merge_bit"], timing["delta"])
    figures, tables = _native.compute_rows(ints, singles, 1, True)

    if not forced:
        for k, row in enumerate(figures):
            code = int(row[_COLUMN["code"]])
            if code == 0:
                continue
            channel = _checks.CHANNELS[k] if len(gammas) == 3 and code == 1 else None
            level = int(row[_COLUMN["real_gray_level"]])
            bits = int(row[_COLUMN["gray_level_bit"]])
            message = describe_rejection(code, gclk=gclk_count, frame_fre=timing["frame_fre"],
                                         refresh_fre=timing["refresh_fre"], gamma=gammas[k],
                                         bits=bits, level=level, channel=channel)
            raise SettingsError(
                f"{message} (code {code}: {_native.error_text(code)} Pass force=True to compute "
                f"anyway.)", code=code, settings=timing, real_gray_level=level,
                gray_level_bit=bits, channel=channel,
                nearest=_native.nearest_accepted(gclk_count, timing["frame_fre"],
                                                 timing["refresh_fre"]) if code == 2 else None)
    return Tables(timing, gclk_count, figures, tables)
