"""Type hints of gclkgamma: gamma-correction tables of grayscale-clock LED display drivers."""

import os
from typing import Any, Iterable, Literal, Mapping, Sequence, Union, overload

import numpy as np
import numpy.typing as npt

__version__: str
TABLE_SIZE: int
FIGURE_NAMES: tuple[str, ...]
FORMATS: tuple[str, ...]
"""The tool's --format names: "table", "csv", "json", "c", "values", "mem", "coe",
"mif", "ihex", "bin", "vhdl"."""
MAX_ROWS: int
"""The most settings a sweep takes: 2^40, as the tool's sweep."""
MAX_THREADS: int
"""The most threads a sweep computes on: 1024, as the tool's --jobs."""

_Int = Union[int, np.integer[Any]]
_Real = Union[float, int, np.floating[Any], np.integer[Any]]
_Gamma = Union[_Real, Sequence[_Real], npt.NDArray[np.floating[Any]]]
_IntRange = Union[_Int, Iterable[_Int]]
_RealRange = Union[_Real, Iterable[_Real]]
_Table = npt.NDArray[np.int32]

class SettingsError(ValueError):
    """Settings the library rejects (a validation code other than 0)."""

    code: int
    """The library's code: 1 gamma exponent, 2 real gray level, 3 bit depth."""
    sentence: str
    """The library's sentence for the code (error_text(code))."""
    channel: str | None
    """"red", "green" or "blue" when that channel's gamma was refused, else None."""
    settings: dict[str, Any]
    """The arguments compute() was given (without force)."""
    real_gray_level: int
    gray_level_bit: int
    nearest: list[dict[str, Any]]
    """For a refused real gray level: the nearest accepted value of each timing parameter
    with the others unchanged, {"parameter": "gclk" | "refresh_fre" | "frame_fre",
    "at_most": bool, "value": int}."""

