#!/usr/bin/env python3
"""Writes the sample mod's pictures: two screenshots (a PNG and a JPEG) and the model
pictures of its replacement-model catalogue. Only the standard library is used, so the
small files can be made again anywhere: python3 make_pictures.py (in this folder)."""
import struct
import zlib
from pathlib import Path

HERE = Path(__file__).resolve().parent


def png(width, height, colour_at):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    rows = b"".join(b"\0" + bytes(c for x in range(width) for c in colour_at(x, y)) for y in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) +
            chunk(b"IEND", b""))


def canonical_codes(bits, values):
    codes, code, k = {}, 0, 0
    for length in range(1, 17):
        for _ in range(bits[length - 1]):
            codes[values[k]] = (code, length)
            code += 1
            k += 1
        code <<= 1
    return codes


# The usual luminance DC table; an AC table holding only end-of-block, since every block
# is one flat colour.
DC_BITS = [0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0]
DC_VALUES = list(range(12))
AC_BITS = [1] + [0] * 15
AC_VALUES = [0]
QUANT = 8  # a flat block's DC coefficient is 8 x (sample - 128)


def jpeg(width, height, colour_at):
    """Baseline JPEG, 4:4:4, one flat colour per 8x8 block (the block's top-left pixel)."""
    assert width % 8 == 0 and height % 8 == 0
    dc = canonical_codes(DC_BITS, DC_VALUES)
    ac = canonical_codes(AC_BITS, AC_VALUES)
    out_bits = []

    def put(code, length):
        out_bits.extend((code >> (length - 1 - i)) & 1 for i in range(length))

    predictors = [0, 0, 0]
    for by in range(0, height, 8):
        for bx in range(0, width, 8):
            r, g, b = colour_at(bx, by)
            ycc = (0.299 * r + 0.587 * g + 0.114 * b,
                   128 - 0.168736 * r - 0.331264 * g + 0.5 * b,
                   128 + 0.5 * r - 0.418688 * g - 0.081312 * b)
            for i, sample in enumerate(ycc):
                value = round(sample) - 128
                diff = value - predictors[i]
                predictors[i] = value
                size = abs(diff).bit_length()
                put(*dc[size])
                if size:
                    put(diff if diff > 0 else diff + (1 << size) - 1, size)
                put(*ac[0])
    out_bits.extend([1] * (-len(out_bits) % 8))
    scan = bytearray()
    for i in range(0, len(out_bits), 8):
        byte = int("".join(map(str, out_bits[i:i + 8])), 2)
        scan += bytes([byte, 0]) if byte == 0xFF else bytes([byte])

    def segment(marker, data):
        return struct.pack(">HH", marker, len(data) + 2) + data

    def huffman(table_class, bits, values):
        return bytes([table_class << 4]) + bytes(bits) + bytes(values)

    return (b"\xFF\xD8" +
            segment(0xFFE0, b"JFIF\0\x01\x01\0\0\x01\0\x01\0\0") +
            segment(0xFFDB, bytes([0]) + bytes([QUANT] * 64)) +
            segment(0xFFC0, struct.pack(">BHHB", 8, height, width, 3) + b"\x01\x11\x00\x02\x11\x00\x03\x11\x00") +
            segment(0xFFC4, huffman(0, DC_BITS, DC_VALUES) + huffman(1, AC_BITS, AC_VALUES)) +
            segment(0xFFDA, b"\x03\x01\x00\x02\x00\x03\x00\x00\x3F\x00") + bytes(scan) + b"\xFF\xD9")


def garage(x, y):
    if y < 8:
        return (60, 60, 70)
    if 12 <= x < 36 and 14 <= y < 26:
        return (200, 30, 30) if y < 22 else (20, 20, 20)
    return (150, 150, 140)


def street(x, y):
    if y < 16:
        return (110, 170, 230)
    if 24 <= y < 32 and (x // 8) % 2 == 0:
        return (240, 220, 40)
    return (90, 90, 95)


def car(body):
    def colour_at(x, y):
        if 6 <= x < 26 and 8 <= y < 16:
            return body
        if y >= 16 and (8 <= x < 12 or 20 <= x < 24):
            return (15, 15, 15)
        return (40, 40, 48)
    return colour_at


FILES = {
    "screens/garage.png": lambda: png(48, 32, garage),
    "screens/street.jpg": lambda: jpeg(64, 40, street),
    "models/infernus.png": lambda: png(32, 24, car((230, 230, 235))),
    "models/cheetah.png": lambda: png(32, 24, car((200, 20, 20))),
}

if __name__ == "__main__":
    for name, make in FILES.items():
        path = HERE / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(make())
        print(name, path.stat().st_size, "bytes")
