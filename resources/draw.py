#!/usr/bin/env python3
"""Draws every picture of the Pelmora suite.

Run it from anywhere:  python3 resources/draw.py

It writes, beside itself:
  splash.bmp   330 x 330, 8-bit palettized BMP: the editor host's splash
  pelhost.ico  32x32 + 16x16, 16 colours: the editor's snowflake icon
  floppy.ico   32x32, 16 colours: floppy disk (pelstore)
  cdrom.ico    32x32 + 16x16, 16 colours: compact disc (setup)
  window.ico   32x32, 16 colours: generic window (the small programs)
  and a 32x32 RGBA PNG of each icon for Linux desktops (pelhost_16.png and
  cdrom_16.png: the 16x16 drawings too, for the windows' own icons);
  folder_open.png, folder_closed.png, drive_floppy.png, drive_hard.png
               16x16 RGBA PNG, 16 colours: the pictures of the directory
               and drive lists

Only the Python standard library is used; the BMP, ICO and PNG encoders are
written out below with struct and zlib.  Everything is deterministic: the
"hand" that letters the splash wobbles from a fixed seed, so re-running the
script gives byte-identical files.
"""

import math
import os
import random
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


# ---------------------------------------------------------------------------
# File encoders
# ---------------------------------------------------------------------------

def write_bmp8(path, width, height, rows, palette):
    """rows: top-down list of sequences of palette indices (0..255).
    palette: exactly 256 (r, g, b) tuples."""
    assert len(palette) == 256
    stride = (width + 3) & ~3
    pad = bytes(stride - width)
    pixel_data = b"".join(bytes(rows[y]) + pad for y in range(height - 1, -1, -1))
    offset = 14 + 40 + 256 * 4
    file_header = struct.pack("<2sIHHI", b"BM", offset + len(pixel_data), 0, 0, offset)
    info_header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0,
                              len(pixel_data), 2835, 2835, 256, 256)
    pal = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in palette)
    with open(path, "wb") as f:
        f.write(file_header + info_header + pal + pixel_data)


def _ico_image_4bit(grid, palette16):
    """grid: top-down rows of palette indices 0..15, or None for transparent."""
    size = len(grid)
    xor_stride = ((size * 4 + 31) // 32) * 4
    and_stride = ((size + 31) // 32) * 4
    xor = bytearray()
    mask = bytearray()
    for y in range(size - 1, -1, -1):
        row = grid[y]
        line = bytearray(xor_stride)
        bits = bytearray(and_stride)
        for x, v in enumerate(row):
            if v is None:
                bits[x >> 3] |= 0x80 >> (x & 7)
                v = 0
            if x & 1:
                line[x >> 1] |= v
            else:
                line[x >> 1] |= v << 4
        xor += line
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0,
                         len(xor) + len(mask), 0, 0, 16, 0)
    pal = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in palette16)
    return header + pal + bytes(xor) + bytes(mask)


def write_ico(path, grids, palette16):
    """grids: list of square 16-colour grids (largest first)."""
    images = [_ico_image_4bit(g, palette16) for g in grids]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for grid, data in zip(grids, images):
        size = len(grid)
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 16, 0, 1, 4,
                           len(data), offset)
        offset += len(data)
    with open(path, "wb") as f:
        f.write(out + b"".join(images))


def write_png(path, grid, palette16):
    """RGBA PNG of a 16-colour grid; None becomes fully transparent."""
    size = len(grid)
    raw = bytearray()
    for row in grid:
        raw.append(0)  # filter: none
        for v in row:
            if v is None:
                raw += b"\0\0\0\0"
            else:
                raw += bytes(palette16[v]) + b"\xff"

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xffffffff)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


# ---------------------------------------------------------------------------
# The splash: an 8-bit canvas with a palette that grows as colours are used
# ---------------------------------------------------------------------------

