#!/usr/bin/env python3
"""Makes the ARJ test archives in the folder given: most with the arj tool,
the rest byte by byte for headers and damage the tool does not make. The
same folder seeds the ARJ fuzzer. Then keeps what `arj e` extracts from
each archive, and from the volume set, as their references (second folder
given). Usage: make_fixtures.py FIXTURES REFERENCES"""
import os
import random
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import references  # noqa: E402

HEADER_ID = b"\x60\xea"
END_MARKER = HEADER_ID + b"\x00\x00"
FLAG_GARBLED, FLAG_ANSI, FLAG_SPLIT, FLAG_CONTINUED = 0x01, 0x02, 0x04, 0x08
HOST_DOS, HOST_UNIX = 0, 2
# 2021-03-04 05:06:08 as a DOS date and time.
DOS_TIME = ((2021 - 1980) << 25) | (3 << 21) | (4 << 16) | (5 << 11) | (6 << 5) | 4
UNIX_TIME = 1600000000  # 2020-09-13 12:26:40 UTC

SIZES = [0, 1, 26623, 26624, 26625, 32767, 32768, 32769]


def words(size, seed):
    rng = random.Random(seed)
    vocabulary = [b"kestrel", b"archive", b"entry", b"scanner", b"temporary", b"volume", b"header",
                  b"stream", b"window", b"\n"]
    out = bytearray()
    while len(out) < size:
        out += rng.choice(vocabulary) + b" "
    return bytes(out[:size])


def noise(size, seed):
    return random.Random(seed).randbytes(size)


def arj_tool(out, archive, files, *options, keep=False, names=None):
    """Archives the files (name -> data, in order) with the arj tool; keep
    adds them to an existing archive."""
    target = os.path.join(out, archive)
    with tempfile.TemporaryDirectory() as src:
        for name, data in files.items():
            path = os.path.join(src, name)
            if name.endswith("/"):
                os.makedirs(path, exist_ok=True)
                continue
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
        for stale in [target] + [target[:-2] + "%02d" % n for n in range(1, 10)]:
            if os.path.exists(stale) and not keep:
                os.remove(stale)
        names = names or [name.rstrip("/") for name in files]
        subprocess.run(["arj", "a", "-y", *options, target, *names], cwd=src, check=True,
                       stdout=subprocess.DEVNULL)


# Byte-exact headers.

def frame(basic, extended=()):
    """Identifier, size, basic header, its CRC, extended headers, end of them."""
    out = HEADER_ID + struct.pack("<H", len(basic)) + basic + struct.pack("<I", zlib.crc32(basic))
    for data, crc in extended:
        out += struct.pack("<H", len(data)) + data
        out += struct.pack("<I", zlib.crc32(data) if crc is None else crc)
    return out + b"\x00\x00"


def main_header(flags=0, chapter=0, name=b"built.arj"):
    fixed = struct.pack("<BBBBBBBBIIIIHHBB", 30, 11, 1, HOST_DOS, flags, 0, 2, 0, DOS_TIME, 0, 0, 0, 0, 0, 0,
                        chapter)
    return frame(fixed + name + b"\x00" + b"\x00")


def local_header(name, data_size, original_size, crc, method=0, file_type=0, flags=0, host=HOST_DOS,
                 timestamp=DOS_TIME, mode=0x20, min_version=1, version=11, resume=None, comment=b"",
                 extended=(), first_size=30):
    fixed = struct.pack("<BBBBBBBBIIIIHHBB", first_size, version, min_version, host, flags, method, file_type,
                        0, timestamp, data_size, original_size, crc, 0, mode, 0, 0)
    if first_size >= 34:
        extra = struct.pack("<I", resume or 0) + b"\x00" * (first_size - 34)
    elif resume is not None:
        extra = struct.pack("<I", resume)
    else:
        extra = b""
    return frame(fixed + extra + name + b"\x00" + comment + b"\x00", extended)


def stored(name, data, **fields):
    return local_header(name, len(data), len(data), zlib.crc32(data), **fields) + data


