#!/usr/bin/env python3
"""Runs kestrel-walk-record (the command given, an emulator perhaps in
front) over a small ZIP and tar archive made here, and checks its record
line by line against what python computes: codes, names, temporary names
and SHA-256 digests. Exits 77 when the command says it was skipped."""
import hashlib
import io
import os
import subprocess
import sys
import tarfile
import tempfile
import zipfile

SKIPPED = 77
ENTRIES = [
    ("plain.txt", b"kestrel\n" * 100, zipfile.ZIP_STORED),
    ("dir/deflated.bin", bytes(range(256)) * 64, zipfile.ZIP_DEFLATED),
    ("empty", b"", zipfile.ZIP_STORED),
]
OEM_U_UMLAUT = b"\x81"  # u with diaeresis in the OEM code page, 0xFC in ANSI


def make_zip(path):
    with zipfile.ZipFile(path, "w") as archive:
        for name, data, method in ENTRIES:
            archive.writestr(zipfile.ZipInfo(name), data, compress_type=method)
        archive.writestr(zipfile.ZipInfo("gr_n"), b"green\n")
    # python would store a name outside ASCII as UTF-8; an OEM name is what
    # the library converts.
    with open(path, "rb") as f:
        data = f.read()
    with open(path, "wb") as f:
        f.write(data.replace(b"gr_n", b"gr" + OEM_U_UMLAUT + b"n"))


def make_tar(path):
    with tarfile.open(path, "w", format=tarfile.USTAR_FORMAT) as archive:
        for name, data, _ in ENTRIES:
            info = tarfile.TarInfo(name)
            info.size = len(data)
            archive.addfile(info, io.BytesIO(data))


def line(call, code, name, temp, data):
    escaped = "".join(chr(b) if 0x20 <= b <= 0x7E and b not in b'"\\' else f"\\x{b:02x}" for b in name)
    digest = hashlib.sha256(data).hexdigest() if data is not None else "-"
    return f'{call} {code} name="{escaped}" temp="{temp}" sha256={digest}'


def expected(family, archive, names):
    lines = [f"archive {family} {archive}", "open handle"]
    for n, (name, data) in enumerate(names):
        lines.append(line("first" if n == 0 else "next", 0, name, f"{family}{n}.tmp", data))
    lines.append(line("next", 1, b"", "", None))
    lines.append("close true")
    return lines


def main():
    command = sys.argv[1:]
    with tempfile.TemporaryDirectory() as work:
        zip_path = os.path.join(work, "walk.zip")
        tar_path = os.path.join(work, "walk.tar")
        temp_dir = os.path.join(work, "temp")
        os.mkdir(temp_dir)
        make_zip(zip_path)
        make_tar(tar_path)
        run = subprocess.run(command + [temp_dir, "zip:" + zip_path, "tar:" + tar_path],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
        sys.stderr.write(run.stderr.decode(errors="replace"))
        if run.returncode == SKIPPED:
            return SKIPPED
        if run.returncode != 0:
            print(f"walk-record exited with {run.returncode}")
            return 1
        plain = [(name.encode(), data) for name, data, _ in ENTRIES]
        want = expected("zip", zip_path, plain + [(b"gr\xfcn", b"green\n")])
        want += expected("tar", tar_path, plain)
        got = run.stdout.decode("latin-1").split("\n")
        if got[-1] == "":
            got.pop()
        for n, (g, w) in enumerate(zip(got, want)):
            if g != w:
                print(f"line {n + 1}:\n  got  {g}\n  want {w}")
                return 1
        if len(got) != len(want):
            print(f"{len(got)} lines, {len(want)} expected")
            return 1
        if os.listdir(temp_dir):
            print("temporary files left behind:", os.listdir(temp_dir))
            return 1
    print("walk record matches")
    return 0


if __name__ == "__main__":
    sys.exit(main())
