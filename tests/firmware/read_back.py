"""The memory formats read back by the programs that consume them.

For each setting of a table (bit depths 11 to 16, a table with entries above
65535, three channels) and each word width, the tool writes mem, coe, mif,
ihex, bin and vhdl files, and:
  - Icarus Verilog loads the mem file with $readmemh and prints every word;
  - GHDL analyses the VHDL package (VHDL-93 and VHDL-2008) and runs a
    testbench that prints every word of every constant;
  - SRecord's srec_cat turns the mif and the ihex file into binary, and
    objcopy turns the ihex file into binary;
  - a small parser here reads the coe file, and the bin file is decoded here;
and every word read back must equal the result table the tool prints with
--format values (channel after channel).  At 16 bits a table with an entry
above 65535 must be refused, naming the first one, and leave no file.

    read_back.py TOOL [--require-all]

A consumer that is not installed is skipped with a message (an error with
--require-all).  Exit status 0 when every check passed.
"""

from __future__ import annotations

import argparse
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

FRAME = ["--frame-fre", "60", "--refresh-fre", "960"]

# name, settings, what the case is there for
CASES = [
    ("depth11", ["--gclk", "100", *FRAME, "--gamma", "2.2"]),  # 1599 counts
    ("depth12", ["--double-fre", "4", *FRAME, "--gamma", "2.8", "--merge-bit", "1",
                 "--delta", "3"]),  # 4095
    ("depth13", ["--gclk", "400", *FRAME, "--gamma", "2.4", "--merge-bit", "2"]),  # 6399
    ("depth14", ["--gclk", "800", *FRAME, "--gamma", "2", "--merge-bit", "3"]),  # 12799
    ("depth15", ["--gclk", "1600", *FRAME, "--gamma", "2.6"]),  # 25599
    ("depth16", ["--gclk", "1024", "--frame-fre", "60", "--refresh-fre", "3840", "--gamma", "2.4",
                 "--merge-bit", "7"]),  # 65535: the full 16-bit range
    # 2048 counts: code 254 = 65888, above what 16 bits hold.
    ("above16", ["--gclk", "2049", "--frame-fre", "60", "--refresh-fre", "60"]),
    ("rgb", ["--gclk", "200", *FRAME, "--gamma", "1.8,2.2,2.6"]),
    # Blue's code 254 = 65552: refused at 16 bits, written at 32.
    ("rgb_above16", ["--gclk", "130", *FRAME, "--gamma", "2.2,2.4,2.6"]),
]

FORMATS = ["mem", "coe", "mif", "ihex", "bin", "vhdl"]
CHANNELS = ["r", "g", "b"]


class Checks:
    def __init__(self, tool: str, work: Path):
        self.tool = tool
        self.work = work
        self.failures: list[str] = []
        self.passed = 0
        self.consumers: dict[str, bool] = {}
        self.srec_mif_big_endian = False
        self.refusals = 0          # files refused at 16 bits, as they must be
        self.three_channels = 0    # three-channel files read back
        self.lock = threading.Lock()

    def fail(self, what: str) -> None:
        with self.lock:
            self.failures.append(what)

    def expect(self, condition: bool, what: str) -> None:
        if condition:
            with self.lock:
                self.passed += 1
        else:
            self.fail(what)


def run(args: list[str], cwd: Path) -> subprocess.CompletedProcess:
    return subprocess.run(args, cwd=cwd, capture_output=True, check=False)


def decode(data: bytes, bits: int, endian: str) -> list[int]:
    size = bits // 8
    code = ("<" if endian == "little" else ">") + ("H" if size == 2 else "I")
    if len(data) % size:
        return [-1]
    return [v for (v,) in struct.iter_unpack(code, data)]


def parse_coe(text: str) -> list[int]:
    """A Xilinx coefficient file: `;` comments, `key=value;` settings, the
    vector's words separated by commas or blanks up to the final `;`."""
    body = "\n".join(line.split(";", 1)[0] if line.lstrip().startswith(";") else line
                     for line in text.splitlines())
    settings = {}
    for key, value in re.findall(r"(\w+)\s*=\s*([^;]*);", body):
        settings[key.strip().lower()] = value
    radix = int(settings["memory_initialization_radix"])
    words = re.split(r"[,\s]+", settings["memory_initialization_vector"].strip())
    return [int(w, radix) for w in words if w]


