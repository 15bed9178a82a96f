"""ZIP: the corpus zipped with deflate, against unzip and bsdtar; and the
peak memory on an archive whose one entry is 1 GB."""
import os
import subprocess

import benchlib


def _zip(ctx, archive, sources, cwd):
    if not os.path.exists(archive):
        subprocess.run(["zip", "-q", "-X", archive, *sources], cwd=cwd, check=True)
    return archive


def cases(ctx):
    archive = _zip(ctx, os.path.join(ctx.work, "corpus.zip"), benchlib.corpus_files(ctx.corpus), ctx.corpus)
    return [benchlib.Case("corpus.zip (deflate)", archive, "zip", {
        "unzip": ["unzip", "-qq", "-o", archive, "-d", "{out}"],
        "bsdtar": ["bsdtar", "-xf", archive, "-C", "{out}"],
    })]


def extra(ctx, scratch):
    big_dir = os.path.join(ctx.work, "big")
    archive = os.path.join(ctx.work, "one-gigabyte.zip")
    if not os.path.exists(archive):
        os.makedirs(big_dir, exist_ok=True)
        with open(os.path.join(big_dir, "big.bin"), "wb") as f:
            chunk = open(os.path.join(ctx.corpus, "binary00.bin"), "rb").read()
            for _ in range((1 << 30) // len(chunk)):
                f.write(chunk)
        _zip(ctx, archive, ["big.bin"], big_dir)
        os.remove(os.path.join(big_dir, "big.bin"))
    command = [ctx.kestrel_unpack, "--family", "zip", "--temp", "{out}", archive]
    print(f"\nPeak memory of kestrel-unpack on a 1 GiB entry: {benchlib.peak_memory(command, scratch):.1f} MiB")
