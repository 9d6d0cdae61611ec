#!/usr/bin/python3
"""Keeps the code blocks of docs/bindings.md equal to the host tests.

Each fenced block in the document follows a marker line naming the region of
a host source it shows:

    <!-- from tests/hosts/host.py#declarations -->
    ```python
    ...
    ```

and the region in the source lies between a line that holds
"bindings-doc: begin declarations" and the next line that holds
"bindings-doc: end".

    doc_blocks.py [--update] [ROOT]

checks (exit status 1 on any difference, with a diff) that every block equals
its region, that every block has a marker, and that every region of the
host sources appears in the document; --update rewrites the blocks from the
sources instead.
"""
import difflib
import pathlib
import re
import sys

DOC = "docs/bindings.md"
HOSTS = "tests/hosts"
MARKER = re.compile(r"^<!-- from (?P<path>[^#\s]+)#(?P<region>[\w-]+) -->$")
BEGIN = re.compile(r"bindings-doc: begin (?P<region>[\w-]+)")
END = "bindings-doc: end"
SOURCE_SUFFIXES = {".cs", ".py", ".lua", ".js", ".pas", ".c"}


def regions_of(path):
    """The regions of one source file: {name: [lines]}."""
    regions = {}
    current = None
    for number, line in enumerate(path.read_text().splitlines(), start=1):
        begin = BEGIN.search(line)
        if begin:
            if current is not None:
                raise SystemExit(f"{path}:{number}: region inside region {current}")
            current = begin["region"]
            if current in regions:
                raise SystemExit(f"{path}:{number}: region {current} twice")
            regions[current] = []
        elif END in line:
            if current is None:
                raise SystemExit(f"{path}:{number}: end without begin")
            current = None
        elif current is not None:
            regions[current].append(line)
    if current is not None:
        raise SystemExit(f"{path}: region {current} not ended")
    return regions


def blocks_of(lines):
    """The fenced blocks of the document: (marker or None, first, last) with
    first..last-1 the block's lines, indices into `lines`."""
    blocks = []
    i = 0
    while i < len(lines):
        if lines[i].startswith("```"):
            j = i - 1
            while j >= 0 and lines[j].strip() == "":
                j -= 1
            marker = MARKER.match(lines[j]) if j >= 0 else None
            end = i + 1
            while end < len(lines) and not lines[end].startswith("```"):
                end += 1
            if end == len(lines):
                raise SystemExit(f"{DOC}:{i + 1}: block not closed")
            blocks.append((marker, i + 1, end))
            i = end + 1
        else:
            i += 1
    return blocks


def main(argv):
    update = "--update" in argv
    rest = [a for a in argv if a != "--update"]
    root = pathlib.Path(rest[0] if rest else pathlib.Path(__file__).resolve().parents[2])
    doc_path = root / DOC
    lines = doc_path.read_text().splitlines()

    sources = {}
    for path in sorted((root / HOSTS).rglob("*")):
        if (path.suffix in SOURCE_SUFFIXES and "node_modules" not in path.parts
                and path.resolve() != pathlib.Path(__file__).resolve()):
            found = regions_of(path)
            if found:
                sources[path.relative_to(root).as_posix()] = found

    problems = []
    shown = set()
    replaced = []
    for marker, first, last in blocks_of(lines):
        if marker is None:
            problems.append(f"{DOC}:{first}: code block without a <!-- from FILE#REGION --> line")
            continue
        key = (marker["path"], marker["region"])
        region = sources.get(key[0], {}).get(key[1])
        if region is None:
            problems.append(f"{DOC}:{first}: no region {key[1]} in {key[0]}")
            continue
        shown.add(key)
        block = lines[first:last]
        if block != region:
            if update:
                replaced.append((first, last, region))
            else:
                diff = difflib.unified_diff(region, block, f"{key[0]}#{key[1]}", f"{DOC}:{first}",
                                            lineterm="")
                problems.append("\n".join(diff))
    for path, regions in sources.items():
        for region in regions:
            if (path, region) not in shown:
                problems.append(f"{path}#{region} is not shown in {DOC}")

    if update and replaced:
        for first, last, region in reversed(replaced):
            lines[first:last] = region
        doc_path.write_text("\n".join(lines) + "\n")
        print(f"{DOC}: {len(replaced)} blocks rewritten")
    if problems:
        print("\n".join(problems), file=sys.stderr)
        return 1
    if not update:
        print(f"{DOC}: {len(shown)} code blocks equal their host sources")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
