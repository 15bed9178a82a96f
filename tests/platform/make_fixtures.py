#!/usr/bin/env python3
"""Writes, into the folder given, what python's standard codecs say about
every code page pair the platform layer may meet: for each byte, the byte
itself read in the "from" page and written in the "to" page, '?' where the
"to" page has no such character. The tests compare the platform's
conversions with these tables without running anything themselves."""
import os
import sys

OEM_PAGES = (437, 850, 852, 866)
ANSI_PAGES = (1250, 1251, 1252)


def character(byte, page):
    try:
        return bytes([byte]).decode(f"cp{page}")
    except UnicodeDecodeError:
        return chr(byte)


def encoded(text, page):
    try:
        return text.encode(f"cp{page}")
    except UnicodeEncodeError:
        return b"?"


def table(source, target):
    return b"".join(encoded(character(b, source), target) for b in range(256))


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    pairs = [(oem, ansi) for oem in OEM_PAGES for ansi in ANSI_PAGES] + [(a, a) for a in ANSI_PAGES]
    for source, target in pairs:
        with open(os.path.join(out, f"cp{source}-to-cp{target}.bin"), "wb") as f:
            f.write(table(source, target))


if __name__ == "__main__":
    main()
