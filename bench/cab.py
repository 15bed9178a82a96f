"""Cabinets: the corpus packed by gcab with MSZIP compression (one folder),
against cabextract and bsdtar."""
import os
import subprocess

import benchlib


def _gcab(archive, sources, cwd):
    if not os.path.exists(archive):
        partial = archive + ".partial"
        subprocess.run(["gcab", "-c", "-z", "-n", partial, *sources], cwd=cwd, check=True)
        os.rename(partial, archive)
    return archive


def cases(ctx):
    archive = _gcab(os.path.join(ctx.work, "corpus.cab"), benchlib.corpus_files(ctx.corpus), ctx.corpus)
    return [benchlib.Case("corpus.cab (gcab -z, MSZIP)", archive, "cab", {
        "cabextract": ["cabextract", "-q", "-d", "{out}", archive],
        "bsdtar": ["bsdtar", "-xf", archive, "-C", "{out}"],
    })]
