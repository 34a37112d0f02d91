# Writes tests/fuzz/corpus/font_file/tiny_mono.ttf, the seed of the font_file fuzz target: a
# TrueType font of 732 bytes (space, A-Z, a-z and e acute, empty outlines, fixed pitch).
#   python3 tests/fuzz/tiny_font.py tests/fuzz/corpus/font_file/tiny_mono.ttf
import struct, sys
upem = 1000
chars = [0x20] + list(range(0x41, 0x5b)) + list(range(0x61, 0x7b)) + [0xe9]
nglyphs = len(chars) + 1
def table_head():
    return struct.pack('>IIIIHHqqhhhhHHhhh', 0x00010000, 0x00010000, 0, 0x5F0F3CF5, 0, upem, 0, 0, 0, -200, 600, 800, 0, 8, 2, 0, 0)
def table_hhea():
    return struct.pack('>IhhhHhhhhhhhhhhhH', 0x00010000, 800, -200, 0, 600, 0, 0, 600, 1, 0, 0, 0, 0, 0, 0, 0, 1)
def table_maxp(): return struct.pack('>IH', 0x00005000, nglyphs)
def table_hmtx(): return struct.pack('>Hh', 600, 0) + struct.pack('>h', 0) * (nglyphs - 1)
def table_cmap():
    segs = []  # (start, end, delta)
    g = 1
    runs = []
    for c in chars:
        if runs and runs[-1][1] == c - 1 and runs[-1][2] + (c - runs[-1][0]) == g: runs[-1][1] = c
        else: runs.append([c, c, g])
        g += 1
    runs.append([0xffff, 0xffff, 0])
    n = len(runs)
    ends = b''.join(struct.pack('>H', r[1]) for r in runs)
    starts = b''.join(struct.pack('>H', r[0]) for r in runs)
    deltas = b''.join(struct.pack('>H', ((r[2] - r[0]) if r[0] != 0xffff else 1) & 0xffff) for r in runs)
    offs = struct.pack('>H', 0) * n
    sub = struct.pack('>HHHHHHH', 4, 0, 0, 2 * n, 2, 0, 0) + ends + b'\0\0' + starts + deltas + offs
    sub = sub[:2] + struct.pack('>H', len(sub)) + sub[4:]
    return struct.pack('>HHHHI', 0, 1, 3, 1, 12) + sub
def table_loca(): return struct.pack('>H', 0) * (nglyphs + 1)
def table_glyf(): return b'\0\0'
def table_post(): return struct.pack('>IIhhIIIII', 0x00030000, 0, -100, 50, 1, 0, 0, 0, 0)
def table_os2():
    t = bytearray(96); struct.pack_into('>H', t, 0, 2); struct.pack_into('>h', t, 88, 700); return bytes(t)
def table_name():
    ps = 'TinyMono'.encode('utf-16-be')
    return struct.pack('>HHH', 0, 1, 18) + struct.pack('>HHHHHH', 3, 1, 0x409, 6, len(ps), 0) + ps
tables = {b'OS/2': table_os2(), b'cmap': table_cmap(), b'glyf': table_glyf(), b'head': table_head(), b'hhea': table_hhea(),
          b'hmtx': table_hmtx(), b'loca': table_loca(), b'maxp': table_maxp(), b'name': table_name(), b'post': table_post()}
tags = sorted(tables)
out = struct.pack('>IHHHH', 0x00010000, len(tags), 128, 3, 32)
offset = 12 + 16 * len(tags)
body = b''
for t in tags:
    data = tables[t]
    out += t + struct.pack('>III', 0, offset + len(body), len(data))
    body += data + b'\0' * ((4 - len(data) % 4) % 4)
open(sys.argv[1], 'wb').write(out + body)
