#!/usr/bin/env python3
"""Makes the archives kestrel-unpack's tests walk, in the folder given: a zip
inside a tar.gz inside a cabinet (made by zip, tar and gcab), a gzip file that
holds itself, and tar archives whose entry names are hostile or carry the
bytes 0x80-0x9F of the ANSI code page."""
import io
import os
import struct
import subprocess
import sys
import tarfile
import tempfile
import zlib

# Entry names a hostile archive may carry, and where each must land below the
# output directory: (name, expected path or None when only "inside" is
# known, renamed). Every entry's data is its own row number.
HOSTILE_NAMES = [
    (b"plain.txt", "plain.txt", False),
    (b"../../escape-up.txt", "escape-up.txt", True),
    (b"/etc/absolute.txt", "etc/absolute.txt", True),
    (b"C:\\Windows\\drive.txt", "Windows/drive.txt", True),
    (b"c:drive-relative.txt", "drive-relative.txt", True),
    (b"\\\\server\\share\\unc.txt", "server/share/unc.txt", True),
    (b"dir\\back\\slash.txt", "dir/back/slash.txt", False),
    (b"a/./b//c.txt", "a/b/c.txt", False),
    (b"a/../../../b/dotdot.txt", "a/b/dotdot.txt", True),
    (b"ctl\x01\x1b[2J.txt", "ctl__[2J.txt", True),
    (b"n" * 300 + b".txt", "n" * 251 + ".txt", True),
    (b"long/" + b"d" * 256 + b"/x.txt", "long/" + "d" * 255 + "/x.txt", True),
    (b"d/" * 300 + b"bottom.txt", "d/" * 300 + "bottom.txt", False),  # deeper than the test lets the tool open files
    (b"dup.txt", "dup.txt", False),
    (b"dup.txt", "dup~1.txt", True),
    (b"plain.txt/under-a-file.txt", "plain~1.txt/under-a-file.txt", True),
    (b"..", None, True),
    (b"planted/through-link.txt", "planted~1/through-link.txt", True),
    (b"planted", None, True),
]
# Planted in the output directory before the walk: a link to a directory
# outside it.
PLANTED_LINK = "planted"

# Names with bytes 0x80-0x9F, which code page 1252 gives letters and
# punctuation (0x81 it leaves undefined, a control character).
ANSI_NAME = b"ansi-\x80\x93\x9f\x81.txt"


