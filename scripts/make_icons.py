#!/usr/bin/env python3
"""Draws the program's icons (ribbon, title bar, window) into data/ as PNG files.

One flat, consistent set: blue strokes, a grey-blue second tone and an orange accent, drawn from
simple shapes (discs, rings, arcs, capsules, rounded rectangles, polygons) on a 48-unit design
grid, anti-aliased by supersampling. Standard library only: python3 scripts/make_icons.py
"""
import math
import os
import struct
import sys
import zlib

BLUE = (58, 142, 230)
GREY = (150, 164, 178)
ACCENT = (242, 163, 58)
WHITE = (250, 250, 250)


# --- shapes: each tells whether a design-grid point is inside ---

def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r, w):
    def inside(x, y):
        d = math.hypot(x - cx, y - cy)
        return abs(d - r) <= w / 2
    return inside


def arc(cx, cy, r, w, start, end):
    """Ring between two angles in degrees (0 = right, clockwise on screen)."""
    def inside(x, y):
        d = math.hypot(x - cx, y - cy)
        if abs(d - r) > w / 2:
            return False
        a = math.degrees(math.atan2(y - cy, x - cx)) % 360
        s, e = start % 360, end % 360
        return s <= a <= e if s <= e else (a >= s or a <= e)
    return inside


def capsule(x1, y1, x2, y2, w):
    def inside(x, y):
        dx, dy = x2 - x1, y2 - y1
        length2 = dx * dx + dy * dy
        t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((x - x1) * dx + (y - y1) * dy) / length2))
        px, py = x1 + t * dx, y1 + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= (w / 2) ** 2
    return inside


def rrect(x0, y0, x1, y1, r):
    def inside(x, y):
        qx = max(x0 + r - x, 0, x - (x1 - r))
        qy = max(y0 + r - y, 0, y - (y1 - r))
        return x0 <= x <= x1 and y0 <= y <= y1 and qx * qx + qy * qy <= r * r
    return inside


def rrect_outline(x0, y0, x1, y1, r, w):
    outer = rrect(x0 - w / 2, y0 - w / 2, x1 + w / 2, y1 + w / 2, r + w / 2)
    inner = rrect(x0 + w / 2, y0 + w / 2, x1 - w / 2, y1 - w / 2, max(r - w / 2, 0))
    return lambda x, y: outer(x, y) and not inner(x, y)


def polygon(points):
    def inside(x, y):
        result = False
        n = len(points)
        for i in range(n):
            xa, ya = points[i]
            xb, yb = points[(i + 1) % n]
            if (ya > y) != (yb > y) and x < (xb - xa) * (y - ya) / (yb - ya) + xa:
                result = not result
        return result
    return inside


def minus(a, b):
    return lambda x, y: a(x, y) and not b(x, y)


# --- rendering ---

def render(layers, size, samples=4):
    """layers: list of (shape, colour); painted in order over transparency."""
    scale = 48.0 / size
    pixels = bytearray()
    for py in range(size):
        pixels.append(0)  # PNG filter type of the line
        for px in range(size):
            r = g = b = a = 0.0
            for sy in range(samples):
                for sx in range(samples):
                    x = (px + (sx + 0.5) / samples) * scale
                    y = (py + (sy + 0.5) / samples) * scale
                    colour = None
                    for shape, c in layers:
                        if shape(x, y):
                            colour = c
                    if colour:
                        r += colour[0]
                        g += colour[1]
                        b += colour[2]
                        a += 1
            n = samples * samples
            if a:
                pixels += bytes((int(r / a), int(g / a), int(b / a), int(255 * a / n + 0.5)))
            else:
                pixels += bytes((0, 0, 0, 0))
    return pixels


def write_png(path, size, pixels):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", header))
        f.write(chunk(b"IDAT", zlib.compress(bytes(pixels), 9)))
        f.write(chunk(b"IEND", b""))


# --- the pictures, on the 48-unit grid ---

def camera(colour=BLUE):
    return [
        (rrect(16, 9, 30, 16, 2), colour),
        (rrect(5, 13, 43, 39, 5), colour),
        (disc(24, 26, 9), WHITE),
        (disc(24, 26, 6.5), colour),
        (disc(36.5, 18.5, 2), WHITE),
    ]


def badge(symbol):
    return [(disc(37, 37, 10), WHITE), (disc(37, 37, 8.5), ACCENT)] + symbol


