"""The memory formats of a result object (to_mem() ... to_vhdl(), write()) against
the tool's files for the same settings, byte for byte, and their refusals."""

import subprocess

import pytest

import gclkgamma
from conftest import case_id

OPTION = {"gclk": "--gclk", "double_fre": "--double-fre", "frame_fre": "--frame-fre",
          "refresh_fre": "--refresh-fre", "gamma": "--gamma", "merge_bit": "--merge-bit",
          "delta": "--delta"}

# One channel and three, a double frequency, entries above 65535 (refused at
# 16 bits), settings the library rejects (written with force, as --force does).
SETTINGS = [
    (dict(gclk=130, frame_fre=60, refresh_fre=960, gamma=2.2), False),
    (dict(double_fre=4, frame_fre=60, refresh_fre=960, gamma=2.8, merge_bit=1, delta=3), False),
    (dict(gclk=2049, frame_fre=60, refresh_fre=60), False),
    (dict(gclk=130, frame_fre=60, refresh_fre=960, gamma=(2.2, 2.4, 2.6)), False),
    (dict(gclk=1024, frame_fre=60, refresh_fre=3840, gamma=5.0), True),
]

METHODS = {"mem": "to_mem", "coe": "to_coe", "mif": "to_mif", "ihex": "to_ihex", "bin": "to_bin",
           "vhdl": "to_vhdl"}


def tool_file(tool, settings, force, fmt, word_bits, endian):
    args = [str(tool.path), "--format", fmt, "--word-bits", str(word_bits)]
    for key, value in settings.items():
        text = ",".join(repr(v) for v in value) if isinstance(value, tuple) else (
            repr(value) if isinstance(value, float) else str(value))
        args += [OPTION[key], text]
    if endian is not None:
        args += ["--endian", endian]
    if force:
        args.append("--force")
    return subprocess.run(args, capture_output=True, check=False)


@pytest.mark.parametrize("settings,force", SETTINGS, ids=lambda c: case_id(c) if isinstance(c, dict) else "")
def test_every_format_is_the_tools_file(tool, settings, force, tmp_path):
    t = gclkgamma.compute(**settings, force=force)
    compared = 0
    for fmt, method in METHODS.items():
        for word_bits in (16, 32):
            for endian in (("little", "big") if fmt in ("ihex", "bin") else (None,)):
                expected = tool_file(tool, settings, force, fmt, word_bits, endian)
                extra = {} if endian is None else {"endian": endian}
                label = f"{fmt} {word_bits} {endian}"
                if expected.returncode != 0:
                    reason = expected.stderr.decode().strip().splitlines()[-1]
                    reason = reason.removeprefix("gclkgamma: ").replace("--word-bits 32",
                                                                         "word_bits=32")
                    with pytest.raises(ValueError) as refused:
                        getattr(t, method)(word_bits=word_bits, **extra)
                    assert str(refused.value) == reason, label
                    continue
                got = getattr(t, method)(word_bits=word_bits, **extra)
                assert isinstance(got, bytes if fmt == "bin" else str), label
                data = got if fmt == "bin" else got.encode("ascii")
                assert data == expected.stdout, label
                # write() by the extension gives the same bytes.
                path = tmp_path / f"t{compared}.{'hex' if fmt == 'ihex' else fmt}"
                t.write(path, word_bits=word_bits, **extra)
                assert path.read_bytes() == expected.stdout, label
                compared += 1
    assert compared > 0


def test_refusals_and_arguments(tmp_path):
    t = gclkgamma.compute(gclk=130, frame_fre=60, refresh_fre=960)  # code 254 = 65680
    with pytest.raises(ValueError, match=r"^no mem file written: a 16-bit word cannot hold code "
                                         r"254 = 65680 \(it holds 0\.\.65535\); use word_bits=32$"):
        t.to_mem()
    assert t.to_mem(word_bits=32).count("\n0001") == 1
    negative = gclkgamma.compute(gclk=130, frame_fre=60, refresh_fre=960, gamma=2.2, delta=-3)
    with pytest.raises(ValueError, match="a 32-bit word cannot hold code 1 = -32"):
        negative.to_bin(word_bits=32)
    # Nothing written at all when the cutoff stage refused.
    empty = gclkgamma.compute(gclk=2048, frame_fre=60, refresh_fre=3840, force=True)
    with pytest.raises(ValueError, match="the result table is empty"):
        empty.write(tmp_path / "t.vhd")
    assert not (tmp_path / "t.vhd").exists()

    good = gclkgamma.compute(gclk=130, frame_fre=60, refresh_fre=960, gamma=2.2)
    for bad, error in [(24, ValueError), (True, TypeError), ("16", TypeError), (16.0, TypeError)]:
        with pytest.raises(error, match="word_bits"):
            good.to_coe(word_bits=bad)
    for bad in ("middle", "LITTLE", None, 1):
        with pytest.raises(ValueError, match="endian"):
            good.to_ihex(endian=bad)
    # One write() for every format: .csv is the tool's CSV, which takes no word width.
    good.write(tmp_path / "t.csv")
    assert (tmp_path / "t.csv").read_text() == good.to_csv()
    with pytest.raises(ValueError, match="word_bits applies to the memory formats"):
        good.write(tmp_path / "u.csv", word_bits=32)
    assert not (tmp_path / "u.csv").exists()
    with pytest.raises(ValueError, match="endian applies to .hex, .ihex and .bin only"):
        good.write(tmp_path / "t.mif", endian="big")
    good.write(str(tmp_path / "T.BIN"), endian="big")
    assert (tmp_path / "T.BIN").read_bytes() == good.to_bin(endian="big")
    assert good.to_bin()[:4] == b"\x00\x00\x10\x00" and good.to_bin(endian="big")[:4] == b"\x00\x00\x00\x10"
