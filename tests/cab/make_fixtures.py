#!/usr/bin/env python3
"""Makes the cabinet test archives in the folder given: whole cabinets with
gcab, and byte-exact cabinets for what gcab cannot make (several folders,
multi-cabinet sets with data blocks split across cabinets, damage). The same
folder seeds the cabinet fuzzer. Then keeps what cabextract extracts from
each cabinet, and from each file of ../shared/fixtures/cab when that folder
is there ("shared/<name>"), as their references (second folder given).
Usage: make_fixtures.py FIXTURES REFERENCES [SHARED_FIXTURES]"""
import os
import random
import shlex
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import references  # noqa: E402

BLOCK_SIZE = 32768
FLAG_PREVIOUS = 0x0001
FLAG_NEXT = 0x0002
CONTINUED_FROM_PREVIOUS = 0xFFFD
CONTINUED_TO_NEXT = 0xFFFE
CONTINUED_BOTH_WAYS = 0xFFFF
STORED = 0
HEADER_SIZE = 36
FOLDER_SIZE = 8
FILE_FIXED_SIZE = 16
DATA_HEADER_SIZE = 8
DOS_DATE = (2020 - 1980) << 9 | 1 << 5 | 2
DOS_TIME = 3 << 11 | 4 << 5
ATTRIBUTE_ARCHIVE = 0x20
# The fuzzer splits its input at this marker into a cabinet and the
# cabinets that follow it (see fuzz/cab_fuzzer.cc).
FUZZ_SPLIT = b"\nKESTREL-NEXT-CABINET\n"
FUZZ_NEXT_NAMES = ["next1.cab", "next2.cab"]


def words(count, seed):
    rng = random.Random(seed)
    vocabulary = ["kestrel", "cabinet", "folder", "scanner", "temporary", "set", "block", "stream"]
    return " ".join(rng.choice(vocabulary) for _ in range(count)).encode() + b"\n"


def noise(size, seed):
    return random.Random(seed).randbytes(size)


def checksum(data, seed=0):
    """The cabinet format's CFDATA checksum: words XORed, the tail bytes
    taken most significant first."""
    value = seed
    whole = len(data) // 4 * 4
    for (word,) in struct.iter_unpack("<I", data[:whole]):
        value ^= word
    tail = 0
    for byte in data[whole:]:
        tail = tail << 8 | byte
    return value ^ tail


def data_block(data, uncompressed_size, bad_checksum=False):
    header = struct.pack("<HH", len(data), uncompressed_size)
    value = checksum(header, checksum(data))
    if bad_checksum:
        value ^= 0x5A5A5A5A
    return struct.pack("<I", value) + header + data


class Folder:
    """One folder's part in one cabinet: (data, uncompressed size) pieces;
    an uncompressed size of 0 marks a block that goes on in the next
    cabinet."""

    def __init__(self, pieces, bad_checksum_at=None):
        self.pieces = pieces
        self.bad_checksum_at = bad_checksum_at


def cabinet(folders, files, previous=None, following=None, set_id=0x4B45, index=0):
    """files: (name, length, offset in folder, folder index). Returns the
    cabinet's bytes."""
    flags = 0
    names = b""
    if previous:
        flags |= FLAG_PREVIOUS
        names += previous.encode() + b"\0" + b"disk\0"
    if following:
        flags |= FLAG_NEXT
        names += following.encode() + b"\0" + b"disk\0"
    folders_at = HEADER_SIZE + len(names)
    files_at = folders_at + FOLDER_SIZE * len(folders)
    file_records = b"".join(
        struct.pack("<IIHHHH", length, offset, index_, DOS_DATE, DOS_TIME, ATTRIBUTE_ARCHIVE)
        + name.encode("latin-1") + b"\0"
        for name, length, offset, index_ in files)
    data_at = files_at + len(file_records)
    folder_records = b""
    blocks = b""
    for folder in folders:
        folder_records += struct.pack("<IHH", data_at + len(blocks), len(folder.pieces), STORED)
        for i, (data, size) in enumerate(folder.pieces):
            blocks += data_block(data, size, bad_checksum=folder.bad_checksum_at == i)
    total = data_at + len(blocks)
    header = struct.pack("<4sIIIIIBBHHHHH", b"MSCF", 0, total, 0, files_at, 0, 3, 1, len(folders), len(files),
                         flags, set_id, index)
    return header + names + folder_records + file_records + blocks