def gear(cx, cy, r, colour, hole=WHITE):
    teeth = [capsule(cx + r * 0.55 * math.cos(a), cy + r * 0.55 * math.sin(a),
                     cx + r * math.cos(a), cy + r * math.sin(a), r * 0.42)
             for a in (i * math.pi / 4 for i in range(8))]
    layers = [(t, colour) for t in teeth]
    layers += [(disc(cx, cy, r * 0.72), colour), (disc(cx, cy, r * 0.3), hole)]
    return layers


def frames():
    return [
        (rrect_outline(16, 6, 42, 26, 2, 3), GREY),
        (rrect(11, 11, 37, 31, 2), WHITE),
        (rrect_outline(11, 11, 37, 31, 2, 3), GREY),
        (rrect(6, 16, 32, 36, 2), BLUE),
        (polygon([(9, 33), (16, 24), (21, 29), (25, 25), (29, 33)]), WHITE),
    ]


def magnifier(inner):
    return [
        (capsule(31, 31, 42, 42, 7), BLUE),
        (ring(20, 20, 12, 4.5), BLUE),
    ] + inner


def rotate(clockwise):
    if clockwise:
        return [(arc(24, 26, 13, 5, 290, 200), BLUE),
                (polygon([(26, 4), (38, 12), (26, 20)]), BLUE),
                (rrect(18, 20, 30, 32, 2), ACCENT)]
    return [(arc(24, 26, 13, 5, 340, 250), BLUE),
            (polygon([(22, 4), (10, 12), (22, 20)]), BLUE),
            (rrect(18, 20, 30, 32, 2), ACCENT)]


def flip(horizontal):
    left = [(4, 41), (20, 7), (20, 41)]
    right = [(28, 7), (44, 41), (28, 41)]
    dashes = [(capsule(24, 4 + 8 * i, 24, 8 + 8 * i, 2.5), GREY) for i in range(6)]
    layers = [(polygon(left), BLUE), (polygon(right), ACCENT)] + dashes
    if horizontal:
        return layers
    turn = lambda f: (lambda x, y: f(y, x))  # mirror the picture about the diagonal
    return [(turn(shape), colour) for shape, colour in layers]


def histogram():
    bars = [(5, 30), (12, 18), (19, 10), (26, 16), (33, 26), (40, 33)]
    return [(rrect(x, y, x + 5.5, 40, 1), BLUE if i % 2 == 0 else GREY)
            for i, (x, y) in enumerate(bars)] + [(capsule(3, 42, 45, 42, 2.5), GREY)]


def timer():
    return [
        (rrect(20, 3, 28, 8, 1.5), GREY),
        (capsule(24, 7, 24, 11, 3), GREY),
        (capsule(37, 12, 40, 9, 3), GREY),
        (ring(24, 27, 16, 4.5), BLUE),
        (capsule(24, 27, 24, 16, 3.5), ACCENT),
        (capsule(24, 27, 31, 31, 3.5), BLUE),
        (disc(24, 27, 2.5), BLUE),
    ]


def funnel():
    return [(polygon([(5, 7), (43, 7), (28, 25), (28, 40), (20, 44), (20, 25)]), BLUE),
            (capsule(9, 12, 39, 12, 1.5), WHITE)]


def globe():
    return [
        (ring(24, 24, 18, 4), BLUE),
        (minus(disc(24, 24, 18), lambda x, y: abs((x - 24) / 8.5) ** 2 + ((y - 24) / 18) ** 2 <= 0.78), WHITE),
        (lambda x, y: abs(((x - 24) / 8.5) ** 2 + ((y - 24) / 18) ** 2 - 1) <= 0.22, BLUE),
        (capsule(7, 24, 41, 24, 3.5), BLUE),
        (capsule(24, 6, 24, 42, 3.5), BLUE),
    ]


def help_mark():
    return [
        (disc(24, 24, 21), BLUE),
        (arc(24, 18, 7, 5, 180, 45), WHITE),
        (capsule(28.9, 22.9, 24, 28, 5), WHITE),
        (capsule(24, 28, 24, 30, 5), WHITE),
        (disc(24, 37.5, 3.2), WHITE),
    ]


def aperture():
    blades = [(capsule(24 + 10 * math.cos(a), 24 + 10 * math.sin(a),
                       24 + 10 * math.cos(a + 2.1), 24 + 10 * math.sin(a + 2.1), 3), WHITE)
              for a in (i * math.pi / 3 for i in range(6))]
    return [(disc(24, 24, 22), BLUE), (ring(24, 24, 17, 2.5), WHITE)] + blades + [
        (disc(24, 24, 4), ACCENT)]


