"""sweep(): its rows against single compute() calls, their order, rejected
rows, tables, the DataFrame and the list of dicts."""

import itertools
import math

import numpy as np
import pytest

import gclkgamma

pd = pytest.importorskip("pandas")

SETTING_NAMES = ("frame_fre", "refresh_fre", "gamma", "merge_bit", "delta")

# A grid with accepted and rejected rows of every code the grid can reach:
# gray levels too small (gclk 1 at frame_fre 160), gamma out of range and NaN.
GRID = dict(gclk=[130, 1, 1024], frame_fre=[60, 160], refresh_fre=[960, 3840],
            gamma=[2.2, 5.0, math.nan], merge_bit=[0, 3], delta=[0, -2])


def grid_settings(grid):
    """The rows' settings in the order sweep() documents: itertools.product of the
    keywords in signature order, the last varying fastest."""
    first = "gclk" if "gclk" in grid else "double_fre"
    names = (first,) + SETTING_NAMES
    defaults = dict(gamma=3.0, merge_bit=0, delta=0)
    given = [grid.get(n, defaults.get(n)) for n in names]
    values = [v if isinstance(v, (list, range)) else [v] for v in given]
    return [dict(zip(names, combination)) for combination in itertools.product(*values)]


def same(a, b):
    return a == b or (isinstance(a, float) and isinstance(b, float) and math.isnan(a) and math.isnan(b))


def expected_row(settings, force):
    t = gclkgamma.compute(**settings, force=True)
    row = dict(settings)
    if "double_fre" in settings:
        row["gclk"] = t.gclk
    row.update(code=t.code, accepted=t.accepted, real_gray_level=t.real_gray_level,
               gray_level_bit=t.gray_level_bit)
    hidden = not t.accepted and not force
    row.update({name: None if hidden else t.figures[name] for name in gclkgamma.FIGURE_NAMES})
    return row


@pytest.mark.parametrize("force", [False, True])
def test_rows_are_single_computations_in_grid_order(force):
    rows = gclkgamma.sweep(**GRID, force=force, keep_rejected=True, as_frame=False)
    settings = grid_settings(GRID)
    assert len(rows) == len(settings) == 3 * 2 * 2 * 3 * 2 * 2
    for row, s in zip(rows, settings):
        expected = expected_row(s, force)
        assert set(row) == set(expected)
        for name, value in expected.items():
            assert same(row[name], value), (s, name, row[name], value)
    codes = {row["code"] for row in rows}
    assert codes == {0, 1, 2}


def test_rows_with_double_fre_name_the_gclk_they_stand_for():
    grid = dict(double_fre=[8, 1, 2, 4], frame_fre=60, refresh_fre=[1920, 3840], gamma=2.4)
    rows = gclkgamma.sweep(**grid, as_frame=False)
    assert [(r["double_fre"], r["gclk"]) for r in rows] == [
        (8, 128), (8, 128), (1, 1024), (1, 1024), (2, 512), (2, 512), (4, 256), (4, 256)]
    for row, s in zip(rows, grid_settings(grid)):
        assert row == expected_row(s, force=False)


def test_the_order_and_the_rows_do_not_depend_on_the_thread_count():
    grid = dict(gclk=range(100, 1025, 7), frame_fre=60, refresh_fre=3840, gamma=[2.2, 2.8],
                merge_bit=[0, 1, 2, 3])
    one = gclkgamma.sweep(**grid, threads=1, as_frame=False)
    assert [(r["gclk"], r["gamma"], r["merge_bit"]) for r in one] == [
        (s["gclk"], s["gamma"], s["merge_bit"]) for s in grid_settings(grid)]
    for threads in (2, 3, 16, None):
        assert gclkgamma.sweep(**grid, threads=threads, as_frame=False) == one


def test_rejected_rows_are_left_out_as_the_tool_leaves_them_out():
    everything = gclkgamma.sweep(**GRID, keep_rejected=True, as_frame=False)
    kept = gclkgamma.sweep(**GRID, as_frame=False)
    assert kept == [r for r in everything if r["accepted"]]
    assert kept and len(kept) < len(everything)
    assert gclkgamma.sweep(**GRID, keep_rejected=False, as_frame=False) == kept