class Canvas:
    def __init__(self, width, height, ground):
        self.width = width
        self.height = height
        self.palette = []
        self.index = {}
        self.pix = [bytearray([self.colour(ground)]) * width for _ in range(height)]

    def colour(self, rgb):
        rgb = tuple(int(max(0, min(255, round(c)))) for c in rgb)
        if rgb not in self.index:
            if len(self.palette) >= 256:
                raise RuntimeError("more than 256 colours")
            self.index[rgb] = len(self.palette)
            self.palette.append(rgb)
        return self.index[rgb]

    def rect(self, x0, y0, x1, y1, rgb):
        """Fills x0 <= x < x1, y0 <= y < y1."""
        c = self.colour(rgb)
        for y in range(max(0, y0), min(self.height, y1)):
            row = self.pix[y]
            for x in range(max(0, x0), min(self.width, x1)):
                row[x] = c

    def disc(self, cx, cy, r, rgb):
        c = self.colour(rgb)
        r2 = r * r
        for y in range(max(0, int(cy - r - 1)), min(self.height, int(cy + r + 2))):
            dy = y + 0.5 - cy
            row = self.pix[y]
            for x in range(max(0, int(cx - r - 1)), min(self.width, int(cx + r + 2))):
                dx = x + 0.5 - cx
                if dx * dx + dy * dy <= r2:
                    row[x] = c

    def full_palette(self):
        pal = list(self.palette)
        # Unused entries: a grey ramp, so that the palette is a complete 256.
        i = 0
        while len(pal) < 256:
            pal.append((i, i, i))
            i = (i + 1) % 256
        return pal


# --- glyphs -----------------------------------------------------------------
# Each glyph is (advance, strokes).  Units: the baseline is y = 0, y points up,
# the x-height is 5, capitals and ascenders reach 8.  A stroke is a list of
# points the pen passes through; a one-point stroke is a dot.

def arc(cx, cy, rx, ry, a0, a1, step=8.0):
    """Points on an ellipse from angle a0 to a1 (degrees, counter-clockwise
    when a1 > a0, clockwise when a1 < a0)."""
    n = max(2, int(abs(a1 - a0) / step) + 1)
    pts = []
    for i in range(n + 1):
        a = math.radians(a0 + (a1 - a0) * i / n)
        pts.append((cx + rx * math.cos(a), cy + ry * math.sin(a)))
    return pts


GLYPHS = {
    "P": (5.6, [
        [(0.2, 0.0), (0.0, 8.2)],
        [(0.0, 8.0), (2.4, 8.1)] + arc(2.5, 6.0, 2.5, 2.05, 88, -92) + [(0.1, 3.9)],
    ]),
    "e": (5.0, [
        [(0.3, 2.6), (4.3, 2.7)] + arc(2.2, 2.5, 2.1, 2.5, 5, 150) + arc(2.2, 2.5, 2.2, 2.5, 150, 318),
    ]),
    "l": (2.3, [
        [(0.45, 8.6), (0.4, 4.0)] + arc(1.25, 1.0, 0.85, 1.0, 180, 280) + [(1.9, 0.2)],
    ]),
    "m": (7.2, [
        [(0.0, 5.1), (0.05, 0.0)],
        arc(1.55, 3.4, 1.55, 1.5, 172, 0) + [(3.1, 0.0)],
        arc(4.65, 3.4, 1.55, 1.5, 172, 0) + [(6.2, 0.0)],
    ]),
    "o": (5.2, [
        arc(2.3, 2.5, 2.3, 2.55, 100, 470),
    ]),
    "r": (3.9, [
        [(0.0, 5.1), (0.05, 0.0)],
        arc(2.1, 2.9, 2.05, 2.0, 172, 55),
    ]),
    "a": (5.4, [
        arc(2.1, 2.5, 2.1, 2.5, 40, 330),
        [(4.25, 5.1), (4.2, 0.8)] + arc(4.8, 0.7, 0.6, 0.7, 180, 300),
    ]),
    "v": (4.8, [
        [(0.0, 5.0), (2.05, 0.0), (4.1, 5.0)],
    ]),
    "s": (4.3, [
        arc(1.95, 3.8, 1.6, 1.2, 25, 270) + arc(1.95, 1.3, 1.75, 1.3, 90, -145),
    ]),
    "i": (2.0, [
        [(0.5, 5.0), (0.5, 0.0)],
        [(0.55, 7.0)],
    ]),
    "n": (4.9, [
        [(0.0, 5.1), (0.05, 0.0)],
        arc(1.85, 3.35, 1.85, 1.55, 172, 0) + [(3.7, 0.0)],
    ]),
    "1": (3.6, [
        [(0.0, 6.6), (1.6, 8.0), (1.6, 0.0)],
    ]),
    ".": (1.8, [
        [(0.5, 0.35)],
    ]),
    "0": (4.8, [
        arc(2.0, 4.0, 2.0, 4.0, 100, 462),
    ]),
    "b": (5.1, [
        [(0.0, 8.5), (0.05, 0.0)],
        arc(2.15, 2.5, 2.1, 2.5, 170, -190),
    ]),
    "t": (3.3, [
        [(1.0, 7.4), (1.0, 1.2)] + arc(2.0, 1.1, 1.0, 1.1, 180, 300),
        [(-0.1, 5.0), (2.7, 5.05)],
    ]),
    "4": (4.8, [
        [(3.1, 0.0), (3.1, 8.0), (0.0, 2.4), (4.3, 2.4)],
    ]),
    " ": (2.8, []),
}


