"""compute(): the tables and derived values against the tool, the figures
against their definition, three channels, and the result object."""

import math

import numpy as np
import pytest

import gclkgamma
from conftest import ACCEPTED, REJECTED, case_id

TABLES = ("standard", "optimized", "cutoff", "result")


def assert_same_as_tool(t, expected):
    assert t.real_gray_level == expected["real_gray_level"]
    assert t.gray_level_bit == expected["gray_level_bit"]
    for name in TABLES:
        np.testing.assert_array_equal(getattr(t, name), np.array(expected[name], dtype=np.int32),
                                      err_msg=name)


@pytest.mark.parametrize("settings", ACCEPTED, ids=case_id)
def test_accepted_settings_give_the_tools_tables(tool, settings):
    t = gclkgamma.compute(**settings)
    assert t.code == 0 and t.accepted
    assert_same_as_tool(t, tool.run(settings))


@pytest.mark.parametrize("settings,code", REJECTED, ids=lambda c: case_id(c) if isinstance(c, dict) else str(c))
def test_forced_settings_give_the_tools_forced_tables(tool, settings, code):
    t = gclkgamma.compute(**settings, force=True)
    assert t.code == code and not t.accepted
    if t.result.size == 0:
        # The cutoff stage refused these settings: the module hands out empty
        # cutoff and result tables, and the tool writes nothing at all.
        assert t.cutoff.size == 0
        done = tool.invoke(settings, force=True)
        assert done.returncode == 1 and done.stdout == ""
        assert "the result table is empty" in done.stderr
    else:
        assert_same_as_tool(t, tool.run(settings, force=True))


def reference_figures(result):
    """The figures, straight from their definition."""
    r = [int(v) for v in result]
    steps = [(r[i] - r[i - 1], i) for i in range(1, len(r))]
    falls = [i for d, i in steps if d < 0]
    outside = [i for i, v in enumerate(r) if v < 0 or v > 65535]
    above = [i for i, v in enumerate(r) if v > 0]
    smallest = min(steps, key=lambda s: (s[0], s[1])) if steps else (None, None)
    largest = max(steps, key=lambda s: (s[0], -s[1])) if steps else (None, None)
    return {
        "entries": len(r), "distinct_levels": len(set(r)),
        "minimum": min(r) if r else None, "maximum": max(r) if r else None,
        "smallest_step": smallest[0], "smallest_step_at": smallest[1],
        "largest_step": largest[0], "largest_step_at": largest[1],
        "first_above_zero": above[0] if above else None,
        "falls": len(falls), "first_fall_at": falls[0] if falls else None,
        "out_of_range": len(outside), "first_out_of_range_at": outside[0] if outside else None,
    }


@pytest.mark.parametrize("settings", ACCEPTED + [s for s, _ in REJECTED], ids=case_id)
def test_figures_follow_from_the_result_table(settings):
    t = gclkgamma.compute(**settings, force=True)
    expected = reference_figures(t.result)
    assert t.figures == expected
    assert tuple(t.figures) == gclkgamma.FIGURE_NAMES
    for name, value in expected.items():
        assert getattr(t, name) == value, name


def test_figures_cover_falls_and_entries_out_of_range():
    # A small real gray level with a gamma near 1: lifting the dark end pushes
    # the upper entries past 65535, and code 255 falls back below them.
    t = gclkgamma.compute(gclk=130, frame_fre=1, refresh_fre=1, gamma=1.0001)
    assert (t.code, t.real_gray_level, t.gray_level_bit) == (0, 129, 11)
    assert (t.out_of_range, t.first_out_of_range_at) == (124, 131)
    assert (t.falls, t.first_fall_at) == (1, 255)
    assert (t.maximum, t.smallest_step, t.smallest_step_at) == (69504, -4000, 255)
    plain = gclkgamma.compute(gclk=130, frame_fre=60, refresh_fre=960, gamma=2.2)
    assert (plain.distinct_levels, plain.falls, plain.out_of_range) == (256, 0, 0)
    assert (plain.smallest_step, plain.largest_step, plain.largest_step_at) == (16, 576, 252)


