#!/usr/bin/python3
"""Compares verinum's batch verdicts and query answers with python-stdnum.

python-stdnum (Debian's python3-stdnum) is an independent implementation of
eight of the nine checks; it has no USPS money order. For each type the script
makes, with a fixed seed, valid numbers, numbers with one digit changed and
numbers with two adjacent digits swapped, checks them all in one batch run,
and asks for the check digit of each valid number's body.

    stdnum_conformance.py VERINUM [COUNT]
"""
import os
import random
import subprocess
import sys
import tempfile

from stdnum import ean, imei, isbn, issn, luhn
from stdnum.us import rtn


def isbn10_check(body):
    return isbn._calc_isbn10_check_digit(body)  # the module's own rule; it has no public one


def isbn13_valid(number):
    """verinum checks an ISBN-13's check digit, not its prefix: an EAN-13
    outside 978 and 979 (which a swap of digits 5 apart can make) is VALID to
    it and no ISBN to python-stdnum. Such numbers are compared by check digit
    and counted apart."""
    if ean.is_valid(number) and not isbn.is_valid(number):
        outside_prefix.append(number)
    return ean.is_valid(number)


outside_prefix = []


# keyword: (length or None for any, check digit of a body, is_valid, answers queries)
TYPES = {
    'bankcrd': (None, luhn.calc_check_digit, luhn.is_valid, False),
    'imei': (15, luhn.calc_check_digit, imei.is_valid, False),
    'isbn10': (10, isbn10_check, isbn.is_valid, True),
    'issn': (8, issn.calc_check_digit, issn.is_valid, True),
    'isbn13': (13, ean.calc_check_digit, isbn13_valid, True),
    'ean': (13, ean.calc_check_digit, ean.is_valid, True),
    'upc': (12, ean.calc_check_digit, ean.is_valid, True),
    'routing': (9, rtn.calc_check_digit, rtn.is_valid, True),
}


def body_for(keyword, length, rng):
    if keyword == 'isbn13':  # an ISBN-13 is an EAN-13 of the Bookland prefixes
        return rng.choice(['978', '979']) + ''.join(rng.choice('0123456789') for _ in range(9))
    return ''.join(rng.choice('0123456789') for _ in range(length - 1))


def variants(number, rng):
    """A number with one digit changed, and one with two adjacent digits swapped."""
    digits = list(number)
    at = rng.randrange(len(digits))
    if digits[at] in 'Xx':
        digits[at] = rng.choice('0123456789')
    else:
        digits[at] = rng.choice([d for d in '0123456789' if d != digits[at]])
    changed = ''.join(digits)
    digits = list(number)
    pairs = [i for i in range(len(digits) - 1) if digits[i] != digits[i + 1]]
    if pairs:
        i = rng.choice(pairs)
        digits[i], digits[i + 1] = digits[i + 1], digits[i]
    return [changed, ''.join(digits)]


def parse(report):
    """(number, verdict) from one report line; verdict is 'VALID', 'INVALID',
    'INVALID LENGTH' or the checksum as an int."""
    if '): checksum => ' in report:
        head, value = report.split('): checksum => ')
        return head.rsplit(' (', 1)[0], int(value)
    head, verdict = report.rsplit(') - ', 1)
    return head.rsplit(' (', 1)[0], verdict


def main():
    verinum = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
    rng = random.Random(20261222)
    lines = []    # (keyword, number, expected verdict or checksum)
    for keyword, (length, check_digit, is_valid, queries) in TYPES.items():
        for _ in range(count):
            n = length or rng.randrange(12, 20)
            body = body_for(keyword, n, rng)
            number = body + str(check_digit(body))
            lower = [number.lower()] if number.endswith('X') else []  # x stands for 10 too
            for candidate in [number] + lower + variants(number, rng):
                lines.append((keyword, candidate, 'VALID' if is_valid(candidate) else 'INVALID'))
            if queries:
                answer = str(check_digit(body))
                lines.append((keyword, body + '*', 10 if answer == 'X' else int(answer)))

    with tempfile.TemporaryDirectory() as scratch:
        batch = os.path.join(scratch, 'in.txt')
        report = os.path.join(scratch, 'out.txt')
        with open(batch, 'w') as f:
            f.writelines(f'{number},{keyword}\n' for keyword, number, _ in lines)
        subprocess.run([verinum, '-i', batch, '-o', report], stdout=subprocess.DEVNULL, check=True)
        with open(report) as f:
            reports = [line for line in f.read().split('\n') if line]

    if len(reports) != len(lines):
        print(f'{len(lines)} lines but {len(reports)} reports')
        return 1
    compared = {}
    disagreements = 0
    for (keyword, number, want), report in zip(lines, reports):
        got_number, got = parse(report)
        kind = 'queries' if number.endswith('*') else 'verdicts'
        compared.setdefault(keyword, {'verdicts': 0, 'queries': 0, 'disagree': 0})[kind] += 1
        if got_number != number or got != want:
            compared[keyword]['disagree'] += 1
            disagreements += 1
            if disagreements <= 20:
                print(f'disagree: {number},{keyword}: verinum {got!r}, python-stdnum {want!r}')
    for keyword, c in compared.items():
        print(f'{keyword:8} {c["verdicts"]:6} verdicts {c["queries"]:6} queries {c["disagree"]:4} disagreements')
    print(f'isbn13: {len(outside_prefix)} numbers with a valid check digit outside the 978/979 prefixes')
    print(f'conformance: {len(lines)} compared, {disagreements} disagreements')
    return 1 if disagreements else 0


if __name__ == '__main__':
    sys.exit(main())
