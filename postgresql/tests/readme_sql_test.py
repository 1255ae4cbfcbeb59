#!/usr/bin/env python3
"""Runs the SQL examples of the README's "From SQL" section in a database of
the cluster that PGHOST and PGPORT name (with_cluster.sh), in order, and
compares each with the output shown after it.

  readme_sql_test.py README

An example is a ```sql block; a ```text block right after it is what psql
prints for it (without the echo of the statements, trailing blanks ignored).
A block without one must run without an error."""
import os
import re
import subprocess
import sys


def psql(*args, stdin=None):
    return subprocess.run(["psql", "-X", "-q", *args], input=stdin, capture_output=True, text=True, check=False)


def normalised(text):
    lines = [re.sub(r"^psql:<stdin>:\d+: ", "", line).rstrip() for line in text.strip("\n").split("\n")]
    return "\n".join(lines)


def main():
    readme = open(sys.argv[1], encoding="utf-8").read()
    section = re.search(r"^## From SQL\n(.*?)^## ", readme, re.S | re.M)
    if section is None:
        print("README.md has no section From SQL")
        return 1
    examples = re.findall(r"^```sql\n(.*?)^```\n(?:```text\n(.*?)^```\n)?", section.group(1), re.S | re.M)
    if not examples:
        print("no SQL examples in the section From SQL")
        return 1
    database = "readme_examples"
    for command in (f"DROP DATABASE IF EXISTS {database}", f"CREATE DATABASE {database}"):
        result = psql("-d", "postgres", "-c", command)
        if result.returncode != 0:
            print(result.stderr)
            return 1
    failures = 0
    for number, (sql, shown) in enumerate(examples, 1):
        result = psql("-d", database, "-f", "-", stdin=sql)
        got = normalised(result.stdout + result.stderr)
        if shown:
            ok = got == normalised(shown)
        else:
            ok = result.returncode == 0 and "ERROR" not in got
        if not ok:
            failures += 1
            print(f"-- example {number} differs:\n{sql}-- shown:\n{shown or '(runs without error)'}\n-- got:\n{got}\n")
    print(f"{len(examples)} examples run, {failures} differ")
    return 1 if failures else 0


if __name__ == "__main__":
    os.environ.setdefault("PGDATABASE", "postgres")
    sys.exit(main())
