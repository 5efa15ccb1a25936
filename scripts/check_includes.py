#!/usr/bin/env python3
"""Checks the include graph of the project's C and C++ sources against its layers.

Two rules, for every #include of a file of this project:
  1. Down only: a source folder includes from itself and from the folders it sits on (directly
     or further down), never from a folder above it or beside it. The floors are listed in
     SITS_ON below, with no exceptions; a source file in a folder the table does not know is an
     error, so a new folder has to be placed in it. The table itself may not let two folders
     sit on each other, and doc/architecture.md must show the same floors.
  2. No reaching into internals: a header named *_internal.h, *_inl.h, *-inl.h or *_priv.h
     belongs to its own directory. Only files of that directory, and the tests and benchmarks
     of the top-level folder holding it, include it.

Tests (tests/<folder>/), benchmarks (bench/<folder>/) and fuzz targets (fuzz/) sit above every
source folder; they share helpers only through tests/common/, never from another folder's tests.

Usage: scripts/check_includes.py [project root]   (exit status 1 when a rule is broken)
"""

import os
import re
import subprocess
import sys

# Each source folder and the folders it sits on directly; what those sit on is allowed too.
# Written from the includes of the code; doc/architecture.md shows the same table.
SITS_ON = {
    # The application, ground floor first.
    "base": [],
    "imagedecode": ["base"],
    "helper": ["base"],
    "imagesource": ["helper", "imagedecode"],
    "imageutil": ["imagesource"],
    "filter": ["imagesource"],
    "zorgx": ["base", "imagedecode"],
    "zorgx/opengl": ["zorgx"],
    "zorgx/gui": ["zorgx", "helper"],
    "app_core": ["imagesource", "zorgx/gui"],
    "measure": ["app_core", "zorgx/opengl"],
    "scripting": ["app_core"],
    "controllers": ["app_core", "filter", "imageutil"],
    "app/plugins/measure": ["measure", "controllers"],
    "app": ["app/plugins/measure", "scripting"],
    "app/qt": ["app"],
    # The camera-stack stand-in: the application and the plug-in use only its public headers
    # (<ovix/...>), which are outside this graph.
    "camera_stack": [],
    # The plug-in and the kernel libraries.
    "img": [],
    "img_filter": ["img"],
    "auto_alg": ["img_filter"],
    "img_pipe": ["auto_alg"],
    "lib/gst-helper": [],
    "src/gstovixvarnis": ["img_pipe", "lib/gst-helper"],
}

# The page that shows the floors to a reader; its tables must say what SITS_ON says.
FLOOR_PAGE = "doc/architecture.md"
FLOOR_ROW = re.compile(r"^\|\s*`([\w/.-]+)/`\s*\|.*\|\s*([^|]*?)\s*\|\s*$")

# Folders above all source folders.
TOP_FOLDERS = ("tests", "bench", "fuzz")
SHARED_TEST_HELPERS = "tests/common"

INTERNAL_HEADER = re.compile(r"(_internal|_inl|-inl|_priv)\.h$")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
SOURCE = re.compile(r"\.(c|cc|cpp|h|hpp)$")


def closure():
    allowed = {}

    def down(folder, seen):
        for lower in SITS_ON[folder]:
            if lower not in seen:
                seen.add(lower)
                down(lower, seen)
        return seen

    for folder in SITS_ON:
        allowed[folder] = down(folder, {folder})
    return allowed


def folder_of(path):
    """The source folder of a file (the longest listed prefix), or None."""
    best = None
    for folder in SITS_ON:
        if path.startswith(folder + "/") and (best is None or len(folder) > len(best)):
            best = folder
    return best


def top_of(path):
    """('tests', 'img_filter') for tests/img_filter/..., ('fuzz', '') for fuzz/..., else None."""
    parts = path.split("/")
    if parts[0] not in TOP_FOLDERS:
        return None
    rest = "/".join(parts[1:-1])
    return parts[0], rest


def resolve(root, including, quote, name):
    """The project-relative path an include names, or None for a file outside the project."""
    candidates = []
    if quote == '"':
        candidates.append(os.path.normpath(os.path.join(os.path.dirname(including), name)))
    candidates.append(os.path.normpath(name))
    if including.startswith(TOP_FOLDERS):
        candidates.append(os.path.normpath(os.path.join(SHARED_TEST_HELPERS, name)))
    for c in candidates:
        if not c.startswith("..") and os.path.isfile(os.path.join(root, c)):
            return c
    return None