class Hand:
    """A pen held by a slightly unsteady hand."""

    def __init__(self, seed):
        self.rng = random.Random(seed)

    def stroke_path(self, pts, wobble, wavelength):
        """Resamples a pixel-space polyline every half pixel and lets it
        wander smoothly sideways."""
        rng = self.rng
        shift = (rng.uniform(-0.6, 0.6) * wobble, rng.uniform(-0.6, 0.6) * wobble)
        waves = [(rng.uniform(0.7, 1.4) * 2 * math.pi / wavelength,
                  rng.uniform(0, 2 * math.pi), rng.uniform(0, 2 * math.pi),
                  rng.uniform(0.5, 1.0)) for _ in range(2)]
        out = []
        s = 0.0
        if len(pts) == 1:
            return [(pts[0][0] + shift[0], pts[0][1] + shift[1], 0.0)]
        for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
            seg = math.hypot(x1 - x0, y1 - y0)
            n = max(1, int(seg / 0.5))
            for i in range(n):
                t = i / n
                out.append((x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, s + seg * t))
            s += seg
        out.append((pts[-1][0], pts[-1][1], s))
        wandered = []
        for x, y, d in out:
            dx = sum(a * math.sin(f * d + px) for f, px, py, a in waves) * wobble * 0.6
            dy = sum(a * math.sin(f * d + py) for f, px, py, a in waves) * wobble * 0.6
            wandered.append((x + dx + shift[0], y + dy + shift[1], d))
        return wandered

    def letter(self, strokes, origin, scale, slant, wobble, wavelength):
        """Transforms one glyph's strokes to pixel paths, with a small random
        tilt, size and baseline change per letter."""
        rng = self.rng
        tilt = math.radians(rng.uniform(-2.5, 2.5))
        size = scale * rng.uniform(0.96, 1.04)
        ox, oy = origin[0], origin[1] + rng.uniform(-1.0, 1.0) * wobble
        ct, st = math.cos(tilt), math.sin(tilt)
        paths = []
        for stroke in strokes:
            pts = []
            for x, y in stroke:
                x = x + slant * y
                x, y = x * ct - y * st, x * st + y * ct
                pts.append((ox + x * size, oy - y * size))
            paths.append(self.stroke_path(pts, wobble, wavelength))
        return paths


def text_width(text, scale, spacing):
    return sum(GLYPHS[ch][0] for ch in text) * scale + spacing * scale * (len(text) - 1)


def ink(canvas, paths, radius, rgb, dx=0.0, dy=0.0, pressure=None):
    for path in paths:
        if len(path) == 1:
            x, y, _ = path[0]
            canvas.disc(x + dx, y + dy, radius * 1.25, rgb)
            continue
        for x, y, d in path:
            r = radius * pressure(d) if pressure else radius
            canvas.disc(x + dx, y + dy, r, rgb)


