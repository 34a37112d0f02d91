#!/usr/bin/env python3
"""Writes one picture of an ICO file (4-bit, with AND mask, as
resources/draw.py makes them) as an RGBA PNG: ico_to_png.py ICO SIZE PNG.
Standard library only; the output depends on the input alone."""
import struct
import sys
import zlib


def picture(data, size):
    count = struct.unpack_from("<HHH", data, 0)[2]
    for i in range(count):
        w, h, _, _, _, bits, _, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        if (w or 256) == size and (h or 256) == size:
            return decode(data, offset, size)
    sys.exit(f"no {size}x{size} picture in the icon")


def decode(data, offset, size):
    header = struct.unpack_from("<IiiHH", data, offset)
    if header[4] != 4:
        sys.exit("only 4-bit icons are read")
    palette_at = offset + header[0]
    palette = [struct.unpack_from("<BBBB", data, palette_at + 4 * i)[:3][::-1] for i in range(16)]
    xor_at = palette_at + 64
    xor_stride = ((size * 4 + 31) // 32) * 4
    and_at = xor_at + xor_stride * size
    and_stride = ((size + 31) // 32) * 4
    rows = []
    for y in range(size):
        src = size - 1 - y  # bottom-up
        row = bytearray()
        for x in range(size):
            byte = data[xor_at + src * xor_stride + x // 2]
            index = byte >> 4 if x % 2 == 0 else byte & 15
            masked = data[and_at + src * and_stride + x // 8] >> (7 - x % 8) & 1
            row += bytes(palette[index]) + (b"\x00" if masked else b"\xff")
        rows.append(bytes(row))
    return rows


def png(rows, size):
    raw = b"".join(b"\x00" + r for r in rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    ico, size, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    with open(ico, "rb") as f:
        rows = picture(f.read(), size)
    with open(out, "wb") as f:
        f.write(png(rows, size))


main()
