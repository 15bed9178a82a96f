"""RAR: the corpus packed by `rar a -m3` (RAR 5.0, the only format the rar
tool writes), against `unrar e` (the same decoder) and bsdtar."""
import os
import subprocess

import benchlib


def cases(ctx):
    archive = os.path.join(ctx.work, "corpus.rar")
    if not os.path.exists(archive):
        subprocess.run(["rar", "a", "-idq", "-m3", archive, *benchlib.corpus_files(ctx.corpus)], cwd=ctx.corpus,
                       check=True)
    return [benchlib.Case("corpus.rar (rar -m3)", archive, "rar", {
        "unrar": ["unrar", "e", "-inul", "-o+", archive, "{out}/"],
        "bsdtar": ["bsdtar", "-xf", archive, "-C", "{out}"],
    })]