def write(out, name, *parts):
    with open(os.path.join(out, name), "wb") as f:
        f.write(b"".join(parts))


def read(out, name):
    with open(os.path.join(out, name), "rb") as f:
        return f.read()


# Damage to archives the arj tool made.

def header_offsets(data):
    """Offsets of an archive's headers: the main header, each local header
    and the end marker."""
    pos, offsets = 0, []
    while True:
        offsets.append(pos)
        size = struct.unpack_from("<H", data, pos + 2)[0]
        if size == 0:
            return offsets
        basic = data[pos + 4:pos + 4 + size]
        pos += 4 + size + 4
        while True:
            extended = struct.unpack_from("<H", data, pos)[0]
            pos += 2
            if extended == 0:
                break
            pos += extended + 4
        if len(offsets) > 1:
            pos += struct.unpack_from("<I", basic, 12)[0]


def rewrite_header(data, index, edit):
    """The archive with the basic header of header index (0 the main header)
    changed in place by edit, its check value made to match again."""
    pos = header_offsets(data)[index]
    size = struct.unpack_from("<H", data, pos + 2)[0]
    basic = bytearray(data[pos + 4:pos + 4 + size])
    edit(basic)
    assert len(basic) == size
    return data[:pos + 4] + bytes(basic) + struct.pack("<I", zlib.crc32(basic)) + data[pos + 8 + size:]


def damage_check_value(data, index):
    pos = header_offsets(data)[index]
    size = struct.unpack_from("<H", data, pos + 2)[0]
    damaged = bytearray(data)
    damaged[pos + 4 + size] ^= 0x01
    return bytes(damaged)


