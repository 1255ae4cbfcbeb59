#!/usr/bin/python3
"""The module against python-stdnum, as tests/conformance/stdnum_conformance.py
compares the tool: the same numbers made in the same way (valid ones, each
with a digit changed, two swapped, one dropped, one added, a letter put in;
queries of each body), COUNT bodies per type, checked by verinum.check_many
on a pandas Series and by verinum.check one at a time; the check digits of
queries by expected_many, and the conversions by convert_many.

    conformance_test.py [COUNT]     (5500 bodies: over 30,000 numbers a type)

Exit status 0 when all agree, 1 on a disagreement, 77 where python-stdnum or
pandas is missing."""
import importlib.machinery
import os
import random
import sys
import time
import types

SOURCE = os.environ.get("VERINUM_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
WORDS = {"VALID": "valid", "INVALID": "invalid", "INVALID LENGTH": "invalid_length"}


def load_reference():
    path = os.path.join(SOURCE, "tests", "conformance", "stdnum_conformance.py")
    loader = importlib.machinery.SourceFileLoader("stdnum_conformance", path)
    module = types.ModuleType(loader.name)
    loader.exec_module(module)  # exits 77 where python-stdnum is missing
    return module


def made_numbers(ref, count):
    """(keyword, number, stdnum's verdict or the query's check character)."""
    rng = random.Random(20261224)
    lines = []
    for keyword, (lengths, make_body, check_digit, validate, queries) in ref.TYPES.items():
        for _ in range(count):
            body = make_body(rng)
            number = body + str(check_digit(body))
            lower = [number.lower()] if number.endswith("X") else []
            for candidate in [number] + lower + ref.variants(number, rng):
                lines.append((keyword, candidate, WORDS[ref.verdict(validate, candidate, lengths)]))
            if queries:
                lines.append((keyword, body + "*", str(check_digit(body))))
    return lines


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 5500
    try:
        import pandas as pd
    except ImportError:
        print("pandas is missing (apt-get install python3-pandas): skipped")
        return 77
    ref = load_reference()
    import verinum

    started = time.monotonic()
    lines = made_numbers(ref, count)
    disagreements = 0

    def disagree(text):
        nonlocal disagreements
        disagreements += 1
        if disagreements <= 20:
            print("disagree:", text)

    for keyword in ref.TYPES:
        mine = [(n, want) for k, n, want in lines if k == keyword]
        numbers = pd.Series([n for n, _ in mine])
        verdicts = verinum.check_many(numbers, keyword).astype(object).tolist()
        expected = verinum.expected_many(numbers, keyword).tolist()
        queries = 0
        for (number, want), got, character in zip(mine, verdicts, expected):
            if number.endswith("*"):
                queries += 1
                if got != "checksum" or character != want:
                    disagree(f"{number},{keyword}: verinum {got} {character!r}, python-stdnum {want!r}")
            elif got != want:
                disagree(f"{number},{keyword}: verinum {got}, python-stdnum {want}")
            if verinum.check(number, keyword) != got:
                disagree(f"{number},{keyword}: check() {verinum.check(number, keyword)}, check_many {got}")
        print(f"{keyword:8} {len(mine) - queries:6} verdicts {queries:6} queries")

    numbers = {k: [n for kk, n, _ in lines if kk == k and not n.endswith("*")] for k in ref.TYPES}
    for source, target in ref.CONVERSIONS:
        got = verinum.convert_many(numbers[source], source, target).tolist()
        converted = 0
        for number, mine in zip(numbers[source], got):
            want = ref.reference_conversion(source, number, target)
            converted += want is not None
            if mine != want:
                disagree(f"{source} -> {target} {number}: verinum {mine!r}, python-stdnum {want!r}")
        print(f"{source} -> {target}: {len(numbers[source])} compared, {converted} converted")
    print(f"module conformance: {len(lines)} numbers, {disagreements} disagreements, "
          f"{time.monotonic() - started:.1f} s")
    return 1 if disagreements else 0


if __name__ == "__main__":
    sys.exit(main())
