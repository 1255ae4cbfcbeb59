#!/usr/bin/python3
"""Compares verinum's verdicts, query answers and conversions with python-stdnum.

python-stdnum (Debian's python3-stdnum) is an independent implementation of
most of the checks. Only its public functions are used; where it has none (the
ISBN-10 check digit, the USPS money order) the standard's arithmetic is
written out here. UPC-E and SSCC, which it does not cover, are checked by the
engine's unit tests against published examples.

For each type the script makes, with a fixed seed, valid numbers and, from
each, one with a digit changed, one with two adjacent digits swapped, one a
character shorter, one a character longer and one with a letter or "/" in
place of a digit; checks them all in one batch run of the binary, asks it for
the check digit of each valid number's body, and prints every disagreement
(the first 20 in full) and the counts per type.

    stdnum_conformance.py VERINUM [COUNT]

Conversions (-to) are compared too, on every number made: isbn10 -> isbn13,
isbn13 -> isbn10, issn -> ean and ismn -> ismn. Exit status: 0 when all agree,
1 on a disagreement, 77 when python-stdnum is missing.
"""
import os
import random
import subprocess
import sys
import tempfile

try:
    from stdnum import ean, imei, isbn, ismn, issn, luhn
    from stdnum.exceptions import InvalidLength, ValidationError
    from stdnum.us import rtn
except ImportError:
    print('python-stdnum is missing (apt-get install python3-stdnum): skipped')
    sys.exit(77)

DIGITS = '0123456789'


def isbn10_check(body):
    """ISO 2108: weights 1..9 over the nine body digits, mod 11, 10 written X."""
    value = sum((i + 1) * int(d) for i, d in enumerate(body)) % 11
    return 'X' if value == 10 else str(value)


def uspsmo_check(body):
    """USPS money order: the sum of the ten body digits, mod 9."""
    return str(sum(int(d) for d in body) % 9)


def uspsmo_validate(number):
    if len(number) != 11:
        raise InvalidLength()
    if not number.isdigit() or uspsmo_check(number[:-1]) != number[-1]:
        raise ValidationError()


def ismn_check(body):
    """An ISMN's check digit is the EAN-13 one of its 13-digit form."""
    return ean.calc_check_digit('9790' + body[1:] if body.startswith('M') else body)


outside_prefix = []


def isbn13_validate(number):
    """verinum checks an ISBN-13's check digit, not its prefix: an EAN-13
    outside 978 and 979 (which a swap of digits 5 apart can make) is VALID to
    it and no ISBN to python-stdnum. Such numbers are compared as EAN-13 and
    counted apart."""
    ean.validate(number)
    if not isbn.is_valid(number):
        outside_prefix.append(number)


sbn = []


def isbn10_validate(number):
    """python-stdnum reads nine characters as an SBN, the ISBN-10 without its
    leading 0; verinum takes a number as written, and an ISBN-10 (ISO 2108)
    has ten characters. Such numbers are compared as INVALID LENGTH and
    counted apart."""
    if len(number) == 9 and isbn.is_valid(number):
        sbn.append(number)
    if len(number) != 10:
        raise InvalidLength()
    isbn.validate(number)
    if isbn.isbn_type(number) != 'ISBN10':
        raise InvalidLength()


def verdict(validate, number, lengths):
    """VALID, INVALID or INVALID LENGTH by python-stdnum's validate. Where the
    verinum type is one length of a family (EAN-13 of the EANs, IMEI without
    the 14 and 16 digit forms), a digit string of another length of the
    family is of the wrong length for the type."""
    if lengths and len(number) not in lengths and number.isdigit():
        return 'INVALID LENGTH'
    try:
        validate(number)
    except InvalidLength:
        return 'INVALID LENGTH'
    except ValidationError:
        return 'INVALID'
    return 'VALID'


def digits(n, rng):
    return ''.join(rng.choice(DIGITS) for _ in range(n))


# keyword: (lengths (None: any), body maker, check digit of a body, validate, answers queries)
TYPES = {
    'bankcrd': (None, lambda rng: digits(rng.randrange(11, 19), rng), luhn.calc_check_digit, luhn.validate, False),
    'imei': ((15,), lambda rng: digits(14, rng), luhn.calc_check_digit, imei.validate, False),
    'issn': ((8,), lambda rng: digits(7, rng), issn.calc_check_digit, issn.validate, True),
    'routing': ((9,), lambda rng: digits(8, rng), rtn.calc_check_digit, rtn.validate, True),
    'isbn10': ((10,), lambda rng: digits(9, rng), isbn10_check, isbn10_validate, True),
    'isbn13': ((13,), lambda rng: rng.choice(['978', '979']) + digits(9, rng), ean.calc_check_digit,
               isbn13_validate, True),
    'upc': ((12,), lambda rng: digits(11, rng), ean.calc_check_digit, ean.validate, True),
    'ean': ((13,), lambda rng: digits(12, rng), ean.calc_check_digit, ean.validate, True),
    'uspsmo': ((11,), lambda rng: digits(10, rng), uspsmo_check, uspsmo_validate, True),
    'gtin8': ((8,), lambda rng: digits(7, rng), ean.calc_check_digit, ean.validate, True),
    'gtin14': ((14,), lambda rng: digits(13, rng), ean.calc_check_digit, ean.validate, True),
    'ismn': ((10, 13), lambda rng: rng.choice(['9790' + digits(8, rng), 'M' + digits(8, rng)]), ismn_check,
             ismn.validate, True),
}