class Tables:
    """The derived values, the four tables and the figures of one computation.

    Tables are read-only numpy int32 arrays of shape (256,), or (3, 256) when gamma
    was a sequence of three; cutoff and result have no entries when the cutoff stage
    refused (only with force=True).  With three channels each figure and the code are
    tuples (red, green, blue).
    """

    channels: int
    """1, or 3 when gamma was a sequence of three."""

    @property
    def standard(self) -> _Table:
        """The standard gamma curve: real_gray_level * (i/255)^gamma in gray-level counts."""
    @property
    def optimized(self) -> _Table:
        """The standard curve with every repeated neighbour and every inner entry after
        it lifted by one more count, so neighbouring inner entries never coincide (entry 0
        is 0, entry 255 the standard curve's); then the delta added to codes 1..254."""
    @property
    def cutoff(self) -> _Table:
        """Each optimized entry raised by the number of values taken so far from the
        bit-reversed scan order of the 2^gray_level_bit slots (past its first
        real_gray_level + 1), a value taken while below that raised entry (no entries
        when the cutoff stage refused)."""
    @property
    def result(self) -> _Table:
        """What the library hands a host: each cutoff entry shifted left by
        16 - gray_level_bit, a 16-bit value per input code."""
    @property
    def settings(self) -> Mapping[str, Any]:
        """The arguments (gclk or double_fre, frame_fre, refresh_fre, gamma, merge_bit,
        delta): compute(**t.settings) computes the same tables again."""
    @property
    def gclk(self) -> int:
        """The GCLK count computed with (the count double_fre stands for, if given)."""
    @property
    def gamma(self) -> float | tuple[float, float, float]:
        """The gamma exponent as given; the library computes with numpy.float32(gamma)."""
    @property
    def code(self) -> int | tuple[int, int, int]:
        """0 usable, 1 gamma exponent, 2 real gray level, 3 bit depth (not 0 only with force)."""
    @property
    def accepted(self) -> bool:
        """Whether every channel's code is 0."""
    @property
    def real_gray_level(self) -> int:
        """refresh_fre * gclk / frame_fre - 1: the GCLK counts a frame gives a pixel."""
    @property
    def gray_level_bit(self) -> int:
        """The smallest of 11..16 bits that holds the real gray level."""
    @property
    def figures(self) -> dict[str, Any]:
        """Every figure below, by name."""
    @property
    def entries(self) -> int | tuple[int, int, int]:
        """Entries of the result table: 256, or 0 when the cutoff stage refused."""
    @property
    def distinct_levels(self) -> int | tuple[int, int, int]:
        """How many different values the result table holds."""
    @property
    def minimum(self) -> int | None | tuple[int | None, int | None, int | None]:
        """The smallest result entry (None if there are none)."""
    @property
    def maximum(self) -> int | None | tuple[int | None, int | None, int | None]:
        """The largest result entry (None if there are none)."""
    @property
    def smallest_step(self) -> int | None | tuple[int | None, int | None, int | None]:
        """The smallest result[i] - result[i-1]."""
    @property
    def smallest_step_at(self) -> int | None | tuple[int | None, int | None, int | None]:
        """The code i of the smallest step (the first if several)."""
    @property
    def largest_step(self) -> int | None | tuple[int | None, int | None, int | None]:
        """The largest result[i] - result[i-1]."""
    @property
    def largest_step_at(self) -> int | None | tuple[int | None, int | None, int | None]:
        """The code i of the largest step (the first if several)."""
    @property
    def first_above_zero(self) -> int | None | tuple[int | None, int | None, int | None]:
        """The first code whose result is above 0 (None if none is)."""
    @property
    def falls(self) -> int | tuple[int, int, int]:
        """How many times the result falls: the codes i with result[i] < result[i-1]
        (0 if it never does)."""
    @property
    def first_fall_at(self) -> int | None | tuple[int | None, int | None, int | None]:
        """The first code at which the result falls (None if it never does)."""
    @property
    def out_of_range(self) -> int | tuple[int, int, int]:
        """How many result entries lie outside 0..65535."""
    @property
    def first_out_of_range_at(self) -> int | None | tuple[int | None, int | None, int | None]:
        """The first code whose result lies outside 0..65535 (None if none)."""
    def to_text(self, format: str = "table", *, name: str | None = None,
                c_type: Literal["int32_t", "uint16_t", "uint32_t"] | None = None,
                hex: bool | None = None, word_bits: Literal[16, 32] | None = None,
                endian: Literal["little", "big"] | None = None) -> str:
        """The tables in one of FORMATS but "bin", byte for byte as the tool writes
        them (ValueError for an option the format does not take)."""
    def to_csv(self) -> str:
        """The tool's --format csv."""
    def to_json(self) -> str:
        """The tool's --format json."""
    def to_c_header(self, name: str = "gclkgamma_table",
                    c_type: Literal["int32_t", "uint16_t", "uint32_t"] = "int32_t",
                    hex: bool = False) -> str:
        """The tool's --format c with --c-name, --c-type and --hex (ValueError with the
        tool's message for a name or type it refuses)."""
    def to_values(self) -> str:
        """The tool's --format values: the result values, one line per code."""
    def to_mem(self, *, word_bits: int = 16) -> str:
        """The result table for Verilog's $readmemh (three channels: red, green, blue
        at addresses 0, 256, 512); ValueError when a word cannot hold an entry."""
    def to_coe(self, *, word_bits: int = 16) -> str:
        """A Xilinx coefficient file, laid out as to_mem()."""
    def to_mif(self, *, word_bits: int = 16) -> str:
        """An Intel (Altera) memory initialization file, laid out as to_mem()."""
    def to_ihex(self, *, word_bits: int = 16, endian: Literal["little", "big"] = "little") -> str:
        """The words' bytes as Intel HEX from address 0, laid out as to_mem()."""
    def to_bin(self, *, word_bits: int = 16, endian: Literal["little", "big"] = "little") -> bytes:
        """The words' bytes, laid out as to_mem()."""
    def to_vhdl(self, *, word_bits: int = 16) -> str:
        """A VHDL package gclkgamma_table_pkg with the constant gclkgamma_table
        (three channels: gclkgamma_table_r, _g, _b)."""
    def write(self, path: str | os.PathLike[str], format: str | None = None, *,
              name: str | None = None,
              c_type: Literal["int32_t", "uint16_t", "uint32_t"] | None = None,
              hex: bool | None = None, word_bits: Literal[16, 32] | None = None,
              endian: Literal["little", "big"] | None = None) -> None:
        """Writes to path as gclkgamma -o path does: the format from the extension
        (.csv, .json, .h/.c, .txt, .mem, .coe, .mif, .hex/.ihex, .bin, .vhd/.vhdl;
        any other: the table) unless given, byte for byte the to_...() methods'
        bytes, through the tool's careful file writer (OSError on failure)."""

class Sweep:
    """A sweep's rows held column-wise (numpy arrays)."""

    def __len__(self) -> int: ...
    @property
    def names(self) -> tuple[str, ...]:
        """The column names, in the order of a row."""
    @property
    def columns(self) -> dict[str, npt.NDArray[Any]]:
        """Each column as a numpy array; the figures masked where missing."""
    def to_frame(self, copy: bool = True) -> Any:
        """A pandas DataFrame (figures as nullable Int32/Int64 columns); copy=False
        shares the columns with the Sweep."""
    def to_dicts(self) -> list[dict[str, Any]]:
        """A list of dicts of Python values (None for a missing figure)."""
    def to_csv(self) -> str:
        """The tool's sweep --format csv."""
    def to_json(self) -> str:
        """The tool's sweep --format json."""
    def write(self, path: str | os.PathLike[str], format: str | None = None) -> None:
        """Written as the tool's sweep -o path writes it (JSON for .json, else CSV)."""

