#!/usr/bin/env python3
"""The page's files, gzipped one by one as a server would send them, must
stay within a budget: site_size.py SITE_DIR MAX_BYTES."""
import gzip
import pathlib
import sys

site, budget = pathlib.Path(sys.argv[1]), int(sys.argv[2])
files = sorted(p for p in site.rglob("*") if p.is_file())
if not any(p.name == "index.html" for p in files):
    sys.exit(f"{site} holds no index.html")
total = 0
for path in files:
    size = len(gzip.compress(path.read_bytes(), compresslevel=9))
    total += size
    print(f"{path.relative_to(site)}: {path.stat().st_size} bytes, {size} gzipped")
print(f"all: {total} bytes gzipped (budget {budget})")
if total > budget:
    sys.exit(f"the page's files take {total} bytes gzipped, more than {budget}")