def plus(cx, cy, s, w, colour):
    return [(capsule(cx - s, cy, cx + s, cy, w), colour), (capsule(cx, cy - s, cx, cy + s, w), colour)]


def cross(cx, cy, s, w, colour):
    return [(capsule(cx - s, cy - s, cx + s, cy + s, w), colour),
            (capsule(cx - s, cy + s, cx + s, cy - s, w), colour)]


def down_arrow(cx, cy, colour):
    return [(capsule(cx, cy - 6, cx, cy + 1, 3.5), colour),
            (polygon([(cx - 5.5, cy), (cx + 5.5, cy), (cx, cy + 6)]), colour)]


# --- measurement ---

def microscope():
    return [
        (rrect(8, 40, 40, 44, 1.5), GREY),
        (capsule(30, 40, 34, 22, 5), GREY),
        (capsule(34, 22, 26, 14, 4), GREY),
        (capsule(14, 6, 24, 26, 7), BLUE),
        (capsule(21, 29, 23, 32, 4), BLUE),
        (rrect(12, 33, 32, 36, 1), ACCENT),
    ]


def palette():
    return [
        (minus(disc(24, 24, 20), disc(32, 33, 5)), BLUE),
        (disc(15, 17, 3.5), WHITE),
        (disc(24, 12, 3.5), ACCENT),
        (disc(33, 17, 3.5), WHITE),
        (disc(14, 28, 3.5), ACCENT),
    ]


def floppy():
    return [
        (polygon([(6, 6), (36, 6), (42, 12), (42, 42), (6, 42)]), BLUE),
        (rrect(14, 6, 32, 17, 1), WHITE),
        (rrect(26, 8, 30, 15, 0.5), GREY),
        (rrect(12, 25, 36, 42, 1.5), WHITE),
        (capsule(16, 31, 32, 31, 2), GREY),
        (capsule(16, 36, 32, 36, 2), GREY),
    ]


def folder_open():
    return [
        (polygon([(4, 12), (17, 12), (21, 16), (40, 16), (40, 40), (4, 40)]), GREY),
        (polygon([(9, 22), (45, 22), (39, 40), (4, 40)]), ACCENT),
        (capsule(24, 36, 24, 9, 4), BLUE),
        (polygon([(15, 14), (33, 14), (24, 3)]), BLUE),
    ]


def sheet():
    cells = [(capsule(10, y, 38, y, 1.8), GREY) for y in (18, 26, 34)]
    cells += [(capsule(x, 12, x, 40, 1.8), GREY) for x in (19, 29)]
    return [(rrect(6, 5, 42, 43, 3), BLUE), (rrect(9, 11, 39, 40, 1), WHITE)] + cells + [
        (rrect(9, 11, 39, 15, 0.5), ACCENT)]


def arrow_cursor():
    return [
        (polygon([(12, 4), (12, 38), (20, 30), (26, 43), (32, 40), (26, 28), (37, 28)]), WHITE),
        (polygon([(14, 9), (14, 33), (20.5, 26.5), (27, 39.5), (29.5, 38.3), (23, 25.5),
                  (32, 25.5)]), BLUE),
    ]


def vertices(points, colour=ACCENT):
    return [(disc(x, y, 4), colour) for x, y in points]


def polyline(points, closed=False, colour=BLUE, width=3.5):
    pairs = list(zip(points, points[1:] + (points[:1] if closed else [])))
    return [(capsule(a[0], a[1], b[0], b[1], width), colour) for a, b in pairs]


def measured_line():
    pts = [(8, 40), (40, 8)]
    return polyline(pts) + vertices(pts)


def measured_polyline():
    pts = [(6, 38), (18, 14), (30, 32), (42, 10)]
    return polyline(pts) + vertices(pts)


def measured_polygon():
    pts = [(24, 5), (43, 19), (36, 42), (12, 42), (5, 19)]
    return polyline(pts, closed=True) + vertices(pts)


def measured_rectangle():
    return [(rrect_outline(8, 12, 40, 36, 0.5, 3.5), BLUE)] + vertices(
        [(8, 12), (40, 12), (40, 36), (8, 36)])


def measured_circle():
    return [(ring(24, 24, 17, 3.5), BLUE), (capsule(24, 24, 36, 12, 2.5), GREY)] + vertices(
        [(24, 24), (36, 12)])