def draw_splash():
    W = H = 330
    GROUND = (255, 250, 204)        # pale yellow
    RULE = (196, 214, 238)          # the faint blue lines of a writing pad
    MARGIN = (236, 170, 166)        # and its red margin
    PANEL = (192, 192, 192)
    LIGHT = (255, 255, 255)
    SHADE = (128, 128, 128)
    DARK = (64, 64, 64)
    c = Canvas(W, H, GROUND)

    # The writing pad: ruled lines and a margin.
    for y in range(34, H, 22):
        c.rect(0, y, W, y + 1, RULE)
    c.rect(44, 0, 45, H, MARGIN)
    c.rect(47, 0, 48, H, MARGIN)

    # The grey panel, raised like a button, with a soft shadow on the pad.
    x0, y0, x1, y1 = 18, 100, 312, 250
    c.rect(x0 + 5, y0 + 5, x1 + 5, y1 + 5, (214, 208, 170))
    c.rect(x0, y0, x1, y1, PANEL)
    c.rect(x0, y0, x1, y0 + 2, LIGHT)
    c.rect(x0, y0, x0 + 2, y1, LIGHT)
    c.rect(x0, y1 - 2, x1, y1, SHADE)
    c.rect(x1 - 2, y0, x1, y1, SHADE)
    c.rect(x0, y1 - 1, x1, y1, DARK)
    c.rect(x1 - 1, y0, x1, y1, DARK)
    c.rect(x0 + 2, y1 - 2, x0 + 3, y1 - 1, PANEL)
    c.rect(x1 - 2, y0 + 2, x1 - 1, y0 + 3, PANEL)

    hand = Hand(1995)

    # "Pelmora": each letter its own ink, blue, green and red in turn.
    inks = [
        ((20, 52, 190), (8, 24, 110), (120, 150, 240)),    # blue
        ((22, 140, 52), (8, 74, 24), (120, 210, 130)),     # green
        ((200, 30, 36), (112, 10, 14), (246, 132, 120)),   # red
        ((36, 76, 210), (12, 34, 120), (136, 168, 246)),   # a second blue
        ((34, 156, 70), (10, 84, 34), (136, 220, 150)),    # a second green
        ((214, 52, 30), (120, 20, 8), (250, 148, 120)),    # a second red
        ((26, 60, 176), (8, 26, 100), (120, 146, 230)),    # a third blue
    ]
    title = "Pelmora"
    scale, spacing, slant = 6.75, 0.8, 0.14
    width = text_width(title, scale, spacing) + slant * 8 * scale * 0.5
    x = (W - width) / 2 + 2
    baseline = 186
    letters = []
    for ch in title:
        adv, strokes = GLYPHS[ch]
        letters.append(hand.letter(strokes, (x, baseline), scale, slant,
                                   wobble=1.5, wavelength=46))
        x += (adv + spacing) * scale

    def pressure(d):
        return 1.0 + 0.14 * math.sin(d / 9.0)

    radius = 2.7
    for paths in letters:            # shadow of the ink on the panel
        ink(c, paths, radius, (150, 150, 150), 3, 3, pressure)
    for paths, (mid, dark, light) in zip(letters, inks):
        ink(c, paths, radius + 0.9, dark, 0, 0, pressure)
    for paths, (mid, dark, light) in zip(letters, inks):
        ink(c, paths, radius, mid, 0, 0, pressure)
    for paths, (mid, dark, light) in zip(letters, inks):
        ink(c, paths, 0.75, light, -1.0, -1.0)

    # A small snowflake doodled on the pad, the editor's emblem.
    flake = []
    for k in range(6):
        a = math.radians(90 + 60 * k)
        ux, uy = math.cos(a), math.sin(a)
        flake.append([(0.0, 0.0), (ux * 4.0, uy * 4.0)])
        for at, ln in ((2.0, 1.3), (3.1, 0.8)):
            bx, by = ux * at, uy * at
            for side in (-1, 1):
                b = a + side * math.radians(55)
                flake.append([(bx, by), (bx + math.cos(b) * ln, by + math.sin(b) * ln)])
    fpaths = hand.letter(flake, (276, 52), 6.2, 0.0, wobble=0.5, wavelength=30)
    ink(c, fpaths, 2.0, (0, 128, 144))
    ink(c, fpaths, 1.1, (40, 200, 220))

    # The version line, smaller and in one ink.
    line = "version 1.0 beta 4"
    vscale, vspacing = 2.35, 0.85
    vwidth = text_width(line, vscale, vspacing)
    x = (W - vwidth) / 2
    vbaseline = 228
    vpaths = []
    for ch in line:
        adv, strokes = GLYPHS[ch]
        vpaths += hand.letter(strokes, (x, vbaseline), vscale, slant,
                              wobble=0.45, wavelength=22)
        x += (adv + vspacing) * vscale
    ink(c, vpaths, 1.25, (36, 40, 104))

    return c


# ---------------------------------------------------------------------------
# Icons: 16-colour pixel grids in the classic palette
# ---------------------------------------------------------------------------

VGA16 = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER = range(8)
GREY, RED, LIME, YELLOW, BLUE, FUCHSIA, CYAN, WHITE = range(8, 16)
_ = None  # transparent


