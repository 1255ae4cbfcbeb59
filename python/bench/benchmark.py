#!/usr/bin/python3
"""Figures of the module against python-stdnum; prints them, asserts no speed.

    benchmark.py [COUNT [ROUNDS]]      (1,000,000 numbers, 5 rounds)

With the module importable (PYTHONPATH=build/release/python, or installed):
  - COUNT ISBN-13 strings (half valid) as a pandas Series: check_many with the
    default jobs against Series.map(stdnum.isbn.is_valid), round by round in
    alternation; medians of the times and of the per-round ratios;
  - the same numbers as a numpy U13 array and as an S13 array, default jobs
    and jobs=1;
  - one number at a time in a Python loop: verinum.check against
    stdnum.isbn.is_valid, over COUNT / 10 numbers.
The verdicts of both are compared on every number."""
import os
import random
import statistics
import sys
import time

import numpy as np
import pandas as pd
from stdnum import isbn

import verinum


def isbns(count, seed=20261224):
    rng = random.Random(seed)
    out = []
    for i in range(count):
        body = "978" + "".join(rng.choice("0123456789") for _ in range(9))
        check = verinum.expected(body + "*", "isbn13")
        out.append(body + (check if i % 2 == 0 else str((int(check) + 1) % 10)))
    return out


def timed(call):
    start = time.perf_counter()
    result = call()
    return time.perf_counter() - start, result


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 1_000_000
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    print(f"{count} ISBN-13 numbers, {rounds} rounds, {len(os.sched_getaffinity(0))} processors, "
          f"load average {os.getloadavg()[0]:.2f}; verinum {verinum.__version__}, numpy {np.__version__}, "
          f"pandas {pd.__version__}")
    numbers = isbns(count)
    series = pd.Series(numbers)

    mine, theirs, ratios = [], [], []
    for _ in range(rounds):
        t_mine, verdicts = timed(lambda: verinum.check_many(series, "isbn13"))
        t_theirs, valid = timed(lambda: series.map(isbn.is_valid))
        mine.append(t_mine)
        theirs.append(t_theirs)
        ratios.append(t_theirs / t_mine)
    agree = bool(((verdicts == "valid").to_numpy() == valid.to_numpy()).all())
    print(f"Series: check_many {statistics.median(mine) * 1e3:.1f} ms, Series.map(stdnum.isbn.is_valid) "
          f"{statistics.median(theirs):.2f} s: {statistics.median(ratios):.0f}x (median of per-round ratios, "
          f"from {min(ratios):.0f}x to {max(ratios):.0f}x); verdicts agree: {agree}")

    for dtype in ("U13", "S13"):
        array = np.array(numbers, dtype=dtype)
        for jobs in (None, 1):
            times = [timed(lambda: verinum.check_many(array, "isbn13", jobs=jobs))[0] for _ in range(rounds)]
            print(f"numpy {dtype} array, jobs={jobs}: check_many {statistics.median(times) * 1e3:.1f} ms "
                  f"({count / statistics.median(times) / 1e6:.0f} M numbers/s)")
    for jobs in (1,):
        times = [timed(lambda: verinum.check_many(series, "isbn13", jobs=jobs))[0] for _ in range(rounds)]
        print(f"Series, jobs=1: check_many {statistics.median(times) * 1e3:.1f} ms")

    sample = numbers[:max(count // 10, 1)]
    check, is_valid = verinum.check, isbn.is_valid
    loop_ratios, loop_mine, loop_theirs = [], [], []
    for _ in range(rounds):
        t_mine, _ = timed(lambda: [check(n, "isbn13") for n in sample])
        t_theirs, _ = timed(lambda: [is_valid(n) for n in sample])
        loop_mine.append(t_mine / len(sample))
        loop_theirs.append(t_theirs / len(sample))
        loop_ratios.append(t_theirs / t_mine)
    print(f"one at a time ({len(sample)} numbers): verinum.check {statistics.median(loop_mine) * 1e9:.0f} ns, "
          f"stdnum.isbn.is_valid {statistics.median(loop_theirs) * 1e9:.0f} ns a call: "
          f"{statistics.median(loop_ratios):.1f}x")
    print(f"load average at the end {os.getloadavg()[0]:.2f}")


if __name__ == "__main__":
    main()
