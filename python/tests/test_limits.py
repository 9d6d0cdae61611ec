"""What keeps a sweep from taking the machine down: the row limit of the tool's
sweep, the thread cap of its --jobs, Ctrl-C, and the memory of its rows."""

import subprocess
import sys
import textwrap

import numpy as np
import pytest

import gclkgamma


@pytest.mark.parametrize("sizes", [(65536,) * 4, (1025, 1024, 1024, 1024)],
                         ids=["2^64 rows", "just above 2^40"])
def test_a_grid_above_the_tools_limit_is_refused_naming_its_size(sizes):
    axes = dict(zip(("gclk", "frame_fre", "refresh_fre", "merge_bit"),
                    (range(n) for n in sizes)))
    count = int(np.prod(sizes, dtype=object))
    with pytest.raises(ValueError) as caught:
        gclkgamma.sweep(**axes)
    assert f"the grid has {count} settings" in str(caught.value)
    assert "more than 2^40" in str(caught.value)
    assert gclkgamma.MAX_ROWS == 2**40


def test_the_thread_count_is_capped_as_the_tools_jobs():
    assert gclkgamma.MAX_THREADS == 1024
    rows = gclkgamma.sweep(gclk=range(100, 200), frame_fre=60, refresh_fre=960, threads=1024,
                           as_frame=False)
    assert rows == gclkgamma.sweep(gclk=range(100, 200), frame_fre=60, refresh_fre=960,
                                   threads=1, as_frame=False)
    with pytest.raises(ValueError, match=r"threads: 1025 is not a thread count 1\.\.1024"):
        gclkgamma.sweep(gclk=130, frame_fre=60, refresh_fre=960, threads=1025)


# A sweep of rows at the largest real gray level (the slowest to compute), far
# longer than the test waits, interrupted by SIGINT from another thread after
# half a second.  It must raise KeyboardInterrupt soon after the signal, leave
# no thread of its own behind, and leave the module usable.
INTERRUPTED = textwrap.dedent("""
    import os, signal, sys, threading, time
    import gclkgamma

    def tasks():
        return len(os.listdir("/proc/self/task"))

    # As in an interactive interpreter, whatever disposition the test runner
    # left (a shell's background job starts with SIGINT ignored).
    signal.signal(signal.SIGINT, signal.default_int_handler)

    gclkgamma.sweep_rows(gclk=130, frame_fre=60, refresh_fre=960, threads=4)
    before = tasks()
    sent = []
    def interrupt():
        time.sleep(0.5)
        sent.append(time.monotonic())
        os.kill(os.getpid(), signal.SIGINT)
    helper = threading.Thread(target=interrupt)
    helper.start()
    try:
        gclkgamma.sweep_rows(gclk=range(32768, 65537), frame_fre=1, refresh_fre=1,
                             gamma=[1.5, 2.0, 2.2, 2.5, 3.0, 3.5, 4.0, 4.5],
                             merge_bit=[0, 1, 2, 3], threads=int(sys.argv[1]))
    except KeyboardInterrupt:
        caught = time.monotonic()
        helper.join()
        after = tasks()
        small = gclkgamma.sweep_rows(gclk=[130, 140], frame_fre=60, refresh_fre=960)
        print("interrupted", caught - sent[0], before, after, len(small))
    else:
        print("finished")
""")


@pytest.mark.parametrize("threads", [1, 4])
def test_ctrl_c_stops_a_sweep_at_once_and_leaves_no_thread_running(threads):
    done = subprocess.run([sys.executable, "-c", INTERRUPTED, str(threads)], capture_output=True,
                          text=True, timeout=120, check=False)
    assert done.returncode == 0, done.stderr
    words = done.stdout.split()
    assert words[0] == "interrupted", done.stdout
    delay, before, after, small = float(words[1]), int(words[2]), int(words[3]), int(words[4])
    assert delay < 2.0, f"KeyboardInterrupt {delay:.3f} s after the signal"
    assert after == before, f"{after - before} threads left running"
    assert small == 2


def test_the_rows_are_held_column_wise_in_compact_arrays():
    rows = gclkgamma.sweep_rows(gclk=range(100, 1100), frame_fre=60, refresh_fre=[960, 3840],
                                gamma=[2.2, 2.6], keep_rejected=True)
    assert len(rows) == 4000
    columns = rows.columns
    assert columns["gclk"].dtype == np.int32 and columns["gamma"].dtype == np.float64
    assert isinstance(columns["distinct_levels"], np.ma.MaskedArray)
    # The tool's 2^40 rows aside, 4 M rows must fit well under 1 GB as a
    # DataFrame: under 150 bytes a row.
    frame = rows.to_frame()
    per_row = frame.memory_usage(index=False).sum() / len(frame)
    assert per_row < 150, f"{per_row:.0f} bytes per row"
    assert rows.to_dicts() == gclkgamma.sweep(gclk=range(100, 1100), frame_fre=60,
                                              refresh_fre=[960, 3840], gamma=[2.2, 2.6],
                                              keep_rejected=True, as_frame=False)


def test_without_pandas_a_sweep_is_its_numpy_columns(monkeypatch):
    monkeypatch.setitem(sys.modules, "pandas", None)  # import pandas now fails
    rows = gclkgamma.sweep(gclk=[130, 0, 140], frame_fre=60, refresh_fre=960)
    assert isinstance(rows, gclkgamma.Sweep) and len(rows) == 2  # gclk 0 is rejected
    assert rows.columns["gclk"].tolist() == [130, 140]
    assert rows.to_dicts() == gclkgamma.sweep(gclk=[130, 0, 140], frame_fre=60, refresh_fre=960,
                                              as_frame=False)
    with pytest.raises(ImportError, match="needs pandas"):
        gclkgamma.sweep(gclk=130, frame_fre=60, refresh_fre=960, as_frame=True)
