"""The tool's formats written by the module: each byte for byte the tool's output
on the same settings (tables and sweeps), write() choosing the format by the
extension and writing through the tool's file writer."""

import os
import stat
import subprocess

import pytest

import gclkgamma

OPTION = {"gclk": "--gclk", "double_fre": "--double-fre", "frame_fre": "--frame-fre",
          "refresh_fre": "--refresh-fre", "gamma": "--gamma", "merge_bit": "--merge-bit",
          "delta": "--delta"}


def option_text(value):
    if isinstance(value, (tuple, list)):
        return ",".join(option_text(v) for v in value)
    return repr(value) if isinstance(value, float) else str(value)


def tool_args(settings):
    args = []
    for key, value in settings.items():
        args += [OPTION[key], option_text(value)]
    return args


def run_tool(tool, *args, check=True):
    done = subprocess.run([str(tool.path), *args], capture_output=True, check=False)
    if check:
        assert done.returncode == 0, (args, done.stderr)
    return done


# One channel and three, double_fre, merge bits and deltas, a table that leaves
# 0..65535 (warning lines in the C header), and settings the library rejects,
# computed anyway (force).
SETTINGS = [
    (dict(gclk=130, frame_fre=60, refresh_fre=960, gamma=2.2), False),
    (dict(double_fre=2, frame_fre=60, refresh_fre=1920, gamma=2.6, merge_bit=2, delta=3), False),
    (dict(gclk=130, frame_fre=60, refresh_fre=960, gamma=(2.2, 2.4, 2.6), merge_bit=1), False),
    (dict(gclk=130, frame_fre=60, refresh_fre=960, gamma=2.2, delta=100), False),
    (dict(gclk=130, frame_fre=60, refresh_fre=960, gamma=5.5), True),
    (dict(gclk=130, frame_fre=60, refresh_fre=960, gamma=(2.2, 7.0, 2.6)), True),
]

C_OPTIONS = [dict(), dict(name="lut", c_type="uint32_t", hex=True),
             dict(name="panel_gamma", c_type="int32_t", hex=True)]


@pytest.mark.parametrize("settings,force", SETTINGS, ids=[str(s) for s, _ in SETTINGS])
def test_every_format_is_the_tools_bytes(tool, settings, force):
    t = gclkgamma.compute(**settings, force=force)
    extra = ["--force"] if force else []
    texts = {"csv": t.to_csv(), "json": t.to_json(), "values": t.to_values(),
             "table": t.to_text("table")}
    for name, text in texts.items():
        done = run_tool(tool, *tool_args(settings), *extra, "--format", name)
        assert text.encode() == done.stdout, name
    for options in C_OPTIONS:
        flags = []
        if "name" in options:
            flags += ["--c-name", options["name"]]
        if "c_type" in options:
            flags += ["--c-type", options["c_type"]]
        if options.get("hex"):
            flags.append("--hex")
        done = run_tool(tool, *tool_args(settings), *extra, "--format", "c", *flags)
        assert t.to_c_header(**options).encode() == done.stdout, options


def test_a_16_bit_header_and_its_refusals_are_the_tools(tool):
    fine = dict(gclk=130, frame_fre=60, refresh_fre=960, gamma=2.2)
    done = run_tool(tool, *tool_args(fine), "--format", "c", "--c-type", "uint16_t", "--hex")
    assert gclkgamma.compute(**fine).to_c_header(c_type="uint16_t", hex=True).encode() == \
        done.stdout
    # An entry above 65535 cannot be a uint16_t: the tool's message, nothing written.
    high = dict(fine, delta=100)
    done = run_tool(tool, *tool_args(high), "--format", "c", "--c-type", "uint16_t", check=False)
    assert done.returncode == 1 and not done.stdout
    with pytest.raises(ValueError) as caught:
        gclkgamma.compute(**high).to_c_header(c_type="uint16_t")
    assert f"gclkgamma: {caught.value}\n" in done.stderr.decode()
    for name, text in (("int", "'int' is a C keyword"), ("_x", "reserved"),
                       ("size_t", "_t"), ("9lives", "identifier")):
        with pytest.raises(ValueError, match=text):
            gclkgamma.compute(**fine).to_c_header(name=name)
    with pytest.raises(ValueError, match="c_type: 'int16_t' is not one of"):
        gclkgamma.compute(**fine).to_c_header(c_type="int16_t")
    with pytest.raises(ValueError, match="applies to the C header"):
        gclkgamma.compute(**fine).to_text("csv", hex=True)


def test_an_empty_result_table_is_refused_as_the_tool_refuses_it(tool):
    refused = dict(gclk=1024, frame_fre=10, refresh_fre=3840)
    done = run_tool(tool, *tool_args(refused), "--force", "--format", "csv", check=False)
    assert done.returncode == 1 and not done.stdout
    with pytest.raises(ValueError) as caught:
        gclkgamma.compute(**refused, force=True).to_csv()
    assert f"gclkgamma: {caught.value}\n" in done.stderr.decode()


@pytest.mark.parametrize("name", ["t.csv", "t.JSON", "t.h", "t.hpp", "t.c", "t.cc", "t.txt", "t"])
def test_write_chooses_the_format_by_extension_as_the_tool_does(tool, tmp_path, name):
    settings = dict(gclk=130, frame_fre=60, refresh_fre=960, gamma=(2.2, 2.4, 2.6))
    ours, theirs = tmp_path / "ours", tmp_path / "theirs"
    ours.mkdir()
    theirs.mkdir()
    gclkgamma.compute(**settings).write(ours / name)
    run_tool(tool, *tool_args(settings), "-o", str(theirs / name))
    assert (ours / name).read_bytes() == (theirs / name).read_bytes()


