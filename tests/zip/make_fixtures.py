#!/usr/bin/env python3
"""Makes the ZIP test archives in the folder given: most with the zip tool,
the rest with python's zipfile and small byte patches for damage no tool
makes. The same folder seeds the ZIP fuzzer."""
import os
import random
import struct
import subprocess
import sys
import tempfile
import zipfile
import zlib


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


def incomplete_code_stream():
    """A deflate stream whose literal/length code is incomplete (one code of
    length 1 and one of length 2) with the bytes "AA" in it: a stream that
    zlib refuses and that a laxer decoder may decode."""
    bits = []

    def value(number, count):  # header fields and extra bits: low bit first
        bits.extend((number >> i) & 1 for i in range(count))

    def code(number, count):  # Huffman codes: high bit first
        bits.extend((number >> i) & 1 for i in reversed(range(count)))

    value(1, 1)  # final block
    value(2, 2)  # dynamic codes
    value(0, 5)  # 257 literal/length codes
    value(0, 5)  # 1 distance code
    value(14, 4)  # 18 code length codes, in their fixed order:
    order = [16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1]
    for symbol in order:
        value(2 if symbol in (0, 1, 2, 18) else 0, 3)
    codes = {0: 0b00, 1: 0b01, 2: 0b10, 18: 0b11}  # the canonical codes of length 2

    def zeros(count):
        while count > 0:
            run = min(count, 138)
            code(codes[18], 2)
            value(run - 11, 7)
            count -= run

    zeros(65)
    code(codes[1], 2)  # "A": length 1
    zeros(190)
    code(codes[2], 2)  # end of block: length 2
    code(codes[1], 2)  # the one distance code: length 1
    code(0b0, 1)  # "A"
    code(0b0, 1)  # "A"
    code(0b10, 2)  # end of block
    bits.extend([0] * (-len(bits) % 8))
    return bytes(sum(bits[i + j] << j for j in range(8)) for i in range(0, len(bits), 8))


def write_zipfile(path, entries):
    """entries: (name, data, compression) in order."""
    with zipfile.ZipFile(path, "w") as z:
        for name, data, compression in entries:
            z.writestr(zipfile.ZipInfo(name, (2020, 1, 2, 3, 4, 6)), data, compress_type=compression)


def main(out):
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

    # A stream that zlib refuses, whose recorded CRC-32 is not that of the
    # bytes a laxer decoder makes of it.
    incomplete = os.path.join(out, "incomplete-code.zip")
    write_zipfile(incomplete, [("incomplete.bin", incomplete_code_stream(), zipfile.ZIP_STORED),
                               ("fine.txt", b"fine\n", zipfile.ZIP_STORED)])
    patch_both_headers(incomplete, "incomplete.bin", 8, 10, "<H", 8)
    patch_both_headers(incomplete, "incomplete.bin", 22, 24, "<I", 2)
    patch_both_headers(incomplete, "incomplete.bin", 14, 16, "<I", zlib.crc32(b"AB"))

    short = os.path.join(out, "short-stream.zip")
    write_zipfile(short, [("short.txt", text, zipfile.ZIP_DEFLATED)])
    patch_both_headers(short, "short.txt", 22, 24, "<I", len(text) + 1000)

    # Compressed bytes that run out before the deflate stream's end mark.
    cut = os.path.join(out, "cut-deflate.zip")
    write_zipfile(cut, [("cut.txt", text, zipfile.ZIP_DEFLATED), ("fine.txt", b"fine\n", zipfile.ZIP_STORED)])
    with zipfile.ZipFile(cut) as archive:
        packed_size = archive.getinfo("cut.txt").compress_size
    patch_both_headers(cut, "cut.txt", 18, 20, "<I", packed_size // 2)

    whole = open(os.path.join(out, "deflated.zip"), "rb").read()
    open(os.path.join(out, "truncated.zip"), "wb").write(whole[:len(whole) // 2])

    make_zip64_archives(out, text, binary)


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


if __name__ == "__main__":
    main(sys.argv[1])
