"""advise(): the same rows as the tool's advise, the tool's refusals, and the
nearest accepted timing in SettingsError."""

from __future__ import annotations

import csv
import io
import json
import subprocess

import pytest

import gclkgamma

# Limits and the tool's options for them: one gamma and three, a list of frame
# frequencies, a refresh step and a line overhead.
CASES = [
    (dict(frame_fre=50, scan_lines=32, max_gclk_mhz=60, gamma=2.2, gclk="180:260", top=7),
     ["--frame-fre", "50", "--scan-lines", "32", "--max-gclk-mhz", "60", "--gamma", "2.2",
      "--gclk", "180:260", "--top", "7"]),
    (dict(frame_fre=[60, 50], scan_lines=48, max_gclk_mhz=30.5, gamma=(2.0, 2.4, 2.8),
          gclk=range(100, 301, 10), merge_bit=[0, 2], refresh_step=480, min_refresh=1920,
          line_overhead=8, dark_codes=16, top=12),
     ["--frame-fre", "60,50", "--scan-lines", "48", "--max-gclk-mhz", "30.5", "--gamma",
      "2.0,2.4,2.8", "--gclk", "100:300:10", "--merge-bit", "0,2", "--refresh-step", "480",
      "--min-refresh", "1920", "--line-overhead", "8", "--dark-codes", "16", "--top", "12"]),
]


def tool_advise(tool, args: list[str], fmt: str) -> subprocess.CompletedProcess:
    return subprocess.run([str(tool.path), "advise", *args, "--format", fmt, "--jobs", "2"],
                          capture_output=True, text=True, check=False)


@pytest.mark.parametrize("limits,args", CASES, ids=["one_gamma", "three_gammas"])
def test_the_module_lists_the_tools_rows(tool, limits, args):
    for fmt in ("table", "csv", "json"):
        done = tool_advise(tool, args, fmt)
        assert done.returncode == 0, done.stderr
        assert gclkgamma.advise_text(**limits, format=fmt, threads=3) == done.stdout
    expected = list(csv.DictReader(io.StringIO(tool_advise(tool, args, "csv").stdout)))
    rows = gclkgamma.advise(**limits, as_frame=False)
    assert len(rows) == len(expected) > 0
    for row, want in zip(rows, expected):
        assert {k: str(v) if k != "clock_mhz" else want[k] for k, v in row.items()} == want
    # Every row meets the clock limit of the model.
    document = json.loads(tool_advise(tool, args, "json").stdout)
    for entry in document:
        cycles = (entry["gclk"] + limits.get("line_overhead", 0)) * limits["scan_lines"]
        assert cycles * entry["refresh_fre"] <= float(limits["max_gclk_mhz"]) * 1e6


def test_a_frame_when_pandas_is_there():
    pd = pytest.importorskip("pandas")
    frame = gclkgamma.advise(frame_fre=50, scan_lines=32, max_gclk_mhz=60, gamma=2.2,
                             gclk="200:230", top=4)
    assert isinstance(frame, pd.DataFrame)
    assert list(frame["rank"]) == [1, 2, 3, 4]
    assert frame["options"][0].startswith("--gclk ")


def test_refusals_are_the_tools(tool):
    with pytest.raises(ValueError, match=r"^no candidate fits --max-gclk-mhz 5: the smallest clock "
                                         r"needed is 6\.4 MHz \(GCLK 200 x 32 scan lines x refresh "
                                         r"1000 Hz\)"):
        gclkgamma.advise(frame_fre=50, scan_lines=32, max_gclk_mhz=5, gclk="200:260")
    done = tool_advise(tool, ["--frame-fre", "50", "--scan-lines", "32", "--max-gclk-mhz", "5",
                              "--gclk", "200:260"], "csv")
    assert done.returncode == 1 and "the smallest clock needed is 6.4 MHz" in done.stderr
    with pytest.raises(ValueError, match="max_gclk_mhz: '1e6' is not a positive number of MHz"):
        gclkgamma.advise(frame_fre=50, scan_lines=32, max_gclk_mhz="1e6")
    with pytest.raises(ValueError, match="--dark-codes 0 is out of range"):
        gclkgamma.advise(frame_fre=50, scan_lines=32, max_gclk_mhz=60, dark_codes=0)
    with pytest.raises(ValueError, match="gamma 6.0 is out of range"):
        gclkgamma.advise(frame_fre=50, scan_lines=32, max_gclk_mhz=60, gamma=6.0)


def test_settings_error_names_the_nearest_accepted_timing(tool):
    with pytest.raises(gclkgamma.SettingsError) as caught:
        gclkgamma.compute(gclk=427, frame_fre=50, refresh_fre=7680, gamma=2.2)
    error = caught.value
    assert str(error).startswith(
        "real gray level 65586 is out of range: refresh_fre 7680 * gclk 427 / frame_fre 50 - 1 = "
        "65586, but it must be 10..65536; gclk at most 426, or refresh_fre at most 7674 Hz, or "
        "frame_fre at least 51 Hz is accepted")
    assert error.nearest == [
        {"parameter": "gclk", "at_most": True, "value": 426},
        {"parameter": "refresh_fre", "at_most": True, "value": 7674},
        {"parameter": "frame_fre", "at_most": False, "value": 51},
    ]
    for item in error.nearest:
        settings = dict(gclk=427, frame_fre=50, refresh_fre=7680, gamma=2.2)
        settings[item["parameter"]] = item["value"]
        assert gclkgamma.compute(**settings).real_gray_level <= 65536
    done = tool.invoke(dict(gclk=427, frame_fre=50, refresh_fre=7680))
    assert done.returncode == 1
    assert "GCLK at most 426, or refresh at most 7674 Hz, or frame at least 51 Hz" in done.stderr
