#!/usr/bin/env python3
"""Makes the ZIP test archives in the folder given: most with the zip tool,
the rest with python's zipfile and small byte patches for damage no tool
makes. The same folder seeds the ZIP fuzzer. An archive past 4 GiB (sparse)
goes to a folder of its own (LARGE), which no walk of every fixture takes
in. Then keeps what `unzip -p` extracts from each archive as its reference
(second folder given).
Usage: make_fixtures.py FIXTURES REFERENCES SHARED_FIXTURES LARGE"""
import os
import random
import struct
import subprocess
import sys
import tempfile
import zipfile
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import references  # noqa: E402


def words(count, seed):
    rng = random.Random(seed)
    vocabulary = ["kestrel", "archive", "entry", "scanner", "temporary", "volume", "header", "stream"]
    return " ".join(rng.choice(vocabulary) for _ in range(count)).encode() + b"\n"


def noise(size, seed):
    return random.Random(seed).randbytes(size)


def make_tree(root, files):
    for name, data in files.items():
        path = os.path.join(root, name)
        if name.endswith("/"):
            os.makedirs(path, exist_ok=True)
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)


def zip_tool(out, archive, files, *options, keep=False):
    """Zips the files (in the given order) with the zip tool; keep adds
    them to an existing archive."""
    with tempfile.TemporaryDirectory() as src:
        make_tree(src, files)
        target = os.path.join(out, archive)
        if os.path.exists(target) and not keep:
            os.remove(target)
        subprocess.run(["zip", "-q", "-X", *options, target, *files.keys()], cwd=src, check=True)


def patch_both_headers(path, name, offset_in_local, offset_in_central, value_format, value):
    """Writes a value into an entry's local and central headers."""
    data = bytearray(open(path, "rb").read())
    encoded = name.encode()
    local = data.find(b"PK\x03\x04")
    while data[local + 30:local + 30 + len(encoded)] != encoded:
        local = data.find(b"PK\x03\x04", local + 4)
    central = data.find(b"PK\x01\x02")
    while data[central + 46:central + 46 + len(encoded)] != encoded:
        central = data.find(b"PK\x01\x02", central + 4)
    struct.pack_into(value_format, data, local + offset_in_local, value)
    struct.pack_into(value_format, data, central + offset_in_central, value)
    open(path, "wb").write(bytes(data))


def write_zipfile(path, entries):
    """entries: (name, data, compression) in order."""
    with zipfile.ZipFile(path, "w") as z:
        for name, data, compression in entries:
            z.writestr(zipfile.ZipInfo(name, (2020, 1, 2, 3, 4, 6)), data, compress_type=compression)


