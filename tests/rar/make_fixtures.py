#!/usr/bin/env python3
"""Makes the RAR test archives in the folder given: RAR 2.x/3.x archives
byte by byte with rar_writer (stored entries, chosen flags and damage), and
RAR 5.0 archives with the rar tool, which writes only that format, and a
set with recovery volumes (folder "recovery"). The same folder seeds the RAR
fuzzer. Then keeps what `unrar p` extracts of each entry, and what `unrar x`
extracts from each archive of ../shared/fixtures/rar when that folder is
there ("shared/<name>"), as their references (second folder given).
Usage: make_fixtures.py FIXTURES REFERENCES [SHARED_FIXTURES]"""
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

import rar_writer as w

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import references  # noqa: E402

fh = w.file_header


def words(count, seed):
    rng = random.Random(seed)
    vocabulary = ["kestrel", "volume", "solid", "header", "scanner", "entry", "marker", "window"]
    return " ".join(rng.choice(vocabulary) for _ in range(count)).encode() + b"\n"


def noise(size, seed):
    return random.Random(seed).randbytes(size)


def put(out, name, data):
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)


def volume_part(name, data, *, before, after, total_size, whole_crc, **options):
    """One part of an entry split over volumes. A part that goes on in the
    next volume carries the CRC of its own bytes; the last part the CRC of
    the whole entry."""
    flags = (w.FILE_SPLIT_BEFORE if before else 0) | (w.FILE_SPLIT_AFTER if after else 0)
    crc = zlib.crc32(data) if after else whole_crc
    return fh(name, data, flags=flags | options.pop("flags", 0), unp_size=total_size, data_crc=crc, **options)


def volume_set(out, names, main_flags, entries, first_flags=w.MAIN_FIRST_VOLUME):
    """entries: per volume a list of (name, data) for whole entries and
    (name, whole_data, start, stop) for a part of a split entry."""
    for index, (file_name, volume_entries) in enumerate(zip(names, entries)):
        blocks = []
        for entry in volume_entries:
            if len(entry) == 2:
                blocks.append(fh(entry[0], entry[1]))
                continue
            name, whole, start, stop = entry
            blocks.append(volume_part(name, whole[start:stop], before=start > 0, after=stop < len(whole),
                                      total_size=len(whole), whole_crc=zlib.crc32(whole)))
        last = index == len(names) - 1
        flags = main_flags | (first_flags if index == 0 else 0)
        put(out, file_name, w.archive(*blocks, main_flags=flags, end_flags=0 if last else w.END_NEXT_VOLUME))


