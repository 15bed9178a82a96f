"""TAR family: the corpus as .tar, .tar.gz, .tar.bz2 and .tar.Z against GNU
tar (with the matching decompressor) and bsdtar; and the whole corpus joined
into one file, compressed alone as .gz, .bz2 and .Z, against the matching
decompressor (and 7z where it reads the format)."""
import os
import subprocess

import benchlib


def _tar(ctx, archive, option):
    if not os.path.exists(archive):
        files = benchlib.corpus_files(ctx.corpus)
        subprocess.run(["tar", "--format=gnu", option, "-cf", archive, *files], cwd=ctx.corpus, check=True)
    return archive


def _lone(ctx, suffix, compressor):
    """The corpus as one file, compressed alone by compressor -c."""
    joined = os.path.join(ctx.work, "corpus.bin")
    archive = joined + suffix
    if not os.path.exists(archive):
        with open(joined, "wb") as out:
            for name in benchlib.corpus_files(ctx.corpus):
                with open(os.path.join(ctx.corpus, name), "rb") as f:
                    out.write(f.read())
        with open(archive + ".partial", "wb") as out:
            subprocess.run([compressor, "-c", joined], stdout=out, check=True)
        os.rename(archive + ".partial", archive)
        os.remove(joined)
    return archive


def _decompress_to_file(tool, archive):
    return ["sh", "-c", f'{tool} -dc "$0" > corpus.bin', archive]


def cases(ctx):
    result = []
    for suffix, option, gnu_option in ((".tar", "--no-auto-compress", "-xf"), (".tar.gz", "--gzip", "-xzf"),
                                       (".tar.bz2", "--bzip2", "-xjf"), (".tar.Z", "--compress", "-xZf")):
        archive = _tar(ctx, os.path.join(ctx.work, "corpus" + suffix), option)
        result.append(benchlib.Case("corpus" + suffix, archive, "tar", {
            "tar": ["tar", gnu_option, archive, "-C", "{out}"],
            "bsdtar": ["bsdtar", "-xf", archive, "-C", "{out}"],
        }))
    for suffix, tool, label in ((".gz", "gzip", "deflate"), (".bz2", "bzip2", "bzip2")):
        lone = _lone(ctx, suffix, tool)
        result.append(benchlib.Case(f"corpus.bin{suffix} (lone, {label})", lone, "tar", {
            tool: _decompress_to_file(tool, lone),
            "7z": ["7z", "x", "-y", "-bd", "-o{out}", lone],
        }))
    lone = _lone(ctx, ".Z", "compress")
    result.append(benchlib.Case("corpus.bin.Z (lone, LZW)", lone, "tar", {
        "uncompress": ["sh", "-c", 'uncompress -c "$0" > corpus.bin', lone],
    }))
    return result
