#!/usr/bin/env python3
"""Makes the TAR-family test archives in the folder given: tar (ustar, gnu
and pax formats), cpio (newc and crc) and ar archives made by the real
tools, each also behind gzip, bzip2 and compress; lone compressed files; RPM
packages built by rpmbuild; and small byte-exact builders for damage no tool
makes. The same folder seeds the TAR fuzzers; the source trees are made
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


def tar_fixtures(out, src):
    text = words(6000, 1)
    binary = noise(70000, 2)
    tree = tar_tree(text, binary)
    make_tree(src, tree)
    os.link(os.path.join(src, "data.bin"), os.path.join(src, "hardlink.bin"))
    members = ["docs", "empty.txt", "block512.bin", "block1024.bin", "odd1000.bin", "data.bin", "hardlink.bin"]
    make_tar(out, "gnu.tar", src, "gnu", members + [LONG_DIR])
    make_tar(out, "pax.tar", src, "pax", members + [LONG_DIR])
    make_tar(out, "ustar.tar", src, "ustar", members)
    for archive in ("gnu.tar", "pax.tar", "ustar.tar"):
        compressed_copies(out, archive)

    # A directory and one file: the simplest walk.
    make_tree(src, {"d/": b"", "d/f": b"four"})
    make_tar(out, "dir-and-file.tar", src, "ustar", ["d"])

    # Entries at and over a limit of 1000 bytes.
    make_tree(src, {"limit/exact.bin": noise(1000, 8), "limit/over.bin": noise(1001, 9),
                    "limit/small.bin": b"x"})
    make_tar(out, "limit.tar", src, "gnu", ["limit/exact.bin", "limit/over.bin", "limit/small.bin"])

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


def tar_header(name, size_field, typeflag=b"0", mode=b"0000644\0"):
    header = bytearray(512)
    header[0:len(name)] = name
    header[100:108] = mode
    header[108:116] = b"0000000\0"
    header[116:124] = b"0000000\0"
    header[124:136] = size_field
    header[136:148] = b"13600000000\0"
    header[156:157] = typeflag
    header[257:265] = b"ustar  \0"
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


def cpio_fixtures(out, src):
    files = {"a": words(300, 11), "b": noise(5, 12), "c": b"", "sub/": b"", "sub/inner.txt": words(50, 13)}
    root = os.path.join(src, "cpio")
    make_tree(root, files)
    listing = "a\nb\nc\nsub\nsub/inner.txt\n"
    for fmt in ("newc", "crc"):
        target = os.path.join(out, "%s.cpio" % fmt)
        with open(target, "wb") as f:
            subprocess.run(["cpio", "-o", "--quiet", "-H", fmt], cwd=root, input=listing.encode(),
                           stdout=f, check=True)
        compressed_copies(out, "%s.cpio" % fmt)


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


def ar_header(name, size):
    return b"%-16s%-12s%-6s%-6s%-8s%-10s`\n" % (name, b"0", b"0", b"0", b"644", b"%d" % size)


def ar_member(name, data):
    return ar_header(name, len(data)) + data + b"\n" * (len(data) % 2)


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

    # The header-CRC flag: a hand-made header, then the deflate data.
    body = zlib.compressobj(9, zlib.DEFLATED, -15)
    deflated = body.compress(text) + body.flush()
    header = b"\x1f\x8b\x08\x0a" + struct.pack("<I", 0) + b"\x00\x03" + b"stored.txt\0"
    header += struct.pack("<H", zlib.crc32(header) & 0xFFFF)
    write(os.path.join(out, "header-crc.gz"),
          header + deflated + struct.pack("<II", zlib.crc32(text), len(text)))

    # Two gzip members back to back: the trailer counts only the last.
    write(os.path.join(out, "two-members.gz"), gzip.compress(text, mtime=0) + gzip.compress(b"second\n", mtime=0))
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
    for payload, name in (("w9.gzdio", "sample-gzip.rpm"), ("w2.xzdio", "sample-xz.rpm")):
        shutil.rmtree(os.path.join(top, "RPMS"), ignore_errors=True)
        run("rpmbuild", "-bb", "--quiet", "--define", "_topdir " + top, "--define", "_binary_payload " + payload,
            "--define", "_build_id_links none", recipe)
        built = [os.path.join(d, f) for d, _, fs in os.walk(os.path.join(top, "RPMS")) for f in fs]
        shutil.copy(built[0], os.path.join(out, name))


def keep_tool_references(out, reference_root):
    for name in sorted(os.listdir(out)):
        tool = next((command for ending, command in TOOLS if name.lower().endswith(ending)), None)
        if tool is not None and os.path.isfile(os.path.join(out, name)):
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
    cpio_fixtures(out, src)
    damaged_cpios(out)
    ar_fixtures(out, src)
    damaged_ars(out)
    lone_fixtures(out, src, tar_data)
    rpm_fixtures(out, src)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