def grid_from_art(art, key):
    """Turns rows of characters into a grid through the key."""
    return [[key[ch] for ch in row] for row in art]


def blank(size):
    return [[None] * size for _ in range(size)]


def _grow(cells):
    """The cells plus their four neighbours."""
    out = set(cells)
    for x, y in cells:
        out.update(((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)))
    return out


def _paint(size, layers):
    g = blank(size)
    for cells, colour in layers:
        for x, y in cells:
            if 0 <= x < size and 0 <= y < size:
                g[y][x] = colour
    return g


def snowflake(size):
    """Six arms, each with one pair of side branches.  The centre sits on a
    pixel and only the upper-left quarter is rasterized, then mirrored, so
    the flake is exactly symmetric both ways."""
    c = size // 2 - 1
    if size >= 32:
        arm, branch_at, branch_len, branch_angle = 14.0, 8.0, 4.0, 60
    else:
        arm, branch_at, branch_len, branch_angle = 7.0, 4.0, 2.0, 45
    core = set()

    def line(x0, y0, x1, y1):
        n = int(max(abs(x1 - x0), abs(y1 - y0)) * 4) + 1
        for i in range(n + 1):
            t = i / n
            core.add((int(round(x0 + (x1 - x0) * t)), int(round(y0 + (y1 - y0) * t))))

    for k in (0, 1):                 # the upward arm and the upper-left arm
        a = math.radians(90 + 60 * k)
        ux, uy = math.cos(a), -math.sin(a)
        line(c, c, c + ux * arm, c + uy * arm)
        bx, by = c + ux * branch_at, c + uy * branch_at
        for side in (-1, 1):
            b = a + side * math.radians(branch_angle)
            line(bx, by, bx + math.cos(b) * branch_len, by - math.sin(b) * branch_len)
    lines = set()
    for x, y in core:
        if x <= c and y <= c:
            for mx in (x, 2 * c - x):
                for my in (y, 2 * c - y):
                    lines.add((mx, my))
    if size >= 32:
        # White pen lines edged in cyan, with a teal rim against light desks.
        body = _grow(lines)
        return _paint(size, [(_grow(body), TEAL), (body, CYAN), (lines, WHITE)])
    # Too small for edges: cyan lines around a white heart.
    return _paint(size, [(lines, CYAN), ({(c, c)}, WHITE)])


def _fill(g, x0, y0, x1, y1, colour):
    """Fills the inclusive box x0..x1, y0..y1."""
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            g[y][x] = colour


def floppy():
    """A 3.5-inch diskette: navy shell with a cut corner, metal shutter,
    paper label."""
    g = blank(32)
    _fill(g, 2, 2, 29, 29, BLACK)
    _fill(g, 3, 3, 28, 28, NAVY)
    _fill(g, 3, 3, 3, 28, BLUE)          # light on the left edge
    for d in range(3):                   # the cut corner, top right
        row = 2 + d
        for x in range(27 + d, 30):
            g[row][x] = None
        g[row][26 + d] = BLACK
    # Shutter.
    _fill(g, 7, 2, 23, 12, BLACK)
    _fill(g, 8, 2, 22, 11, SILVER)
    _fill(g, 8, 2, 21, 2, WHITE)
    _fill(g, 8, 2, 8, 10, WHITE)
    _fill(g, 9, 11, 22, 11, GREY)
    _fill(g, 22, 3, 22, 11, GREY)
    _fill(g, 16, 4, 18, 9, GREY)
    _fill(g, 16, 4, 16, 9, BLACK)
    # Label.
    _fill(g, 7, 15, 24, 28, WHITE)
    _fill(g, 9, 17, 22, 17, RED)
    for y in (20, 22, 24, 26):
        _fill(g, 9, y, 22, y, GREY)
    # Write-protect and density holes.
    _fill(g, 4, 26, 5, 27, SILVER)
    _fill(g, 26, 26, 27, 27, SILVER)
    return g


