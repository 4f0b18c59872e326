#!/usr/bin/env python3
"""No folder of src/ includes a folder that includes it back (directly or through others).

Reads every #include "folder/file" of src/*/ and looks for cycles in the folder graph.
Prints each folder's arrows and exits 1 when a cycle exists."""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".") / "src"
include = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/[^"]+"', re.M)
edges = {}
for f in sorted(root.rglob("*")):
    if f.suffix not in (".h", ".cpp") or not f.is_file():
        continue
    here = f.relative_to(root).parts[0]
    for there in include.findall(f.read_text(errors="replace")):
        if there != here:
            edges.setdefault(here, {}).setdefault(there, []).append(str(f.relative_to(root)))

def reaches(start, goal, seen):
    for nxt in edges.get(start, {}):
        if nxt == goal:
            return True
        if nxt not in seen:
            seen.add(nxt)
            if reaches(nxt, goal, seen):
                return True
    return False

bad = False
for here in sorted(edges):
    print(f"{here} -> {', '.join(sorted(edges[here]))}")
    for there, files in sorted(edges[here].items()):
        if reaches(there, here, {there}):
            bad = True
            print(f"  cycle: {here} -> {there} -> ... -> {here} ({', '.join(files)})")
sys.exit(1 if bad else 0)