def variants(number, rng):
    """One digit changed; two adjacent characters swapped; one body character
    dropped; one digit put in before the check character; a letter or "/" in
    place of a body character."""
    out = []
    places = [i for i, c in enumerate(number) if c.isdigit()]
    chars = list(number)
    at = rng.choice(places)
    chars[at] = rng.choice([d for d in DIGITS if d != chars[at]])
    out.append(''.join(chars))
    pairs = [i for i in range(len(number) - 1) if number[i] != number[i + 1]]
    if pairs:
        i = rng.choice(pairs)
        out.append(number[:i] + number[i + 1] + number[i] + number[i + 2:])
    if len(number) > 2:
        i = rng.randrange(len(number) - 1)
        out.append(number[:i] + number[i + 1:])
    i = rng.randrange(len(number))
    out.append(number[:i] + rng.choice(DIGITS) + number[i:])
    i = rng.randrange(len(number) - 1)
    out.append(number[:i] + rng.choice('A/') + number[i + 1:])
    return out


def parse(report):
    """(number, verdict) from one report line; verdict is 'VALID', 'INVALID',
    'INVALID LENGTH' or the checksum as an int."""
    if '): checksum => ' in report:
        head, value = report.split('): checksum => ')
        return head.rsplit(' (', 1)[0], int(value)
    head, result = report.rsplit(') - ', 1)
    return head.rsplit(' (', 1)[0], result


def check_through_binary(verinum, lines):
    """verinum's batch reports for (keyword, number) lines, one each."""
    with tempfile.TemporaryDirectory() as scratch:
        batch = os.path.join(scratch, 'in.txt')
        report = os.path.join(scratch, 'out.txt')
        with open(batch, 'w', encoding='ascii') as f:
            f.writelines(f'{number},{keyword}\n' for keyword, number in lines)
        subprocess.run([verinum, '-i', batch, '-o', report], stdout=subprocess.DEVNULL, check=True)
        with open(report, encoding='ascii') as f:
            return [line for line in f.read().split('\n') if line]


def convert_through(verinum, requests):
    """verinum's conversions of (from, number, to) requests, None where it has
    none: a batch run with -to for each target, one output line per input line."""
    got = {}
    with tempfile.TemporaryDirectory() as scratch:
        batch = os.path.join(scratch, 'in.txt')
        for target in sorted({t for _, _, t in requests}):
            mine = [(s, n) for s, n, t in requests if t == target]
            with open(batch, 'w', encoding='ascii') as f:
                f.writelines(f'{number},{source}\n' for source, number in mine)
            out = subprocess.run([verinum, '-i', batch, '-to', target], capture_output=True, text=True,
                                 check=True).stdout.split('\n')[:-1]
            assert len(out) == len(mine), (target, len(out), len(mine))
            for (source, number), line in zip(mine, out):
                got[(source, number, target)] = line or None
    return [got[r] for r in requests]


def reference_conversion(source, number, target):
    """python-stdnum's form of a number that is valid as compared above, or None."""
    lengths, _, _, validate, _ = TYPES[source]
    if verdict(validate, number, lengths) != 'VALID':
        return None
    try:
        if (source, target) == ('isbn10', 'isbn13'):
            return isbn.to_isbn13(isbn.validate(number))
        if (source, target) == ('isbn13', 'isbn10'):
            return isbn.to_isbn10(isbn.validate(number))
        if (source, target) == ('issn', 'ean'):
            return issn.to_ean(issn.validate(number))
        if (source, target) == ('ismn', 'ismn'):
            return ismn.to_ismn13(ismn.validate(number))
    except ValidationError:
        return None
    raise ValueError(f'no reference for {source} -> {target}')


CONVERSIONS = [('isbn10', 'isbn13'), ('isbn13', 'isbn10'), ('issn', 'ean'), ('ismn', 'ismn')]


def compare_conversions(verinum, numbers):
    requests = [(source, number, target) for source, target in CONVERSIONS for number in numbers[source]]
    got = convert_through(verinum, requests)
    disagreements = 0
    counts = {}
    for (source, number, target), converted in zip(requests, got):
        want = reference_conversion(source, number, target)
        key = f'{source} -> {target}'
        counts.setdefault(key, [0, 0, 0])
        counts[key][0] += 1
        counts[key][1] += want is not None
        if converted != want:
            counts[key][2] += 1
            disagreements += 1
            if disagreements <= 20:
                print(f'disagree: {key} {number}: verinum {converted!r}, python-stdnum {want!r}')
    for key, (n, converted, disagree) in counts.items():
        print(f'{key:16} {n:6} compared {converted:6} converted {disagree:4} disagreements')
    return len(requests), disagreements


def main():
    args = sys.argv[1:]
    verinum = args[0]
    count = int(args[1]) if len(args) > 1 else 1000
    rng = random.Random(20261222)
    lines = []  # (keyword, number, expected verdict or checksum)
    numbers = {keyword: [] for keyword in TYPES}  # every number made, for the conversions
    for keyword, (lengths, make_body, check_digit, validate, queries) in TYPES.items():
        for _ in range(count):
            body = make_body(rng)
            number = body + str(check_digit(body))
            lower = [number.lower()] if number.endswith('X') else []  # x stands for 10 too
            for candidate in [number] + lower + variants(number, rng):
                lines.append((keyword, candidate, verdict(validate, candidate, lengths)))
                numbers[keyword].append(candidate)
            if queries:
                answer = str(check_digit(body))
                lines.append((keyword, body + '*', 10 if answer == 'X' else int(answer)))

    reports = check_through_binary(verinum, [(keyword, number) for keyword, number, _ in lines])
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
    print(f'isbn10: {len(sbn)} nine-character numbers that python-stdnum reads as an SBN')
    total = len(lines)
    converted, conversion_disagreements = compare_conversions(verinum, numbers)
    total += converted
    disagreements += conversion_disagreements
    print(f'conformance: {total} compared, {disagreements} disagreements')
    return 1 if disagreements else 0


if __name__ == '__main__':
    sys.exit(main())