def test_tables_are_the_tables_of_compute():
    grid = dict(gclk=[130, 1024], frame_fre=[60, 10], refresh_fre=3840, gamma=[2.2, 5.0])
    for force in (False, True):
        rows = gclkgamma.sweep(**grid, tables=True, force=force, keep_rejected=True,
                               as_frame=False)
        for row, s in zip(rows, grid_settings(grid)):
            t = gclkgamma.compute(**s, force=True)
            for name in ("standard", "optimized", "cutoff", "result"):
                if not t.accepted and not force:
                    assert row[name] is None
                    continue
                np.testing.assert_array_equal(row[name], getattr(t, name))
                assert row[name].dtype == np.int32 and not row[name].flags.writeable
    # gclk 1024 at frame_fre 10: a gray level the cutoff stage refuses.
    forced = gclkgamma.sweep(gclk=1024, frame_fre=10, refresh_fre=3840, tables=True, force=True,
                             keep_rejected=True, as_frame=False)
    assert forced[0]["result"].shape == (0,) and forced[0]["standard"].shape == (256,)


def test_the_data_frame_holds_the_rows_of_the_list():
    rows = gclkgamma.sweep(**GRID, tables=True, keep_rejected=True, as_frame=False)
    frame = gclkgamma.sweep(**GRID, tables=True, keep_rejected=True)
    assert isinstance(frame, pd.DataFrame)
    assert list(frame.columns) == list(rows[0])
    assert len(frame) == len(rows)
    assert frame["entries"].dtype == "Int32" and frame["falls"].dtype == "Int32"
    assert frame["smallest_step"].dtype == "Int64"
    for k, row in enumerate(rows):
        for name, value in row.items():
            cell = frame[name].iloc[k]
            if isinstance(value, np.ndarray):
                np.testing.assert_array_equal(cell, value)
            elif value is None:
                assert cell is None or cell is pd.NA
            else:
                assert same(cell.item() if hasattr(cell, "item") else cell, value), (k, name)


def test_as_frame_chooses_the_kind_of_result():
    assert isinstance(gclkgamma.sweep(gclk=130, frame_fre=60, refresh_fre=960, as_frame=True),
                      pd.DataFrame)
    rows = gclkgamma.sweep(gclk=130, frame_fre=60, refresh_fre=960, as_frame=False)
    assert isinstance(rows, list) and isinstance(rows[0], dict)


def test_an_empty_axis_gives_no_rows():
    assert gclkgamma.sweep(gclk=[], frame_fre=60, refresh_fre=960, as_frame=False) == []
    frame = gclkgamma.sweep(gclk=130, frame_fre=60, refresh_fre=960, gamma=[])
    assert len(frame) == 0 and "distinct_levels" in frame.columns


def test_iterables_of_any_kind_are_accepted():
    from_generators = gclkgamma.sweep(gclk=(g for g in (130, 140)), frame_fre=np.array([60, 50]),
                                      refresh_fre=range(960, 961), gamma=np.float32(2.5),
                                      as_frame=False)
    from_lists = gclkgamma.sweep(gclk=[130, 140], frame_fre=[60, 50], refresh_fre=[960],
                                 gamma=[float(np.float32(2.5))], as_frame=False)
    assert from_generators == from_lists


BAD = [
    (dict(gclk=[130, 1.5]), TypeError, "gclk[1] must be an int, not float"),
    (dict(gclk="130"), TypeError, "gclk must be a value or an iterable of values, not str"),
    (dict(gclk=None), TypeError, "exactly one of gclk and double_fre"),
    (dict(double_fre=[1, 2]), TypeError, "both were given"),
    (dict(gclk=None, double_fre=[1, 3]), ValueError, "double_fre[1]: 3 is not one of 1, 2, 4, 8"),
    (dict(gamma=[2.2, "x"]), TypeError, "gamma[1] must be a real number, not str"),
    (dict(delta=[0, 2**31]), ValueError, "delta[1]: 2147483648 is outside"),
    (dict(refresh_fre=object()), TypeError, "refresh_fre must be a value or an iterable"),
    (dict(threads=0), ValueError, "threads: 0 is not a thread count 1..1024"),
    (dict(threads=1025), ValueError, "threads: 1025 is not a thread count 1..1024"),
    (dict(threads=10**6), ValueError, "threads: 1000000 is not a thread count 1..1024"),
    (dict(threads=2.0), TypeError, "threads must be an int"),
    (dict(force=None), TypeError, "force must be a bool"),
    (dict(keep_rejected=0), TypeError, "keep_rejected must be a bool"),
    (dict(tables="yes"), TypeError, "tables must be a bool"),
    (dict(as_frame=1), TypeError, "as_frame must be a bool"),
]


@pytest.mark.parametrize("change,exception,text", BAD, ids=[str(c) for c, *_ in BAD])
def test_bad_arguments_are_refused(change, exception, text):
    settings = {**dict(gclk=[130], frame_fre=60, refresh_fre=960), **change}
    settings = {k: v for k, v in settings.items() if not (k == "gclk" and v is None)}
    with pytest.raises(exception) as caught:
        gclkgamma.sweep(**settings)
    assert text in str(caught.value)
