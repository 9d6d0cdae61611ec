"""Checking the arguments of compute() and sweep() before anything reaches C++.

Integers must be Python or numpy integers (bool refused: ``gclk=True`` is a
slip, not a GCLK count of 1) within the signed 32-bit range the library takes;
a gamma exponent must be a real number; everything else is refused with a
TypeError or ValueError that names the parameter, the value and what is
accepted.
"""

from __future__ import annotations

import numbers
import operator

import numpy as np

from . import _gclkgamma as _native

INT32_MIN = -(2**31)
INT32_MAX = 2**31 - 1
INT32_RANGE = f"{INT32_MIN}..{INT32_MAX}"

# The frequency multiples of doubleFre(), as the tool, its settings files and
# the page take them (src/shell/double_fre.h).
DOUBLE_FRE_MULTIPLES = _native.DOUBLE_FRE_MULTIPLES

CHANNELS = ("red", "green", "blue")


def _type_name(value: object) -> str:
    return type(value).__name__


def int32(name: str, value: object) -> int:
    """`value` as a Python int, if it is an integer within int32."""
    if isinstance(value, (bool, np.bool_)):
        raise TypeError(f"{name} must be an int, not bool ({value!r})")
    if isinstance(value, np.ndarray) and value.ndim == 0:
        value = value[()]
    try:
        number = operator.index(value)
    except TypeError:
        raise TypeError(f"{name} must be an int, not {_type_name(value)} ({value!r})") from None
    if not INT32_MIN <= number <= INT32_MAX:
        raise ValueError(f"{name}: {number} is outside the accepted range {INT32_RANGE}")
    return number


def double_fre(name: str, value: object) -> int:
    """A frequency multiple: 1, 2, 4 or 8."""
    multiple = int32(name, value)
    if multiple not in DOUBLE_FRE_MULTIPLES:
        raise ValueError(f"{name}: {multiple} is not one of {_native.DOUBLE_FRE_LIST}")
    return multiple


def real(name: str, value: object) -> float:
    """`value` as a Python float, if it is a real number (NaN and infinities included:
    the library judges those)."""
    if isinstance(value, np.ndarray) and value.ndim == 0:
        value = value[()]
    if isinstance(value, (bool, np.bool_)) or not isinstance(value, numbers.Real):
        raise TypeError(f"{name} must be a real number, not {_type_name(value)} ({value!r})")
    try:
        return float(value)
    except OverflowError:
        # An int beyond the double range: as far out of range as infinity.
        return float("inf") if value > 0 else float("-inf")


def gamma(value: object) -> float | tuple[float, float, float]:
    """compute()'s gamma: one real number, or a sequence of three (red, green, blue)."""
    if isinstance(value, (str, bytes)):
        raise TypeError(f"gamma must be a real number or a sequence of three, not {_type_name(value)} "
                        f"({value!r})")
    if isinstance(value, np.ndarray) and value.ndim == 0:
        value = value[()]
    if isinstance(value, numbers.Real) or isinstance(value, (bool, np.bool_)):
        return real("gamma", value)
    try:
        items = list(value)  # type: ignore[call-overload]
    except TypeError:
        raise TypeError(f"gamma must be a real number or a sequence of three, not {_type_name(value)} "
                        f"({value!r})") from None
    if len(items) != 3:
        raise ValueError(f"gamma: a sequence must hold three exponents (red, green, blue), not "
                         f"{len(items)}")
    return tuple(real(f"gamma[{k}] ({CHANNELS[k]})", v) for k, v in enumerate(items))  # type: ignore[return-value]


def flag(name: str, value: object) -> bool:
    if not isinstance(value, (bool, np.bool_)):
        raise TypeError(f"{name} must be a bool, not {_type_name(value)} ({value!r})")
    return bool(value)


# The most threads a computation starts, as the tool's --jobs allows.
MAX_THREADS = 1024


def threads(value: object) -> int:
    """None (one per hardware thread, passed on as 0) or an int 1..MAX_THREADS."""
    if value is None:
        return 0
    if isinstance(value, (bool, np.bool_)):
        raise TypeError(f"threads must be an int, not bool ({value!r})")
    try:
        count = operator.index(value)
    except TypeError:
        raise TypeError(f"threads must be an int, not {_type_name(value)} ({value!r})") from None
    if not 1 <= count <= MAX_THREADS:
        raise ValueError(f"threads: {count} is not a thread count 1..{MAX_THREADS}")
    return count


def one_of_gclk(function: str, gclk: object, double_fre: object) -> str:
    """The name of the GCLK argument given; exactly one of the two must be."""
    if gclk is None and double_fre is None:
        raise TypeError(f"{function}() needs exactly one of gclk and double_fre; neither was given")
    if gclk is not None and double_fre is not None:
        raise TypeError(f"{function}() needs exactly one of gclk and double_fre; both were given "
                        f"(gclk={gclk!r}, double_fre={double_fre!r})")
    return "gclk" if gclk is not None else "double_fre"


def single(value: float) -> np.float32:
    """The single-precision value the library computes with: the nearest float32,
    infinite beyond its range (numpy warns of that overflow; here it is wanted)."""
    with np.errstate(over="ignore"):
        return np.float32(value)


def single_text(value: float) -> str:
    """A float32 as the shortest text that reads back as it (nan, -nan, inf, -inf too)."""
    f = single(value)
    if np.isnan(f):
        return "-nan" if np.signbit(f) else "nan"
    return str(f)


def word_bits(value: object) -> int:
    """The bits of a memory word: 16 or 32."""
    bits = int32("word_bits", value)
    if bits not in (16, 32):
        raise ValueError(f"word_bits: {bits} is not one of 16, 32")
    return bits


def endian(value: object) -> str:
    """The byte order of a word: "little" or "big"."""
    if not isinstance(value, str) or value not in ("little", "big"):
        raise ValueError(f"endian: {value!r} is not one of 'little', 'big'")
    return value