def writer_archives(out):
    text = words(400, 1)
    put(out, "plain.rar", w.archive(
        fh(b"docs", flags=w.FILE_DIRECTORY, attr=w.ATTR_DIRECTORY),
        fh(b"docs\\readme.txt", text),
        fh(b"empty.txt", b""),
        # Before version 2.0 the directory attribute alone marks a directory.
        fh(b"OLDDIR", unp_ver=15, attr=w.ATTR_DIRECTORY),
        fh(b"attr-dir.txt", b"a file with the directory attribute\n", unp_ver=20, attr=w.ATTR_DIRECTORY),
        fh(b"unix.txt", b"written on unix\n", host_os=w.HOST_UNIX, attr=0o100000)))
    put(out, "limits.rar", w.archive(
        fh(b"exact.bin", noise(100, 2)),
        fh(b"over.bin", noise(101, 3)),
        fh(b"unknown-size.bin", b"xy", unp_size=0xFFFFFFFF),
        fh(b"huge.bin", b"xy", unp_size=2, high_unp=1),
        fh(b"small.bin", b"s")))
    put(out, "encrypted.rar", w.archive(
        fh(b"secret.txt", noise(32, 4), flags=w.FILE_ENCRYPTED, unp_ver=29, salt=b"saltsalt"),
        fh(b"secret-big.txt", noise(48, 5), flags=w.FILE_ENCRYPTED, unp_ver=29, salt=b"saltsalt",
           unp_size=5000),
        fh(b"plain.txt", b"after the secrets\n")))
    put(out, "damaged-data.rar", w.archive(
        fh(b"bad-crc.txt", text, data_crc=zlib.crc32(text) ^ 1),
        fh(b"short.txt", b"only part", unp_size=100),
        fh(b"fine.txt", b"fine\n")))
    put(out, "bad-header-crc.rar", w.archive(
        fh(b"before.txt", b"before\n"),
        fh(b"damaged-header.txt", b"damaged header\n", crc=0x1234),
        fh(b"after.txt", b"after\n")))
    put(out, "bad-first-header-crc.rar", w.archive(
        fh(b"first.txt", b"first\n", crc=0x1234),
        fh(b"second.txt", b"second\n")))
    put(out, "bad-main-header-crc.rar",
        w.MARKER + w.main_header(crc=0x4321) + fh(b"inside.txt", b"inside\n") + w.end_block())
    put(out, "names.rar", w.archive(
        fh(b"caf\x82.txt", b"oem name\n"),                                      # 0x82 is e-acute in OEM 437
        fh(b"\xc3\x82.txt", b"oem bytes that read as UTF-8\n"),
        fh(b"..\\..\\up.txt", b"8-bit name with parent steps\n"),
        fh(b"..\\..\\x?.txt", b"unicode parent steps\n", unicode_name="..\\..\\x\u00e9.txt"),
        fh(b"C:\\dir\\?.txt", b"unicode drive\n", unicode_name="C:\\dir\\\u00e9.txt"),
        fh(b"\\\\server\\share\\s?.txt", b"unicode share\n", unicode_name="\\\\server\\share\\s\u00e9.txt"),
        fh(b".\\d?t.txt", b"unicode dot\n", unicode_name=".\\d\u00e9t.txt"),
        fh(b"..hidden?", b"unicode dots stay\n", unicode_name="..hidden\u00e9"),
        fh(b"??.txt", b"cyrillic\n", unicode_name="\u0436\u0436.txt"),
        fh(b"n" * 1100, b"long name\n")))
    # Packed (method 3) under unpack versions the decoder does not know.
    put(out, "unknown-version.rar", w.archive(
        fh(b"v36.bin", bytes(40), unp_ver=36, method=0x33, unp_size=100),
        fh(b"v10.bin", bytes(40), unp_ver=10, method=0x33, unp_size=100),
        fh(b"known.txt", b"known\n")))
    # Unix links keep their target as the entry's stored data.
    link = {"host_os": w.HOST_UNIX, "attr": w.ATTR_UNIX_LINK}
    put(out, "links.rar", w.archive(
        fh(b"data.txt", b"data\n", host_os=w.HOST_UNIX, attr=0o100644),
        fh(b"data_link", b"data.txt", **link),
        fh(b"outside_link", b"../../outside/target.txt", **link),
        fh(b"damaged_link", b"data.txt", data_crc=zlib.crc32(b"data.txt") ^ 1, **link),
        fh(b"packed_link", b"data.txt", method=0x33, **link),
        fh(b"after.txt", b"after\n")))
    # The encrypted entry's data is part of the solid stream: nothing behind
    # it can be decoded without the password.
    put(out, "solid-encrypted.rar", w.archive(
        fh(b"a.txt", b"alpha\n", unp_ver=29),
        fh(b"b.txt", noise(32, 20), flags=w.FILE_ENCRYPTED | w.FILE_SOLID, unp_ver=29, salt=b"saltsalt"),
        fh(b"c.txt", b"gamma\n", flags=w.FILE_SOLID, unp_ver=29),
        fh(b"dir", flags=w.FILE_DIRECTORY | w.FILE_SOLID, attr=w.ATTR_DIRECTORY),
        fh(b"d.txt", b"delta\n", flags=w.FILE_SOLID, unp_ver=29),
        main_flags=w.MAIN_SOLID))
    put(out, "sfx.exe", w.archive(fh(b"inside-sfx.txt", b"behind a stub\n"),
                                  stub=b"MZ" + noise(20000, 6)))
    put(out, "empty.rar", w.archive())
    put(out, "dirs-only.rar", w.archive(fh(b"one", flags=w.FILE_DIRECTORY, attr=w.ATTR_DIRECTORY),
                                        fh(b"one\\two", flags=w.FILE_DIRECTORY, attr=w.ATTR_DIRECTORY)))
    put(out, "no-end-block.rar", w.archive(fh(b"last.txt", b"no end block follows\n"), end=False))
    put(out, "headers-encrypted.rar", w.archive(main_flags=w.MAIN_ENCRYPTED_HEADERS, end=False) +
        noise(64, 7))

    # Volume sets: b and d are split over two volumes.
    b, d = words(300, 8), words(250, 9)
    new = w.MAIN_VOLUME | w.MAIN_NEW_NAMING
    set_entries = [
        [(b"a.txt", b"alpha\n"), (b"b.txt", b, 0, 1000)],
        [(b"b.txt", b, 1000, len(b)), (b"c.txt", b"gamma\n"), (b"d.txt", d, 0, 700)],
        [(b"d.txt", d, 700, len(d)), (b"e.txt", b"epsilon\n")],
    ]
    volume_set(out, ["set.part1.rar", "set.part2.rar", "set.part3.rar"], new, set_entries)
    volume_set(out, ["old.rar", "old.r00", "old.r01"], w.MAIN_VOLUME, set_entries)
    volume_set(out, ["solid.part1.rar", "solid.part2.rar", "solid.part3.rar"], new | w.MAIN_SOLID, set_entries)
    # A solid set whose first volume ends with a whole entry.
    volume_set(out, ["solid-break.part1.rar", "solid-break.part2.rar"], new | w.MAIN_SOLID,
               [[(b"s1.txt", b"first\n")], [(b"s2.txt", b"second\n")]])
    volume_set(out, ["broken.part1.rar"], new, [[(b"a.txt", b"alpha\n"), (b"b.txt", b, 0, 1000)]])
    # The first volume is not there.
    volume_set(out, ["orphan.part2.rar", "orphan.part3.rar"], new,
               [[(b"b.txt", b, 1000, len(b)), (b"c.txt", b"gamma\n")], [(b"e.txt", b"epsilon\n")]],
               first_flags=0)


