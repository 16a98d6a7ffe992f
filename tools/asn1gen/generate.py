#!/usr/bin/env python3
"""Generates the C++ classes of an ASN.1 module of the CSTA codec (see README.md)."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from asn1gen.cli import main  # noqa: E402

if __name__ == "__main__":
    sys.exit(main())