def compute(
    *,
    gclk: _Int | None = None,
    double_fre: _Int | None = None,
    frame_fre: _Int,
    refresh_fre: _Int,
    gamma: _Gamma = 3.0,
    merge_bit: _Int = 0,
    delta: _Int = 0,
    force: bool = False,
) -> Tables:
    """The tables of one set of settings; exactly one of gclk and double_fre (1, 2, 4, 8).

    Raises SettingsError for settings the library rejects unless force is true,
    TypeError or ValueError for arguments it cannot take.  Releases the GIL while
    computing; safe from any number of threads."""

@overload
def sweep(
    *,
    gclk: _IntRange | None = None,
    double_fre: _IntRange | None = None,
    frame_fre: _IntRange,
    refresh_fre: _IntRange,
    gamma: _RealRange = 3.0,
    merge_bit: _IntRange = 0,
    delta: _IntRange = 0,
    force: bool = False,
    keep_rejected: bool = False,
    tables: bool = False,
    as_frame: Literal[False],
    threads: int | None = None,
) -> list[dict[str, Any]]: ...
@overload
def sweep(
    *,
    gclk: _IntRange | None = None,
    double_fre: _IntRange | None = None,
    frame_fre: _IntRange,
    refresh_fre: _IntRange,
    gamma: _RealRange = 3.0,
    merge_bit: _IntRange = 0,
    delta: _IntRange = 0,
    force: bool = False,
    keep_rejected: bool = False,
    tables: bool = False,
    as_frame: bool | None = None,
    threads: int | None = None,
) -> Any:
    """The figures of the cartesian product of the settings (gclk or double_fre,
    frame_fre, refresh_fre, gamma, merge_bit, delta; the last varying fastest),
    computed in parallel C++ threads with the GIL released (at most MAX_ROWS rows,
    threads 1..MAX_THREADS; Ctrl-C raises KeyboardInterrupt within milliseconds).
    Rejected rows are left out unless keep_rejected.  A pandas DataFrame if pandas
    is importable (or as_frame=True), else a Sweep; a list of dicts with
    as_frame=False."""

def sweep_rows(
    *,
    gclk: _IntRange | None = None,
    double_fre: _IntRange | None = None,
    frame_fre: _IntRange,
    refresh_fre: _IntRange,
    gamma: _RealRange = 3.0,
    merge_bit: _IntRange = 0,
    delta: _IntRange = 0,
    force: bool = False,
    keep_rejected: bool = False,
    tables: bool = False,
    threads: int | None = None,
) -> Sweep:
    """sweep()'s rows as a Sweep (numpy columns), whatever is installed."""

def sweep_text(rows: Any, format: Literal["csv", "json"] = "csv") -> str:
    """A sweep's rows (Sweep, DataFrame or list of dicts) as the tool's sweep writes them."""

def write_sweep(rows: Any, path: str | os.PathLike[str], format: str | None = None) -> None:
    """A sweep's rows written to path as the tool's sweep -o path does."""

def plot(tables: Tables | Iterable[Tables], ax: Any = None, log: bool = False) -> Any:
    """Draws the result tables and the ideal curve 65536 (i/255)^gamma on matplotlib
    Axes (a new figure if ax is None) and returns the Axes."""

def error_text(code: int) -> str:
    """The library's sentence for a validation code."""

def advise(
    *,
    frame_fre: int | Sequence[int],
    scan_lines: int,
    max_gclk_mhz: float | str,
    min_refresh: int = 960,
    max_refresh: int = 7680,
    refresh_step: int | None = None,
    gclk: str | int | range | Sequence[int] = "16:1024",
    merge_bit: str | int | range | Sequence[int] = "0:3",
    delta: int = 0,
    gamma: float | Sequence[float] = 3.0,
    dark_codes: int = 32,
    top: int = 10,
    line_overhead: int = 0,
    as_frame: bool | None = None,
    threads: int | None = None,
) -> Any:
    """The timings with the smoothest dark end within a clock limit, ranked as the
    tool's advise ranks them: a DataFrame with pandas, else a list of dicts."""

def advise_text(
    *,
    frame_fre: int | Sequence[int],
    scan_lines: int,
    max_gclk_mhz: float | str,
    min_refresh: int = 960,
    max_refresh: int = 7680,
    refresh_step: int | None = None,
    gclk: str | int | range | Sequence[int] = "16:1024",
    merge_bit: str | int | range | Sequence[int] = "0:3",
    delta: int = 0,
    gamma: float | Sequence[float] = 3.0,
    dark_codes: int = 32,
    top: int = 10,
    line_overhead: int = 0,
    format: Literal["table", "csv", "json"] = "table",
    threads: int | None = None,
) -> str:
    """The text gclkgamma advise --format FORMAT writes for the same limits."""