def rar_tool(out, archive, files, *options, special=()):
    """Packs the files with the rar tool, which writes RAR 5.0. special
    lists (name, make) for entries that are no plain file, packed after
    the files; make(folder, name) creates one."""
    with tempfile.TemporaryDirectory() as src:
        for name, data in files.items():
            path = os.path.join(src, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
        for name, make in special:
            make(src, name)
        target = os.path.join(out, archive)
        names = [*files.keys(), *(name for name, _ in special)]
        subprocess.run(["rar", "a", "-idq", "-ep1", "-tl", *options, target, *names], cwd=src, check=True)


def symlink_to(target):
    return lambda folder, name: os.symlink(target, os.path.join(folder, name))


def hard_link_to(target):
    return lambda folder, name: os.link(os.path.join(folder, target), os.path.join(folder, name))


def read_vint(data, pos):
    value, shift = 0, 0
    while True:
        byte = data[pos]
        value |= (byte & 0x7F) << shift
        pos += 1
        shift += 7
        if not byte & 0x80:
            return value, pos


def file_headers_50(data):
    """(offset, end) of each file header of a RAR 5.0 archive."""
    pos = 8  # behind the signature
    while pos < len(data):
        size, body = read_vint(data, pos + 4)
        end = body + size
        kind, field = read_vint(data, body)
        flags, field = read_vint(data, field)
        if flags & 0x0001:
            _, field = read_vint(data, field)
        data_size = 0
        if flags & 0x0002:
            data_size, field = read_vint(data, field)
        if kind == 2:
            yield pos, end, field
        if kind == 5:
            return
        pos = end + data_size


def damage_header_check(path, index):
    """Flips the stored checksum of a RAR 5.0 archive's file header."""
    data = bytearray(open(path, "rb").read())
    crc_at = list(file_headers_50(data))[index][0]
    data[crc_at] ^= 0xFF
    open(path, "wb").write(bytes(data))


def claim_largest_dictionary(path):
    """Rewrites the first file header of a RAR 5.0 archive to claim the
    largest dictionary the format has, 4 GiB, and fixes its CRC."""
    data = bytearray(open(path, "rb").read())
    crc_at, end, field = next(file_headers_50(data))
    file_flags, field = read_vint(data, field)
    _, field = read_vint(data, field)  # unpacked size
    _, field = read_vint(data, field)  # attributes
    field += 4 if file_flags & 0x0002 else 0
    field += 4 if file_flags & 0x0004 else 0
    info, info_end = read_vint(data, field)
    info |= 0xF << 10
    assert info_end - field == 2, "compression information no longer fits its two bytes"
    data[field] = (info & 0x7F) | 0x80
    data[field + 1] = info >> 7
    struct.pack_into("<I", data, crc_at, zlib.crc32(bytes(data[crc_at + 4:end])))
    open(path, "wb").write(bytes(data))


def vint(value):
    out = bytearray()
    while True:
        out.append(value & 0x7F | (0x80 if value > 0x7F else 0))
        value >>= 7
        if not value:
            return bytes(out)


def main_header_50(archive_fields, extra):
    """A RAR 5.0 main archive header with the given extra area."""
    body = vint(1) + vint(0x0001) + vint(len(extra)) + archive_fields + extra
    head = vint(len(body)) + body
    return struct.pack("<I", zlib.crc32(head)) + head


# A metadata record (type 2) that says it holds the archive's name (flag 1)
# and gives it none: the library crashes reading it.
EMPTY_NAME_METADATA = vint(3) + vint(2) + vint(1) + vint(0)


def block_end_50(data, pos):
    """Where the RAR 5.0 block at pos ends, its data area included."""
    size, body = read_vint(data, pos + 4)
    _, field = read_vint(data, body)
    flags, field = read_vint(data, field)
    if flags & 0x0001:
        _, field = read_vint(data, field)
    data_size = read_vint(data, field)[0] if flags & 0x0002 else 0
    return body + size + data_size


def plant_library_hazard(path, after_file=None):
    """Puts the metadata record the library crashes on into a RAR 5.0
    archive: in place of its main header's extra area, or in a second main
    header behind the given file block."""
    data = open(path, "rb").read()
    if after_file is None:
        size, body = read_vint(data, 12)
        end = body + size
        _, field = read_vint(data, body)
        flags, field = read_vint(data, field)
        extra_size, field = read_vint(data, field) if flags & 0x0001 else (0, field)
        data = data[:8] + main_header_50(data[field:end - extra_size], EMPTY_NAME_METADATA) + data[end:]
    else:
        behind = block_end_50(data, list(file_headers_50(data))[after_file][0])
        data = data[:behind] + main_header_50(vint(0), EMPTY_NAME_METADATA) + data[behind:]
    open(path, "wb").write(data)


def quick_open_to_hazard(path):
    """Gives the main header of a RAR 5.0 archive a locator record whose
    quick-open offset points at a main header the library crashes on, which
    an entry stores as its data: the library reads the block there while it
    reads the main header."""
    data = open(path, "rb").read()
    hazard = main_header_50(vint(0), EMPTY_NAME_METADATA)
    size, body = read_vint(data, 12)
    end = body + size
    _, field = read_vint(data, body)
    flags, field = read_vint(data, field)
    extra_size, field = read_vint(data, field) if flags & 0x0001 else (0, field)
    archive_fields = data[field:end - extra_size]
    offset = 0
    for _ in range(3):  # the offset's own length moves the entry's data
        locator = vint(1) + vint(0x0001) + vint(offset)
        main = main_header_50(archive_fields, vint(len(locator)) + locator)
        rebuilt = data[:8] + main + data[end:]
        offset = rebuilt.index(hazard) - 8
    open(path, "wb").write(rebuilt)


def unknown_first_block(path):
    """Turns the main header of a RAR 5.0 archive into a block of a type no
    reader knows, to be skipped."""
    data = open(path, "rb").read()
    size, body = read_vint(data, 12)
    end = body + size
    _, field = read_vint(data, body)
    block_body = vint(641) + vint(0x0004) + data[field + 1:end]  # skip if unknown; no extra area
    head = vint(len(block_body)) + block_body
    open(path, "wb").write(data[:8] + struct.pack("<I", zlib.crc32(head)) + head + data[end:])


def end_header_in_front(path):
    """Puts an end header in front of the first block of a RAR 5.0 archive."""
    data = open(path, "rb").read()
    head = vint(2) + vint(5) + vint(0)
    open(path, "wb").write(data[:8] + struct.pack("<I", zlib.crc32(head)) + head + data[8:])


def library_hazards(out):
    """Archives the library crashes on, made after the references: unrar
    crashes on them too."""
    if shutil.which("rar") is None:
        return
    files = {"one.txt": b"one\n", "two.txt": b"two\n", "three.txt": b"three\n"}
    rar_tool(out, "rar5-hazard-main-header.rar", files, "-m0", "-ds")
    plant_library_hazard(os.path.join(out, "rar5-hazard-main-header.rar"))
    rar_tool(out, "rar5-hazard-after-first.rar", files, "-m0", "-ds")
    plant_library_hazard(os.path.join(out, "rar5-hazard-after-first.rar"), after_file=0)
    # Where the first block is no main header, opening reads on until it
    # finds one, past the first file header.
    rar_tool(out, "rar5-hazard-first-main-late.rar", files, "-m0", "-ds")
    unknown_first_block(os.path.join(out, "rar5-hazard-first-main-late.rar"))
    plant_library_hazard(os.path.join(out, "rar5-hazard-first-main-late.rar"), after_file=0)
    # The library opens the next volume, and reads its headers, before it
    # tells of the change.
    rar_tool(out, "rar5-hazard-vols.rar", {"one.bin": noise(30000, 16), "two.bin": noise(20000, 18)}, "-m0",
             "-v20k")
    plant_library_hazard(os.path.join(out, "rar5-hazard-vols.part2.rar"))
    # Opening a later volume passes over an end header in front of its main
    # header.
    rar_tool(out, "rar5-hazard-behind-end.rar", {"one.bin": noise(30000, 16), "two.bin": noise(20000, 18)}, "-m0",
             "-v20k")
    plant_library_hazard(os.path.join(out, "rar5-hazard-behind-end.part2.rar"))
    end_header_in_front(os.path.join(out, "rar5-hazard-behind-end.part2.rar"))
    # Reading the main header, the library also reads the block its
    # quick-open offset points at: here, inside an entry's data.
    rar_tool(out, "rar5-hazard-quick-open.rar",
             {"payload.bin": main_header_50(vint(0), EMPTY_NAME_METADATA), "two.txt": b"two\n"}, "-m0", "-ds")
    quick_open_to_hazard(os.path.join(out, "rar5-hazard-quick-open.rar"))


def rar5_archives(out):
    if shutil.which("rar") is None:
        return
    files = {"text.txt": words(5000, 10), "noise.bin": noise(30000, 11), "empty.txt": b"",
             "sub/deep.txt": words(800, 12)}
    rar_tool(out, "rar5-m3.rar", files, "-m3")
    rar_tool(out, "rar5-solid.rar", files, "-m3", "-s")
    rar_tool(out, "rar5-encrypted.rar", {"secret.txt": words(100, 13)}, "-psecret")
    rar_tool(out, "rar5-encrypted.rar", {"plain.txt": words(50, 14)})
    rar_tool(out, "rar5-headers-encrypted.rar", {"hidden.txt": words(100, 15)}, "-hpsecret")
    big = {"one.bin": noise(30000, 16), "two.txt": words(6000, 17), "three.bin": noise(20000, 18)}
    rar_tool(out, "rar5-vols.rar", big, "-m0", "-v20k")
    rar_tool(out, "rar5-solid-vols.rar", big, "-m3", "-s", "-v20k")
    # Found by fuzzing: the library reserves the whole claimed dictionary.
    rar_tool(out, "rar5-dictionary-4gib.rar", {"small.txt": words(40, 19)}, "-m3")
    claim_largest_dictionary(os.path.join(out, "rar5-dictionary-4gib.rar"))
    rar_tool(out, "rar5-solid-dictionary-4gib.rar", {"a.txt": words(40, 22), "b.txt": words(40, 23)},
             "-m3", "-s", "-ds")
    claim_largest_dictionary(os.path.join(out, "rar5-solid-dictionary-4gib.rar"))
    rar_tool(out, "rar5-solid-encrypted.rar", {"a.txt": words(100, 24), "b.txt": words(100, 25)},
             "-m3", "-s", "-psecret")
    # Symbolic links keep their targets in their headers; a hard link and a
    # file copy name an earlier entry instead of holding data.
    text = words(3000, 21)
    rar_tool(out, "rar5-links.rar", {"data.txt": text, "copy.txt": text, "other.txt": b"other\n"},
             "-ol", "-oh", "-oi:1", "-ds",
             special=[("link", symlink_to("data.txt")), ("outside_link", symlink_to("../outside/target.txt")),
                      ("hard.txt", hard_link_to("data.txt"))])
    rar_tool(out, "rar5-bad-header-crc.rar", {"one.txt": b"one\n", "two.txt": b"two\n", "three.txt": b"three\n"},
             "-m0", "-ds")
    damage_header_check(os.path.join(out, "rar5-bad-header-crc.rar"), 1)
    # A tiny solid archive whose middle entry unpacks to more than the
    # pass-over budget of a walk under a small limit.
    rar_tool(out, "rar5-solid-over-budget.rar", {"a.txt": b"first\n", "zeros.bin": bytes(66 << 20),
                                                  "c.txt": b"after\n"}, "-m1", "-s", "-ds")


def recovery_set(out):
    """A stored entry over three volumes, with two recovery volumes."""
    if shutil.which("rar") is None:
        return
    folder = os.path.join(out, "recovery")
    os.makedirs(folder)
    data = "".join("%d," % (i * 7919 % 104729) for i in range(12000)).encode()[:60000]
    with open(os.path.join(folder, "big.txt"), "wb") as f:
        f.write(data)
    subprocess.run(["rar", "a", "-idq", "-m0", "-v20k", "-rv2", "set.rar", "big.txt"], cwd=folder, check=True)
    os.remove(os.path.join(folder, "big.txt"))


def run_unrar(*args, cwd=None):
    return subprocess.run(["unrar", *args], cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, timeout=120, env=dict(os.environ, LC_ALL="C.UTF-8")).stdout


def keep_unrar_p_references(out, reference_root):
    """What `unrar p` prints of each entry that `unrar lb -v` lists (the
    entries of every volume), by the name unrar lists."""
    for name in sorted(os.listdir(out)):
        archive = os.path.join(out, name)
        if not os.path.isfile(archive):
            continue
        entries = set(run_unrar("lb", "-v", "-p-", archive).splitlines())
        references.write_reference(reference_root, name,
                                   {entry: run_unrar("p", "-inul", "-p-", archive, entry) for entry in entries})


# An archive's set: the files that share its first name part.
def set_prefix(name):
    return name.split(".", 1)[0]


def keep_unrar_x_references(shared, reference_root, limit):
    """What `unrar x` extracts from each archive there, its set beside it, up
    to the tests' size limit; a link is kept as its target."""
    names = sorted(os.listdir(shared))
    for name in names:
        if name.endswith(".md"):
            continue
        with tempfile.TemporaryDirectory() as sets, tempfile.TemporaryDirectory() as extracted:
            for member in names:
                if set_prefix(member) == set_prefix(name):
                    shutil.copyfile(os.path.join(shared, member), os.path.join(sets, member))
            run_unrar("x", "-inul", "-p-", "-o+", "-ver", "-ola", "-sl%d" % (limit + 1), name, extracted + "/",
                      cwd=sets)
            references.write_reference(reference_root, "shared/" + name,
                                       references.tree_files(extracted, links_as_targets=True))


# The size limit of the walks over ../shared/fixtures/rar.
SHARED_WALK_LIMIT = 32 << 20


def main(out, reference_root, shared_root=None):
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    writer_archives(out)
    rar5_archives(out)
    keep_unrar_p_references(out, reference_root)
    library_hazards(out)
    recovery_set(out)
    if shared_root is not None and os.path.isdir(os.path.join(shared_root, "rar")):
        keep_unrar_x_references(os.path.join(shared_root, "rar"), reference_root, SHARED_WALK_LIMIT)


if __name__ == "__main__":
    main(*sys.argv[1:4])
