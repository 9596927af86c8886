#!/usr/bin/env python3
"""Draws the program's small pictures and writes them as XPM (one character per pixel, two
for the logo, whose 250 colours do not fit in one).

Run once after changing a drawing; the .xpm files it writes are committed and compiled in:
    python3 tools/pictures/draw_pictures.py src/resources
"""
import math
import sys

CHARS = [chr(c) for c in range(33, 127) if chr(c) not in '"\\']  # 92 symbols
SS = 4  # supersampling per axis


def coverage(w, h, inside, ss=SS):
    """Fraction of each pixel covered by the shape `inside(x, y)` (pixel units)."""
    out = [[0.0] * w for _ in range(h)]
    for y in range(h):
        for x in range(w):
            n = 0
            for sy in range(ss):
                for sx in range(ss):
                    if inside(x + (sx + 0.5) / ss, y + (sy + 0.5) / ss):
                        n += 1
            out[y][x] = n / (ss * ss)
    return out


def mix(a, b, t):
    return tuple(round(a[i] + (b[i] - a[i]) * t) for i in range(3))


def reduce_palette(pixels, target):
    """Merge the two nearest colours until `target` remain (deterministic)."""
    colours = sorted({p for row in pixels for p in row if p is not None})
    mapping = {c: c for c in colours}
    while len(colours) > target:
        best = None
        for i in range(len(colours)):
            for j in range(i + 1, len(colours)):
                d = sum((colours[i][k] - colours[j][k]) ** 2 for k in range(3))
                if best is None or d < best[0]:
                    best = (d, i, j)
        _, i, j = best
        keep, drop = colours[i], colours[j]
        for c, m in mapping.items():
            if m == drop:
                mapping[c] = keep
        colours.pop(j)
    return [[None if p is None else mapping[p] for p in row] for row in pixels]


def symbol(index, cpp):
    """The `index`-th pixel symbol of `cpp` characters."""
    if cpp == 1:
        return CHARS[index]
    if cpp == 2:
        return CHARS[index // len(CHARS)] + CHARS[index % len(CHARS)]
    raise ValueError("1 or 2 characters per pixel")


def write_xpm(path, name, pixels, cpp=1):
    h, w = len(pixels), len(pixels[0])
    colours = sorted({p for row in pixels for p in row if p is not None})
    transparent = any(p is None for row in pixels for p in row)
    if len(colours) + transparent > len(CHARS) ** cpp:
        raise ValueError(f"{name}: too many colours for {cpp} character(s) per pixel")
    symbols = {}
    lines = []
    idx = 0
    if transparent:
        symbols[None] = symbol(idx, cpp)
        lines.append(f'"{symbols[None]} c None",')
        idx += 1
    for c in colours:
        symbols[c] = symbol(idx, cpp)
        lines.append('"%s c #%02X%02X%02X",' % (symbols[c], *c))
        idx += 1
    with open(path, "w") as f:
        f.write("/* XPM */\n")
        f.write(f"static const char* const {name}[] = {{\n")
        f.write(f'"{w} {h} {len(symbols)} {cpp}",\n')
        f.write("\n".join(lines) + "\n")
        rows = ['"' + "".join(symbols[p] for p in row) + '"' for row in pixels]
        f.write(",\n".join(rows) + "\n};\n")
    return len(symbols)


def lamp(filled, size=30):
    """The lamp drawn on a `size` x `size` grid; every length is one of the 30-pixel drawing
    times size / 30, so the larger ones are the same picture with more detail."""
    s = size / 30
    w = h = size
    cx = cy = 15.0 * s
    r_out, r_in = 13.5 * s, 11.0 * s
    half = 1.1 * s  # half width of the cross strokes

    def ring(x, y):
        d = math.hypot(x - cx, y - cy)
        return r_in <= d <= r_out

    def cross(x, y):
        if math.hypot(x - cx, y - cy) > r_in:
            return False
        u, v = x - cx, y - cy
        return abs(u - v) / math.sqrt(2) <= half or abs(u + v) / math.sqrt(2) <= half

    def disc(x, y):
        return math.hypot(x - cx, y - cy) <= r_out

    ring_c = coverage(w, h, lambda x, y: ring(x, y) or cross(x, y))
    disc_c = coverage(w, h, disc)
    pixels = []
    for y in range(h):
        row = []
        for x in range(w):
            k, d = ring_c[y][x], disc_c[y][x]
            if filled:
                if d == 0:
                    row.append(None)
                    continue
                # yellow, lit from the upper left, shaded to orange at the lower right
                shade = ((x - 8 * s) + (y - 8 * s)) / (40.0 * s)
                body = mix((255, 250, 120), (235, 170, 0), max(0.0, min(1.0, shade)))
                # edge pixels fade towards white where the disc only partly covers them
                body = mix((255, 255, 255), body, d)
                row.append(mix(body, (0, 0, 0), k))
            else:
                row.append((0, 0, 0) if k >= 0.5 else None)
        pixels.append(row)
    return pixels


# Stroke glyphs of the logo's lettering: polylines in a unit box (x right, y down).
GLYPHS = {
    "V": [[(0, 0), (0.5, 1), (1, 0)]],
    "O": [[(0.5 + 0.5 * math.sin(2 * math.pi * k / 24), 0.5 - 0.5 * math.cos(2 * math.pi * k / 24))
           for k in range(25)]],
    "R": [[(0, 1), (0, 0), (0.62, 0), (0.86, 0.07), (0.96, 0.25), (0.86, 0.43), (0.62, 0.5), (0, 0.5)],
          [(0.5, 0.5), (1, 1)]],
    "N": [[(0, 1), (0, 0), (1, 1), (1, 0)]],
    "E": [[(1, 0), (0, 0), (0, 1), (1, 1)], [(0, 0.5), (0.8, 0.5)]],
    "L": [[(0, 0), (0, 1), (1, 1)]],
    "T": [[(0, 0), (1, 0)], [(0.5, 0), (0.5, 1)]],
}


def segment_distance(x, y, a, b):
    ax, ay = a
    bx, by = b
    dx, dy = bx - ax, by - ay
    t = ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)
    t = max(0.0, min(1.0, t))
    return math.hypot(x - (ax + t * dx), y - (ay + t * dy))


