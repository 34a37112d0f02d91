#!/usr/bin/env python3
"""Writes the pixels of one of the suite's pictures, decoded, for the programs
to take as they are (platform/ui/picture.cpp) instead of decoding the picture
as they start.

    picture_pixels.py PICTURE OUT

PICTURE is a PNG (8 bits a channel, not interlaced) or an uncompressed 8-bit
BMP, as resources/draw.py writes them. OUT holds a header of 16 bytes,
"PELPIX", a version byte (1), a byte that is 1 when the picture has an alpha
channel, the width and the height (32-bit little-endian), and then the rows
top-down, each pixel a 32-bit little-endian 0xAARRGGBB (alpha 0xFF throughout
when the picture has none). Only the Python standard library is used.
"""

import struct
import sys
import zlib


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def read_png(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat, palette, trns = 8, b"", None, None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"tRNS":
            trns = body
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}.get(colour)
    if depth != 8 or interlace != 0 or channels is None:
        raise ValueError(f"PNG of depth {depth}, colour type {colour}, interlace {interlace}: not read here")
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            line[i] = (line[i] + (0, left, up, (left + up) // 2, paeth(left, up, corner))[kind]) & 0xFF
        rows.append(line)
        previous = line
    alpha = colour in (4, 6) or trns is not None
    pixels = []
    for line in rows:
        for x in range(width):
            p = line[x * channels:(x + 1) * channels]
            if colour == 6:
                r, g, b, a = p
            elif colour == 2:
                r, g, b = p
                a = 0 if trns is not None and struct.unpack(">HHH", trns) == (r, g, b) else 255
            elif colour == 3:
                r, g, b = palette[p[0]]
                a = trns[p[0]] if trns is not None and p[0] < len(trns) else 255
            elif colour == 4:
                r = g = b = p[0]
                a = p[1]
            else:
                r = g = b = p[0]
                a = 0 if trns is not None and struct.unpack(">H", trns)[0] == r else 255
            pixels.append((a, r, g, b))
    return width, height, alpha, pixels


def read_bmp(data):
    if data[:2] != b"BM":
        raise ValueError("not a BMP")
    offset, = struct.unpack("<I", data[10:14])
    size, width, height, _, bits, compression = struct.unpack("<IiiHHI", data[14:34])
    colours, = struct.unpack("<I", data[46:50])
    if bits != 8 or compression != 0:
        raise ValueError(f"BMP of {bits} bits, compression {compression}: not read here")
    colours = colours or 256
    table = data[14 + size:14 + size + 4 * colours]
    palette = [(table[i + 2], table[i + 1], table[i]) for i in range(0, len(table), 4)]
    stride = (width + 3) & ~3
    top_down = height < 0
    height = abs(height)
    pixels = []
    for y in range(height):
        row = y if top_down else height - 1 - y
        line = data[offset + row * stride:offset + row * stride + width]
        pixels += [(255,) + palette[i] for i in line]
    return width, height, False, pixels


def main():
    picture, out = sys.argv[1], sys.argv[2]
    data = open(picture, "rb").read()
    width, height, alpha, pixels = (read_bmp if picture.lower().endswith(".bmp") else read_png)(data)
    body = b"".join(struct.pack("<I", (a << 24) | (r << 16) | (g << 8) | b) for a, r, g, b in pixels)
    with open(out, "wb") as f:
        f.write(b"PELPIX" + bytes([1, 1 if alpha else 0]) + struct.pack("<II", width, height) + body)


if __name__ == "__main__":
    main()