def built_archives(out):
    fine = stored(b"fine.txt", b"fine entry\n")
    write(out, "built-plain.arj", main_header(), fine, END_MARKER)

    bad_crc = bytearray(stored(b"damaged.txt", b"damaged header\n"))
    bad_crc[10] ^= 0x01  # a byte of the basic header, so its check value no longer matches
    write(out, "bad-header-crc.arj", main_header(), bytes(bad_crc), fine, END_MARKER)
    # Behind a damaged header, near-headers (identifier and size, no matching
    # check value) every four bytes: checking them all would cost 650 times
    # the bytes passed over, so the search for the next header gives up.
    decoys = (HEADER_ID + struct.pack("<H", 2600)) * 20000
    write(out, "damaged-then-decoys.arj", main_header(), bytes(bad_crc), decoys, fine, END_MARKER)

    # A comment pads the basic header to exactly 2600 bytes, then to 2601.
    for size in (2600, 2601):
        pad = size - 30 - len(b"big-header.txt") - 2
        entry = stored(b"big-header.txt", b"big header\n", comment=b"c" * pad)
        write(out, "header-%d.arj" % size, main_header(), entry, fine, END_MARKER)

    whole = stored(b"cut.txt", b"cut header\n")
    write(out, "truncated-header.arj", main_header(), whole[:20])
    write(out, "no-end-marker.arj", main_header(), fine)

    # Method 8 fails without passing over its data, so it carries none here;
    # method 10 decodes nothing, which is right only for an empty entry.
    write(out, "methods-8-9-10.arj", main_header(),
          local_header(b"m8.bin", 0, 0, 0, method=8), local_header(b"m9.bin", 0, 0, 0, method=9),
          local_header(b"m10-empty.bin", 0, 0, 0, method=10),
          local_header(b"m10-data.bin", 4, 4, 0x12345678, method=10) + b"abcd",
          fine, END_MARKER)
    # Methods 5 to 7, a version above 11 and method 4 from the first
    # archiver version are refused; each is passed over.
    write(out, "refused.arj", main_header(),
          local_header(b"m5.bin", 3, 3, 0, method=5) + b"xyz",
          local_header(b"new.bin", 3, 3, 0, min_version=12) + b"xyz",
          local_header(b"m4-v1.bin", 3, 3, 0, method=4, version=1) + b"xyz",
          fine, END_MARKER)

    write(out, "resume-offset.arj", main_header(), stored(b"resumed.txt", b"after the gap\n", first_size=46,
                                                          resume=1000), END_MARKER)
    write(out, "ext-bad-crc.arj", main_header(),
          stored(b"ext.txt", b"extended header\n", extended=[(b"\x01\x00content", 0xDEADBEEF)]),
          stored(b"ext-one.txt", b"size one\n", extended=[(b"\x01", None)]), END_MARKER)
    write(out, "times.arj", main_header(),
          stored(b"unix.txt", b"unix time\n", host=HOST_UNIX, timestamp=UNIX_TIME),
          stored(b"dos.txt", b"dos time\n", host=HOST_DOS, timestamp=DOS_TIME),
          stored(b"readonly.txt", b"read only\n", host=HOST_DOS, mode=0x21), END_MARKER)
    # Read-only with a wrong CRC: the damaged file cannot be removed.
    write(out, "readonly-bad-crc.arj", main_header(),
          local_header(b"kept.txt", 5, 5, 0x12345678, host=HOST_DOS, mode=0x21) + b"kept\n", END_MARKER)
    write(out, "chapter-251.arj", main_header(chapter=251), fine, END_MARKER)
    write(out, "type-8.arj", main_header(), stored(b"odd-type.bin", b"type eight\n", file_type=8), fine,
          END_MARKER)
    # Text is extracted; directory, volume label, chapter label and special
    # file are passed over.
    skipped = [stored(b"note.txt", b"text\n", file_type=1), local_header(b"dir", 0, 0, 0, file_type=3),
               local_header(b"LABEL", 0, 0, 0, file_type=4), local_header(b"<<001>>", 0, 0, 0, file_type=5),
               local_header(b"fifo", 0, 0, 0, file_type=6)]
    write(out, "types-passed-over.arj", main_header(), *skipped, fine, END_MARKER)
    write(out, "only-end.arj", main_header(), END_MARKER)

    # Names in code page 437 (0x82 is e acute), with and without the main
    # header's flag for ANSI names.
    ansi_entry = stored(b"caf\x82.txt", b"cafe\n")
    write(out, "oem-names.arj", main_header(), ansi_entry, END_MARKER)
    write(out, "ansi-names.arj", main_header(flags=FLAG_ANSI), ansi_entry, END_MARKER)

    write(out, "garbage-method1.arj", main_header(),
          local_header(b"garbage.bin", 4000, 100000, 0, method=1) + noise(4000, 9), fine, END_MARKER)
    write(out, "garbage-method4.arj", main_header(),
          local_header(b"garbage.bin", 4000, 100000, 0, method=4) + noise(4000, 10), fine, END_MARKER)
    # A stored entry whose compressed size is far above its original size,
    # with a check value over all of it: the copy stops at the original size.
    swollen = words(5000, 11)
    write(out, "stored-swollen.arj", main_header(),
          local_header(b"swollen.bin", len(swollen), 10, zlib.crc32(swollen)) + swollen, fine, END_MARKER)
    # A stored entry that claims far more data than the file holds.
    write(out, "short-stored.arj", main_header(),
          local_header(b"short.bin", 0x7FFFFFFF, 100, 0) + b"only a little data")
    write(out, "not-arj.arj", b"PK\x03\x04 this is no ARJ archive")
    write(out, "size-zero-main.arj", END_MARKER)