def compact_disc(size):
    """A silver disc with a centre hole and rainbow glints on the tracks."""
    c = size / 2.0
    R = size / 2.0 - 0.6
    hole = size * 0.085
    hub = size * 0.2
    g = blank(size)
    for y in range(size):
        for x in range(size):
            px, py = x + 0.5 - c, y + 0.5 - c
            r = math.hypot(px, py)
            if r > R or r < hole:
                continue
            ang = math.degrees(math.atan2(-py, px)) % 360
            if r > R - 1.05 or r < hole + (0.9 if size >= 32 else 0.6):
                v = GREY
            elif r < hub:                # the clear hub
                v = WHITE if size >= 32 and r < hub - 1.1 else SILVER
            else:
                v = SILVER
                # Light catching the tracks: two bright bands opposite each other.
                for base in (45, 225):
                    d = (ang - base + 180) % 360 - 180
                    if -9 <= d < 7:
                        v = WHITE
                    elif 7 <= d < 17:
                        v = CYAN
                    elif -17 <= d < -9:
                        v = YELLOW
                    elif 17 <= d < 24 and size >= 32:
                        v = FUCHSIA
            g[y][x] = v
    return g


def window_icon():
    """A generic program window: title bar, close box, text in the client."""
    art = [
        "................................",
        "................................",
        "................................",
        "..KKKKKKKKKKKKKKKKKKKKKKKKKKKK..",
        "..KWWWWWWWWWWWWWWWWWWWWWWWWWGK..",
        "..KWSSSSSSSSSSSSSSSSSSSSSSSSGK..",
        "..KWNNNNNNNNNNNNNNNNNNNNNNNNGK..",
        "..KWNTTTTTTTTNNNNNNNNNNLLLLNGK..",
        "..KWNNNNNNNNNNNNNNNNNNNLKKLNGK..",
        "..KWNNNNNNNNNNNNNNNNNNNLLLLNGK..",
        "..KWNNNNNNNNNNNNNNNNNNNNNNNNGK..",
        "..KWSSSSSSSSSSSSSSSSSSSSSSSSGK..",
        "..KWSGGGGGGGGGGGGGGGGGGGGGWSGK..",
        "..KWSGKKKKKKKKKKKKKKKKKKKSWSGK..",
        "..KWSGKWWWWWWWWWWWWWWWWWWSWSGK..",
        "..KWSGKWCCCCCCCCCCWWWWWWWSWSGK..",
        "..KWSGKWWWWWWWWWWWWWWWWWWSWSGK..",
        "..KWSGKWCCCCCCCCCCCCCCWWWSWSGK..",
        "..KWSGKWWWWWWWWWWWWWWWWWWSWSGK..",
        "..KWSGKWCCCCCCCCCCCCWWWWWSWSGK..",
        "..KWSGKWWWWWWWWWWWWWWWWWWSWSGK..",
        "..KWSGKWCCCCCCCCCCCCCCCWWSWSGK..",
        "..KWSGKWWWWWWWWWWWWWWWWWWSWSGK..",
        "..KWSGKWCCCCCCCCWWWWWWWWWSWSGK..",
        "..KWSGKWWWWWWWWWWWWWWWWWWSWSGK..",
        "..KWSGKWWWWWWWWWWWWWWWWWWSWSGK..",
        "..KWSGSSSSSSSSSSSSSSSSSSSSWSGK..",
        "..KWSWWWWWWWWWWWWWWWWWWWWWWSGK..",
        "..KWSSSSSSSSSSSSSSSSSSSSSSSSGK..",
        "..KGGGGGGGGGGGGGGGGGGGGGGGGGGK..",
        "..KKKKKKKKKKKKKKKKKKKKKKKKKKKK..",
        "................................",
    ]
    key = {".": _, "K": BLACK, "W": WHITE, "S": SILVER, "G": GREY,
           "N": NAVY, "T": WHITE, "L": SILVER, "C": GREY}
    return grid_from_art(art, key)


# ---------------------------------------------------------------------------
# The pictures of the drive and directory lists: 16 x 16, same palette
# ---------------------------------------------------------------------------
# Key of the small pictures: K black outline, O olive shade, Y yellow, W white
# light, S silver, G grey, N navy, L lime, . transparent.
SMALL_KEY = {".": _, "K": BLACK, "O": OLIVE, "Y": YELLOW, "W": WHITE,
             "S": SILVER, "G": GREY, "N": NAVY, "L": LIME}