def main(out, reference_root, large):
    os.makedirs(out, exist_ok=True)
    text = words(3000, 1)
    binary = noise(5000, 2)

    zip_tool(out, "stored.zip", {"a.txt": text, "b.bin": binary}, "-0")
    zip_tool(out, "deflated.zip",
             {"docs/": b"", "docs/readme.txt": text, "empty.txt": b"", "sub/": b"", "sub/deep/": b"",
              "sub/deep/data.bin": binary + text}, "-9")
    zip_tool(out, "encrypted.zip", {"secret.txt": text}, "-P", "password")
    zip_tool(out, "encrypted.zip", {"plain.txt": b"after the secret\n"}, keep=True)
    zip_tool(out, "limit.zip", {"exact.bin": noise(100, 3), "over.bin": noise(101, 4), "small.bin": b"x"}, "-0")
    zip_tool(out, "dirs-only.zip", {"one/": b"", "one/two/": b""})

    # Names and methods the zip tool will not write.
    write_zipfile(os.path.join(out, "long-name.zip"), [("n" * 5000, b"long name\n", zipfile.ZIP_DEFLATED)])
    write_zipfile(os.path.join(out, "backslash-dir.zip"), [("folder\\", b"", zipfile.ZIP_STORED),
                                                            ("file.txt", b"file\n", zipfile.ZIP_STORED)])
    write_zipfile(os.path.join(out, "bzip2-method.zip"), [("packed.txt", text, zipfile.ZIP_BZIP2),
                                                           ("plain.txt", b"plain\n", zipfile.ZIP_STORED)])
    with zipfile.ZipFile(os.path.join(out, "no-entries.zip"), "w"):
        pass

    # Damage: a wrong CRC, data that is not deflate, and a deflate stream
    # that ends properly before the recorded size.
    bad_crc = os.path.join(out, "bad-crc.zip")
    write_zipfile(bad_crc, [("damaged.txt", text, zipfile.ZIP_DEFLATED), ("fine.txt", b"fine\n", zipfile.ZIP_STORED)])
    patch_both_headers(bad_crc, "damaged.txt", 14, 16, "<I", zlib.crc32(text) ^ 0x1)

    bad_stream = os.path.join(out, "bad-deflate.zip")
    write_zipfile(bad_stream, [("garbage.bin", b"\xff" * 64, zipfile.ZIP_STORED)])
    patch_both_headers(bad_stream, "garbage.bin", 8, 10, "<H", 8)

    short = os.path.join(out, "short-stream.zip")
    write_zipfile(short, [("short.txt", text, zipfile.ZIP_DEFLATED)])
    patch_both_headers(short, "short.txt", 22, 24, "<I", len(text) + 1000)

    whole = open(os.path.join(out, "deflated.zip"), "rb").read()
    open(os.path.join(out, "truncated.zip"), "wb").write(whole[:len(whole) // 2])

    make_zip64_archives(out, text, binary)
    for archive in sorted(os.listdir(out)):
        keep_unzip_reference(reference_root, os.path.join(out, archive))
    os.makedirs(large, exist_ok=True)
    past = os.path.join(large, "past-4gib.zip")
    write_archive_past_4gib(past)
    keep_unzip_reference(reference_root, past, [b"after.txt"])


def find_record(data, signature, name):
    """The offset of the local header or central record of the named entry."""
    name_at = 30 if signature == b"PK\x03\x04" else 46
    at = data.find(signature)
    while data[at + name_at:at + name_at + len(name)] != name.encode():
        at = data.find(signature, at + 4)
    return at


def make_zip64_archives(out, text, binary):
    """ZIP64 forms: the zip tool's forced ZIP64 records (sizes in the ZIP64
    field, the central directory behind a ZIP64 end record and locator),
    the same behind a prefix that its offsets do not count, and a ZIP64
    field too short for the values it stands for."""
    files = {"docs/": b"", "docs/readme.txt": text, "empty.txt": b"", "noise.bin": binary}
    zip_tool(out, "zip64.zip", files, "-fz")
    whole = open(os.path.join(out, "zip64.zip"), "rb").read()
    prefix = b"#!stub of a self-extractor\n" * 37

    # The ZIP64 end record is found through the locator, whose offset counts
    # the prefix; the central directory's offsets do not.
    end64 = whole.find(b"PK\x06\x06")
    locator = whole.find(b"PK\x06\x07")
    shifted = bytearray(prefix + whole)
    struct.pack_into("<Q", shifted, len(prefix) + locator + 8, len(prefix) + end64)
    open(os.path.join(out, "zip64-behind-prefix.zip"), "wb").write(bytes(shifted))

    # A plain end record instead of the ZIP64 ones, and a prefix: the
    # entries keep their ZIP64 fields.
    end = whole.find(b"PK\x05\x06")
    plain = bytearray(whole[:end64] + whole[end:])
    directory_offset = whole.find(b"PK\x01\x02")
    struct.pack_into("<I", plain, end64 + 16, directory_offset)
    open(os.path.join(out, "zip64-fields-behind-prefix.zip"), "wb").write(prefix + bytes(plain))

    # The compressed size claims the ZIP64 field too, which holds only the
    # uncompressed size.
    short = bytearray(whole)
    struct.pack_into("<I", short, find_record(short, b"PK\x01\x02", "docs/readme.txt") + 20, 0xFFFFFFFF)
    open(os.path.join(out, "zip64-short-field.zip"), "wb").write(bytes(short))


def write_archive_past_4gib(path):
    """A stored entry of 5 GiB and some bytes, all in ZIP64 form, then a
    deflated entry whose local header lies past 4 GiB, then the central
    directory behind the ZIP64 end record and locator. The big entry's data
    is a hole in the file."""
    big = (5 << 30) + 123
    after = b"the entry behind the big one\n" * 40
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    packed = packer.compress(after) + packer.flush()
    crc = zlib.crc32(after)
    marker = 0xFFFFFFFF

    def zip64_field(*values):
        return struct.pack("<HH", 1, 8 * len(values)) + b"".join(struct.pack("<Q", v) for v in values)

    def local_header(name, method, crc, compressed, uncompressed, extra):
        return struct.pack("<IHHHHHIIIHH", 0x04034B50, 45, 0, method, 0, 0x5021, crc, compressed, uncompressed,
                           len(name), len(extra)) + name + extra

    def central_record(name, method, crc, compressed, uncompressed, offset, extra):
        return struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 0x031E, 45, 0, method, 0, 0x5021, crc, compressed,
                           uncompressed, len(name), len(extra), 0, 0, 0, 0o100644 << 16, offset) + name + extra

    head = local_header(b"big.bin", 0, 0, marker, marker, zip64_field(big, big))
    after_offset = len(head) + big
    tail = local_header(b"after.txt", 8, crc, len(packed), len(after), b"") + packed
    directory_offset = after_offset + len(tail)
    directory = central_record(b"big.bin", 0, 0, marker, marker, 0, zip64_field(big, big))
    directory += central_record(b"after.txt", 8, crc, len(packed), len(after), marker, zip64_field(after_offset))
    tail += directory
    end64_offset = after_offset + len(tail)
    tail += struct.pack("<IQHHIIQQQQ", 0x06064B50, 44, 45, 45, 0, 0, 2, 2, len(directory), directory_offset)
    tail += struct.pack("<IIQI", 0x07064B50, 0, end64_offset, 1)
    tail += struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 2, 2, marker, marker, 0)
    with open(path, "wb") as f:
        f.write(head)
        f.seek(after_offset)
        f.write(tail)


def keep_unzip_reference(reference_root, archive, names=None):
    """What `unzip -p` extracts of each file entry (of names, when given)."""
    if names is None:
        listing = subprocess.run(["unzip", "-Z1", archive], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        names = [n for n in listing.stdout.split(b"\n") if n and not n.endswith(b"/")]
    files = {}
    for name in names:
        # unzip takes its names as wildcards; an empty password refuses
        # encrypted entries without asking.
        pattern = b"".join(b"\\" + bytes([c]) if c in b"[]*?\\" else bytes([c]) for c in name)
        files[name] = subprocess.run(["unzip", "-p", "-P", "", archive, pattern], stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=120).stdout
    references.write_reference(reference_root, os.path.basename(archive), files)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], sys.argv[4])
