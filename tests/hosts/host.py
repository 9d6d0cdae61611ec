"""A Python host of the shared library through ctypes: runs the rows of
cases.txt through both interfaces and writes the canonical text of
reference.c.  The library is found through LD_LIBRARY_PATH.

    python3 host.py CASES OUTPUT
"""
import struct
import sys

# bindings-doc: begin declarations
import ctypes
from ctypes import CDLL, POINTER, Structure, c_bool, c_char_p, c_float, c_int


class GclkgammaSettings(Structure):
    _fields_ = [("gclk", c_int), ("frame_fre", c_int), ("refresh_fre", c_int),
                ("gamma", c_float), ("merge_bit", c_int), ("delta", c_int)]


class GclkgammaTables(Structure):
    _fields_ = [("real_gray_level", c_int), ("gray_level_bit", c_int),
                ("standard", c_int * 256), ("optimized", c_int * 256),
                ("cutoff", c_int * 256), ("result", c_int * 256)]


# CDLL, not WinDLL, on Windows too: the functions are cdecl.
gclkgamma = CDLL("libgclkgamma.so")  # "gclkgamma.dll" on Windows

for _name, _restype, _argtypes in [
    ("setGCLK", None, [c_int]),
    ("setFrameFre", None, [c_int]),
    ("setRefreshFre", None, [c_int]),
    ("setGammaValue", None, [c_float]),
    ("set_GammaModel", None, [c_int]),
    ("set_MergeBit", None, [c_int]),
    ("setGammaDelta", None, [c_int]),
    ("reserve", None, [c_int]),
    ("doubleFre", None, [c_int]),
    ("get_ErrorInfo", c_int, []),
    ("getRealGrayLevel", c_int, []),
    ("getGrayLevelBit", c_int, []),
    ("process", None, []),
    ("isGammaCorrectionOverFlag", c_bool, []),
    ("getCorrectedDataSet", None, [POINTER(c_int)]),
    ("gclkgamma_settings_init", None, [POINTER(GclkgammaSettings)]),
    ("gclkgamma_compute", c_int, [POINTER(GclkgammaSettings), POINTER(GclkgammaTables)]),
    ("gclkgamma_error_text", c_char_p, [c_int]),
]:
    _function = getattr(gclkgamma, _name)
    _function.restype = _restype
    _function.argtypes = _argtypes
# bindings-doc: end


# bindings-doc: begin example
def gamma_table(gclk, frame_fre, refresh_fre, gamma, merge_bit=0, delta=0):
    """The 256 entries for a panel; ValueError with the library's reason if refused."""
    settings = GclkgammaSettings()
    gclkgamma.gclkgamma_settings_init(ctypes.byref(settings))
    settings.gclk, settings.frame_fre, settings.refresh_fre = gclk, frame_fre, refresh_fre
    settings.gamma, settings.merge_bit, settings.delta = gamma, merge_bit, delta
    tables = GclkgammaTables()
    code = gclkgamma.gclkgamma_compute(ctypes.byref(settings), ctypes.byref(tables))
    if code != 0:
        raise ValueError(gclkgamma.gclkgamma_error_text(code).decode())
    return list(tables.result)
# bindings-doc: end


def float_from_bits(bits):
    # A c_float made from the bytes keeps every bit of a signalling NaN; a
    # Python float (a double) would carry it as a quiet one.
    return c_float.from_buffer_copy(struct.pack("<I", bits))


def bits_of(structure, field):
    return ctypes.c_uint32.from_buffer(structure, field.offset)


def table_line(name, table):
    return name + "".join(" %d" % v for v in table)


def read_cases(path):
    with open(path) as cases:
        for line in cases:
            fields = line.split("#", 1)[0].split()
            if not fields:
                continue
            gclk, doubling, frame, refresh = (int(v) for v in fields[0:4])
            gamma_bits = int(fields[4], 16)
            model, merge, delta, anyway = (int(v) for v in fields[5:9])
            yield gclk, doubling, frame, refresh, gamma_bits, model, merge, delta, anyway


def main(cases_path, output_path):
    lines = []
    lines.append("sizes %d %d" % (ctypes.sizeof(GclkgammaSettings), ctypes.sizeof(GclkgammaTables)))
    s = GclkgammaSettings()
    gclkgamma.gclkgamma_settings_init(ctypes.byref(s))
    lines.append("defaults %d %d %d %08X %d %d" % (s.gclk, s.frame_fre, s.refresh_fre,
                                                 bits_of(s, GclkgammaSettings.gamma).value,
                                                 s.merge_bit, s.delta))
    for code in range(-3, 5):
        lines.append("text %d %s" % (code, gclkgamma.gclkgamma_error_text(code).decode("ascii")))
    table = (c_int * 256)()
    table[0] = -7
    gclkgamma.getCorrectedDataSet(table)
    lines.append("start %d %d" % (gclkgamma.isGammaCorrectionOverFlag(), table[0] != -7))

    for row, case in enumerate(read_cases(cases_path), start=1):
        gclk, doubling, frame, refresh, gamma_bits, model, merge, delta, anyway = case
        lines.append("case %d" % row)
        if doubling != 0:
            gclkgamma.doubleFre(doubling)
        else:
            gclkgamma.setGCLK(gclk)
        gclkgamma.setFrameFre(frame)
        gclkgamma.setRefreshFre(refresh)
        gclkgamma.setGammaValue(float_from_bits(gamma_bits))
        gclkgamma.set_GammaModel(model)
        gclkgamma.set_MergeBit(merge)
        gclkgamma.setGammaDelta(delta)
        gclkgamma.reserve(0)
        code = gclkgamma.get_ErrorInfo()
        lines.append("get %d %d %d %d" % (code, gclkgamma.getRealGrayLevel(),
                                          gclkgamma.getGrayLevelBit(),
                                          gclkgamma.isGammaCorrectionOverFlag()))
        if code == 0 or anyway:
            gclkgamma.process()
            after_process = gclkgamma.isGammaCorrectionOverFlag()
            gclkgamma.getCorrectedDataSet(table)
            lines.append("process %d %d" % (after_process, gclkgamma.isGammaCorrectionOverFlag()))
            lines.append(table_line("fifteen", table))

        s = GclkgammaSettings()
        gclkgamma.gclkgamma_settings_init(ctypes.byref(s))
        s.gclk, s.frame_fre, s.refresh_fre = gclk, frame, refresh
        bits_of(s, GclkgammaSettings.gamma).value = gamma_bits
        s.merge_bit, s.delta = merge, delta
        t = GclkgammaTables()
        code = gclkgamma.gclkgamma_compute(ctypes.byref(s), ctypes.byref(t))
        lines.append("compute %d %d %d" % (code, t.real_gray_level, t.gray_level_bit))
        for name in ("standard", "optimized", "cutoff", "result"):
            lines.append(table_line(name, getattr(t, name)))

    for gamma in (2.2, 5.0):
        try:
            lines.append(table_line("example", gamma_table(130, 60, 960, gamma)))
        except ValueError as refusal:
            lines.append("refused %s" % refusal)

    with open(output_path, "w") as output:
        output.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