def verilog_words(checks: Checks, folder: Path, count: int, bits: int) -> list[int] | None:
    (folder / "tb.v").write_text(
        "module tb;\n"
        f"  reg [{bits - 1}:0] mem [0:{count - 1}];\n"
        "  integer i;\n"
        "  initial begin\n"
        '    $readmemh("table.mem", mem);\n'
        f"    for (i = 0; i < {count}; i = i + 1) $display(\"%0d\", mem[i]);\n"
        "    $finish;\n"
        "  end\n"
        "endmodule\n")
    built = run(["iverilog", "-Wall", "-o", "tb.vvp", "tb.v"], folder)
    if built.returncode != 0:
        checks.fail(f"{folder.name}: iverilog: {built.stderr.decode()}")
        return None
    ran = run(["vvp", "-n", "tb.vvp"], folder)
    lines = ran.stdout.decode().split()
    if ran.returncode != 0 or ran.stderr or not all(line.isdigit() for line in lines):
        checks.fail(f"{folder.name}: vvp: {ran.stdout.decode()[:300]} {ran.stderr.decode()[:300]}")
        return None
    return [int(line) for line in lines]


def vhdl_words(checks: Checks, folder: Path, constants: list[str]) -> list[int] | None:
    loops = "".join(
        f"    for i in {name}'range loop\n"
        f"      write(l, integer'image(to_integer(unsigned({name}(i)))));\n"
        "      writeline(output, l);\n"
        "    end loop;\n" for name in constants)
    (folder / "tb.vhd").write_text(
        "library ieee;\nuse ieee.std_logic_1164.all;\nuse ieee.numeric_std.all;\n"
        "use std.textio.all;\nuse work.gclkgamma_table_pkg.all;\n"
        "entity tb is\nend entity tb;\n"
        "architecture sim of tb is\nbegin\n  process\n    variable l : line;\n  begin\n"
        f"{loops}    wait;\n  end process;\nend architecture sim;\n")
    # The package alone as VHDL-93 too, which older tools stop at.
    (folder / "work93").mkdir()
    steps = [["ghdl", "-a", "--std=93", "--workdir=work93", "table.vhdl"],
             ["ghdl", "-a", "--std=08", "table.vhdl", "tb.vhd"],
             ["ghdl", "-e", "--std=08", "tb"]]
    for step in steps:
        done = run(step, folder)
        if done.returncode != 0:
            checks.fail(f"{folder.name}: {' '.join(step)}: {done.stderr.decode()[:500]}")
            return None
    ran = run(["ghdl", "-r", "--std=08", "tb"], folder)
    lines = ran.stdout.decode().split()
    if ran.returncode != 0 or not all(line.isdigit() for line in lines):
        checks.fail(f"{folder.name}: ghdl -r: {ran.stdout.decode()[:300]} {ran.stderr.decode()[:300]}")
        return None
    return [int(line) for line in lines]


def srec_binary(checks: Checks, folder: Path, source: str, kind: str) -> bytes | None:
    out = source + ".srec.bin"
    done = run(["srec_cat", source, kind, "-o", out, "-binary"], folder)
    if done.returncode != 0:
        checks.fail(f"{folder.name}: srec_cat {source} {kind}: {done.stderr.decode()[:300]}")
        return None
    return (folder / out).read_bytes()


def probe_srec_mif(checks: Checks) -> None:
    """The byte order srec_cat gives the words of a MIF file (its manual says
    big-endian; Debian's 1.64 lays them down least significant byte first)."""
    folder = checks.work / "probe"
    folder.mkdir()
    (folder / "probe.mif").write_text(
        "DEPTH=1;\nWIDTH=16;\nADDRESS_RADIX=HEX;\nDATA_RADIX=HEX;\nCONTENT BEGIN\n0 : 0102;\nEND;\n")
    data = srec_binary(checks, folder, "probe.mif", "-MIF")
    if data is not None and data not in (b"\x01\x02", b"\x02\x01"):
        checks.fail(f"srec_cat reads the probe MIF word 0102 as {data.hex()}")
    checks.srec_mif_big_endian = data == b"\x01\x02"


