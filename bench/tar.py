"""TAR family: the corpus as .tar, .tar.gz, .tar.bz2 and .tar.Z against GNU
tar (with the matching decompressor) and bsdtar; and the whole corpus as one
lone .Z file against uncompress."""
import os
import subprocess

import benchlib


def _tar(ctx, archive, option):
    if not os.path.exists(archive):
        files = benchlib.corpus_files(ctx.corpus)
        subprocess.run(["tar", "--format=gnu", option, "-cf", archive, *files], cwd=ctx.corpus, check=True)
    return archive


def _lone_z(ctx):
    joined = os.path.join(ctx.work, "corpus.bin")
    archive = joined + ".Z"
    if not os.path.exists(archive):
        with open(joined, "wb") as out:
            for name in benchlib.corpus_files(ctx.corpus):
                with open(os.path.join(ctx.corpus, name), "rb") as f:
                    out.write(f.read())
        with open(archive, "wb") as out:
            subprocess.run(["compress", "-c", joined], stdout=out, check=True)
        os.remove(joined)
    return archive


def cases(ctx):
    result = []
    for suffix, option, gnu_option in ((".tar", "--no-auto-compress", "-xf"), (".tar.gz", "--gzip", "-xzf"),
                                       (".tar.bz2", "--bzip2", "-xjf"), (".tar.Z", "--compress", "-xZf")):
        archive = _tar(ctx, os.path.join(ctx.work, "corpus" + suffix), option)
        result.append(benchlib.Case("corpus" + suffix, archive, "tar", {
            "tar": ["tar", gnu_option, archive, "-C", "{out}"],
            "bsdtar": ["bsdtar", "-xf", archive, "-C", "{out}"],
        }))
    lone = _lone_z(ctx)
    result.append(benchlib.Case("corpus.bin.Z (lone, LZW)", lone, "tar", {
        "uncompress": ["sh", "-c", 'uncompress -c "$0" > corpus.bin', lone],
    }))
    return result
