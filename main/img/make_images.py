#!/usr/bin/python3
"""Writes the program's images (drawn here, not taken from anywhere).

Uses only the standard library. Run it again after changing a drawing; its output is
committed beside it.
"""
import math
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


def card_lines(lengths, first=0.42, step=0.12, left=0.32):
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
    "pdf": document_icon((220, 38, 38, 255), card_lines((0.36, 0.36, 0.24))),
    "pst": [(envelope_shape, (37, 99, 235, 255)), (envelope_flap, WHITE)],
    "winmail": [(envelope_shape, (234, 88, 12, 255)), (envelope_flap, WHITE),
                (lambda u, v: (u - 0.78) ** 2 + (v - 0.70) ** 2 <= 0.14 ** 2, (124, 45, 18, 255)),
                (lambda u, v: abs(((u - 0.78) ** 2 + (v - 0.70) ** 2) ** 0.5 - 0.07) <= 0.025, WHITE)],
    "djvu": document_icon((124, 58, 237, 255), landscape),
    "xps": document_icon((13, 148, 136, 255), grid_squares),
    "visio": [(flowchart, (29, 78, 216, 255))],
    "wpd": document_icon((30, 64, 175, 255), card_lines((0.36, 0.28, 0.36, 0.20), first=0.38, step=0.11)),
    "dxf": [(drafting, (22, 163, 74, 255))],
}

# The viewer page's toolbar pictures. Each is drawn at the size its button shows it (the page's
# style sheet stretches it over the button, so drawing at that size keeps it sharp), in three
# states: normal, hovered or checked, and disabled (the colour of the page's disabled labels).
TOOL_NORMAL = (70, 70, 70, 255)
TOOL_ACTIVE = (42, 101, 217, 255)
TOOL_DISABLED = (200, 200, 200, 255)
TOOL_HEIGHT = 24
STROKE = 0.04


def in_box(u, v, left, top, right, bottom):
    return left <= u <= right and top <= v <= bottom


def ring(u, v, cx, cy, radius, width):
    d = math.hypot(u - cx, v - cy)
    return radius - width <= d <= radius + width


def triangle(u, v, a, b, c):
    """Whether (u, v) lies inside the triangle a, b, c."""
    def side(p, q):
        return (q[0] - p[0]) * (v - p[1]) - (q[1] - p[1]) * (u - p[0])
    d1, d2, d3 = side(a, b), side(b, c), side(c, a)
    return not ((d1 < 0 or d2 < 0 or d3 < 0) and (d1 > 0 or d2 > 0 or d3 > 0))


def page_outline(u, v, left, top, right, bottom):
    return outline(u, v, left, top, right, bottom, 2 * STROKE)


def mirrored(shape):
    return lambda u, v: shape(1.0 - u, v)


def view_shape(panel_filled):
    """A window with a side panel on its left: open (filled) or closed (outlined)."""
    def shape(u, v):
        frame = outline(u, v, 0.14, 0.20, 0.86, 0.80, 2 * STROKE)
        divider = abs(u - 0.40) <= STROKE and 0.20 <= v <= 0.80
        panel = panel_filled and in_box(u, v, 0.14, 0.20, 0.40, 0.80)
        lines = (not panel_filled) and 0.20 <= u <= 0.34 and any(abs(v - y) <= STROKE * 0.8
                                                                  for y in (0.36, 0.50, 0.64))
        return frame or divider or panel or lines
    return shape


def text_lines(u, v, left, right, rows):
    return left <= u <= right and any(abs(v - y) <= STROKE * 0.8 for y in rows)


def two_pages_shape(u, v):
    return (page_outline(u, v, 0.08, 0.20, 0.46, 0.80) or page_outline(u, v, 0.54, 0.20, 0.92, 0.80)
            or text_lines(u, v, 0.17, 0.37, (0.38, 0.50, 0.62))
            or text_lines(u, v, 0.63, 0.83, (0.38, 0.50, 0.62)))


def page_by_page_shape(u, v):
    """One page between the edges of its neighbours: a page at a time."""
    page = page_outline(u, v, 0.28, 0.24, 0.72, 0.76) or text_lines(u, v, 0.37, 0.63, (0.42, 0.54))
    neighbours = 0.28 <= u <= 0.72 and (abs(v - 0.10) <= STROKE or abs(v - 0.90) <= STROKE)
    return page or neighbours


def magnifier(u, v):
    return (ring(u, v, 0.43, 0.43, 0.25, STROKE)
            or near_segment(u, v, (0.62, 0.62), (0.84, 0.84), 1.7 * STROKE))


def zoom_out_shape(u, v):
    return magnifier(u, v) or (0.32 <= u <= 0.54 and abs(v - 0.43) <= STROKE)


