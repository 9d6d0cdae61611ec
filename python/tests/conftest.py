"""Shared by the tests of the gclkgamma module: the command-line tool as the
reference, and the settings the tables are checked on."""

from __future__ import annotations

import json
import math
import os
import subprocess
from pathlib import Path
from typing import Any

import pytest

ROOT = Path(__file__).resolve().parents[2]
DEFAULT_TOOL = ROOT / "build" / "default" / "tools" / "gclkgamma" / "gclkgamma"

# Settings the library accepts: every bit depth, the powers of two where the
# scan order ignores the merge bit, each merge-bit mode, deltas, double_fre,
# the ends of the gamma and gray-level ranges, a result that falls and leaves
# 0..65535, a delta that wraps.
ACCEPTED = [
    dict(gclk=130, frame_fre=60, refresh_fre=960, gamma=2.2),
    dict(double_fre=1, frame_fre=60, refresh_fre=3840, gamma=2.2),
    dict(gclk=100, frame_fre=30, refresh_fre=100, gamma=2.8, merge_bit=1),
    dict(gclk=4097, frame_fre=60, refresh_fre=60, gamma=2.4, merge_bit=2),
    dict(double_fre=2, frame_fre=60, refresh_fre=1920, gamma=3.0, merge_bit=7, delta=5),
    dict(double_fre=8, frame_fre=60, refresh_fre=1920, gamma=2.6, merge_bit=2),
    dict(gclk=300, frame_fre=50, refresh_fre=1000, gamma=4.999, merge_bit=-1, delta=-3),
    dict(gclk=2049, frame_fre=1, refresh_fre=1, gamma=1.8),
    dict(gclk=65537, frame_fre=1, refresh_fre=1, gamma=2.2, merge_bit=3),
    dict(gclk=40000, frame_fre=2, refresh_fre=3, gamma=2.2, merge_bit=1),
    dict(gclk=11, frame_fre=1, refresh_fre=1, gamma=1.0001),
    dict(gclk=130, frame_fre=1, refresh_fre=1, gamma=1.0001),
    dict(gclk=130, frame_fre=60, refresh_fre=960, gamma=2.2, delta=2147483647),
]

# Settings the library rejects, computed with force=True: gamma at and beyond
# the ends and not a number, real gray levels too small, too large (the
# cutoff stage refuses), negative, a frame frequency of 0, a wrapping product.
REJECTED = [
    (dict(gclk=130, frame_fre=60, refresh_fre=960, gamma=5.0), 1),
    (dict(gclk=130, frame_fre=60, refresh_fre=960, gamma=1.0), 1),
    (dict(gclk=130, frame_fre=60, refresh_fre=960, gamma=0.5), 1),
    (dict(gclk=130, frame_fre=60, refresh_fre=960, gamma=math.nan), 1),
    (dict(gclk=1, frame_fre=160, refresh_fre=960), 2),
    (dict(gclk=1024, frame_fre=10, refresh_fre=3840), 2),
    (dict(gclk=-100, frame_fre=60, refresh_fre=960, gamma=2.2), 2),
    (dict(gclk=130, frame_fre=0, refresh_fre=960), 2),
    (dict(gclk=100000, frame_fre=1, refresh_fre=100000, gamma=2.2), 2),
]


def case_id(settings: dict[str, Any]) -> str:
    return ",".join(f"{k}={v}" for k, v in settings.items())


def _find(node: Any, key: str) -> Any:
    """The first value under `key` anywhere in a JSON document (depth first)."""
    if isinstance(node, dict):
        if key in node:
            return node[key]
        node = list(node.values())
    if isinstance(node, list):
        for item in node:
            found = _find(item, key)
            if found is not None:
                return found
    return None


class Tool:
    """The command-line tool, asked for --format json."""

    def __init__(self, path: Path):
        self.path = path

    def invoke(self, settings: dict[str, Any], force: bool = False) -> subprocess.CompletedProcess:
        """The tool's `--format json` run on `settings`, whatever its exit status."""
        option = {"gclk": "--gclk", "double_fre": "--double-fre", "frame_fre": "--frame-fre",
                  "refresh_fre": "--refresh-fre", "gamma": "--gamma", "merge_bit": "--merge-bit",
                  "delta": "--delta"}
        args = [str(self.path), "--format", "json"]
        for key, value in settings.items():
            args += [option[key], repr(value) if isinstance(value, float) else str(value)]
        if force:
            args.append("--force")
        return subprocess.run(args, capture_output=True, text=True, check=False)

    def run(self, settings: dict[str, Any], force: bool = False) -> dict[str, Any]:
        done = self.invoke(settings, force)
        assert done.returncode == 0, f"{done.args}: exit {done.returncode}: {done.stderr}"
        document = json.loads(done.stdout)
        out = {}
        for key in ("standard", "optimized", "cutoff", "result", "real_gray_level",
                    "gray_level_bit"):
            out[key] = _find(document, key)
            assert out[key] is not None, f"no {key!r} in the tool's JSON: {done.stdout[:400]}"
        return out


@pytest.fixture(scope="session")
def tool() -> Tool:
    """GCLKGAMMA_TOOL, which must exist if set (scripts/python-test.sh sets it), or the
    tool of build/default; the tests that need it are skipped without either."""
    given = os.environ.get("GCLKGAMMA_TOOL")
    path = Path(given) if given else DEFAULT_TOOL
    if not path.is_file():
        if given:
            pytest.fail(f"GCLKGAMMA_TOOL={given} does not exist")
        pytest.skip(f"no tool at {path} (cmake --workflow --preset default builds it)")
    return Tool(path)
