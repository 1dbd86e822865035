#!/usr/bin/python3
"""Writes the program's placeholder images (drawn here, not taken from anywhere).

Uses only the standard library. Run it again after changing a drawing; its output is
committed beside it.
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def png(width, height, pixel):
    """A PNG of RGBA pixels given by pixel(x, y) -> (r, g, b, a)."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def ico(images):
    """An ICO file holding PNG images given as (size, png bytes)."""
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b""
    data = b""
    for size, image in images:
        side = 0 if size >= 256 else size
        entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(image), offset + len(data))
        data += image
    return header + entries + data


def icon_pixel(size):
    """A page with a folded corner and three text lines on a teal disc."""
    def pixel(x, y):
        cx = cy = (size - 1) / 2.0
        if (x - cx) ** 2 + (y - cy) ** 2 > (size / 2.0) ** 2:
            return (0, 0, 0, 0)
        left, right = size * 0.30, size * 0.70
        top, bottom = size * 0.20, size * 0.80
        fold = size * 0.12
        if left <= x <= right and top <= y <= bottom and not (x > right - fold and y < top + fold and
                                                              (x - (right - fold)) > (y - top)):
            for i in range(3):
                line_y = top + size * (0.18 + 0.12 * i)
                if abs(y - line_y) < size * 0.025 and left + size * 0.06 <= x <= right - size * 0.06:
                    return (40, 96, 104, 255)
            return (250, 250, 245, 255)
        return (32, 128, 140, 255)
    return pixel


def covered(size_x, size_y, inside, colour, samples=4):
    """pixel(x, y) painting colour where inside(u, v) holds (u, v in 0..1), anti-aliased."""
    def pixel(x, y):
        hits = 0
        for i in range(samples):
            for j in range(samples):
                u = (x + (i + 0.5) / samples) / size_x
                v = (y + (j + 0.5) / samples) / size_y
                if inside(u, v):
                    hits += 1
        alpha = round(colour[3] * hits / (samples * samples))
        return (colour[0], colour[1], colour[2], alpha) if alpha else (0, 0, 0, 0)
    return pixel


def near_segment(u, v, a, b, half_width):
    """Whether (u, v) lies within half_width of the segment from a to b."""
    ax, ay = a
    bx, by = b
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((u - ax) * dx + (v - ay) * dy) / (dx * dx + dy * dy)))
    px, py = ax + t * dx, ay + t * dy
    return (u - px) ** 2 + (v - py) ** 2 <= half_width ** 2


def outline(u, v, left, top, right, bottom, width):
    """Whether (u, v) lies on the border of the rectangle, width thick inwards."""
    inside = left <= u <= right and top <= v <= bottom
    hole = left + width < u < right - width and top + width < v < bottom - width
    return inside and not hole


GLYPH = (64, 64, 64, 255)


def menu_shape(u, v):
    return 0.22 <= u <= 0.78 and any(abs(v - y) <= 0.04 for y in (0.30, 0.50, 0.70))


def minimise_shape(u, v):
    return 0.22 <= u <= 0.78 and abs(v - 0.52) <= 0.03


def maximise_shape(u, v):
    return outline(u, v, 0.24, 0.24, 0.76, 0.76, 0.06)


def restore_shape(u, v):
    front = outline(u, v, 0.22, 0.34, 0.66, 0.78, 0.06)
    back = outline(u, v, 0.34, 0.22, 0.78, 0.66, 0.06) and not (0.22 <= u <= 0.66 and 0.34 <= v <= 0.78)
    return front or back


def close_shape(u, v):
    return (near_segment(u, v, (0.25, 0.25), (0.75, 0.75), 0.035)
            or near_segment(u, v, (0.75, 0.25), (0.25, 0.75), 0.035))


def home_shape(u, v):
    """A house: a roof of two strokes over a body with a door, in a 2:3 tile."""
    roof = (near_segment(u, v, (0.12, 0.50), (0.50, 0.30), 0.05)
            or near_segment(u, v, (0.50, 0.30), (0.88, 0.50), 0.05))
    body = outline(u, v, 0.24, 0.48, 0.76, 0.72, 0.07)
    door = 0.43 <= u <= 0.57 and 0.58 <= v <= 0.72
    return roof or body or door


def main():
    icons = os.path.join(HERE, "icons")
    os.makedirs(icons, exist_ok=True)
    images = [(size, png(size, size, icon_pixel(size))) for size in (16, 32, 64, 256)]
    with open(os.path.join(icons, "pagemoor_icon.ico"), "wb") as out:
        out.write(ico(images))

    # The title bar's buttons, each drawn at 16 and 32 pixels.
    buttons = {"menu": menu_shape, "mini": minimise_shape, "max": maximise_shape,
               "restore": restore_shape, "close": close_shape}
    for name, shape in buttons.items():
        for size in (16, 32):
            with open(os.path.join(HERE, "%s-%d.png" % (name, size)), "wb") as out:
                out.write(png(size, size, covered(size, size, shape, GLYPH)))
    with open(os.path.join(HERE, "home_btn_icon2.png"), "wb") as out:
        out.write(png(40, 60, covered(40, 60, home_shape, GLYPH)))


if __name__ == "__main__":
    main()