def folder_closed():
    """A closed folder: the tab at the top left, the front lit from the top
    left and shaded olive at the bottom and right."""
    art = [
        "................",
        "................",
        "..KKKKK.........",
        ".KWYYYYK........",
        "KWYYYYYYKKKKKKK.",
        "KWWWWWWWWWWWWWYK",
        "KWYYYYYYYYYYYYOK",
        "KWYYYYYYYYYYYYOK",
        "KWYYYYYYYYYYYYOK",
        "KWYYYYYYYYYYYYOK",
        "KWYYYYYYYYYYYYOK",
        "KWYYYYYYYYYYYYOK",
        "KYOOOOOOOOOOOOOK",
        "KKKKKKKKKKKKKKKK",
        "................",
        "................",
    ]
    return grid_from_art(art, SMALL_KEY)


def folder_open():
    """An open folder: the back with its tab, and the front tipped towards the
    viewer, its top edge pushed right of the back."""
    art = [
        "................",
        "................",
        "..KKKKK.........",
        ".KWYYYYK........",
        "KWYYYYYYKKKKKK..",
        "KWYYYYYYYYYYYOK.",
        "KWYYYYYYYYYYYOK.",
        "KWYYKKKKKKKKKKKK",
        "KWYKWWWWWWWWWWYK",
        "KWKWYYYYYYYYYOK.",
        "KWKWYYYYYYYYYOK.",
        "KKWYYYYYYYYYOK..",
        "KKOOOOOOOOOOOK..",
        "KKKKKKKKKKKKKK..",
        "................",
        "................",
    ]
    return grid_from_art(art, SMALL_KEY)


def drive_floppy():
    """A 3.5-inch floppy drive seen from the front, a diskette half in its
    slot."""
    art = [
        "................",
        "................",
        "....KKKKKKKK....",
        "....KNSSSGNK....",
        "....KNSKSGNK....",
        "....KNSSSGNK....",
        "....KNNNNNNK....",
        "KKKKKNNNNNNKKKKK",
        "KWWWKKKKKKKKWWGK",
        "KWSSSGGGGGGSSSGK",
        "KWSSSSSSSSSSSSGK",
        "KWSSSSSSSSSSKKGK",
        "KWSSSSSSSSSSSSGK",
        "KGGGGGGGGGGGGGGK",
        "KKKKKKKKKKKKKKKK",
        "................",
    ]
    return grid_from_art(art, SMALL_KEY)


def drive_hard():
    """A hard disk drive seen from above the front: the lit top of its case
    and the front with its green light."""
    art = [
        "................",
        "................",
        "................",
        "................",
        "...KKKKKKKKKKKKK",
        "..KWWWWWWWWWWWKK",
        ".KWSSSSSSSSSSKGK",
        "KKKKKKKKKKKKKGGK",
        "KWWWWWWWWWWWKGGK",
        "KWSSSSSSSSSSKGGK",
        "KWSSSSSSLLSSKGK.",
        "KWSSSSSSSSSSKGK.",
        "KGGGGGGGGGGGKK..",
        "KKKKKKKKKKKKK...",
        "................",
        "................",
    ]
    return grid_from_art(art, SMALL_KEY)


# ---------------------------------------------------------------------------

def main():
    splash = draw_splash()
    write_bmp8(os.path.join(HERE, "splash.bmp"), splash.width, splash.height,
               splash.pix, splash.full_palette())

    icons = {
        "pelhost": [snowflake(32), snowflake(16)],
        "floppy": [floppy()],
        "cdrom": [compact_disc(32), compact_disc(16)],
        "window": [window_icon()],
    }
    for name, grids in icons.items():
        for g in grids:
            assert len(g) == len(g[0]), name
        write_ico(os.path.join(HERE, name + ".ico"), grids, VGA16)
        write_png(os.path.join(HERE, name + ".png"), grids[0], VGA16)
        if len(grids) > 1:  # the small drawing too, for the window's own icon
            write_png(os.path.join(HERE, name + "_16.png"), grids[1], VGA16)
    pictures = {
        "folder_closed": folder_closed(),
        "folder_open": folder_open(),
        "drive_floppy": drive_floppy(),
        "drive_hard": drive_hard(),
    }
    for name, g in pictures.items():
        assert len(g) == 16 and all(len(row) == 16 for row in g), name
        write_png(os.path.join(HERE, name + ".png"), g, VGA16)
    print("wrote splash.bmp,", ", ".join(n + ".ico/.png" for n in icons) + ",",
          ", ".join(n + ".png" for n in pictures))


if __name__ == "__main__":
    main()
