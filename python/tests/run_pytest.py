#!/usr/bin/python3
"""Runs pytest with the arguments given; 77 (skipped) where pytest, numpy or
the module cannot be imported, saying why."""
import sys

try:
    import numpy  # noqa: F401
    import pytest
except ImportError as missing:
    print(f"skipped: {missing} (apt-get install python3-pytest python3-numpy)")
    sys.exit(77)
sys.exit(pytest.main(sys.argv[1:]))
