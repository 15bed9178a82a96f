#!/usr/bin/env python3
"""Makes the TAR-family test archives in the folder given: tar (ustar, gnu
and posix formats, sparse files in every GNU form, base-256 numbers), cpio
(newc, crc, odc and bin) and ar archives made by the real tools, each also
behind gzip, bzip2 and compress, some behind xz, lzma and zstd; lone
compressed files; RPM packages built by rpmbuild; and small byte-exact
builders for what no tool makes (BSD ar names, big-endian binary cpio) and
for damage. The same folder seeds the TAR fuzzers; the source trees are made
in a temporary folder. Then keeps what the tools extract from each archive
as its reference (second folder given), and a compress stream of a known
input for the decoder's own test. Usage: make_fixtures.py FIXTURES REFERENCES"""
import bz2
import gzip
import os
import random
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import lzw_reference  # noqa: E402
import references  # noqa: E402

# How the standard tools extract an archive into a folder ({a} the archive,
# {d} the folder), by the archive's ending, first match; a lone compressed
# file's member goes to {d}/member.
TOOLS = [
    # Its first entry is 9 GiB of zeros: only the entry behind it is kept.
    ("base256.tar", "tar -xf {a} -C {d} after.txt"),
    ("bsd.a", "cd {d} && bsdtar -xf {a}"),
    (".cpio", "cd {d} && cpio -idm --quiet < {a}"),
    (".cpio.gz", "cd {d} && gzip -dc {a} | cpio -idm --quiet"),
    (".cpio.bz2", "cd {d} && bzip2 -dc {a} | cpio -idm --quiet"),
    (".cpio.z", "cd {d} && compress -dc < {a} | cpio -idm --quiet"),
    (".a", "cd {d} && ar x {a}"),
    (".a.gz", "cd {d} && gzip -dc {a} > x.a && ar x x.a && rm x.a"),
    (".a.bz2", "cd {d} && bzip2 -dc {a} > x.a && ar x x.a && rm x.a"),
    (".a.z", "cd {d} && compress -dc < {a} > x.a && ar x x.a && rm x.a"),
    (".rpm", "cd {d} && rpm2cpio {a} | cpio -idm --quiet"),
    (".tar", "tar -xf {a} -C {d}"),
    (".xz", "xz -dc {a} > {d}/member"),
    (".lzma", "xz --format=lzma -dc {a} > {d}/member"),
    (".zst", "zstd -dcq {a} > {d}/member"),
    (".gz", "gzip -dc {a} > {d}/member"),
    (".bz2", "bzip2 -dc {a} > {d}/member"),
    (".z", "compress -dc < {a} > {d}/member"),
]


def words(count, seed):
    rng = random.Random(seed)
    vocabulary = ["kestrel", "archive", "entry", "scanner", "temporary", "volume", "header", "stream"]
    return " ".join(rng.choice(vocabulary) for _ in range(count)).encode() + b"\n"


def noise(size, seed):
    return random.Random(seed).randbytes(size)


