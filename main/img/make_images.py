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


def layered(size, layers, samples=4):
    """pixel(x, y) of shapes painted in order, each given as (inside(u, v), colour); anti-aliased."""
    def pixel(x, y):
        total = [0.0, 0.0, 0.0, 0.0]
        for i in range(samples):
            for j in range(samples):
                u = (x + (i + 0.5) / samples) / size
                v = (y + (j + 0.5) / samples) / size
                colour = None
                for inside, paint in layers:
                    if inside(u, v):
                        colour = paint
                if colour is not None:
                    alpha = colour[3] / 255.0
                    for k in range(3):
                        total[k] += colour[k] * alpha
                    total[3] += alpha
        if total[3] == 0:
            return (0, 0, 0, 0)
        return (round(total[0] / total[3]), round(total[1] / total[3]), round(total[2] / total[3]),
                round(255 * total[3] / (samples * samples)))
    return pixel


WHITE = (255, 255, 255, 255)


def page_shape(u, v):
    """A sheet with its top-right corner folded over."""
    left, right, top, bottom, fold = 0.22, 0.78, 0.10, 0.90, 0.18
    if not (left <= u <= right and top <= v <= bottom):
        return False
    return not (u > right - fold and v < top + fold and (u - (right - fold)) > (v - top))


def fold_shape(u, v):
    right, top, fold = 0.78, 0.10, 0.18
    return right - fold <= u <= right and top <= v <= top + fold and (u - (right - fold)) <= (v - top)


def text_lines(lengths, first=0.42, step=0.12, left=0.32):
    def inside(u, v):
        for i, length in enumerate(lengths):
            if abs(v - (first + step * i)) <= 0.03 and left <= u <= left + length:
                return True
        return False
    return inside


def envelope_shape(u, v):
    return 0.10 <= u <= 0.90 and 0.22 <= v <= 0.78


def envelope_flap(u, v):
    return (near_segment(u, v, (0.14, 0.27), (0.50, 0.54), 0.035)
            or near_segment(u, v, (0.86, 0.27), (0.50, 0.54), 0.035))


def landscape(u, v):
    """A small picture: a sun over a hill."""
    sun = (u - 0.60) ** 2 + (v - 0.40) ** 2 <= 0.06 ** 2
    hill = 0.30 <= u <= 0.70 and v <= 0.78 and v >= 0.78 - (0.20 - abs(u - 0.45) * 0.9)
    return sun or hill


def grid_squares(u, v):
    for left in (0.32, 0.52):
        for top in (0.40, 0.60):
            if left <= u <= left + 0.16 and top <= v <= top + 0.14:
                return True
    return False


def flowchart(u, v):
    boxes = ((0.36, 0.10, 0.64, 0.30), (0.10, 0.62, 0.38, 0.82), (0.62, 0.62, 0.90, 0.82))
    if any(l <= u <= r and t <= v <= b for l, t, r, b in boxes):
        return True
    return (near_segment(u, v, (0.50, 0.30), (0.50, 0.46), 0.03)
            or near_segment(u, v, (0.24, 0.46), (0.76, 0.46), 0.03)
            or near_segment(u, v, (0.24, 0.46), (0.24, 0.62), 0.03)
            or near_segment(u, v, (0.76, 0.46), (0.76, 0.62), 0.03))


def drafting(u, v):
    """A set square with a circle: a drawing's outlines."""
    triangle = (near_segment(u, v, (0.14, 0.84), (0.86, 0.84), 0.04)
                or near_segment(u, v, (0.14, 0.84), (0.14, 0.20), 0.04)
                or near_segment(u, v, (0.14, 0.20), (0.86, 0.84), 0.04))
    ring = abs(((u - 0.66) ** 2 + (v - 0.32) ** 2) ** 0.5 - 0.17) <= 0.04
    return triangle or ring


def document_icon(colour, glyph):
    darker = tuple(int(c * 0.7) for c in colour[:3]) + (255,)
    return [(page_shape, colour), (fold_shape, darker), (glyph, WHITE)]


# One icon per module of the catalogue, shown on its home card.
MODULE_ICONS = {
    "pdf": document_icon((220, 38, 38, 255), text_lines((0.36, 0.36, 0.24))),
    "pst": [(envelope_shape, (37, 99, 235, 255)), (envelope_flap, WHITE)],
    "winmail": [(envelope_shape, (234, 88, 12, 255)), (envelope_flap, WHITE),
                (lambda u, v: (u - 0.78) ** 2 + (v - 0.70) ** 2 <= 0.14 ** 2, (124, 45, 18, 255)),
                (lambda u, v: abs(((u - 0.78) ** 2 + (v - 0.70) ** 2) ** 0.5 - 0.07) <= 0.025, WHITE)],
    "djvu": document_icon((124, 58, 237, 255), landscape),
    "xps": document_icon((13, 148, 136, 255), grid_squares),
    "visio": [(flowchart, (29, 78, 216, 255))],
    "wpd": document_icon((30, 64, 175, 255), text_lines((0.36, 0.28, 0.36, 0.20), first=0.38, step=0.11)),
    "dxf": [(drafting, (22, 163, 74, 255))],
}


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
    # Drawn at twice the 40-pixel size a card shows them at, for high-density screens.
    for module_id, layers in MODULE_ICONS.items():
        with open(os.path.join(HERE, "%s_btn_icon.png" % module_id), "wb") as out:
            out.write(png(80, 80, layered(80, layers)))


if __name__ == "__main__":
    main()