def lettering(text, left, top, width, height, gap, half):
    """Segments of `text` set in GLYPHS, each glyph `width` x `height` pixels."""
    segments = []
    for n, ch in enumerate(text):
        x0 = left + n * (width + gap)
        for line in GLYPHS[ch]:
            pts = [(x0 + half + u * (width - 2 * half), top + half + v * (height - 2 * half)) for u, v in line]
            segments += list(zip(pts, pts[1:]))
    return segments


def logo(size=120):
    """The maker's mark: a disc shading from blue to green with a white V cut into it and a
    thin white ring inside its edge, over the name VORNELT in dark blue. Drawn on a `size`
    grid: every length is one of the 120-pixel drawing times size / 120."""
    s = size / 120
    w = h = size
    white, blue, green, navy = (255, 255, 255), (16, 84, 196), (30, 168, 84), (18, 46, 104)
    cx, cy, r = 60.0 * s, 44.0 * s, 38.0 * s
    v_half = 6.0 * s
    v_arms = [((44.0 * s, 24.0 * s), (60.0 * s, 64.0 * s)), ((76.0 * s, 24.0 * s), (60.0 * s, 64.0 * s))]

    def disc(x, y):
        return math.hypot(x - cx, y - cy) <= r

    def cut(x, y):
        d = math.hypot(x - cx, y - cy)
        if 32.0 * s <= d <= 34.0 * s:
            return True
        return any(segment_distance(x, y, a, b) <= v_half for a, b in v_arms)

    text = lettering("VORNELT", 12 * s, 92 * s, 10.5 * s, 16 * s, 3.5 * s, 1.35 * s)

    def letters(x, y):
        if not (10 * s <= x <= 110 * s and 90 * s <= y <= 110 * s):
            return False
        return any(segment_distance(x, y, a, b) <= 1.35 * s for a, b in text)

    disc_c = coverage(w, h, disc)
    cut_c = coverage(w, h, cut)
    text_c = coverage(w, h, letters)
    pixels = []
    for y in range(h):
        row = []
        for x in range(w):
            # blue at the upper left, green at the lower right, lit a little from above
            t = max(0.0, min(1.0, ((x - cx) + (y - cy)) / (2.4 * r) + 0.5))
            body = mix(blue, green, t)
            light = max(0.0, 1.0 - math.hypot(x - cx + 12 * s, y - cy + 14 * s) / (30.0 * s)) * 0.35
            body = mix(body, white, light)
            c = mix(white, body, disc_c[y][x] * (1.0 - cut_c[y][x]))
            row.append(mix(c, navy, text_c[y][x]))
        pixels.append(row)
    return pixels


