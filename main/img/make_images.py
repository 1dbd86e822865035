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


def close_pixel(x, y):
    """A dark grey cross of two antialiased strokes, 8 pixels across, for a tab's close button."""
    cx = cy = 7.5
    dx, dy = x - cx, y - cy
    if max(abs(dx), abs(dy)) > 4.5:
        return (0, 0, 0, 0)
    distance = min(abs(dx - dy), abs(dx + dy)) / 2 ** 0.5
    alpha = max(0.0, min(1.0, 1.2 - distance))
    return (72, 80, 86, int(round(alpha * 255)))


def main():
    icons = os.path.join(HERE, "icons")
    os.makedirs(icons, exist_ok=True)
    images = [(size, png(size, size, icon_pixel(size))) for size in (16, 32, 64)]
    with open(os.path.join(icons, "pagemoor_icon.ico"), "wb") as out:
        out.write(ico(images))
    with open(os.path.join(HERE, "close-16.png"), "wb") as out:
        out.write(png(16, 16, close_pixel))


if __name__ == "__main__":
    main()
