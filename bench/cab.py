"""Cabinets: the corpus in one folder, compressed with MSZIP by gcab and
with LZX (2 MiB window) by bench/lzx_cab.cc (no installed tool writes LZX),
against cabextract and bsdtar."""
import os
import subprocess

import benchlib


def _make_once(archive, command, cwd):
    if not os.path.exists(archive):
        partial = archive + ".partial"
        subprocess.run([partial if part == "ARCHIVE" else part for part in command], cwd=cwd, check=True)
        os.rename(partial, archive)
    return archive


def _case(name, archive):
    return benchlib.Case(name, archive, "cab", {
        "cabextract": ["cabextract", "-q", "-d", "{out}", archive],
        "bsdtar": ["bsdtar", "-xf", archive, "-C", "{out}"],
    })


def cases(ctx):
    files = benchlib.corpus_files(ctx.corpus)
    mszip = _make_once(os.path.join(ctx.work, "corpus.cab"), ["gcab", "-c", "-z", "-n", "ARCHIVE", *files],
                       ctx.corpus)
    lzx_cab = benchlib.build_program(ctx, ["bench/lzx_cab.cc"])
    lzx = _make_once(os.path.join(ctx.work, "corpus-lzx21.cab"), [lzx_cab, "ARCHIVE", "21", *files], ctx.corpus)
    return [_case("corpus.cab (gcab -z, MSZIP)", mszip), _case("corpus-lzx21.cab (LZX, 2 MiB window)", lzx)]
