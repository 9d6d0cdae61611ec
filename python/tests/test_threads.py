"""Calls from several Python threads at once, and the GIL released while C++
computes."""

import sys
import threading
from concurrent.futures import ThreadPoolExecutor

import numpy as np

import gclkgamma

SETTINGS = [dict(gclk=g, frame_fre=60, refresh_fre=3840, gamma=gamma, merge_bit=m, delta=d)
            for g in (130, 512, 1000, 1024) for gamma in (2.2, 2.7, (2.0, 2.4, 2.8))
            for m in (0, 1, 3) for d in (0, 3)]


def test_compute_from_many_threads_gives_the_serial_tables():
    serial = [gclkgamma.compute(**s) for s in SETTINGS]
    with ThreadPoolExecutor(max_workers=8) as pool:
        for _ in range(5):
            parallel = list(pool.map(lambda s: gclkgamma.compute(**s), SETTINGS))
            for a, b in zip(serial, parallel):
                for name in ("standard", "optimized", "cutoff", "result"):
                    np.testing.assert_array_equal(getattr(a, name), getattr(b, name))
                assert a.figures == b.figures


def test_errors_from_many_threads_are_each_threads_own():
    # Accepted and rejected settings interleaved: a rejection in one thread
    # must not leak into another thread's call.
    cases = [(dict(gclk=130, frame_fre=60, refresh_fre=960, gamma=g), 1 if g >= 5 else 0)
             for g in (2.2, 5.5, 2.4, 7.0) * 25]

    def run(case):
        settings, code = case
        try:
            return gclkgamma.compute(**settings).code == 0 == code
        except gclkgamma.SettingsError as error:
            return error.code == code and str(settings["gamma"]) in str(error)

    with ThreadPoolExecutor(max_workers=8) as pool:
        assert all(pool.map(run, cases))


def test_sweeps_from_several_threads_at_once():
    grid = dict(gclk=range(100, 1025, 11), frame_fre=60, refresh_fre=3840, gamma=[2.2, 2.6])
    expected = gclkgamma.sweep(**grid, threads=1, as_frame=False)
    with ThreadPoolExecutor(max_workers=4) as pool:
        results = list(pool.map(lambda k: gclkgamma.sweep(**grid, threads=k, as_frame=False),
                                (1, 2, 4, 8)))
    for rows in results:
        assert rows == expected


def test_the_gil_is_released_while_the_rows_are_computed():
    # A profile hook in the sweeping thread marks when the native computation
    # is running; another Python thread, which sleeps between looks, can only
    # see that mark repeatedly if the sweep does not hold the GIL meanwhile.
    # Holding it, the watcher could look at most around the call's start and
    # end.
    native = threading.Event()
    done = threading.Event()

    def profile(frame, event, arg):
        if getattr(arg, "__name__", None) == "compute_rows":
            if event == "c_call":
                native.set()
            elif event in ("c_return", "c_exception"):
                native.clear()

    def sweeping():
        sys.setprofile(profile)
        try:
            gclkgamma.sweep(gclk=range(100, 1025), frame_fre=60, refresh_fre=3840,
                            gamma=[2.0, 2.2, 2.4, 2.6, 2.8, 3.0], merge_bit=[0, 1, 2, 3],
                            threads=1, as_frame=False)
        finally:
            sys.setprofile(None)
            done.set()

    looks = 0
    worker = threading.Thread(target=sweeping)
    worker.start()
    while not done.is_set():
        if native.is_set():
            looks += 1
        done.wait(0.002)
    worker.join()
    assert looks >= 10
