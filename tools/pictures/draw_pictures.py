#!/usr/bin/env python3
"""Draws the program's small pictures and writes them as XPM (one character per pixel).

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


def write_xpm(path, name, pixels):
    h, w = len(pixels), len(pixels[0])
    colours = sorted({p for row in pixels for p in row if p is not None})
    transparent = any(p is None for row in pixels for p in row)
    symbols = {}
    lines = []
    idx = 0
    if transparent:
        symbols[None] = CHARS[idx]
        lines.append(f'"{CHARS[idx]} c None",')
        idx += 1
    for c in colours:
        symbols[c] = CHARS[idx]
        lines.append('"%s c #%02X%02X%02X",' % (CHARS[idx], *c))
        idx += 1
    with open(path, "w") as f:
        f.write("/* XPM */\n")
        f.write(f"static const char* const {name}[] = {{\n")
        f.write(f'"{w} {h} {len(symbols)} 1",\n')
        f.write("\n".join(lines) + "\n")
        rows = ['"' + "".join(symbols[p] for p in row) + '"' for row in pixels]
        f.write(",\n".join(rows) + "\n};\n")
    return len(symbols)


def lamp(filled):
    w = h = 30
    cx = cy = 15.0
    r_out, r_in = 13.5, 11.0
    half = 1.1  # half width of the cross strokes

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
                shade = ((x - 8) + (y - 8)) / 40.0
                body = mix((255, 250, 120), (235, 170, 0), max(0.0, min(1.0, shade)))
                # edge pixels fade towards white where the disc only partly covers them
                body = mix((255, 255, 255), body, d)
                row.append(mix(body, (0, 0, 0), k))
            else:
                row.append((0, 0, 0) if k >= 0.5 else None)
        pixels.append(row)
    return pixels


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


if __name__ == "__main__":
    main()