def internal_allowed(including, header):
    header_dir = os.path.dirname(header)
    if os.path.dirname(including) == header_dir:
        return True
    top = top_of(including)
    if top is not None and top[0] in ("tests", "bench") and top[1]:
        tested = top[1]
        return header_dir == tested or header_dir.startswith(tested + "/")
    return False


def table_errors(allowed):
    """Two folders that sit on each other (directly or further down) would include each other."""
    errors = []
    for folder, lower in SITS_ON.items():
        for other in lower:
            if folder in allowed[other]:
                errors.append(f"SITS_ON: {folder}/ and {other}/ sit on each other")
    return errors


def missing_from_table():
    """Folders named below another but without a row of their own: nothing else can be checked."""
    return [f"SITS_ON: {folder}/ sits on {other}/, which is not in the table"
            for folder, lower in SITS_ON.items() for other in lower if other not in SITS_ON]


def floor_page_errors(root):
    """The floor tables of FLOOR_PAGE against SITS_ON, row by row."""
    path = os.path.join(root, FLOOR_PAGE)
    if not os.path.isfile(path):
        return [f"{FLOOR_PAGE}: missing; it shows the floors of SITS_ON"]
    shown = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = FLOOR_ROW.match(line)
            if m:
                shown[m.group(1)] = sorted(re.findall(r"`([\w/.-]+)/`", m.group(2)))
    errors = []
    for folder in sorted(set(SITS_ON) | set(shown)):
        if folder not in shown:
            errors.append(f"{FLOOR_PAGE}: no row for {folder}/")
        elif folder not in SITS_ON:
            errors.append(f"{FLOOR_PAGE}: {folder}/ is not in SITS_ON")
        elif shown[folder] != sorted(SITS_ON[folder]):
            errors.append(f"{FLOOR_PAGE}: {folder}/ sits on {shown[folder]} there, "
                          f"on {sorted(SITS_ON[folder])} in SITS_ON")
    return errors


def check(root):
    files = subprocess.run(["git", "-C", root, "ls-files"], capture_output=True, text=True,
                           check=True).stdout.split("\n")
    files = [f for f in files if SOURCE.search(f) and os.path.isfile(os.path.join(root, f))]
    missing = missing_from_table()
    if missing:
        return missing
    allowed = closure()
    errors = table_errors(allowed) + floor_page_errors(root)
    for path in files:
        top = top_of(path)
        own = folder_of(path)
        if top is None and own is None:
            errors.append(f"{path}: folder not placed in the layers of scripts/check_includes.py")
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            lines = f.readlines()
        for number, line in enumerate(lines, 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            target = resolve(root, path, m.group(1), m.group(2))
            if target is None or target == path:
                continue
            where = f"{path}:{number}: includes {target}"
            if INTERNAL_HEADER.search(target) and not internal_allowed(path, target):
                errors.append(f"{where}, an internal header of {os.path.dirname(target)}/")
                continue
            target_top = top_of(target)
            if top is not None:
                # Tests, benchmarks and fuzz targets: any source folder, the shared test helpers,
                # their own folder's helpers.
                if target_top is None:
                    continue
                if target.startswith(SHARED_TEST_HELPERS + "/"):
                    continue
                if target_top[0] == top[0] and (top[0] == "fuzz" or target_top[1] == top[1]
                                                or top[1].startswith(target_top[1] + "/")
                                                or target_top[1].startswith(top[1] + "/")):
                    continue
                errors.append(f"{where}: share test helpers through {SHARED_TEST_HELPERS}/")
                continue
            if target_top is not None:
                errors.append(f"{where}: source folders never include tests or benchmarks")
                continue
            target_folder = folder_of(target)
            if target_folder is None or target_folder in allowed[own]:
                continue
            errors.append(f"{where}: {own}/ does not sit on {target_folder}/")
    return errors


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    errors = check(os.path.abspath(root))
    for e in errors:
        print(e)
    if errors:
        print(f"check_includes: {len(errors)} include(s) break the layers")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