def stored_blocks(stream):
    return [stream[i:i + BLOCK_SIZE] for i in range(0, len(stream), BLOCK_SIZE)] or [b""]


def split_stream(stream, cuts):
    """Cuts a stored folder's data at the given stream offsets into one
    Folder per cabinet; a block cut in two is continued in the next."""
    parts = [[] for _ in range(len(cuts) + 1)]
    edges = [0] + list(cuts) + [len(stream)]
    for start in range(0, len(stream), BLOCK_SIZE):
        end = min(start + BLOCK_SIZE, len(stream))
        for cabinet_number in range(len(parts)):
            low = max(start, edges[cabinet_number])
            high = min(end, edges[cabinet_number + 1])
            if low >= high:
                continue
            ends_block = high == end
            parts[cabinet_number].append((stream[low:high], end - start if ends_block else 0))
    return [Folder(pieces) for pieces in parts]


def write(out, name, data):
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)


def make_gcab_cabinets(out, sources):
    """gcab cabinets: one folder, stored or MSZIP."""
    files = {
        "readme.txt": words(4000, 1),
        "noise.bin": noise(70000, 2),
        "empty.txt": b"",
        "notes.txt": words(300, 3),
    }
    limit_files = {"exact.bin": noise(100, 4), "over.bin": noise(101, 5), "small.bin": b"x"}
    three_files = {"one.txt": b"one\n", "two.txt": b"two two\n", "three.txt": b"three three three\n"}
    for folder, content in (("many", files), ("limit", limit_files), ("three", three_files)):
        root = os.path.join(sources, folder)
        os.makedirs(root, exist_ok=True)
        for name, data in content.items():
            write(root, name, data)

    def gcab(archive, folder, names, *options):
        target = os.path.join(out, archive)
        if os.path.exists(target):
            os.remove(target)
        subprocess.run(["gcab", "-c", *options, target, *names], cwd=os.path.join(sources, folder), check=True)

    gcab("stored.cab", "many", list(files), "-n")
    gcab("mszip.cab", "many", list(files), "-n", "-z")
    gcab("limit.cab", "limit", list(limit_files), "-n")
    gcab("three.cab", "three", list(three_files), "-n")


def make_single_cabinets(out):
    # Three stored folders, two files in the middle one.
    first, second, third, fourth = words(50, 10), noise(40000, 11), words(80, 12), words(20, 13)
    write(out, "folders.cab", cabinet(
        [Folder([(first, len(first))]),
         Folder([(block, len(block)) for block in stored_blocks(second + third)]),
         Folder([(fourth, len(fourth))])],
        [("first.txt", len(first), 0, 0), ("second.bin", len(second), 0, 1),
         ("third.txt", len(third), len(second), 1), ("fourth.txt", len(fourth), 0, 2)]))

    bad, good = words(60, 14), words(70, 15)
    write(out, "bad-checksum.cab", cabinet(
        [Folder([(bad, len(bad))], bad_checksum_at=0), Folder([(good, len(good))])],
        [("bad.txt", len(bad), 0, 0), ("good.txt", len(good), 0, 1)]))

    head, body = words(40, 16), noise(60000, 17)
    whole = cabinet([Folder([(block, len(block)) for block in stored_blocks(head + body)])],
                    [("head.txt", len(head), 0, 0), ("body.bin", len(body), len(head), 0)])
    write(out, "truncated-data.cab", whole[:len(whole) - 20000])

    empty = cabinet([Folder([(head, len(head))])], [("head.txt", len(head), 0, 0)])
    no_files = bytearray(empty)
    struct.pack_into("<H", no_files, 28, 0)
    write(out, "no-files.cab", bytes(no_files))

    # The second folder's first data block is empty and said to go on in a
    # following cabinet, which this one does not name: once the library ran
    # out of cabinets, it read the next file through a null file handle.
    write(out, "block-continued-nowhere.cab", cabinet(
        [Folder([(first, len(first))]),
         Folder([(b"", 0)] + [(block, len(block)) for block in stored_blocks(second + third)]),
         Folder([(fourth, len(fourth))])],
        [("first.txt", len(first), 0, 0), ("second.bin", len(second), 0, 1),
         ("third.txt", len(third), len(second), 1), ("fourth.txt", len(fourth), 0, 2)]))

    # A file said to run both ways although the cabinet has two folders: the
    # library places it, our reading of the records cannot.
    write(out, "both-ways-two-folders.cab", cabinet(
        [Folder([(head, len(head))]), Folder([(good, len(good))])],
        [("head.txt", len(head), 0, CONTINUED_BOTH_WAYS), ("good.txt", len(good), 0, 1)],
        previous="before.cab", following="after.cab"))


