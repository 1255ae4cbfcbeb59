#!/usr/bin/env python3
"""Checks the Windows ZIP: one folder holding exactly verinum.exe (a PE
executable), LICENSE.txt (the licence) and verinum.txt (the manual as ASCII
text with CRLF line ends and no overstrike).

    check_zip.py ZIP LICENSE
"""
import os
import sys
import zipfile


def main():
    path, licence = sys.argv[1], sys.argv[2]
    folder = os.path.basename(path)[: -len(".zip")]
    problems = []
    with zipfile.ZipFile(path) as z:
        files = {n: z.read(n) for n in z.namelist() if not n.endswith("/")}
    want = {f"{folder}/verinum.exe", f"{folder}/LICENSE.txt", f"{folder}/verinum.txt"}
    if set(files) != want:
        problems.append(f"files {sorted(files)}, want {sorted(want)}")
    exe = files.get(f"{folder}/verinum.exe", b"")
    if exe[:2] != b"MZ":
        problems.append("verinum.exe is not a Windows executable")
    with open(licence, "rb") as f:
        if files.get(f"{folder}/LICENSE.txt") != f.read():
            problems.append("LICENSE.txt is not the licence")
    manual = files.get(f"{folder}/verinum.txt", b"")
    if b"-createNumMod10" not in manual:
        problems.append("verinum.txt does not hold the manual")
    if manual.count(b"\n") == 0 or manual.count(b"\n") != manual.count(b"\r\n"):
        problems.append("verinum.txt has line ends other than CRLF")
    if any(b > 127 for b in manual) or b"\b" in manual:
        problems.append("verinum.txt holds non-ASCII bytes or overstrike")
    for p in problems:
        print(f"{path}: {p}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
