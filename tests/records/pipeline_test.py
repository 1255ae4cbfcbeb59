#!/usr/bin/env python3
"""Records read back by real parsers: Python's csv and json modules and jq.

Runs `-i data.txt -format csv|json -o FILE -strict -summary` on a mixed
fixture and checks that the records give back one row per input line with
the original number bytes, that verdicts and expected check characters agree
with the text reports of the same lines, that the summary agrees with the
rows, and that the status is 3.

    pipeline_test.py VERINUM
Exits 77 (skipped) when jq is missing.
"""
import csv
import io
import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

KINDS = {"imei": 15, "issn": 8, "isbn10": 10, "isbn13": 13, "upc": 12, "ean": 13,
         "uspsmo": 11, "routing": 9, "bankcrd": 16}


def fixture(rng):
    """Lines of every kind: valid-looking, queries, odd keywords, hostile bytes."""
    lines = []
    for _ in range(300):
        keyword = rng.choice(list(KINDS))
        digits = "".join(rng.choice("0123456789") for _ in range(KINDS[keyword]))
        shape = rng.randrange(8)
        if shape == 0:
            digits = digits[:-1] + "*"
        elif shape == 1:
            digits = digits[:-1]
        elif shape == 2:
            keyword = keyword.upper()
        elif shape == 3:
            digits = digits[:3] + rng.choice([",", '"', "\t", "\x00", "\x7f", " "]) + digits[3:]
        line = (digits + "," + keyword).encode()
        if shape == 4:
            line = bytes(rng.randrange(256) for _ in range(rng.randrange(1, 12))).replace(b"\n", b"")
        if shape == 5:
            line += b"\r"
        lines.append(line)
    # Lines the text mode and the records must agree on, from real numbers.
    lines += [b"9780070635463,isbn13", b"978007063546*,isbn13", b"080442957X,isbn10", b"2434561*,issn",
              b"490154203237518,imei", b"no comma", b"\xc3\xa9\xff,isbn13", b"\"q\",x"]
    return lines


def text_outcome(verinum, folder, line):
    """(verdict, value) of one line from its text report."""
    path = os.path.join(folder, "one.txt")
    with open(path, "wb") as f:
        f.write(line + b"\n")
    out = subprocess.run([verinum, "-i", path], capture_output=True, check=True).stdout
    if out == b"\n":
        return "unknown_type", None
    m = re.search(rb"\): checksum => (-?\d+)\n$", out)
    if m:
        return "checksum", int(m.group(1))
    for suffix, verdict in ((b") - VALID", "valid"), (b") - INVALID LENGTH", "invalid_length"),
                            (b") - INVALID", "invalid")):
        if out.endswith(suffix):
            return verdict, None
    raise AssertionError("unexpected text report %r" % out)


def number_of(line):
    body = line[:-1] if line.endswith(b"\r") else line
    return body.split(b",", 1)[0]


def check_summary(err, rows):
    counts = {v: 0 for v in ("valid", "invalid", "invalid_length", "checksum", "unknown_type")}
    for row in rows:
        counts[row["verdict"]] += 1
    first = err.decode().splitlines()[0]
    want = ("verinum: %d lines: %d valid, %d invalid, %d invalid length, %d checksum, %d unknown type"
            % (len(rows), counts["valid"], counts["invalid"], counts["invalid_length"], counts["checksum"],
               counts["unknown_type"]))
    assert first == want, (first, want)


def check_rows(rows, lines, outcomes):
    assert len(rows) == len(lines), (len(rows), len(lines))
    for i, (row, line, (verdict, value)) in enumerate(zip(rows, lines, outcomes), start=1):
        assert row["line"] == i, (row, i)
        assert row["number"] == number_of(line), (row, line)
        assert row["verdict"] == verdict, (row, line, verdict)
        if verdict == "checksum":
            assert row["expected"] == ("X" if value == 10 else str(value)), (row, value)
        if verdict == "valid":
            assert row["expected"] == number_of(line)[-1:].decode().upper(), row
        if verdict in ("invalid_length", "unknown_type"):
            assert row["expected"] is None, row


def run_format(verinum, folder, data, fmt):
    out_path = os.path.join(folder, "out." + fmt)
    r = subprocess.run([verinum, "-i", data, "-format", fmt, "-o", out_path, "-strict", "-summary"],
                       capture_output=True)
    assert r.returncode == 3, r.returncode
    with open(out_path, "rb") as f:
        assert f.read() == r.stdout, "the -o file differs from standard output"
    return r


def main():
    verinum = sys.argv[1]
    if shutil.which("jq") is None:
        print("jq is missing: skipped")
        return 77
    rng = random.Random(20261222)
    lines = fixture(rng)
    with tempfile.TemporaryDirectory() as folder:
        data = os.path.join(folder, "data.txt")
        with open(data, "wb") as f:
            f.write(b"\n".join(lines))  # no newline after the last line
        outcomes = [text_outcome(verinum, folder, line) for line in lines]

        r = run_format(verinum, folder, data, "csv")
        text = r.stdout.decode("utf-8", "surrogateescape")
        table = list(csv.reader(io.StringIO(text, newline="")))
        assert table[0] == ["line", "number", "type", "verdict", "expected"], table[0]
        rows = [{"line": int(t[0]), "number": t[1].encode("utf-8", "surrogateescape"), "verdict": t[3],
                 "expected": t[4] or None} for t in table[1:]]
        check_rows(rows, lines, outcomes)
        check_summary(r.stderr, rows)

        r = run_format(verinum, folder, data, "json")
        rows = []
        for record in r.stdout.decode("utf-8").splitlines():  # strict: the stream is valid UTF-8
            obj = json.loads(record)
            assert list(obj) == ["line", "number", "type", "verdict", "expected"], list(obj)
            obj["number"] = obj["number"].encode("utf-8", "surrogateescape")
            rows.append(obj)
        check_rows(rows, lines, outcomes)
        check_summary(r.stderr, rows)
        jq = subprocess.run(["jq", "-c", "[.line, .verdict, .expected]"], input=r.stdout, capture_output=True,
                            check=True).stdout.decode().splitlines()
        assert jq == [json.dumps([o["line"], o["verdict"], o["expected"]], separators=(",", ":")) for o in rows]
    print("records: %d lines read back by csv, json and jq" % len(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main())
