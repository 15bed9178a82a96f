#!/usr/bin/env python3
"""Keeps, as a reference, the functions the built library exports as the
system's own tool reads them: `nm -D` for the Linux shared library, the
export table that `objdump -p` prints for the Windows DLL. The test program
then only compares the list with the twenty names.
Usage: make_fixtures.py FIXTURES REFERENCES SHARED_FIXTURES LIBRARY TOOL"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "windows"))
import references  # noqa: E402
from dll_tables_test import tables  # noqa: E402


def exported_functions(library, tool):
    if library.lower().endswith(".dll"):
        return sorted(tables(tool, library)[2])
    listing = subprocess.run([tool, "-D", "--defined-only", library], check=True, stdout=subprocess.PIPE).stdout
    return sorted(fields[2].decode() for fields in map(bytes.split, listing.splitlines())
                  if len(fields) == 3 and fields[1] == b"T")


def main(out, reference_root, _shared, library, tool):
    os.makedirs(out, exist_ok=True)
    names = exported_functions(library, tool)
    references.write_reference(reference_root, "library", {b"exports": "".join(n + "\n" for n in names).encode()})


if __name__ == "__main__":
    main(*sys.argv[1:6])