def run(*args, cwd=None):
    subprocess.run(list(args), cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def raw_tar(path, members):
    """A tar archive whose names are the bytes given, unchanged."""
    with tarfile.open(path, "w", format=tarfile.GNU_FORMAT, encoding="utf-8", errors="surrogateescape") as tar:
        for name, data in members:
            info = tarfile.TarInfo(name.decode("utf-8", "surrogateescape"))
            info.size = len(data)
            info.mtime = 0
            tar.addfile(info, io.BytesIO(data))


def nested_cabinet(out):
    """outer.cab holds middle.tar.gz, which holds inner.zip, which holds deep.txt."""
    with tempfile.TemporaryDirectory() as work:
        write(os.path.join(work, "deep.txt"), b"three archives down\n")
        write(os.path.join(work, "beside.txt"), b"beside the zip\n")
        run("zip", "-q", "-X", "inner.zip", "deep.txt", cwd=work)
        run("tar", "-czf", "middle.tar.gz", "inner.zip", "beside.txt", cwd=work)
        run("gcab", "-c", os.path.join(os.path.abspath(out), "outer.cab"), "middle.tar.gz", cwd=work)


# A gzip file whose content is the file itself. Its deflate stream is a quine
# built from two operations, each five bytes: a stored block ("literal": the
# next n bytes are output) and a fixed-Huffman block copying the last 20
# bytes of output ("repeat"). The program prints the header P, then itself,
# then the trailer S; P and S are three five-byte units each.
def stored_block(length):
    return b"\x00" + struct.pack("<HH", length, length ^ 0xFFFF)


def repeat_twenty(final):
    bits = [1 if final else 0, 1, 0]  # BFINAL, BTYPE 01: fixed Huffman codes
    for _ in range(2):  # length 10 (symbol 264) at distance 20 (code 8, 3 extra bits), twice
        bits += [0, 0, 0, 1, 0, 0, 0] + [0, 1, 0, 0, 0] + [1, 1, 0]
    bits += [0] * 7  # end of block
    return bytes(sum(bits[i + j] << j for j in range(8)) for i in range(0, 40, 8))


def deflate_quine(prefix, suffix):
    assert len(prefix) == 15 and len(suffix) == 15
    l0, l5, l20 = stored_block(0), stored_block(5), stored_block(20)
    rep, last = repeat_twenty(False), repeat_twenty(True)
    return b"".join([l20, prefix, l20, rep, l5, rep, l5, l5, l20, rep, l5, l5, l20, rep,
                     l20, rep, l20, rep, l20, rep, l20, rep, l0, l0, l20, rep, l0, l0,
                     l20, last, suffix, last])


def self_holding_gzip():
    # FEXTRA pads the header to 15 bytes; seven bytes after the member, which
    # gzip readers pass over as trailing garbage, pad the trailer to 15.
    header = b"\x1f\x8b\x08\x04\0\0\0\0\0\x03" + struct.pack("<H", 3) + b"KQ\0"
    size = 15 + len(deflate_quine(header, bytes(15))) + 15

    def build(crc):
        trailer = struct.pack("<II", crc, size) + bytes(7)
        return header + deflate_quine(header, trailer) + trailer

    # The CRC-32 of the file is stored in the file: CRC-32 is affine over
    # GF(2), so the fixed point crc = CRC32(build(crc)) solves a 32x32 system.
    base = zlib.crc32(build(0))
    columns = [zlib.crc32(build(1 << bit)) ^ base for bit in range(32)]
    rows = [[sum((((columns[c] >> r) & 1) ^ (r == c)) << c for c in range(32)), (base >> r) & 1]
            for r in range(32)]
    pivots = []
    for c in range(32):
        pivot = next((i for i in range(len(pivots), 32) if (rows[i][0] >> c) & 1), None)
        if pivot is None:
            continue
        k = len(pivots)
        rows[k], rows[pivot] = rows[pivot], rows[k]
        for i in range(32):
            if i != k and (rows[i][0] >> c) & 1:
                rows[i][0] ^= rows[k][0]
                rows[i][1] ^= rows[k][1]
        pivots.append(c)
    crc = sum(rows[k][1] << c for k, c in enumerate(pivots))
    data = build(crc)
    inflater = zlib.decompressobj(31)
    assert zlib.crc32(data) == crc and inflater.decompress(data) == data, "no fixed point"
    return data


def main(out):
    os.makedirs(out, exist_ok=True)
    nested_cabinet(out)
    # A cabinet behind a program's front, as a self-extractor carries it.
    with open(os.path.join(out, "outer.cab"), "rb") as cabinet:
        write(os.path.join(out, "outer-sfx.exe"), b"MZ" + bytes(0x3A) + b"\x80\0\0\0" + b"\x90" * 4000 + cabinet.read())
    write(os.path.join(out, "self.gz"), self_holding_gzip())
    raw_tar(os.path.join(out, "hostile.tar"),
            [(name, b"row %d\n" % row) for row, (name, _, _) in enumerate(HOSTILE_NAMES)])
    raw_tar(os.path.join(out, "ansi-names.tar"), [(ANSI_NAME, b"ansi\n")])
    # The old cpio forms, which --family auto knows by their magic.
    write(os.path.join(out, "member.txt"), b"one member\n")
    for form in ("odc", "bin"):
        with open(os.path.join(out, "old-%s.cpio" % form), "wb") as archive:
            subprocess.run(["cpio", "-o", "--quiet", "-H", form], cwd=out, input=b"member.txt\n", stdout=archive,
                           check=True)
    # Lone members behind the newer packed kinds, also known by their magic.
    for suffix, command in ((".xz", ["xz"]), (".lzma", ["xz", "--format=lzma"]), (".zst", ["zstd", "-q"])):
        with open(os.path.join(out, "member.txt" + suffix), "wb") as packed:
            subprocess.run(command + ["-c", "member.txt"], cwd=out, stdout=packed, check=True)


if __name__ == "__main__":
    main(sys.argv[1])