def test_write_refuses_an_extension_that_names_no_format_as_the_tool_does(tool, tmp_path):
    settings = dict(gclk=130, frame_fre=60, refresh_fre=960, gamma=2.2)
    done = run_tool(tool, *tool_args(settings), "-o", str(tmp_path / "t.dat"), check=False)
    assert done.returncode == 2 and "the extension .dat names no format" in done.stderr.decode()
    with pytest.raises(ValueError, match="the extension .dat names no format"):
        gclkgamma.compute(**settings).write(tmp_path / "ours.dat")
    assert sorted(p.name for p in tmp_path.iterdir()) == []


@pytest.mark.parametrize("name", ["t.mem", "t.coe", "t.mif", "t.hex", "t.IHEX", "t.bin", "t.vhd",
                                  "t.vhdl"])
def test_write_chooses_a_memory_format_by_extension_as_the_tool_does(tool, tmp_path, name):
    # Blue's code 254 = 65552: the tool's -o refuses 16-bit words and writes
    # nothing; with 32-bit words (big-endian where the bytes have an order) it
    # writes the file.
    settings = dict(gclk=130, frame_fre=60, refresh_fre=960, gamma=(2.2, 2.4, 2.6))
    t = gclkgamma.compute(**settings)
    ours, theirs = tmp_path / "ours", tmp_path / "theirs"
    ours.mkdir()
    theirs.mkdir()
    done = run_tool(tool, *tool_args(settings), "-o", str(theirs / name), check=False)
    assert done.returncode == 1 and not (theirs / name).exists()
    with pytest.raises(ValueError) as caught:
        t.write(ours / name)
    reason = done.stderr.decode().strip().splitlines()[-1].removeprefix("gclkgamma: ")
    assert str(caught.value) == reason.replace("--word-bits 32", "word_bits=32")
    assert not (ours / name).exists()
    byte_order = name.lower().endswith((".hex", ".ihex", ".bin"))
    extra = ["--endian", "big"] if byte_order else []
    run_tool(tool, *tool_args(settings), "--word-bits", "32", *extra, "-o", str(theirs / name))
    t.write(ours / name, word_bits=32, **({"endian": "big"} if byte_order else {}))
    assert (ours / name).read_bytes() == (theirs / name).read_bytes()


def test_write_replaces_a_file_whole_keeping_its_mode_and_says_why_it_cannot(tmp_path):
    t = gclkgamma.compute(gclk=130, frame_fre=60, refresh_fre=960)
    target = tmp_path / "table.h"
    target.write_text("old")
    target.chmod(0o640)
    t.write(target, name="panel")
    assert target.read_text() == t.to_c_header(name="panel")
    assert stat.S_IMODE(target.stat().st_mode) == 0o640
    assert sorted(os.listdir(tmp_path)) == ["table.h"]  # no temporary left behind
    with pytest.raises(OSError, match="cannot write"):
        t.write(tmp_path / "missing" / "table.csv")
    t.write(str(tmp_path / "table.csv"), format="values")
    assert (tmp_path / "table.csv").read_text() == t.to_values()


SWEEPS = [
    dict(gclk=[130, 1, 1024], frame_fre=[60, 160], refresh_fre=[960, 3840],
         gamma=[2.2, 5.0, 1.0001], merge_bit=[0, 3], delta=[0, -2]),
    dict(double_fre=[8, 1, 2, 4], frame_fre=60, refresh_fre=[1920, 3840], gamma=2.4),
    dict(gclk=[1], frame_fre=[160], refresh_fre=[960]),  # every row rejected
]


@pytest.mark.parametrize("grid", SWEEPS, ids=["grid", "double_fre", "none accepted"])
@pytest.mark.parametrize("keep", [False, True])
def test_sweep_rows_are_the_tools_csv_and_json(tool, grid, keep):
    args = ["sweep"] + tool_args(grid) + (["--keep-rejected"] if keep else [])
    rows = gclkgamma.sweep_rows(**grid, keep_rejected=keep)
    frame = rows.to_frame()
    dicts = rows.to_dicts()
    for name in ("csv", "json"):
        done = run_tool(tool, *args, "--format", name)
        expected = done.stdout.decode()
        assert (rows.to_csv() if name == "csv" else rows.to_json()) == expected
        assert gclkgamma.sweep_text(frame, name) == expected
        assert gclkgamma.sweep_text(dicts, name) == expected


def test_a_sweep_is_written_as_the_tools_sweep_writes_it(tool, tmp_path):
    grid = SWEEPS[0]
    for name in ("rows.csv", "rows.json", "rows.dat"):
        run_tool(tool, "sweep", *tool_args(grid), "-o", str(tmp_path / ("tool-" + name)))
        gclkgamma.sweep_rows(**grid).write(tmp_path / name)
        assert (tmp_path / name).read_bytes() == (tmp_path / ("tool-" + name)).read_bytes()
    gclkgamma.write_sweep(gclkgamma.sweep(**grid), tmp_path / "frame.json")
    assert (tmp_path / "frame.json").read_bytes() == (tmp_path / "tool-rows.json").read_bytes()
