"""ARJ: the corpus archived with arj -m1 and with arj -m4, against arj e and
7z x."""
import os
import subprocess

import benchlib


def _arj(archive, sources, cwd, method):
    if not os.path.exists(archive):
        subprocess.run(["arj", "a", "-y", method, archive, *sources], cwd=cwd, check=True,
                       stdout=subprocess.DEVNULL)
    return archive


def cases(ctx):
    files = benchlib.corpus_files(ctx.corpus)
    out = []
    for method in ("-m1", "-m4"):
        archive = _arj(os.path.join(ctx.work, f"corpus{method}.arj"), files, ctx.corpus, method)
        out.append(benchlib.Case(f"corpus{method}.arj", archive, "arj", {
            "arj": ["arj", "e", "-y", archive],
            "7z": ["7z", "x", "-y", "-bd", f"-o{{out}}", archive],
        }))
    return out