def make_sets(out):
    # Set A: one folder in the first cabinet; big.bin runs through all
    # three cabinets, and both cabinet edges cut a data block in two.
    a_txt, big, c_txt = words(150, 20), noise(70000, 21), words(60, 22)
    stream = a_txt + big
    parts = split_stream(stream, [40000, 67000])
    write(out, "set-a1.cab", cabinet(
        [parts[0]], [("a.txt", len(a_txt), 0, 0), ("big.bin", len(big), len(a_txt), CONTINUED_TO_NEXT)],
        following="set-a2.cab", index=0))
    write(out, "set-a2.cab", cabinet(
        [parts[1]], [("big.bin", len(big), len(a_txt), CONTINUED_BOTH_WAYS)],
        previous="set-a1.cab", following="set-a3.cab", index=1))
    write(out, "set-a3.cab", cabinet(
        [parts[2], Folder([(c_txt, len(c_txt))])],
        [("big.bin", len(big), len(a_txt), CONTINUED_FROM_PREVIOUS), ("c.txt", len(c_txt), 0, 1)],
        previous="set-a2.cab", index=2))

    # Set B: the first cabinet has two folders; its last one runs through
    # all three cabinets.
    x_txt, y_txt, wide, z_txt = words(40, 23), words(50, 24), noise(80000, 25), words(30, 26)
    stream = y_txt + wide
    parts = split_stream(stream, [40000, 67000])
    write(out, "set-b1.cab", cabinet(
        [Folder([(x_txt, len(x_txt))]), parts[0]],
        [("x.txt", len(x_txt), 0, 0), ("y.txt", len(y_txt), 0, 1),
         ("wide.bin", len(wide), len(y_txt), CONTINUED_TO_NEXT)],
        following="set-b2.cab", index=0))
    write(out, "set-b2.cab", cabinet(
        [parts[1]], [("wide.bin", len(wide), len(y_txt), CONTINUED_BOTH_WAYS)],
        previous="set-b1.cab", following="set-b3.cab", index=1))
    write(out, "set-b3.cab", cabinet(
        [parts[2], Folder([(z_txt, len(z_txt))])],
        [("wide.bin", len(wide), len(y_txt), CONTINUED_FROM_PREVIOUS), ("z.txt", len(z_txt), 0, 1)],
        previous="set-b2.cab", index=2))

    # A second cabinet whose recorded successor is itself: a walk that
    # followed names blindly would never end.
    p_txt, loop = words(30, 27), noise(50000, 28)
    parts = split_stream(p_txt + loop, [40000])
    write(out, "loop1.cab", cabinet(
        [parts[0]], [("p.txt", len(p_txt), 0, 0), ("loop.bin", len(loop), len(p_txt), CONTINUED_TO_NEXT)],
        following="loop2.cab"))
    write(out, "loop2.cab", cabinet(
        [Folder([(parts[1].pieces[0][0], 0)])],
        [("loop.bin", len(loop), len(p_txt), CONTINUED_BOTH_WAYS)],
        previous="loop1.cab", following="loop2.cab", index=1))

    # A successor with a 200-character name, for paths near the limit.
    long_name = "n" * 196 + ".cab"
    q_txt, span = words(20, 29), noise(40000, 30)
    parts = split_stream(q_txt + span, [36000])
    write(out, "long1.cab", cabinet(
        [parts[0]], [("q.txt", len(q_txt), 0, 0), ("span.bin", len(span), len(q_txt), CONTINUED_TO_NEXT)],
        following=long_name))
    write(out, long_name, cabinet(
        [parts[1]], [("span.bin", len(span), len(q_txt), CONTINUED_FROM_PREVIOUS)], previous="long1.cab", index=1))


    # A first cabinet whose recorded successor lies outside its directory.
    r_txt, out_bin = words(25, 31), noise(45000, 32)
    parts = split_stream(r_txt + out_bin, [40000])
    write(out, "escape1.cab", cabinet(
        [parts[0]], [("r.txt", len(r_txt), 0, 0), ("out.bin", len(out_bin), len(r_txt), CONTINUED_TO_NEXT)],
        following="../escape2.cab"))
    write(out, "escape2.cab", cabinet(
        [parts[1]], [("out.bin", len(out_bin), len(r_txt), CONTINUED_FROM_PREVIOUS)], previous="escape1.cab",
        index=1))


