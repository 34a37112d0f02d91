#!/usr/bin/env python3
"""Writes one picture of an ICO file (4-bit, with AND mask, as
resources/draw.py makes them) at a larger size, as the desktop's icon theme
wants it:

  ico_picture.py ICO SIZE OUT_SIZE OUT.png   an RGBA PNG, each pixel of the
                                             SIZE picture a square block
  ico_picture.py ICO SIZE OUT.svg            a scalable SVG, one square of
                                             the picture's colour per pixel

OUT_SIZE is a whole multiple of SIZE, so the suite's pixel art keeps its
sharp edges at every size. Standard library only; the output depends on the
input alone."""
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


def scaled(rows, size, factor):
    out = []
    for row in rows:
        wide = b"".join(row[4 * x:4 * x + 4] * factor for x in range(size))
        out += [wide] * factor
    return out


def svg(rows, size):
    """Runs of equal pixels in a row become one rectangle; transparent ones none."""
    parts = []
    for y, row in enumerate(rows):
        x = 0
        while x < size:
            pixel = row[4 * x:4 * x + 4]
            end = x + 1
            while end < size and row[4 * end:4 * end + 4] == pixel:
                end += 1
            if pixel[3]:
                colour = "#%02x%02x%02x" % tuple(pixel[:3])
                parts.append(f'<rect x="{x}" y="{y}" width="{end - x}" height="1" fill="{colour}"/>')
            x = end
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" '
            f'viewBox="0 0 {size} {size}" shape-rendering="crispEdges">\n'
            + "\n".join(parts) + "\n</svg>\n").encode()


def main():
    ico, size, out = sys.argv[1], int(sys.argv[2]), sys.argv[-1]
    with open(ico, "rb") as f:
        rows = picture(f.read(), size)
    if out.endswith(".svg"):
        data = svg(rows, size)
    else:
        out_size = int(sys.argv[3])
        if out_size % size:
            sys.exit(f"{out_size} is no whole multiple of {size}")
        data = png(scaled(rows, size, out_size // size), out_size)
    with open(out, "wb") as f:
        f.write(data)


main()