def test_three_channels_are_three_single_computations(tool):
    settings = dict(gclk=130, frame_fre=60, refresh_fre=960, merge_bit=1, delta=2)
    gammas = (2.2, 2.4, 2.6)
    t = gclkgamma.compute(**settings, gamma=list(gammas))
    assert t.channels == 3 and t.gamma == gammas and t.code == (0, 0, 0)
    for name in TABLES:
        assert getattr(t, name).shape == (3, 256)
    for k, g in enumerate(gammas):
        single = gclkgamma.compute(**settings, gamma=g)
        assert_same_as_tool(single, tool.run({**settings, "gamma": g}))
        for name in TABLES:
            np.testing.assert_array_equal(getattr(t, name)[k], getattr(single, name))
        for name in gclkgamma.FIGURE_NAMES:
            assert getattr(t, name)[k] == getattr(single, name), name
    assert (t.real_gray_level, t.gray_level_bit) == (2079, 12)


def test_three_channels_accept_numpy_arrays_and_forced_codes():
    t = gclkgamma.compute(gclk=130, frame_fre=60, refresh_fre=960, gamma=np.array([2.2, 5.0, 2.6]),
                          force=True)
    assert t.code == (0, 1, 0) and not t.accepted


def test_tables_without_a_cutoff_have_no_entries():
    t = gclkgamma.compute(gclk=1024, frame_fre=10, refresh_fre=3840, force=True)
    assert t.standard.shape == (256,) and t.cutoff.shape == (0,) and t.result.shape == (0,)
    assert (t.entries, t.minimum, t.smallest_step, t.falls) == (0, None, None, 0)
    t3 = gclkgamma.compute(gclk=1024, frame_fre=10, refresh_fre=3840, gamma=[2, 3, 4], force=True)
    assert t3.result.shape == (3, 0) and t3.entries == (0, 0, 0)


def test_tables_are_read_only_int32():
    t = gclkgamma.compute(gclk=130, frame_fre=60, refresh_fre=960, gamma=2.2)
    for name in TABLES:
        table = getattr(t, name)
        assert table.dtype == np.int32 and table.shape == (256,)
        with pytest.raises(ValueError):
            table[0] = 1
    with pytest.raises(AttributeError):
        t.code = 3
    with pytest.raises(TypeError):
        t.settings["gamma"] = 3.0


def test_settings_compute_the_same_tables_again():
    for settings in (dict(double_fre=2, frame_fre=60, refresh_fre=1920, gamma=2.2),
                     dict(gclk=130, frame_fre=60, refresh_fre=960, gamma=(2.2, 2.4, 2.6))):
        t = gclkgamma.compute(**settings)
        again = gclkgamma.compute(**t.settings)
        np.testing.assert_array_equal(t.result, again.result)
    assert gclkgamma.compute(double_fre=2, frame_fre=60, refresh_fre=1920).gclk == 512


def test_repr_names_the_settings_and_the_outcome():
    text = repr(gclkgamma.compute(gclk=130, frame_fre=60, refresh_fre=960, gamma=2.2))
    for part in ("gclk=130", "frame_fre=60", "refresh_fre=960", "gamma=2.2", "code 0",
                 "real gray level 2079 (12 bits)", "0..65488", "256 distinct levels",
                 "never falls"):
        assert part in text
    forced = repr(gclkgamma.compute(gclk=1024, frame_fre=10, refresh_fre=3840, force=True))
    assert "code 2" in forced and "no result" in forced
    three = repr(gclkgamma.compute(gclk=130, frame_fre=60, refresh_fre=960, gamma=(2.2, 2.4, 2.6)))
    assert "red:" in three and "blue:" in three


def test_numpy_integers_and_reals_are_accepted():
    t = gclkgamma.compute(gclk=np.int64(130), frame_fre=np.int32(60), refresh_fre=np.uint16(960),
                          gamma=np.float32(2.2))
    plain = gclkgamma.compute(gclk=130, frame_fre=60, refresh_fre=960, gamma=2.2)
    np.testing.assert_array_equal(t.result, plain.result)


def test_nothing_is_printed(capfd):
    gclkgamma.compute(gclk=130, frame_fre=60, refresh_fre=960, gamma=2.2)
    gclkgamma.compute(gclk=1, frame_fre=160, refresh_fre=960, gamma=math.nan, force=True)
    gclkgamma.sweep(gclk=range(100, 140), frame_fre=60, refresh_fre=960, as_frame=False)
    assert capfd.readouterr() == ("", "")