def tool_archives(out):
    sized = {"size-%d.txt" % n: words(n, n) for n in SIZES}
    sized["noise.bin"] = noise(40000, 1)
    for method in range(5):
        arj_tool(out, "m%d-sizes.arj" % method, sized, "-m%d" % method)
    big = {"big.txt": words(3 << 20, 7)}
    for method in (1, 4):
        arj_tool(out, "big-m%d.arj" % method, big, "-m%d" % method)

    arj_tool(out, "with-directory.arj", {"plain.bin": words(5000, 2), "empty/": b"", "after.bin": words(300, 3)},
             "-a1", "-r", names=["*"])
    # Text mode, stored and compressed, with line ends of both kinds and
    # bytes above 127.
    script = b"".join(b"echo line %d \x82\xe9\xff\r\n" % n if n % 3 else b"rem %d\n" % n for n in range(3000))
    arj_tool(out, "text-mode.arj", {"lines.txt": b"one\ntwo\n", "script.bat": script}, "-t1", "-m1")
    arj_tool(out, "garbled.arj", {"secret.txt": words(2000, 4)}, "-gsecret")
    arj_tool(out, "garbled.arj", {"after.txt": words(100, 5)}, keep=True)
    arj_tool(out, "limit.arj", {"exact.bin": noise(100, 3), "over.bin": noise(101, 4), "small.bin": b"x"}, "-m0")

    # An entry split over three volumes, and an entry after it in the last.
    arj_tool(out, "backup.arj", {"split.bin": noise(110000, 6), "tail.txt": words(500, 8)}, "-v50K", "-m1")
    upper = os.path.join(out, "upper")
    os.makedirs(upper, exist_ok=True)
    for extension in ("arj", "a01", "a02"):
        shutil.copyfile(os.path.join(out, "backup." + extension),
                        os.path.join(upper, "BACKUP." + extension.upper()))
    # Following volumes that must not pass for split.bin's next part: another
    # archive under the volume's name, and continuations changed in one way.
    def renamed(basic):
        start = basic[0]
        assert basic[start:start + 10] == b"split.bin\x00"
        basic[start:start + 9] = b"spare.bin"

    def flag_cleared(basic):
        basic[4] &= ~FLAG_CONTINUED

    def typed(file_type):
        def edit(basic):
            basic[6] = file_type
        return edit

    def resumed_late(basic):
        struct.pack_into("<I", basic, 30, struct.unpack_from("<I", basic, 30)[0] + 1)

    second = read(out, "backup.a01")
    wrong_volumes = {
        "vol-foreign": read(out, "limit.arj"),
        "vol-not-continued": rewrite_header(second, 1, flag_cleared),
        "vol-text-part": rewrite_header(second, 1, typed(1)),
        "vol-chapter-part": rewrite_header(second, 1, typed(5)),
        "vol-other-name": rewrite_header(second, 1, renamed),
        "vol-resume-gap": rewrite_header(second, 1, resumed_late),
    }
    for folder, volume in wrong_volumes.items():
        os.makedirs(os.path.join(out, folder), exist_ok=True)
        write(out, os.path.join(folder, "backup.arj"), read(out, "backup.arj"))
        write(out, os.path.join(folder, "backup.a01"), volume)
        write(out, os.path.join(folder, "backup.a02"), read(out, "backup.a02"))

    # A damaged check value on the only header of a big archive, and on the
    # third of several.
    write(out, "damaged-first-header.arj", damage_check_value(read(out, "big-m1.arj"), 1))
    write(out, "damaged-third-header.arj", damage_check_value(read(out, "m1-sizes.arj"), 3))

    last = os.path.join(out, "last")
    os.makedirs(last, exist_ok=True)
    shutil.copyfile(os.path.join(out, "backup.arj"), os.path.join(last, "x.a99"))


def keep_arj_references(out, reference_root):
    """What `arj e` extracts (by bare file name) from each archive, and from
    the volume set with -v (reference "backup.arj+volumes")."""
    for name in sorted(os.listdir(out)):
        if name.endswith(".arj") and os.path.isfile(os.path.join(out, name)):
            references.reference_from_tool(
                reference_root, name, "cd {d} && arj e -y " + shlex.quote(os.path.join(out, name)))
    references.reference_from_tool(
        reference_root, "backup.arj+volumes", "cd {d} && arj e -y -v " + shlex.quote(os.path.join(out, "backup.arj")))


def main(out, reference_root):
    os.makedirs(out, exist_ok=True)
    built_archives(out)
    tool_archives(out)
    keep_arj_references(out, reference_root)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