def measured_angle():
    return [(arc(10, 38, 16, 3, 300, 360), ACCENT)] + polyline([(10, 38), (42, 38)]) + \
        polyline([(10, 38), (32, 8)]) + vertices([(10, 38), (42, 38), (32, 8)], BLUE)


def eraser():
    return [
        (polygon([(6, 30), (26, 10), (42, 26), (22, 46)]), ACCENT),
        (polygon([(6, 30), (16, 20), (32, 36), (22, 46)]), GREY),
        (capsule(22, 44, 44, 44, 2.5), GREY),
    ]


def history(forward):
    """A half turn over the top with its arrow head at the end it points to."""
    if forward:
        return [(arc(22, 30, 14, 5.5, 200, 360), BLUE), (polygon([(27, 25), (45, 25), (36, 40)]), BLUE)]
    return [(arc(26, 30, 14, 5.5, 180, 340), BLUE), (polygon([(3, 25), (21, 25), (12, 40)]), BLUE)]
def crosshair():
    """A target ring crossed by four strokes, with an accent dot in the middle."""
    return [(ring(24, 24, 14, 3.5), BLUE),
            (capsule(24, 3, 24, 16, 3.5), BLUE), (capsule(24, 32, 24, 45, 3.5), BLUE),
            (capsule(3, 24, 16, 24, 3.5), BLUE), (capsule(32, 24, 45, 24, 3.5), BLUE),
            (disc(24, 24, 3.5), ACCENT)]


def video_camera(colour=BLUE):
    return [
        (rrect(3, 14, 32, 38, 5), colour),
        (polygon([(30, 22), (45, 13), (45, 39), (30, 30)]), colour),
        (disc(12, 21, 2.5), WHITE),
    ]


def document():
    return [
        (polygon([(9, 4), (31, 4), (40, 13), (40, 44), (9, 44)]), BLUE),
        (polygon([(31, 4), (31, 13), (40, 13)]), GREY),
        (capsule(15, 22, 33, 22, 3), WHITE),
        (capsule(15, 29, 33, 29, 3), WHITE),
        (capsule(15, 36, 27, 36, 3), WHITE),
    ]


def film_strip():
    holes = [(rrect(x, y, x + 4, y + 4, 1), WHITE)
             for x in (8, 36) for y in (10, 18, 26, 34)]
    return [(rrect(5, 6, 43, 42, 3), BLUE)] + holes + [
        (rrect(15, 10, 33, 38, 2), WHITE),
        (polygon([(20, 17), (30, 24), (20, 31)]), ACCENT),
    ]


def play():
    return [(polygon([(12, 8), (40, 24), (12, 40)]), BLUE)]


def device_list():
    return camera() + [(disc(37, 37, 10), WHITE), (disc(37, 37, 8.5), ACCENT)] + [
        (capsule(33, 33 + 4 * i, 41, 33 + 4 * i, 2), WHITE) for i in range(3)]