def quantise(pixels, at_least):
    """Coarsest even channel step that still leaves `at_least` colours, so that the nearest-pair
    merging of reduce_palette has few enough colours to be quick. Transparent pixels stay."""
    for step in (16, 14, 12, 10, 8, 6, 4, 2, 1):
        out = [[None if p is None else tuple(min(255, round(v / step) * step) for v in p) for p in row]
               for row in pixels]
        if len({p for row in out for p in row if p is not None}) >= at_least:
            return out
    raise ValueError("picture has too few colours")


def icon():
    w, h = 251, 252
    white, yellow, orange = (255, 255, 255), (255, 214, 10), (242, 118, 0)
    levels = 64  # reduced below to 17 blends of yellow and orange, plus white: 18 colours

    def border(x, y):
        return (6 <= x < w - 6 and 6 <= y < h - 6) and not (22 <= x < w - 22 and 22 <= y < h - 22)

    def four(x, y):
        # stem
        if 150 <= x <= 182 and 45 <= y <= 210:
            return True
        # crossbar
        if 62 <= x <= 200 and 148 <= y <= 176:
            return True
        # diagonal from the top of the stem down to the left end of the crossbar
        ax, ay, bx, by = 166, 45, 62, 162
        t = ((x - ax) * (bx - ax) + (y - ay) * (by - ay)) / ((bx - ax) ** 2 + (by - ay) ** 2)
        if 0 <= t <= 1:
            px, py = ax + t * (bx - ax), ay + t * (by - ay)
            return math.hypot(x - px, y - py) <= 17
        return False

    cov = coverage(w, h, lambda x, y: border(x, y) or four(x, y), ss=8)
    pixels = []
    for y in range(h):
        row = []
        for x in range(w):
            if not (6 <= x < w - 6 and 6 <= y < h - 6):
                row.append(white)
            else:
                q = round(cov[y][x] * levels) / levels
                row.append(mix(yellow, orange, q))
        pixels.append(row)
    return pixels


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "src/resources"
    on = reduce_palette(lamp(True), 90)  # + transparent = 91
    print("coil_on", write_xpm(f"{out}/coil_on.xpm", "Coil_On_Xpm", on))
    print("coil_off", write_xpm(f"{out}/coil_off.xpm", "Coil_Off_Xpm", lamp(False)))
    print("window_icon", write_xpm(f"{out}/window_icon.xpm", "Window_Icon_Xpm", reduce_palette(icon(), 18)))
    print("logo", write_xpm(f"{out}/logo.xpm", "Logo_Xpm", reduce_palette(quantise(logo(), 250), 250), cpp=2))
    # Larger screens: the same drawings at two and four times the size, so the window scales
    # them down (smoothly) instead of enlarging the small ones into blocks.
    for size in (60, 120):
        on = reduce_palette(quantise(lamp(True, size), 90), 90)
        print(f"coil_on_{size}", write_xpm(f"{out}/coil_on_{size}.xpm", f"Coil_On_{size}_Xpm", on))
        print(f"coil_off_{size}", write_xpm(f"{out}/coil_off_{size}.xpm", f"Coil_Off_{size}_Xpm",
                                            lamp(False, size)))
    print("logo_240", write_xpm(f"{out}/logo_240.xpm", "Logo_240_Xpm",
                                reduce_palette(quantise(logo(240), 250), 250), cpp=2))


if __name__ == "__main__":
    main()
