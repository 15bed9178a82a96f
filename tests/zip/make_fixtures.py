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

    # Deflate64: no library of the distribution decodes it.
    deflate64 = os.path.join(out, "deflate64-method.zip")
    write_zipfile(deflate64, [("wide.txt", text, zipfile.ZIP_STORED), ("plain.txt", b"plain\n", zipfile.ZIP_STORED)])
    patch_both_headers(deflate64, "wide.txt", 8, 10, "<H", 9)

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
    make_name_archives(out)
    make_method_archives(out, text, binary)
    for archive in sorted(os.listdir(out)):
        if os.path.isfile(os.path.join(out, archive)):
            keep_unzip_reference(reference_root, os.path.join(out, archive))
    os.makedirs(large, exist_ok=True)
    past = os.path.join(large, "past-4gib.zip")
    write_archive_past_4gib(past)
    keep_unzip_reference(reference_root, past, [b"after.txt"])


def write_expected(out, archive, contents):
    """The content of each file entry of the archive, in walk order, for
    the entries whose names unzip cannot be asked for."""
    folder = os.path.join(out, "expected", archive)
    os.makedirs(folder, exist_ok=True)
    for index, data in enumerate(contents):
        open(os.path.join(folder, str(index)), "wb").write(data)


def unicode_path_field(header_name, unicode_name, version=1, crc=None):
    """The Info-ZIP Unicode path extra field: version, the CRC-32 of the
    header's name bytes, the name in UTF-8."""
    crc = zlib.crc32(header_name) if crc is None else crc
    data = struct.pack("<BI", version, crc) + unicode_name.encode()
    return struct.pack("<HH", 0x7075, len(data)) + data


def make_name_archives(out):
    """Names in UTF-8: flagged by python's zipfile, given in the Unicode
    path field (a CRC that matches the header's name, one that does not, a
    version this reader does not know), OEM names beside them, and a
    flagged name that is no UTF-8."""
    flagged = [("ƒ-ü.txt", b"f with hook, u with diaeresis\n"), ("plain.txt", b"plain\n"),
               ("日本.txt", b"two ideographs\n")]
    write_zipfile(os.path.join(out, "utf8-names.zip"), [(n, d, zipfile.ZIP_DEFLATED) for n, d in flagged])
    write_expected(out, "utf8-names.zip", [d for _, d in flagged])

    # Same-length placeholders are written first and then replaced by the
    # header bytes python would not write unflagged or unencoded.
    entries = [
        (b"f-u.txt", b"f-u.txt", unicode_path_field(b"f-u.txt", "ƒ-ü.txt"), b"matching field\n"),
        (b"f-u2.txt", b"f-u2.txt", unicode_path_field(b"f-u2.txt", "ƒ-ü2.txt", crc=0x12345678),
         b"field for another name\n"),
        (b"f-u3.txt", b"f-u3.txt", unicode_path_field(b"f-u3.txt", "ƒ-ü3.txt", version=2),
         b"field of an unknown version\n"),
        (b"oem\x9c.txt", b"oem#.txt", b"", b"pound sign in code page 437\n"),
        (b"bad\x80\xff.txt", b"badXY.txt", b"", b"flagged, yet no UTF-8\n"),
    ]
    path = os.path.join(out, "unicode-path.zip")
    with zipfile.ZipFile(path, "w") as z:
        for header, placeholder, extra, data in entries:
            info = zipfile.ZipInfo(placeholder.decode(), (2020, 1, 2, 3, 4, 6))
            info.extra = extra
            z.writestr(info, data, compress_type=zipfile.ZIP_STORED)
    patch_both_headers(path, "badXY.txt", 6, 8, "<H", 0x800)
    data = open(path, "rb").read()
    for header, placeholder, _, _ in entries:
        data = data.replace(placeholder, header)
    open(path, "wb").write(data)
    write_expected(out, "unicode-path.zip", [d for _, _, _, d in entries])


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


def packed_by_tool(command, data):
    return subprocess.run(command, input=data, stdout=subprocess.PIPE, check=True).stdout


def write_tool_packed(path, method, entries):
    """A ZIP whose entries hold what a compressor tool wrote: stored first,
    then given the method, CRC-32 and size of the data they pack.
    entries: (name, data, packed)."""
    with zipfile.ZipFile(path, "w") as z:
        for name, _, packed in entries:
            z.writestr(zipfile.ZipInfo(name, (2020, 1, 2, 3, 4, 6)), packed, compress_type=zipfile.ZIP_STORED)
    for name, data, _ in entries:
        patch_both_headers(path, name, 8, 10, "<H", method)
        patch_both_headers(path, name, 14, 16, "<I", zlib.crc32(data))
        patch_both_headers(path, name, 22, 24, "<I", len(data))