def zoom_in_shape(u, v):
    return zoom_out_shape(u, v) or (0.32 <= v <= 0.54 and abs(u - 0.43) <= STROKE)


def actual_size_shape(u, v):
    """A frame holding 1:1."""
    frame = outline(u, v, 0.08, 0.22, 0.92, 0.78, 2 * STROKE)

    def one(x):
        return (abs(u - x) <= STROKE and 0.34 <= v <= 0.66) or near_segment(u, v, (x, 0.34), (x - 0.08, 0.41), STROKE)
    colon = any(math.hypot(u - 0.50, v - y) <= 1.3 * STROKE for y in (0.43, 0.58))
    return frame or one(0.34) or one(0.72) or colon


def fit_width_shape(u, v):
    """A double arrow between two edges."""
    edges = any(abs(u - x) <= STROKE for x in (0.10, 0.90)) and 0.24 <= v <= 0.76
    shaft = 0.22 <= u <= 0.78 and abs(v - 0.50) <= STROKE
    heads = (triangle(u, v, (0.17, 0.50), (0.36, 0.35), (0.36, 0.65))
             or triangle(u, v, (0.83, 0.50), (0.64, 0.35), (0.64, 0.65)))
    return edges or shaft or heads


def previous_shape(u, v):
    return triangle(u, v, (0.30, 0.50), (0.66, 0.26), (0.66, 0.74))


def first_shape(u, v):
    return (triangle(u, v, (0.36, 0.50), (0.70, 0.26), (0.70, 0.74))
            or (abs(u - 0.28) <= 1.3 * STROKE and 0.26 <= v <= 0.74))


def rotate_arrow(u, v):
    """A counterclockwise arrow over the top: an arc from the right that ends in a head on the left."""
    cx, cy, radius = 0.52, 0.56, 0.36
    angle = math.degrees(math.atan2(cy - v, u - cx))
    arc = ring(u, v, cx, cy, radius, STROKE) and 20 <= angle <= 150
    tip_x = cx + radius * math.cos(math.radians(160))
    tip_y = cy - radius * math.sin(math.radians(160))
    head = triangle(u, v, (tip_x - 0.15, tip_y - 0.12), (tip_x + 0.13, tip_y - 0.10), (tip_x - 0.02, tip_y + 0.16))
    return arc or head


def rotate_all_left_shape(u, v):
    back = page_outline(u, v, 0.46, 0.42, 0.72, 0.78)
    front = page_outline(u, v, 0.34, 0.52, 0.60, 0.90)
    front_area = in_box(u, v, 0.34, 0.52, 0.60, 0.90)
    return rotate_arrow(u, v) or front or (back and not front_area)


def rotate_page_left_shape(u, v):
    return rotate_arrow(u, v) or page_outline(u, v, 0.40, 0.46, 0.66, 0.88)


def bookmark_shape(u, v):
    """A ribbon with a notch at its foot."""
    if not in_box(u, v, 0.30, 0.14, 0.70, 0.86):
        return False
    return v <= 0.66 + (0.86 - 0.66) * abs(u - 0.50) / 0.20


def print_shape(u, v):
    paper_in = page_outline(u, v, 0.30, 0.12, 0.70, 0.38)
    paper_out_area = in_box(u, v, 0.28, 0.56, 0.72, 0.88)
    paper_out = page_outline(u, v, 0.30, 0.58, 0.70, 0.88) or text_lines(u, v, 0.38, 0.62, (0.72,))
    body = outline(u, v, 0.12, 0.36, 0.88, 0.70, 2.2 * STROKE)
    light = math.hypot(u - 0.76, v - 0.47) <= 1.3 * STROKE
    return paper_in or paper_out or light or (body and not paper_out_area)


def save_as_shape(u, v):
    """A diskette: a body with a cut corner, its shutter and its label."""
    inside = in_box(u, v, 0.16, 0.14, 0.84, 0.86) and (u - 0.70) < (v - 0.14)
    hole = in_box(u, v, 0.16 + 2 * STROKE, 0.14 + 2 * STROKE, 0.84 - 2 * STROKE, 0.86 - 2 * STROKE) and \
        (u - 0.70) < (v - 0.14) - 2.8 * STROKE
    shutter = in_box(u, v, 0.32, 0.14, 0.62, 0.36)
    label = page_outline(u, v, 0.30, 0.54, 0.70, 0.86)
    return (inside and not hole) or shutter or label


