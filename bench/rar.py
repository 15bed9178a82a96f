"""RAR: the corpus packed by `rar a -m3` (RAR 5.0, the only format the rar
tool writes), plain and solid, against `unrar e` (the same decoder) and
bsdtar; and, when the shared fixtures lie beside the repository, their
largest RAR 3.x archives (no installed tool writes RAR 3.x)."""
import os
import subprocess

import benchlib

# Shared fixtures that decode to enough data to be timed.
RAR3_FIXTURES = (
    ("rar3-multi-lzss-blocks.rar", "RAR 3.x, LZ, 20 MB unpacked"),
    ("rar3-ppmd-lzss-switch.rar", "RAR 3.x, PPMd and LZ, 242 MB unpacked"),
    ("rar3-solid-6files.rar", "RAR 3.x solid, 0.1 MB unpacked: process start-up dominates"),
)


def _rar(ctx, archive, options):
    if not os.path.exists(archive):
        subprocess.run(["rar", "a", "-idq", *options, archive + ".partial.rar", *benchlib.corpus_files(ctx.corpus)],
                       cwd=ctx.corpus, check=True)
        os.rename(archive + ".partial.rar", archive)
    return archive


def _case(name, archive):
    return benchlib.Case(name, archive, "rar", {
        "unrar": ["unrar", "e", "-inul", "-o+", archive, "{out}/"],
        "bsdtar": ["bsdtar", "-xf", archive, "-C", "{out}"],
    })


def cases(ctx):
    result = [_case("corpus.rar (RAR 5, rar -m3)", _rar(ctx, os.path.join(ctx.work, "corpus.rar"), ["-m3"])),
              _case("corpus-solid.rar (RAR 5 solid, rar -m3 -s)",
                    _rar(ctx, os.path.join(ctx.work, "corpus-solid.rar"), ["-m3", "-s"]))]
    for name, description in RAR3_FIXTURES:
        fixture = benchlib.shared_fixture(ctx, os.path.join("rar", name))
        if fixture is None:
            print(f"(no {name}: the shared fixtures are not beside the repository)")
            continue
        result.append(_case(f"{name} ({description})", fixture))
    return result