def bayer():
    colours = [(200, 60, 60), (70, 170, 90), (70, 170, 90), BLUE]
    return [(rrect(5 + 20 * (i % 2), 5 + 20 * (i // 2), 23 + 20 * (i % 2), 23 + 20 * (i // 2), 2),
             colours[i]) for i in range(4)]


def resolution():
    return [(rrect_outline(5, 9, 43, 39, 3, 3.5), BLUE),
            (capsule(13, 31, 33, 17, 3), ACCENT),
            (polygon([(36, 14), (36, 23), (27, 14)]), ACCENT),
            (polygon([(10, 34), (10, 25), (19, 34)]), ACCENT)]


def framerate():
    holes = [(rrect(9, 8 + 9 * i, 13, 12 + 9 * i, 1), WHITE) for i in range(4)]
    holes += [(rrect(35, 8 + 9 * i, 39, 12 + 9 * i, 1), WHITE) for i in range(4)]
    return [(rrect(5, 4, 43, 44, 3), BLUE)] + holes + [
        (rrect(17, 8, 31, 22, 1.5), WHITE), (rrect(17, 26, 31, 40, 1.5), GREY),
        (polygon([(21, 11), (28, 15), (21, 19)]), ACCENT)]


def tv():
    return [(capsule(17, 5, 24, 12, 2.5), GREY), (capsule(31, 5, 24, 12, 2.5), GREY),
            (rrect(4, 12, 44, 42, 4), BLUE), (rrect(9, 17, 33, 37, 2), WHITE),
            (disc(38.5, 22, 2.2), ACCENT), (disc(38.5, 30, 2.2), WHITE)]


def input_channel():
    return [(rrect_outline(20, 8, 42, 40, 3, 3.5), BLUE),
            (capsule(4, 24, 22, 24, 4), ACCENT),
            (polygon([(20, 15), (31, 24), (20, 33)]), ACCENT)]


def binning():
    small = [(rrect(4 + 9 * (i % 2), 4 + 9 * (i // 2), 11 + 9 * (i % 2), 11 + 9 * (i // 2), 1), GREY)
             for i in range(4)]
    return small + [(capsule(24, 24, 28, 28, 3), ACCENT),
                    (polygon([(31, 23), (31, 31), (23, 31)]), ACCENT),
                    (rrect(28, 28, 44, 44, 2), BLUE)]


ICONS = {
    "new.png": (48, camera() + badge(plus(37, 37, 4.5, 2.8, WHITE))),
    "closedevice.png": (48, camera(GREY) + badge(cross(37, 37, 3.8, 2.8, WHITE))),
    "Settings.png": (48, gear(24, 24, 20, BLUE)),
    "snap.png": (48, camera()),
    "save_to_sequence2.png": (48, frames() + badge(down_arrow(37, 37, WHITE))),
    "sequence_settings2.png": (48, frames() + [(disc(37, 37, 11), WHITE)] + gear(37, 37, 9.5, ACCENT)),
    "timer2.png": (48, timer()),
    "Zoom100.png": (48, magnifier([(capsule(15, 17, 25, 17, 3), ACCENT), (capsule(15, 23, 25, 23, 3), ACCENT)])),
    "zoom_in.png": (48, magnifier(plus(20, 20, 5.5, 3.5, ACCENT))),
    "zoom_out.png": (48, magnifier([(capsule(14.5, 20, 25.5, 20, 3.5), ACCENT)])),
    "rotate_ccw.png": (48, rotate(False)),
    "rotate_cw.png": (48, rotate(True)),
    "hflip.png": (48, flip(True)),
    "vflip.png": (48, flip(False)),
    "filter.png": (48, funnel()),
    "histogram3.png": (48, histogram()),
    "crosshair.png": (48, crosshair()),
    "icon_lang_small.png": (20, globe()),
    "icon_snap_small.png": (20, camera()),
    "icon_settings_small.png": (20, gear(24, 24, 21, BLUE)),
    "icon_hist_small.png": (20, histogram()),
    "help.png": (20, help_mark()),
    "favicon_16x16.png": (16, aperture()),
    "favicon_32x32.png": (32, aperture()),
    "main_icon.png": (128, aperture()),
    "microscope.png": (48, microscope()),
    "appearance.png": (48, palette()),
    "save.png": (48, floppy()),
    "load.png": (48, folder_open()),
    "csv.png": (48, sheet()),
    "select.png": (48, arrow_cursor()),
    "ruler1.png": (48, measured_line()),
    "kruler.png": (48, measured_polyline()),
    "polygon.png": (48, measured_polygon()),
    "rectangle.png": (48, measured_rectangle()),
    "circle.png": (48, measured_circle()),
    "angle.png": (48, measured_angle()),
    "eraser.png": (48, eraser()),
    "undo.png": (20, history(False)),
    "redo.png": (20, history(True)),
    "start_capture.png": (48, video_camera() + badge([(disc(37, 37, 4.5), WHITE)])),
    "pause.png": (48, [(rrect(12, 9, 20, 39, 2.5), BLUE), (rrect(28, 9, 36, 39, 2.5), BLUE)]),
    "stop.png": (48, [(rrect(10, 10, 38, 38, 4), BLUE)]),
    "filename.png": (48, document()),
    "codec.png": (48, film_strip()),
    "start.png": (48, play()),
    "device.png": (48, device_list()),
    "Pixelformat.png": (48, bayer()),
    "VideoFormat.png": (48, resolution()),
    "Framerate.png": (48, framerate()),
    "videonorm.png": (48, tv()),
    "InputChannel.png": (48, input_channel()),
    "BinningSkipping.png": (48, binning()),
}


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "data")
    for name, (size, layers) in ICONS.items():
        write_png(os.path.join(out, name), size, render(layers, size))
        print(name)


if __name__ == "__main__":
    main()