def run(*args, cwd=None):
    subprocess.run(list(args), cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def write(path, data):
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def make_tree(root, files):
    for name, data in files.items():
        path = os.path.join(root, name)
        if name.endswith("/"):
            os.makedirs(path, exist_ok=True)
        else:
            write(path, data)


LONG_DIR = "long-" + "d" * 120
LONG_FILE = LONG_DIR + "/" + "f" * 130 + ".txt"
PREFIX_FILE = "prefix-" + "p" * 120 + "/name.txt"
# Over 2000 bytes: more than a GNU long-name record's buffer holds.
HUGE_NAME = "/".join(["h" * 200] * 11) + "/end.txt"


def tar_tree(text, binary):
    return {
        "docs/": b"",
        "docs/readme.txt": text,
        "empty.txt": b"",
        "block512.bin": noise(512, 5),
        "block1024.bin": noise(1024, 6),
        "odd1000.bin": noise(1000, 7),
        "data.bin": binary,
        LONG_DIR + "/": b"",
        LONG_FILE: b"long name\n",
    }


def make_tar(out, name, src, fmt, members, extra=()):
    run("tar", "--format=" + fmt, "--owner=0", "--group=0", "--mtime=2020-01-02", "-cf",
        os.path.join(out, name), *extra, *members, cwd=src)


def compressed_copies(out, name):
    """name.gz, name.bz2 and name.Z beside the archive."""
    path = os.path.join(out, name)
    data = open(path, "rb").read()
    write(path + ".gz", gzip.compress(data, mtime=0))
    run("bzip2", "-k", "-f", path)
    with open(path + ".Z", "wb") as f:
        subprocess.run(["compress", "-c", path], stdout=f, check=True)


# The newer packed kinds: suffix, compressor command, decompressor command.
NEWER_KINDS = (
    (".xz", ["xz", "-6", "-c"], ["xz", "-dc"]),
    (".lzma", ["xz", "--format=lzma", "-6", "-c"], ["xz", "--format=lzma", "-dc"]),
    (".zst", ["zstd", "-19", "-q", "-c"], ["zstd", "-dcq"]),
)


def pipe(command, data):
    return subprocess.run(command, input=data, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=True).stdout


def newer_copies(out, name):
    """name.xz, name.lzma and name.zst beside the archive."""
    data = open(os.path.join(out, name), "rb").read()
    for suffix, compressor, _ in NEWER_KINDS:
        write(os.path.join(out, name + suffix), pipe(compressor, data))


def zstd_frame_with_window(window_log, data=b"A"):
    """One zstd frame of one raw block, whose header asks for a window of
    2^window_log bytes."""
    descriptor = (window_log - 10) << 3
    block_header = struct.pack("<I", 1 | len(data) << 3)[:3]  # last block, raw
    return b"\x28\xb5\x2f\xfd\x00" + bytes([descriptor]) + block_header + data


def newer_lone_fixtures(out, src):
    text = words(4000, 21)  # the same 30499 bytes as notes.txt.gz
    for suffix, compressor, _ in NEWER_KINDS:
        packed = pipe(compressor, text)
        write(os.path.join(out, "notes.txt" + suffix), packed)
        write(os.path.join(out, "cut-notes" + suffix), packed[:len(packed) * 2 // 3])
        damaged = bytearray(packed)
        for i in range(len(packed) // 2, len(packed) // 2 + 8):
            damaged[i] ^= 0x55
        write(os.path.join(out, "damaged-notes" + suffix), bytes(damaged))
        tar = open(os.path.join(out, "gnu.tar" + suffix), "rb").read()
        write(os.path.join(out, "truncated.tar" + suffix), tar[:len(tar) * 2 // 3])
    # Several streams and frames back to back, with the zero padding xz
    # allows between streams, and a skippable zstd frame.
    write(os.path.join(out, "two-streams.xz"), pipe(["xz", "-c"], text) + b"\0" * 8 + pipe(["xz", "-c"], b"second\n"))
    write(os.path.join(out, "two-frames.zst"),
          pipe(["zstd", "-q", "-c"], text) + b"\x5a\x2a\x4d\x18" + struct.pack("<I", 5) + b"skips" +
          pipe(["zstd", "-q", "-c"], b"second\n"))
    # 1 MiB of zeros in a few hundred bytes: no header states its size.
    write(os.path.join(out, "zeros.xz"), pipe(["xz", "-c"], b"\0" * (1024 * 1024)))
    write(os.path.join(out, "zeros.zst"), pipe(["zstd", "-q", "-c"], b"\0" * (1024 * 1024)))
    # Windows at and above the 2^27-byte ceiling.
    write(os.path.join(out, "window-27.zst"), zstd_frame_with_window(27))
    write(os.path.join(out, "window-28.zst"), zstd_frame_with_window(28))
    # A tar behind a zstd frame whose window is above the ceiling: found
    # by its signature, refused when read.
    write(os.path.join(out, "window-28.tar.zst"),
          zstd_frame_with_window(28, tar_header(b"one.txt", b"00000000005\0") + pad(b"first")))


def tar_fixtures(out, src):
    text = words(6000, 1)
    binary = noise(70000, 2)
    tree = tar_tree(text, binary)
    make_tree(src, tree)
    os.link(os.path.join(src, "data.bin"), os.path.join(src, "hardlink.bin"))
    members = ["docs", "empty.txt", "block512.bin", "block1024.bin", "odd1000.bin", "data.bin", "hardlink.bin"]
    make_tar(out, "gnu.tar", src, "gnu", members + [LONG_DIR])
    make_tar(out, "pax.tar", src, "posix", members + [LONG_DIR])
    make_tar(out, "ustar.tar", src, "ustar", members)
    for archive in ("gnu.tar", "pax.tar", "ustar.tar"):
        compressed_copies(out, archive)
    newer_copies(out, "gnu.tar")

    # A directory and one file: the simplest walk.
    make_tree(src, {"d/": b"", "d/f": b"four"})
    make_tar(out, "dir-and-file.tar", src, "ustar", ["d"])

    # Entries at and over a limit of 1000 bytes.
    make_tree(src, {"limit/exact.bin": noise(1000, 8), "limit/over.bin": noise(1001, 9),
                    "limit/small.bin": b"x"})
    make_tar(out, "limit.tar", src, "gnu", ["limit/exact.bin", "limit/over.bin", "limit/small.bin"])

    # Entries larger than one copy buffer (256 KiB), between small ones;
    # and the same cut inside the large entry's second buffer load.
    make_tree(src, {"large/first.txt": b"first\n", "large/noise.bin": noise(300000, 10),
                    "large/last.txt": b"last\n"})
    make_tar(out, "large-entry.tar", src, "gnu", ["large/first.txt", "large/noise.bin", "large/last.txt"])
    large_tar = open(os.path.join(out, "large-entry.tar"), "rb").read()
    write(os.path.join(out, "large-entry.tar.gz"), gzip.compress(large_tar, mtime=0))
    write(os.path.join(out, "large-entry-cut.tar"), large_tar[:512 * 4 + 280000])

    # A path that ustar splits into the prefix field and the name field.
    make_tree(src, {PREFIX_FILE: b"prefixed\n"})
    make_tar(out, "ustar-prefix.tar", src, "ustar", [PREFIX_FILE])

    # A name longer than the long-name record's buffer.
    make_tree(src, {HUGE_NAME: b"deep\n"})
    make_tar(out, "huge-name.tar", src, "gnu", [HUGE_NAME.split("/")[0]])

    # compress at every table size; -b9 and -C streams from the tool are
    # damaged (its own decompressor refuses them).
    tar_path = os.path.join(out, "gnu.tar")
    for bits in range(9, 17):
        with open(os.path.join(out, "gnu-b%d.tar.Z" % bits), "wb") as f:
            subprocess.run(["compress", "-c", "-b%d" % bits, tar_path], stdout=f, check=True)
    with open(os.path.join(out, "tool-no-block-mode.tar.Z"), "wb") as f:
        subprocess.run(["compress", "-c", "-C", tar_path], stdout=f, check=True)

    # The same tar from our reference encoder, where the tool's own output
    # is unusable, and with clear codes every few hundred codes.
    tar_data = open(tar_path, "rb").read()
    write(os.path.join(out, "ref-b9.tar.Z"), lzw_reference.encode(tar_data, max_bits=9))
    write(os.path.join(out, "ref-no-block-mode.tar.Z"), lzw_reference.encode(tar_data, block_mode=False))
    write(os.path.join(out, "ref-clear.tar.Z"), lzw_reference.encode(tar_data, max_bits=12, clear_every=700))
    return tar_data


def tar_header(name, size_field, typeflag=b"0", mode=b"0000644\0", magic=b"ustar  \0"):
    header = bytearray(512)
    header[0:len(name)] = name
    header[100:108] = mode
    header[108:116] = b"0000000\0"
    header[116:124] = b"0000000\0"
    header[124:136] = size_field
    header[136:148] = b"13600000000\0"
    header[156:157] = typeflag
    header[257:265] = magic
    header[148:156] = b" " * 8
    header[148:156] = b"%06o\0 " % sum(header)
    return bytes(header)


def pad(data, unit=512):
    return data + b"\0" * (-len(data) % unit)


def damaged_tars(out):
    three = (tar_header(b"one.txt", b"00000000005\0") + pad(b"first") +
             tar_header(b"two.txt", b"00000000005\0") + pad(b"secnd") +
             tar_header(b"three.txt", b"00000000005\0") + pad(b"third") +
             tar_header(b"four.txt", b"00000000004\0") + pad(b"four"))
    write(os.path.join(out, "no-end-blocks.tar"), three)
    # The damaged third entry's data runs over twenty blocks, none of them a
    # header.
    long_third = words(1400, 14)[:10240]
    bad = bytearray(three[:2048] + tar_header(b"three.txt", b"%011o\0" % len(long_third)) + pad(long_third) +
                    three[3072:])
    bad[2 * 1024] ^= 0x01  # one byte of the third name
    write(os.path.join(out, "bad-checksum-third.tar"), bytes(bad) + b"\0" * 1024)
    write(os.path.join(out, "truncated-header.tar"), three[:1024 + 100])

    sizes = (tar_header(b"octal.bin", b"00000001750\0") + pad(b"o" * 1000) +
             tar_header(b"blank.bin", b" 0000001750\0") + pad(b"b" * 1000) +
             tar_header(b"nine.bin", b"0000000009 \0") + pad(b"n" * 9) +
             tar_header(b"hardlink.bin", b"00000000017\0", typeflag=b"1", mode=b"0000644\0") +
             tar_header(b"modedir", b"00000000000\0", mode=b"0040755\0") +
             tar_header(b"after.txt", b"00000000006\0") + pad(b"after\n") + b"\0" * 1024)
    write(os.path.join(out, "size-fields.tar"), sizes)
    write(os.path.join(out, "short-entry.tar"), tar_header(b"short.bin", b"%011o\0" % 10000) + b"s" * 6000)

    long_record = b"L" * 300
    long_name = (tar_header(b"././@LongLink", b"%011o\0" % len(long_record), typeflag=b"L") + pad(long_record) +
                 tar_header(b"short", b"00000000003\0") + pad(b"abc") + b"\0" * 1024)
    write(os.path.join(out, "long-name-300.tar"), long_name)
    write(os.path.join(out, "long-name-then-zero.tar"),
          tar_header(b"././@LongLink", b"00000000010\0", typeflag=b"L") + pad(b"dangling") + b"\0" * 1024)
    # After a long name the size is read as a signed number: "-1" there must
    # not read as "up to the end", swallowing the entries behind it.
    write(os.path.join(out, "long-name-negative-size.tar"),
          tar_header(b"././@LongLink", b"%011o\0" % len(long_record), typeflag=b"L") + pad(long_record) +
          tar_header(b"swallow", b"-1\0" + b"\0" * 9) + pad(b"would swallow the rest") +
          tar_header(b"after.txt", b"00000000006\0") + pad(b"after\n") + b"\0" * 1024)
    damaged_streams(out)


def damaged_streams(out):
    """A tar behind gzip or bzip2 whose data turns bad after its first entry:
    the second gzip member has a reserved deflate block type, the second
    bzip2 stream a broken block signature."""
    first = tar_header(b"one.txt", b"%011o\0" % 600) + pad(words(120, 15)[:600])
    rest = (tar_header(b"two.txt", b"00000000005\0") + pad(b"secnd") +
            tar_header(b"three.txt", b"00000000005\0") + pad(b"third") + b"\0" * 1024)
    member = bytearray(gzip.compress(rest, mtime=0))
    member[10] = 0x07  # final block, block type 3
    write(os.path.join(out, "damaged.tar.gz"), gzip.compress(first, mtime=0) + bytes(member))
    stream = bytearray(bz2.compress(rest))
    stream[4] = 0  # "1AY&SY" becomes "\0AY&SY"
    write(os.path.join(out, "damaged.tar.bz2"), bz2.compress(first) + bytes(stream))


def make_sparse(path, size, regions):
    """A file of size bytes with data at the regions' offsets and holes
    between them (on file systems that keep holes; tar finds the zeros
    otherwise)."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.truncate(size)
        for offset, data in regions:
            f.seek(offset)
            f.write(data)


SPARSE_MEMBERS = ["regions.bin", "many.bin", "hole.bin", "after.txt"]


def sparse_fixtures(out, src):
    """GNU tar's sparse forms: the old one (whose map of many regions fills
    two extension headers) and pax 0.0, 0.1 and 1.0 (whose map of many
    regions takes two blocks). A file ending in a hole and one that is all
    hole; a plain file behind them shows where the data ended."""
    root = os.path.join(src, "sparse")
    make_sparse(os.path.join(root, "regions.bin"), 300000,
                [(0, noise(5000, 31)), (65536, words(800, 32)[:4096]), (200000, noise(3000, 33))])
    make_sparse(os.path.join(root, "many.bin"), 40 * 65536 + 100,
                [(i * 65536, noise(100, 40 + i)) for i in range(40)] + [(40 * 65536, b"end" * 33)])
    make_sparse(os.path.join(root, "hole.bin"), 100000, [])
    write(os.path.join(root, "after.txt"), b"after the sparse files\n")
    for version in ("0.0", "0.1", "1.0"):
        make_tar(out, "sparse-%s.tar" % version, root, "posix", SPARSE_MEMBERS,
                 ("--sparse", "--sparse-version=" + version))
    make_tar(out, "sparse-gnu.tar", root, "gnu", SPARSE_MEMBERS, ("--sparse",))
    compressed_copies(out, "sparse-gnu.tar")

    # Base-256 numbers: a real size of 9 GiB, an owner beyond 7 octal digits
    # and a time before 1970.
    make_sparse(os.path.join(root, "huge.bin"), 9 << 30, [((9 << 30) - 4, b"tail")])
    run("tar", "--format=gnu", "--sparse", "--owner=kestrel:3000000", "--group=kestrel:4000000",
        "--mtime=1901-01-01", "-cf", os.path.join(out, "base256.tar"), "huge.bin", "after.txt", cwd=root)


def base256(value, width=12):
    """A numeric field in base 256, negative values in two's complement."""
    field = bytearray((value % (1 << (8 * width))).to_bytes(width, "big"))
    field[0] |= 0x80
    return bytes(field)


def pax_record(keyword, value):
    body = b" " + keyword + b"=" + value + b"\n"
    length = len(body) + 1
    while len(b"%d" % length) + len(body) != length:
        length += 1
    return b"%d" % length + body


def pax_header(records, typeflag=b"x", name=b"PaxHeaders/f"):
    return tar_header(name, b"%011o\0" % len(records), typeflag=typeflag, magic=b"ustar\x0000") + pad(records)


def tar_entry(name, data, size=None):
    return tar_header(name, b"%011o\0" % (len(data) if size is None else size)) + pad(data)


def pax_builders(out):
    """Extended records the tools do not write: a size over the header's,
    global records, and every kind of malformed record."""
    after = tar_entry(b"after.txt", b"after")
    end = b"\0" * 1024
    cases = {
        # The header says 0 bytes, the record 78.
        "pax-size.tar": pax_header(pax_record(b"size", b"78")) + tar_entry(b"sized.txt", words(20, 41)[:78], 0),
        "pax-global-size.tar": pax_header(pax_record(b"size", b"5"), b"g", b"GlobalHead") +
        tar_entry(b"one.txt", b"hello", 0) + tar_entry(b"two.txt", b"world", 0),
        # A later global header with an empty value takes the path back.
        "pax-global-path.tar": pax_header(pax_record(b"path", b"global.txt"), b"g", b"GlobalHead") +
        tar_entry(b"one.txt", b"hello") + pax_header(pax_record(b"path", b""), b"g", b"GlobalHead") +
        tar_entry(b"two.txt", b"two"),
        "pax-path-nul.tar": pax_header(pax_record(b"path", b"evil.exe\0.txt")) + tar_entry(b"short", b"hello"),
        # An empty value in a file's own header: the header's name.
        "pax-empty-path.tar": pax_header(pax_record(b"path", b"global.txt"), b"g", b"GlobalHead") +
        pax_header(pax_record(b"path", b"")) + tar_entry(b"own.txt", b"hello"),
        # A malformed record drops itself and every record behind it, so the
        # data block is taken for a header.
        "pax-bad-length.tar": pax_header(b"99 path=long.txt\n" + pax_record(b"size", b"5")) +
        tar_entry(b"short", b"hello", 0),
        "pax-no-equals.tar": pax_header(b"12 pathlong\n" + pax_record(b"size", b"5")) + tar_entry(b"short", b"hello", 0),
        "pax-record-before-damage.tar": pax_header(pax_record(b"size", b"5") + b"12 pathlong\n") +
        tar_entry(b"short", b"hello", 0),
        "pax-size-overflow.tar": pax_header(pax_record(b"size", b"99999999999999999999999")) +
        tar_entry(b"short", b"hello"),
        "pax-size-negative.tar": pax_header(pax_record(b"size", b"-5")) + tar_entry(b"short", b"hello"),
        "pax-size-junk.tar": pax_header(pax_record(b"size", b"5x")) + tar_entry(b"short", b"hello"),
        # Base-256 sizes: 1000 bytes, and a negative size.
        "base256-size.tar": tar_header(b"big-endian.bin", base256(1000)) + pad(noise(1000, 42)),
        "base256-negative.tar": tar_header(b"negative.bin", base256(-1)) + pad(b"would swallow the rest"),
    }
    for name, body in cases.items():
        write(os.path.join(out, name), body + after + end)
    # An extended header over 4 MiB is delivered but not applied.
    huge = pax_record(b"path", b"hidden.txt") + pax_record(b"comment", b"c" * (4 << 20))
    write(os.path.join(out, "pax-huge-header.tar.gz"),
          gzip.compress(pax_header(huge) + tar_entry(b"plain.txt", b"plain") + end, mtime=0))


def gnu_sparse_header(name, stored, real, regions, extended=False, slot_bytes=None):
    """An old-form GNU sparse header; regions beyond its four slots go in
    extension headers (gnu_sparse_extension)."""
    header = bytearray(tar_header(name, b"%011o\0" % stored, typeflag=b"S"))
    slots = b"".join(b"%011o\0%011o\0" % region for region in regions)
    slots = slots if slot_bytes is None else slot_bytes
    header[386:386 + len(slots)] = slots
    header[482] = 1 if extended else 0
    header[483:495] = b"%011o\0" % real
    header[148:156] = b" " * 8
    header[148:156] = b"%06o\0 " % sum(header)
    return bytes(header)


def gnu_sparse_extension(regions, extended=False):
    block = bytearray(512)
    slots = b"".join(b"%011o\0%011o\0" % region for region in regions)
    block[0:len(slots)] = slots
    block[504] = 1 if extended else 0
    return bytes(block)


def sparse_builders(out):
    """Sparse maps that are wrong, each followed by a good entry: the walk
    refuses the map and goes on at the next header."""
    data = pad(b"d" * 20)
    bad_gnu = [
        # Overlapping regions.
        gnu_sparse_header(b"overlap.bin", 20, 100, [(0, 10), (5, 10)]) + data,
        # A region beyond the real size.
        gnu_sparse_header(b"beyond.bin", 20, 100, [(95, 20)]) + data,
        # More bytes in the regions than stored.
        gnu_sparse_header(b"overstored.bin", 20, 100, [(0, 15), (50, 15)]) + data,
        # A list that ends in the header, but goes on in an extension.
        gnu_sparse_header(b"gap.bin", 20, 100, [(0, 20)], extended=True) + gnu_sparse_extension([(60, 1)]) + data,
        # A slot that is no number.
        gnu_sparse_header(b"letters.bin", 20, 100, [], slot_bytes=b"0000000000x\0") + data,
    ]
    body = b"".join(entry + tar_entry(b"ok%d.txt" % i, b"ok%d" % i) for i, entry in enumerate(bad_gnu))
    write(os.path.join(out, "sparse-bad-gnu-maps.tar"), body + b"\0" * 1024)

    def pax_sparse(records, name, data_blocks=data):
        return (pax_header(b"".join(pax_record(k, v) for k, v in records)) +
                tar_header(name, b"%011o\0" % len(data_blocks)) + data_blocks)

    one = [(b"GNU.sparse.major", b"1"), (b"GNU.sparse.minor", b"0"), (b"GNU.sparse.realsize", b"100")]
    bad_pax = [
        pax_sparse([(b"GNU.sparse.size", b"100"), (b"GNU.sparse.map", b"0,10,50")], b"odd-list.bin"),
        pax_sparse([(b"GNU.sparse.size", b"100"), (b"GNU.sparse.numblocks", b"3"), (b"GNU.sparse.map", b"0,10,50,10")],
                   b"count.bin"),
        pax_sparse([(b"GNU.sparse.size", b"100"), (b"GNU.sparse.numbytes", b"10"), (b"GNU.sparse.offset", b"0")],
                   b"numbytes-first.bin"),
        pax_sparse([(b"GNU.sparse.map", b"0,10")], b"no-size.bin"),
        pax_sparse([(b"GNU.sparse.major", b"2"), (b"GNU.sparse.minor", b"0"), (b"GNU.sparse.realsize", b"100")],
                   b"major-2.bin"),
        pax_sparse(one, b"huge-count.bin", pad(b"99999999\n0\n10\n") + data),
        pax_sparse(one, b"letters.bin", pad(b"1\n0x\n10\n") + data),
        # The map claims more regions than its blocks hold.
        pax_sparse(one, b"runs-on.bin", pad(b"300\n" + b"0\n" * 254)),
    ]
    body = b"".join(entry + tar_entry(b"ok%d.txt" % i, b"ok%d" % i) for i, entry in enumerate(bad_pax))
    write(os.path.join(out, "sparse-bad-pax-maps.tar"), body + b"\0" * 1024)

    # Real sizes over what a limit allows, for few stored bytes: 4 GiB - 1
    # (over a small limit) and 1 TiB (over every limit).
    write(os.path.join(out, "sparse-over-limit.tar"),
          gnu_sparse_header(b"four-gib.bin", 10, (1 << 32) - 1, [((1 << 32) - 11, 10)]) + pad(b"t" * 10) +
          pax_sparse(one[:2] + [(b"GNU.sparse.realsize", b"%d" % (1 << 40))], b"tebibyte.bin",
                     pad(b"1\n0\n10\n") + pad(b"u" * 10)) +
          tar_entry(b"after.txt", b"after") + b"\0" * 1024)


def cpio_fixtures(out, src):
    files = {"a": words(300, 11), "b": noise(5, 12), "c": b"", "sub/": b"", "sub/inner.txt": words(50, 13)}
    root = os.path.join(src, "cpio")
    make_tree(root, files)
    listing = "a\nb\nc\nsub\nsub/inner.txt\n"
    for fmt in ("newc", "crc", "odc", "bin"):
        target = os.path.join(out, "%s.cpio" % fmt)
        with open(target, "wb") as f:
            subprocess.run(["cpio", "-o", "--quiet", "-H", fmt], cwd=root, input=listing.encode(),
                           stdout=f, check=True)
        compressed_copies(out, "%s.cpio" % fmt)
    newer_copies(out, "newc.cpio")
    write(os.path.join(out, "bin-big-endian.cpio"), swap_binary_cpio(open(os.path.join(out, "bin.cpio"), "rb").read()))


def swap_binary_cpio(archive):
    """The binary cpio archive with its header words in the other byte
    order; names and data stay as they are."""
    out = bytearray()
    at = 0
    while at + 26 <= len(archive) and archive[at:at + 2] == b"\xc7\x71":
        words = struct.unpack_from("<13H", archive, at)
        name_size, file_size = words[10], words[11] << 16 | words[12]
        out += struct.pack(">13H", *words)
        at += 26
        rest = name_size + name_size % 2 + file_size + file_size % 2
        out += archive[at:at + rest]
        at += rest
    return bytes(out + archive[at:])


def cpio_header(name, size, mode=0o100644, name_size=None):
    encoded = name + b"\0"
    fields = [1, mode, 0, 0, 1, 0, size, 0, 0, 0, 0, len(encoded) if name_size is None else name_size, 0]
    header = b"070701" + b"".join(b"%08X" % v for v in fields)
    return header + encoded + b"\0" * (-(len(header) + len(encoded)) % 4)


def damaged_cpios(out):
    write(os.path.join(out, "cpio-dir-slash.cpio"),
          cpio_header(b"sub/", 0, mode=0o040755) + cpio_header(b"x", 1) + b"x\0\0\0" +
          cpio_header(b"TRAILER!!!", 0) + b"\0" * 400)
    write(os.path.join(out, "cpio-name-1000.cpio"),
          cpio_header(b"first", 2) + b"ok\0\0" + cpio_header(b"n", 0, name_size=1000) + b"\0" * 1200)
    # The second header's signature is damaged; its data is no header, and
    # the next header straddles the end of the first 64 KiB read behind the
    # damaged one (2 name bytes and the data before it).
    data = words(10000, 16)[:65484]
    assert len(data) == 65484
    damaged = bytearray(cpio_header(b"b", len(data)))
    damaged[0:6] = b"070799"
    write(os.path.join(out, "cpio-bad-signature.cpio"),
          cpio_header(b"a", 2) + b"ok\0\0" + bytes(damaged) + data +
          cpio_header(b"c", 4) + b"last" + cpio_header(b"TRAILER!!!", 0) + b"\0" * 400)
    # Old forms: a field that is no octal number, a damaged binary magic.
    odc = bytearray(open(os.path.join(out, "odc.cpio"), "rb").read())
    second = odc.index(b"070707", 1)
    odc[second + 20] = ord("9")
    write(os.path.join(out, "cpio-odc-bad-field.cpio"), bytes(odc))
    binary = bytearray(open(os.path.join(out, "bin.cpio"), "rb").read())
    binary[binary.index(b"\xc7\x71", 2)] = 0
    write(os.path.join(out, "cpio-bin-bad-magic.cpio"), bytes(binary))


def ar_fixtures(out, src):
    root = os.path.join(src, "ar")
    os.makedirs(root, exist_ok=True)
    objects = []
    for name, symbol in (("hello.o", "hello"), ("a_rather_long_member_name.o", "longer"),
                         ("another_long_member_name.o", "another")):
        source = os.path.join(root, name[:-2] + ".c")
        write(source, ("int %s(void) { return 42; }\n" % symbol).encode())
        run("cc", "-c", "-o", name, source, cwd=root)
        objects.append(name)
    write(os.path.join(root, "odd.txt"), b"12345")
    objects.append("odd.txt")
    run("ar", "rcs", os.path.join(out, "gnu.a"), *objects, cwd=root)
    compressed_copies(out, "gnu.a")
    newer_copies(out, "gnu.a")


def ar_header(name, size):
    return b"%-16s%-12s%-6s%-6s%-8s%-10s`\n" % (name, b"0", b"0", b"0", b"644", b"%d" % size)


def ar_member(name, data):
    return ar_header(name, len(data)) + data + b"\n" * (len(data) % 2)


def bsd_member(name, data, name_field=None):
    """A member with a BSD name: "#1/N", the N name bytes in front of the
    data, both counted in the size."""
    stored = name if name_field is None else name_field
    body = stored + data
    return ar_header(b"#1/%d" % len(stored), len(body)) + body + b"\n" * (len(body) % 2)


def bsd_ars(out):
    # Names of odd and even length, zero-padded as some writers pad them,
    # a symbol table, and a member with a plain name among them.
    body = (bsd_member(b"__.SYMDEF SORTED", b"\0" * 8, b"__.SYMDEF SORTED\0\0\0\0") +
            bsd_member(b"a_very_long_member_name.o", words(30, 51)) + bsd_member(b"odd", b"even") +
            ar_member(b"short.txt", b"plain") + bsd_member(b"pad.o", b"data", b"pad.o\0\0\0"))
    write(os.path.join(out, "bsd.a"), b"!<arch>\n" + body)
    write(os.path.join(out, "bsd.a.gz"), gzip.compress(b"!<arch>\n" + body, mtime=0))
    # A name longer than the member, and one over 4096 bytes.
    write(os.path.join(out, "ar-bsd-bad-names.a"),
          b"!<arch>\n" + ar_header(b"#1/99", 10) + b"short name" + ar_member(b"ok1.txt/", b"ok1") +
          bsd_member(b"n" * 5000, b"x") + ar_member(b"ok2.txt/", b"ok2"))


def damaged_ars(out):
    table = b"first_long_name.txt/\nsecond_long_name.txt/\n"
    body = (ar_member(b"//", table) + ar_member(b"/0", b"one") + ar_member(b"/21", b"two") +
            ar_member(b"/9999", b"five5") + ar_member(b"/43", b"end"))
    write(os.path.join(out, "ar-long-names.a"), b"!<arch>\n" + body)
    write(os.path.join(out, "ar-table-first-then-end.a"), b"!<arch>\n" + ar_member(b"//", table))
    write(os.path.join(out, "ar-5000-name.a"),
          b"!<arch>\n" + ar_member(b"//", b"n" * 5000 + b"/\n") + ar_member(b"/0", b"long"))
    no_space = bytearray(ar_header(b"x", 2))
    no_space[0:58] = b"N" * 58
    write(os.path.join(out, "ar-no-space.a"), b"!<arch>\n" + ar_header(b"ok.txt/", 2) + b"ok" +
          bytes(no_space) + b"zz")
    # A long-name table that claims 2 GB and holds 10 bytes.
    write(os.path.join(out, "ar-forged-table-size.a"),
          b"!<arch>\n" + ar_header(b"//", 2000000000) + b"0123456789")
    write(os.path.join(out, "ar-ref-without-table.a"), b"!<arch>\n" + ar_header(b"/7", 2) + b"hi")

    # The second member's end marker is damaged; its data holds "`" at the
    # ends of lines, which alone is no header.
    damaged = bytearray(ar_header(b"b.txt/", 3000))
    damaged[58] = ord("'")
    text = (b"quoted `name`\n" * 250)[:3000]
    write(os.path.join(out, "ar-bad-end-marker.a"), b"!<arch>\n" + ar_member(b"a.txt/", b"ok") + bytes(damaged) +
          text + ar_member(b"c.txt/", b"last"))
    # A size of -1 must not read as "up to the end".
    write(os.path.join(out, "ar-negative-size.a"), b"!<arch>\n" + ar_member(b"a.txt/", b"ok") +
          ar_header(b"neg.txt/", -1) + b"would swallow the rest" + ar_member(b"c.txt/", b"last"))

    # Long-name tables beyond what is kept: names past the cut stay "/N".
    table = b"short_name.txt/\n" + b"x" * 1484 + b"far_name.txt/\n"
    write(os.path.join(out, "ar-table-beyond-limit.a"),
          b"!<arch>\n" + ar_member(b"//", table) + ar_member(b"/0", b"s1") + ar_member(b"/1500", b"f2"))
    cap = 4 * 1024 * 1024
    cut_at = cap - 3
    deep_at = cut_at + 14 + 1024 * 1024
    table = b"first.txt/\n" + b"\0" * (cut_at - 11) + b"cut_name.txt/\n" + b"\0" * (1024 * 1024) + b"deep.txt/\n"
    assert table.index(b"cut_name") == cut_at and table.index(b"deep") == deep_at
    huge = (b"!<arch>\n" + ar_member(b"//", table) + ar_member(b"/0", b"1") +
            ar_member(b"/%d" % cut_at, b"2") + ar_member(b"/%d" % deep_at, b"3"))
    write(os.path.join(out, "ar-huge-table.a.gz"), gzip.compress(huge, mtime=0))


def lone_fixtures(out, src, tar_data):
    text = words(4000, 21)
    write(os.path.join(src, "lone", "data.bin"), text)
    # gzip stores the file's name; the renamed copy shows where it comes from.
    run("gzip", "-k", "-f", os.path.join(src, "lone", "data.bin"))
    shutil.copy(os.path.join(src, "lone", "data.bin.gz"), os.path.join(out, "renamed.gz"))
    write(os.path.join(out, "notes.txt.gz"), gzip.compress(text, mtime=0))  # no stored name
    write(os.path.join(out, "REPORT.TXT.GZ"), gzip.compress(b"upper\n", mtime=0))
    # A lone member larger than one copy buffer.
    write(os.path.join(out, "large-noise.gz"), gzip.compress(noise(300000, 11), mtime=0))
    write(os.path.join(out, "large-noise.bz2"), bz2.compress(noise(300000, 11)))

    # The header-CRC flag: a hand-made header, then the deflate data.
    body = zlib.compressobj(9, zlib.DEFLATED, -15)
    deflated = body.compress(text) + body.flush()
    header = b"\x1f\x8b\x08\x0a" + struct.pack("<I", 0) + b"\x00\x03" + b"stored.txt\0"
    header += struct.pack("<H", zlib.crc32(header) & 0xFFFF)
    write(os.path.join(out, "header-crc.gz"),
          header + deflated + struct.pack("<II", zlib.crc32(text), len(text)))

    # Two gzip members back to back: the trailer counts only the last.
    write(os.path.join(out, "two-members.gz"), gzip.compress(text, mtime=0) + gzip.compress(b"second\n", mtime=0))
    # Bytes behind the last member that start no other: ignored, as gzip -d does.
    write(os.path.join(out, "trailing-garbage.gz"), gzip.compress(text, mtime=0) + b"\x1fnot a member")
    write(os.path.join(out, "plain-text.txt"), text)

    lone_bz2 = os.path.join(src, "lone", "notes.txt")
    write(lone_bz2, text)
    run("bzip2", "-k", "-f", lone_bz2)
    shutil.copy(lone_bz2 + ".bz2", os.path.join(out, "notes.txt.bz2"))
    with open(os.path.join(out, "two-streams.bz2"), "wb") as f:
        f.write(open(lone_bz2 + ".bz2", "rb").read() * 2)
    with open(os.path.join(out, "notes.txt.Z"), "wb") as f:
        subprocess.run(["compress", "-c", lone_bz2], stdout=f, check=True)
    write(os.path.join(out, "header-only.Z"), b"\x1f\x9d\x90")
    write(os.path.join(out, "seventeen-bits.Z"), b"\x1f\x9d\x91" + b"\0" * 16)
    # A code beyond the table straight after the first code.
    write(os.path.join(out, "bad-code.Z"), b"\x1f\x9d\x90\x41\xfe\xff\xff")
    # Members whose headers say nothing, or too little, of what they hold:
    # 1 MiB of zeros in 50-odd bytes of bzip2, and a gzip file whose last
    # member's trailer counts 4 bytes behind 100 KB.
    write(os.path.join(out, "zeros.bz2"), bz2.compress(b"\0" * (1024 * 1024)))
    write(os.path.join(out, "small-trailer.gz"),
          gzip.compress(b"\0" * 100000, mtime=0) + gzip.compress(b"tiny", mtime=0))
    # Lone gzip files cut in the deflate data and in the trailer.
    packed = gzip.compress(text, mtime=0)
    write(os.path.join(out, "cut-in-data.gz"), packed[:len(packed) // 2])
    write(os.path.join(out, "cut-in-trailer.gz"), packed[:-3])
    # Compressed tars cut off in the middle of an entry's data.
    for suffix in (".gz", ".bz2", ".Z"):
        packed = open(os.path.join(out, "gnu.tar" + suffix), "rb").read()
        write(os.path.join(out, "truncated.tar" + suffix), packed[:len(packed) * 2 // 3])


RPM_RECIPE = """Name: kestrel-sample
Version: 1.0
Release: 1
Summary: Sample package for the TAR family tests
License: MIT
BuildArch: noarch

%description
Sample.

%install
mkdir -p %{buildroot}/opt/kestrel/sub
printf 'payload one\\n' > %{buildroot}/opt/kestrel/one.txt
head -c 3000 /dev/zero | tr '\\0' 'z' > %{buildroot}/opt/kestrel/sub/two.bin

%files
/opt/kestrel
"""


def rpm_fixtures(out, src):
    top = os.path.join(src, "rpmbuild")
    recipe = os.path.join(top, "sample-package.txt")
    write(recipe, RPM_RECIPE.encode())
    for payload, name in (("w9.gzdio", "sample-gzip.rpm"), ("w6.xzdio", "sample-xz.rpm"),
                          ("w19.zstdio", "sample-zstd.rpm"), ("w9.bzdio", "sample-bzip2.rpm"),
                          ("w6.lzdio", "sample-lzma.rpm")):
        shutil.rmtree(os.path.join(top, "RPMS"), ignore_errors=True)
        run("rpmbuild", "-bb", "--quiet", "--define", "_topdir " + top, "--define", "_binary_payload " + payload,
            "--define", "_build_id_links none", recipe)
        built = [os.path.join(d, f) for d, _, fs in os.walk(os.path.join(top, "RPMS")) for f in fs]
        shutil.copy(built[0], os.path.join(out, name))
    # A payload of no kind we read: its first bytes overwritten.
    package = bytearray(open(os.path.join(out, "sample-gzip.rpm"), "rb").read())
    offset = rpm_payload_offset(package)
    package[offset:offset + 4] = b"PAYL"
    write(os.path.join(out, "unknown-payload.rpm"), bytes(package))


def rpm_payload_offset(package):
    """Behind the 96-byte lead, the signature header (padded to 8 bytes) and
    the main header."""
    def header_end(start):
        index_count, data_length = struct.unpack(">II", package[start + 8:start + 16])
        return start + 16 + index_count * 16 + data_length
    signature_end = header_end(96)
    signature_end += -signature_end % 8
    return header_end(signature_end)


# Archives whose tool extraction would be gigabytes of holes, and which the
# tests compare with nothing.
NO_REFERENCE = {"sparse-over-limit.tar"}


def keep_tool_references(out, reference_root):
    for name in sorted(os.listdir(out)):
        tool = next((command for ending, command in TOOLS if name.lower().endswith(ending)), None)
        if tool is not None and name not in NO_REFERENCE and os.path.isfile(os.path.join(out, name)):
            references.reference_from_tool(reference_root, name,
                                           tool.replace("{a}", shlex.quote(os.path.join(out, name))))


def compress_fixture(out):
    """Input whose "abab..." start makes the encoder send a code for the
    entry it is defining, and what the compress tool makes of it."""
    with open(os.path.join(out, "gnu.tar"), "rb") as f:
        text = b"ab" * 2000 + f.read()
    write(os.path.join(out, "compress-input.bin"), text)
    with open(os.path.join(out, "compress-input.bin.Z"), "wb") as f:
        subprocess.run(["compress", "-c", os.path.join(out, "compress-input.bin")], stdout=f, check=True)


def main(out, reference_root):
    if os.path.isdir(out):
        shutil.rmtree(out)
    os.makedirs(out)
    with tempfile.TemporaryDirectory() as src:
        make_all(out, src)
    compress_fixture(out)
    keep_tool_references(out, reference_root)


def make_all(out, src):
    tar_data = tar_fixtures(out, os.path.join(src, "tar"))
    damaged_tars(out)
    sparse_fixtures(out, src)
    pax_builders(out)
    sparse_builders(out)
    cpio_fixtures(out, src)
    damaged_cpios(out)
    ar_fixtures(out, src)
    bsd_ars(out)
    damaged_ars(out)
    lone_fixtures(out, src, tar_data)
    newer_lone_fixtures(out, src)
    rpm_fixtures(out, src)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