def extract_image_shape(u, v):
    """A picture with an arrow leaving it towards the bottom right."""
    frame = page_outline(u, v, 0.04, 0.16, 0.70, 0.72)
    hill = triangle(u, v, (0.12, 0.66), (0.32, 0.38), (0.50, 0.66)) or \
        triangle(u, v, (0.38, 0.66), (0.50, 0.50), (0.62, 0.66))
    sun = math.hypot(u - 0.52, v - 0.32) <= 0.06
    gap = in_box(u, v, 0.56, 0.58, 1.0, 1.0)
    arrow = near_segment(u, v, (0.66, 0.66), (0.84, 0.84), 1.2 * STROKE) or \
        triangle(u, v, (0.96, 0.96), (0.66, 0.92), (0.92, 0.66))
    return ((frame or hill or sun) and not gap) or arrow


def tool_picture(width, shape, colour):
    """A toolbar picture of width x TOOL_HEIGHT with shape drawn in the centred square."""
    side = float(TOOL_HEIGHT)
    offset = (width - side) / 2.0

    def inside(u, v):
        return shape((u * width - offset) / side, v)
    return png(width, TOOL_HEIGHT, covered(width, TOOL_HEIGHT, inside, colour))


# Stem, button width and drawing of each toolbar picture with the three states.
TOOL_PICTURES = [
    ("pic_btn_page_two", 34, two_pages_shape),
    ("pic_btn_page_continue", 34, page_by_page_shape),
    ("pic_btn_single_zoom_out", 34, zoom_out_shape),
    ("pic_btn_single_zoom_in", 30, zoom_in_shape),
    ("pic_btn_single_zoom_original", 34, actual_size_shape),
    ("btn_zoom_-single_-stretch_width", 42, fit_width_shape),
    ("pic_btn_first", 30, first_shape),
    ("pic_btn_-previous", 24, previous_shape),
    ("pic_btn_next", 24, mirrored(previous_shape)),
    ("pic_btn_last", 30, mirrored(first_shape)),
    ("pic_btn_grop_rota_left", 34, rotate_all_left_shape),
    ("pic_btn_grop_rota_right", 32, mirrored(rotate_all_left_shape)),
    ("pic_btn_grop_rotateo_left", 32, rotate_page_left_shape),
    ("pic_btn_grop_rotateo_right", 34, mirrored(rotate_page_left_shape)),
    ("pic_btn_bookmark", 42, bookmark_shape),
    ("pic_btn_print", 42, print_shape),
    ("pic_btn_save_as", 34, save_as_shape),
    ("pic_btn_extract_image", 34, extract_image_shape),
]


def document_shape(u, v):
    """A page with a folded corner and text lines, for the empty viewer page."""
    left, top, right, bottom, fold, width = 0.24, 0.10, 0.76, 0.90, 0.16, 0.025
    inside = in_box(u, v, left, top, right, bottom) and (u - (right - fold)) < (v - top)
    hole = in_box(u, v, left + width, top + width, right - width, bottom - width) and \
        (u - (right - fold)) < (v - top) - 1.5 * width
    corner = near_segment(u, v, (right - fold, top), (right - fold, top + fold), width / 2) or \
        near_segment(u, v, (right - fold, top + fold), (right, top + fold), width / 2)
    lines = 0.34 <= u <= 0.66 and any(abs(v - y) <= 0.018 for y in (0.44, 0.56, 0.68))
    short = 0.34 <= u <= 0.52 and abs(v - 0.32) <= 0.018
    return (inside and not hole) or corner or lines or short


def search_shape(u, v):
    return (ring(u, v, 0.42, 0.42, 0.26, 0.055)
            or near_segment(u, v, (0.62, 0.62), (0.86, 0.86), 0.08))


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as out:
        out.write(data)


def write_toolbar_pictures():
    for stem, width, shape in TOOL_PICTURES:
        write(stem + "_n.png", tool_picture(width, shape, TOOL_NORMAL))
        write(stem + "_p.png", tool_picture(width, shape, TOOL_ACTIVE))
        # The one disabled picture whose name has a blank in place of the underscore.
        disabled = stem + ("_n 2.png" if stem == "btn_zoom_-single_-stretch_width" else "_n_2.png")
        write(disabled, tool_picture(width, shape, TOOL_DISABLED))
    # The View button: the side panel closed, open (checked) and closed while disabled.
    write("pic_btn_view2_n.png", tool_picture(42, view_shape(False), TOOL_NORMAL))
    write("pic_btn_view1_n.png", tool_picture(42, view_shape(True), TOOL_ACTIVE))
    write("pic_btn_view2_n_2.png", tool_picture(42, view_shape(False), TOOL_DISABLED))
    write("icons8-document-100.png", png(100, 100, covered(100, 100, document_shape, (150, 172, 210, 255))))
    write("search.png", png(16, 16, covered(16, 16, search_shape, (130, 130, 130, 255))))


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

    write_toolbar_pictures()


if __name__ == "__main__":
    main()