def check_case(checks: Checks, name: str, settings: list[str], bits: int, endian: str) -> None:
    label = f"{name}_{bits}_{endian}"
    folder = checks.work / label
    folder.mkdir()
    values = run([checks.tool, *settings, "--format", "values"], folder)
    if values.returncode != 0:
        checks.fail(f"{label}: --format values failed: {values.stderr.decode()}")
        return
    rows = [[int(v) for v in line.split()] for line in values.stdout.decode().splitlines()]
    channels = len(rows[0])
    expected = [row[c] for c in range(channels) for row in rows]
    checks.expect(len(expected) == 256 * channels, f"{label}: {len(expected)} values")
    fits = all(0 <= v < (1 << bits) for v in expected)

    # The word formats have no byte order: they are written once, with the
    # little-endian pass.
    formats = [f for f in FORMATS if endian == "little" or f in ("ihex", "bin")]
    for fmt in formats:
        args = [checks.tool, *settings, "--format", fmt, "--word-bits", str(bits),
                "-o", f"table.{fmt}"]
        if fmt in ("ihex", "bin"):
            args += ["--endian", endian]
        wrote = run(args, folder)
        written = folder / f"table.{fmt}"
        if not fits:
            first = next(k for k, v in enumerate(expected) if not 0 <= v < (1 << bits))
            message = (f"a {bits}-bit word cannot hold code {first % 256} = {expected[first]}")
            checks.expect(wrote.returncode == 1 and message in wrote.stderr.decode()
                          and not written.exists(),
                          f"{label} {fmt}: not refused as expected ({message}): "
                          f"{wrote.returncode} {wrote.stderr.decode()}")
            with checks.lock:
                checks.refusals += 1
            continue
        if wrote.returncode != 0:
            checks.fail(f"{label} {fmt}: the tool failed: {wrote.stderr.decode()}")
            continue

        def same(got: list[int] | None, reader: str) -> None:
            if got is None:
                return
            where = next((k for k, (a, b) in enumerate(zip(got, expected)) if a != b), None)
            detail = (f"{len(got)} words" if where is None
                      else f"word {where} is {got[where]}, the table's {expected[where]}")
            checks.expect(got == expected, f"{label}: {reader} reads {fmt} back wrong: {detail}")
            if channels == 3:
                with checks.lock:
                    checks.three_channels += 1

        if fmt == "mem" and checks.consumers["iverilog"]:
            same(verilog_words(checks, folder, len(expected), bits), "iverilog $readmemh")
        elif fmt == "vhdl" and checks.consumers["ghdl"]:
            constants = (["gclkgamma_table"] if channels == 1
                         else [f"gclkgamma_table_{c}" for c in CHANNELS])
            same(vhdl_words(checks, folder, constants), "ghdl")
        elif fmt == "coe":
            same(parse_coe(written.read_text()), "the COE parser")
        elif fmt == "bin":
            same(decode(written.read_bytes(), bits, endian), f"a {endian}-endian decoder")
        elif fmt == "mif" and checks.consumers["srec_cat"]:
            data = srec_binary(checks, folder, "table.mif", "-MIF")
            if data is not None:
                order = "big" if checks.srec_mif_big_endian else "little"
                same(decode(data, bits, order), "srec_cat -MIF")
        elif fmt == "ihex":
            if checks.consumers["srec_cat"]:
                data = srec_binary(checks, folder, "table.ihex", "-Intel")
                if data is not None:
                    same(decode(data, bits, endian), "srec_cat -Intel")
            if checks.consumers["objcopy"]:
                done = run(["objcopy", "-I", "ihex", "-O", "binary", "table.ihex", "objcopy.bin"],
                           folder)
                if done.returncode != 0:
                    checks.fail(f"{label}: objcopy: {done.stderr.decode()}")
                else:
                    same(decode((folder / "objcopy.bin").read_bytes(), bits, endian),
                         "objcopy -I ihex")


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("tool")
    parser.add_argument("--require-all", action="store_true")
    options = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="gclkgamma-firmware-") as work:
        checks = Checks(os.path.abspath(options.tool), Path(work))
        needed = {"iverilog": ["iverilog", "vvp"], "ghdl": ["ghdl"], "srec_cat": ["srec_cat"],
                  "objcopy": ["objcopy"]}
        packages = {"iverilog": "iverilog", "ghdl": "ghdl", "srec_cat": "srecord",
                    "objcopy": "binutils"}
        for consumer, programs in needed.items():
            found = all(shutil.which(p) for p in programs)
            checks.consumers[consumer] = found
            if not found:
                if options.require_all:
                    print(f"{consumer} not found", file=sys.stderr)
                    return 1
                print(f"{consumer} not found: its read-back checks SKIPPED "
                      f"(Debian: {packages[consumer]})")
        if checks.consumers["srec_cat"]:
            probe_srec_mif(checks)

        jobs = [(name, settings, bits, endian) for name, settings in CASES for bits in (16, 32)
                for endian in ("little", "big")]
        with ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
            for future in [pool.submit(check_case, checks, *job) for job in jobs]:
                future.result()

    # The table must hold what it is there for.
    if checks.refusals == 0 or checks.three_channels == 0:
        checks.fail(f"the settings miss a kind: {checks.refusals} refusals, "
                    f"{checks.three_channels} three-channel files read back")
    for failure in checks.failures[:20]:
        print(f"firmware read-back: {failure}", file=sys.stderr)
    used = [c for c, found in checks.consumers.items() if found] + ["the COE parser", "bin decoder"]
    print(f"firmware read-back: {len(CASES)} settings x 2 word widths x 2 byte orders: "
          f"{checks.passed} checks passed ({checks.refusals} refusals at 16 bits, "
          f"{checks.three_channels} three-channel read-backs), {len(checks.failures)} failed; "
          f"read by {', '.join(used)}")
    return 1 if checks.failures else 0


if __name__ == "__main__":
    sys.exit(main())
