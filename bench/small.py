"""Many small archives: a few thousand tiny archives of each kind (three
entries of 1-4 KB, the same bytes on every machine) opened, walked and closed
in one process by bench/small_archives.cc, through libkestrel and through
the peers' libraries (libarchive; libmspack for cabinets), in interleaved
rounds. Prints archives per second and the time of one open."""
import gzip
import os
import random
import shutil
import subprocess
import sys
import tarfile
import time
import zipfile

import benchlib

ARCHIVES = 2000
ENTRY_SIZES = (1024, 4096)
ENTRY_NAMES = ("a.txt", "b.bin", "c.txt")
MTIME = 1767225600  # 2026-01-01, so that the same entries make the same bytes


def _zip(archive, staging):
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as out:
        for name in ENTRY_NAMES:
            info = zipfile.ZipInfo(name, time.gmtime(MTIME)[:6])
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(os.path.join(staging, name), "rb") as f:
                out.writestr(info, f.read())


def _tar_into(fileobj, staging):
    with tarfile.open(fileobj=fileobj, mode="w", format=tarfile.GNU_FORMAT) as out:
        for name in ENTRY_NAMES:
            info = out.gettarinfo(os.path.join(staging, name), arcname=name)
            info.mtime, info.uid, info.gid, info.uname, info.gname = MTIME, 0, 0, "", ""
            with open(os.path.join(staging, name), "rb") as f:
                out.addfile(info, f)


def _tar(archive, staging):
    with open(archive, "wb") as f:
        _tar_into(f, staging)


def _tar_gz(archive, staging):
    with open(archive, "wb") as f, gzip.GzipFile(fileobj=f, mode="wb", mtime=MTIME) as packed:
        _tar_into(packed, staging)


# Kind: (libkestrel family, archive suffix, maker). A maker is a function
# (archive, staging directory) or the command of a standard archiver that
# packs the entries into ARCHIVE from the staging directory.
KINDS = {
    "zip": ("zip", ".zip", _zip),
    "tar": ("tar", ".tar", _tar),
    "tar.gz": ("tar", ".tar.gz", _tar_gz),
    "cab (MSZIP, gcab -z)": ("cab", ".cab", ["gcab", "-c", "-z", "-n", "ARCHIVE", *ENTRY_NAMES]),
    "rar (RAR 5, rar -m3)": ("rar", ".rar", ["rar", "a", "-idq", "-m3", "ARCHIVE", *ENTRY_NAMES]),
    "arj (arj -m1)": ("arj", ".arj", ["arj", "a", "-y", "-m1", "ARCHIVE", *ENTRY_NAMES]),
}


def _write_entries(directory, index):
    """The three entries of archive number index: text, semi-compressible
    binary, text; each 1-4 KB."""
    rng = random.Random(20261216 + index)
    words = benchlib.word_list(rng, 300)
    for name in ENTRY_NAMES:
        size = rng.randint(*ENTRY_SIZES)
        if name.endswith(".bin"):
            data = benchlib.semi_compressible(rng, size)
        else:
            data = " ".join(rng.choices(words, k=size // 4)).encode()[:size]
        with open(os.path.join(directory, name), "wb") as f:
            f.write(data)


def _kind_dir(root, kind):
    return os.path.join(root, kind.split()[0])


def _make_archives(work):
    """Packs every kind's archives once; returns {kind: list file}. The
    archivers of one index run side by side."""
    root = os.path.join(os.path.abspath(work), "archives")
    marker = os.path.join(root, ".complete")
    lists = {kind: _kind_dir(root, kind) + ".list" for kind in KINDS}
    if os.path.exists(marker):
        return lists
    shutil.rmtree(root, ignore_errors=True)
    staging = os.path.join(root, "staging")
    os.makedirs(staging)
    for kind in KINDS:
        os.makedirs(_kind_dir(root, kind))
    paths = {kind: [] for kind in KINDS}
    for index in range(ARCHIVES):
        _write_entries(staging, index)
        running = []
        for kind, (_, suffix, maker) in KINDS.items():
            archive = os.path.join(_kind_dir(root, kind), f"{index:05d}{suffix}")
            paths[kind].append(archive)
            if callable(maker):
                maker(archive, staging)
            else:
                argv = [archive if part == "ARCHIVE" else part for part in maker]
                running.append(subprocess.Popen(argv, cwd=staging, stdout=subprocess.DEVNULL))
        for process in running:
            if process.wait() != 0:
                sys.exit(f"bench/run small: {' '.join(process.args)} failed")
    for kind, list_file in lists.items():
        with open(list_file, "w") as f:
            f.write("\n".join(paths[kind]) + "\n")
    shutil.rmtree(staging)
    open(marker, "w").close()
    return lists


def cases(ctx):
    return []


def extra(ctx, scratch):
    missing = [header for header in ("/usr/include/archive.h", "/usr/include/mspack.h") if not os.path.exists(header)]
    if missing:
        sys.exit(f"bench/run small: {', '.join(missing)} missing (scripts/setup installs the peers' libraries)")
    program = benchlib.build_program(ctx, ["bench/small_archives.cc", "tools/family_calls.cc"],
                                     ("kestrel", "archive", "mspack"),
                                     ['KESTREL_BUILT_FAMILIES="arj,cab,rar,tar,zip"'])
    lists = _make_archives(ctx.work)
    rounds = max(1, ctx.repetitions)
    print(f"{ARCHIVES} archives of each kind, three entries of {ENTRY_SIZES[0]}-{ENTRY_SIZES[1]} bytes each; "
          f"medians of {rounds} interleaved rounds after one warm-up walk; load: {benchlib.load_average()}")
    for kind, (family, _, _) in KINDS.items():
        temp_dir = os.path.join(scratch, "small-temp")
        os.makedirs(temp_dir, exist_ok=True)
        print(f"\n{kind}", flush=True)
        subprocess.run([program, family, lists[kind], temp_dir, str(rounds)], check=True)
        shutil.rmtree(temp_dir)
