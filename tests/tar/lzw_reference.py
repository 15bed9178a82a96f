"""A small compress-format (.Z) encoder used to make streams that the
compress tool does not make correctly: without block mode, and with a
9-bit table. Codes go least significant bit first; when the code width
grows, or after a clear code, the current group of eight codes is padded
out, exactly as the reader expects."""

CLEAR = 256


class _BitWriter:
    def __init__(self):
        self.value = 0
        self.bits = 0
        self.group_origin = 0

    def put(self, code, width):
        self.value |= code << self.bits
        self.bits += width

    def pad_group(self, width):
        group = width * 8
        used = self.bits - self.group_origin
        self.bits = self.group_origin + (used + group - 1) // group * group
        self.group_origin = self.bits

    def data(self):
        return self.value.to_bytes((self.bits + 7) // 8, "little")


def encode(data, max_bits=16, block_mode=True, clear_every=0):
    """clear_every > 0 emits a clear code after that many codes (block mode
    only), to exercise the reader's table reset."""
    assert 9 <= max_bits <= 16 or max_bits < 9
    table_limit = 1 << max_bits
    out = _BitWriter()
    width = 9
    code_limit = 511
    dictionary = {bytes([i]): i for i in range(256)}
    next_entry = 257 if block_mode else 256
    reader_next = next_entry  # the reader's next code, one step behind ours
    first = True
    emitted = 0

    def emit(code):
        nonlocal width, code_limit, reader_next, first
        while reader_next > code_limit:
            out.pad_group(width)
            width += 1
            code_limit = table_limit if width == max_bits else (1 << width) - 1
        out.put(code, width)
        if code == CLEAR and block_mode and not first:
            out.pad_group(width)
            width = 9
            code_limit = 511
            reader_next = 256
            return
        if first:
            first = False
        elif reader_next < table_limit:
            reader_next += 1

    current = b""
    for byte in data:
        candidate = current + bytes([byte])
        if candidate in dictionary:
            current = candidate
            continue
        emit(dictionary[current])
        emitted += 1
        if next_entry < table_limit:
            dictionary[candidate] = next_entry
            next_entry += 1
        current = bytes([byte])
        if block_mode and clear_every and emitted % clear_every == 0:
            emit(CLEAR)
            dictionary = {bytes([i]): i for i in range(256)}
            next_entry = 257
    if current:
        emit(dictionary[current])
    flags = max_bits | (0x80 if block_mode else 0)
    return bytes([0x1F, 0x9D, flags]) + out.data()