def make_method_archives(out, text, binary):
    """bzip2 and LZMA by python's zipfile and bzip2 by the zip tool; zstd
    and xz as their tools write them, in headers built here (python's
    zipfile does not write them). Each entry's source is kept for the
    comparison."""
    files = [("text.txt", text), ("noise.bin", binary), ("empty.txt", b""), ("mixed.bin", (binary + text) * 40)]
    for archive, method in (("bzip2.zip", zipfile.ZIP_BZIP2), ("lzma.zip", zipfile.ZIP_LZMA)):
        write_zipfile(os.path.join(out, archive), [(n, d, method) for n, d in files])
        write_expected(out, archive, [d for _, d in files])
    zip_tool(out, "zip-tool-bzip2.zip", {"docs/": b"", **dict(files)}, "-Z", "bzip2")
    write_expected(out, "zip-tool-bzip2.zip", [d for _, d in files])
    zip_tool(out, "zip64-bzip2.zip", dict(files), "-fz", "-Z", "bzip2")
    write_expected(out, "zip64-bzip2.zip", [d for _, d in files])

    # Two streams back to back, as the tools write joined input; an empty
    # entry is one empty stream.
    for archive, method, tool in (("zstd.zip", 93, ["zstd", "-q", "-c"]), ("xz.zip", 95, ["xz", "-c"])):
        entries = [(n, d, packed_by_tool(tool, d)) for n, d in files]
        entries.append(("joined.txt", text + binary, packed_by_tool(tool, text) + packed_by_tool(tool, binary)))
        write_tool_packed(os.path.join(out, archive), method, entries)
        write_expected(out, archive, [d for _, d, _ in entries])

    # A zstd frame that asks for a 2 GiB window: refused, never allocated.
    # Beside it, an LZMA entry whose dictionary size asks for 4 GiB.
    wide = os.path.join(out, "wide-window.zip")
    write_tool_packed(wide, 93, [("wide.bin", binary, packed_by_tool(["zstd", "-q", "--long=31", "-c"], binary)),
                                 ("after.txt", text, packed_by_tool(["zstd", "-q", "-c"], text))])
    write_expected(out, "wide-window.zip", [binary, text])
    huge = os.path.join(out, "lzma-huge-dictionary.zip")
    write_zipfile(huge, [("huge.txt", text, zipfile.ZIP_LZMA), ("after.txt", text, zipfile.ZIP_LZMA)])
    data = bytearray(open(huge, "rb").read())
    # Behind the local header: version, property size, property byte, then
    # the dictionary size.
    struct.pack_into("<I", data, find_record(data, b"PK\x03\x04", "huge.txt") + 30 + len("huge.txt") + 5, 0xFFFFFFFF)
    open(huge, "wb").write(bytes(data))
    write_expected(out, "lzma-huge-dictionary.zip", [text, text])

    # Damage: a bzip2 block garbled in its middle, a wrong CRC-32 over a
    # sound zstd stream, and an xz stream that ends before the recorded
    # size.
    garbled = os.path.join(out, "bzip2-garbled.zip")
    write_zipfile(garbled, [("garbled.txt", text, zipfile.ZIP_BZIP2), ("fine.txt", b"fine\n", zipfile.ZIP_STORED)])
    data = bytearray(open(garbled, "rb").read())
    middle = find_record(data, b"PK\x03\x04", "garbled.txt") + 30 + len("garbled.txt") + 40
    data[middle:middle + 8] = bytes(b ^ 0x55 for b in data[middle:middle + 8])
    open(garbled, "wb").write(bytes(data))

    bad_crc = os.path.join(out, "zstd-bad-crc.zip")
    write_tool_packed(bad_crc, 93, [("damaged.txt", text, packed_by_tool(["zstd", "-q", "-c"], text))])
    patch_both_headers(bad_crc, "damaged.txt", 14, 16, "<I", zlib.crc32(text) ^ 1)

    short = os.path.join(out, "xz-short.zip")
    write_tool_packed(short, 95, [("short.txt", text, packed_by_tool(["xz", "-c"], text))])
    patch_both_headers(short, "short.txt", 22, 24, "<I", len(text) + 1000)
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