def program_stub():
    """The front of a Windows program, as a self-extractor has before its
    cabinet: a DOS header pointing at a PE header, the DOS stub's message,
    code-like bytes."""
    dos = bytearray(b"MZ" + bytes(0x3A) + struct.pack("<I", 0x80))
    dos += b"This program cannot be run in DOS mode.\r\r\n$"
    dos += bytes(0x80 - len(dos))
    pe = b"PE\0\0" + struct.pack("<HHIIIHH", 0x14C, 3, 0x5F000000, 0, 0, 0xE0, 0x102)
    return bytes(dos) + pe + noise(24000, 50)


def false_cabinet():
    """A cabinet header whose fields hold together, yet whose only file
    names a folder it does not have: no cabinet reader opens it."""
    data = bytearray(cabinet([Folder([(b"false\n", 6)])], [("false.txt", 6, 0, 0)]))
    files_at = struct.unpack_from("<I", data, 16)[0]
    struct.pack_into("<H", data, files_at + 8, 7)
    return bytes(data)


def make_stubbed_cabinets(out):
    """Cabinets behind a program stub, as self-extractors carry them:
    alone, behind a stub holding the signature in its text and a false
    header, and as the first cabinet of a set whose others lie beside."""
    stub = program_stub()
    mszip = open(os.path.join(out, "mszip.cab"), "rb").read()
    write(out, "stub.exe", stub + mszip)
    write(out, "stub-false-mscf.exe", stub + b"MSCF is what a cabinet starts with\0" + false_cabinet() + mszip)
    write(out, "set-a1-stub.exe", stub + open(os.path.join(out, "set-a1.cab"), "rb").read())


def make_fuzz_seeds(out):
    """Sets in the fuzzer's split form: the first cabinet names next1.cab,
    which names next2.cab."""
    first, spanning, last = words(30, 40), noise(5000, 41), words(20, 42)
    parts = split_stream(first + spanning, [2000, 4000])
    cabinets = [
        cabinet([parts[0]], [("first.txt", len(first), 0, 0),
                             ("spanning.bin", len(spanning), len(first), CONTINUED_TO_NEXT)],
                following=FUZZ_NEXT_NAMES[0]),
        cabinet([parts[1]], [("spanning.bin", len(spanning), len(first), CONTINUED_BOTH_WAYS)],
                previous="input.cab", following=FUZZ_NEXT_NAMES[1], index=1),
        cabinet([parts[2], Folder([(last, len(last))])],
                [("spanning.bin", len(spanning), len(first), CONTINUED_FROM_PREVIOUS),
                 ("last.txt", len(last), 0, 1)], previous=FUZZ_NEXT_NAMES[0], index=2),
    ]
    write(out, "fuzz-set.seed", FUZZ_SPLIT.join(cabinets))


# Sets that lead back into themselves: cabextract follows them for ever.
NO_REFERENCE = {"loop1.cab", "loop2.cab"}


def keep_cabextract_references(folder, reference_root, prefix=""):
    """What cabextract extracts from each file of folder (following its set
    there), by the path it writes."""
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if os.path.isfile(path) and not name.endswith(".md") and name not in NO_REFERENCE:
            references.reference_from_tool(reference_root, prefix + name,
                                           "timeout 60 cabextract -q -d {d} " + shlex.quote(path))


def main(out, reference_root, shared_root=None):
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory() as sources:
        make_gcab_cabinets(out, sources)
    make_single_cabinets(out)
    make_sets(out)
    make_stubbed_cabinets(out)
    make_fuzz_seeds(out)
    keep_cabextract_references(out, reference_root)
    if shared_root is not None and os.path.isdir(os.path.join(shared_root, "cab")):
        keep_cabextract_references(os.path.join(shared_root, "cab"), reference_root, "shared/")


if __name__ == "__main__":
    main(*sys.argv[1:4])
