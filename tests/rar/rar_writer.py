"""A small byte-exact writer of RAR 2.x/3.x archives with stored entries,
for the cases no installed tool can make: chosen flags, sizes, names,
attributes, damaged checks and program stubs in front."""
import struct
import zlib

MARKER = b"Rar!\x1a\x07\x00"

BLOCK_MAIN = 0x73
BLOCK_FILE = 0x74
BLOCK_SERVICE = 0x7A
BLOCK_END = 0x7B

MAIN_VOLUME = 0x0001
MAIN_SOLID = 0x0008
MAIN_NEW_NAMING = 0x0010
MAIN_ENCRYPTED_HEADERS = 0x0080
MAIN_FIRST_VOLUME = 0x0100

FILE_SPLIT_BEFORE = 0x0001
FILE_SPLIT_AFTER = 0x0002
FILE_ENCRYPTED = 0x0004
FILE_SOLID = 0x0010
FILE_DIRECTORY = 0x00E0
FILE_LARGE = 0x0100
FILE_UNICODE = 0x0200
FILE_SALT = 0x0400
LONG_BLOCK = 0x8000

END_NEXT_VOLUME = 0x0001

HOST_DOS = 0
HOST_WIN32 = 2
HOST_UNIX = 3

METHOD_STORED = 0x30
DOS_TIME = 0x5A6B3C21  # 2025-03-11 07:33:02 in DOS form
ATTR_ARCHIVE = 0x20
ATTR_DIRECTORY = 0x10
ATTR_UNIX_LINK = 0o120777


def header_crc(body):
    """The low 16 bits of the CRC-32 of a header from its type byte on."""
    return zlib.crc32(body) & 0xFFFF


def block(kind, flags, fields=b"", crc=None):
    """A block header: CRC, type, flags, size, then the type's fields."""
    body = struct.pack("<BHH", kind, flags, 7 + len(fields)) + fields
    return struct.pack("<H", header_crc(body) if crc is None else crc) + body


def main_header(flags=0, crc=None):
    return block(BLOCK_MAIN, flags, struct.pack("<HI", 0, 0), crc)


def end_block(flags=0):
    return block(BLOCK_END, flags)


def encode_unicode_name(name, narrow):
    """The format's compact Unicode encoding: a high byte, then per four
    characters a byte of 2-bit opcodes. Opcode 0 writes a character below
    0x100 in one byte, opcode 2 any 16-bit unit in two; opcode 3 repeats
    characters of the 8-bit name, used for a leading run they share."""
    units = list(name.encode("utf-16-le"))
    units = [units[i] | units[i + 1] << 8 for i in range(0, len(units), 2)]
    ops = []
    shared = 0
    while shared < len(units) and shared < len(narrow) and units[shared] == narrow[shared] and shared < 129:
        shared += 1
    position = 0
    if shared >= 2:
        ops.append((3, bytes([shared - 2])))
        position = shared
    for unit in units[position:]:
        ops.append((0, bytes([unit])) if unit < 0x100 else (2, struct.pack("<H", unit)))
    out = bytearray([0])
    for start in range(0, len(ops), 4):
        group = ops[start:start + 4]
        flags = 0
        for index, (op, _) in enumerate(group):
            flags |= op << (6 - 2 * index)
        out.append(flags)
        for _, payload in group:
            out += payload
    return bytes(out)


def file_header(name, data=b"", *, flags=0, host_os=HOST_WIN32, unp_ver=20, method=METHOD_STORED,
                attr=ATTR_ARCHIVE, unicode_name=None, unp_size=None, pack_size=None, high_unp=None,
                high_pack=0, data_crc=None, crc=None, salt=None):
    """A file header followed by its (stored) data. name is the 8-bit name
    as bytes; unicode_name, when given, is stored behind it in the format's
    encoding and sets the Unicode flag. Sizes default to the data's."""
    name_field = name
    if unicode_name is not None:
        flags |= FILE_UNICODE
        name_field = name + b"\x00" + encode_unicode_name(unicode_name, name)
    if high_unp is not None:
        flags |= FILE_LARGE
    if salt is not None:
        flags |= 0x0400
    flags |= LONG_BLOCK
    packed = len(data) if pack_size is None else pack_size
    unpacked = len(data) if unp_size is None else unp_size
    fields = struct.pack("<IIBIIBBHI", packed, unpacked, host_os,
                         zlib.crc32(data) if data_crc is None else data_crc, DOS_TIME, unp_ver, method,
                         len(name_field), attr)
    if high_unp is not None:
        fields += struct.pack("<II", high_pack, high_unp)
    fields += name_field
    if salt is not None:
        fields += salt
    return block(BLOCK_FILE, flags, fields, crc) + data


def archive(*blocks, main_flags=0, stub=b"", end=True, end_flags=0):
    """Marker, main header, the given blocks and an end-of-archive block."""
    out = stub + MARKER + main_header(main_flags) + b"".join(blocks)
    if end:
        out += end_block(end_flags)
    return out
