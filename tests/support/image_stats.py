"""Pictures the program tests take of the running game, and statistics over
their regions.

Reads the game's own F12 screenshots (uncompressed TGA, 24 or 32 bits, either
row order) and X captures made with xwd (ZPixmap of any byte order, pixel
size and line padding, as its header says). Regions are given in the game's
1024 x 768 virtual screen and scaled to the picture, so a client area that
the window frame clipped (1024 x 745 on a 1024 x 768 display) still maps the
same places. Tests compare regions by these statistics, never by exact
pixels.

As a program: image_stats.py FILE [X0 Y0 X1 Y1] prints the size and the
statistics of the region (the whole picture when none is given);
image_stats.py FILE menu prints the menu's rows and selection;
image_stats.py FILE play, image_stats.py FILE intro,
image_stats.py FILE level-completed and
image_stats.py BEFORE moved AFTER check a played level, a level's intro
page, the page after a won level and a move in a level, and image_stats.py A same-text B X0 Y0 X1 Y1
that a rectangle shows the same menu text on two pictures (exit status 0
when they hold).
"""

import struct
import sys


class Image:
    def __init__(self, width, height, rows):
        # rows[y] is a bytes object of width * 3 bytes, r g b, top row first.
        self.width, self.height, self.rows = width, height, rows

    def pixel(self, x, y):
        row = self.rows[y]
        return row[x * 3], row[x * 3 + 1], row[x * 3 + 2]

    def box(self, x0, y0, x1, y1):
        """A virtual-screen rectangle as pixel bounds inside the picture."""
        sx, sy = self.width / 1024.0, self.height / 768.0
        bx0 = max(0, min(self.width, int(x0 * sx)))
        bx1 = max(0, min(self.width, int(x1 * sx)))
        by0 = max(0, min(self.height, int(y0 * sy)))
        by1 = max(0, min(self.height, int(y1 * sy)))
        return bx0, by0, bx1, by1

    def pixels(self, x0, y0, x1, y1, step=2):
        bx0, by0, bx1, by1 = self.box(x0, y0, x1, y1)
        for y in range(by0, by1, step):
            row = self.rows[y]
            for x in range(bx0, bx1, step):
                yield row[x * 3], row[x * 3 + 1], row[x * 3 + 2]


def _check(condition, what):
    if not condition:
        raise ValueError(what)


def read_tga(data):
    _check(len(data) >= 18, "TGA shorter than its header")
    id_length, colour_map, kind = data[0], data[1], data[2]
    width, height = struct.unpack_from("<HH", data, 12)
    bpp, descriptor = data[16], data[17]
    _check(kind == 2 and colour_map == 0, "not an uncompressed true-colour TGA")
    _check(bpp in (24, 32), "TGA pixel size %d" % bpp)
    size = bpp // 8
    start = 18 + id_length
    _check(start + width * height * size <= len(data), "TGA pixels cut short")
    top_first = descriptor & 0x20
    rows = []
    for y in range(height):
        stored = y if top_first else height - 1 - y
        o = start + stored * width * size
        line = data[o : o + width * size]
        rgb = bytearray(width * 3)
        rgb[0::3] = line[2::size]
        rgb[1::3] = line[1::size]
        rgb[2::3] = line[0::size]
        rows.append(bytes(rgb))
    return Image(width, height, rows)


def _shift(mask):
    s = 0
    while mask and not mask & 1:
        mask >>= 1
        s += 1
    return s, mask


def read_xwd(data):
    _check(len(data) >= 100, "XWD shorter than its header")
    # The header is written most significant byte first whatever the host.
    h = struct.unpack_from(">25I", data, 0)
    header_size, version, pixmap_format = h[0], h[1], h[2]
    width, height, byte_order = h[4], h[5], h[7]
    bits, line = h[11], h[12]
    masks = h[14], h[15], h[16]
    ncolors = h[19]
    _check(version == 7 and pixmap_format == 2, "not a ZPixmap XWD file")
    _check(bits in (16, 24, 32) and bits // 8 * width <= line, "XWD pixel size %d" % bits)
    start = header_size + ncolors * 12
    _check(start + line * height <= len(data), "XWD pixels cut short")
    size = bits // 8
    big = byte_order == 1
    shifts = [_shift(m) for m in masks]
    rows = []
    for y in range(height):
        o = start + y * line
        rgb = bytearray(width * 3)
        if size >= 3 and masks == (0xFF0000, 0xFF00, 0xFF):
            # The usual true-colour layout: bytes can be picked directly.
            seg = data[o : o + width * size]
            if big:
                first = size - 3
                rgb[0::3], rgb[1::3], rgb[2::3] = seg[first::size], seg[first + 1 :: size], seg[first + 2 :: size]
            else:
                rgb[0::3], rgb[1::3], rgb[2::3] = seg[2::size], seg[1::size], seg[0::size]
        else:
            for x in range(width):
                b = data[o + x * size : o + x * size + size]
                v = int.from_bytes(b, "big" if big else "little")
                for c, (s, m) in enumerate(shifts):
                    rgb[x * 3 + c] = ((v >> s) & m) * 255 // m if m else 0
        rows.append(bytes(rgb))
    return Image(width, height, rows)


def load(path):
    data = open(path, "rb").read()
    if len(data) >= 8 and struct.unpack_from(">I", data, 4)[0] == 7 and struct.unpack_from(">I", data, 8)[0] == 2:
        return read_xwd(data)
    return read_tga(data)


def luminance(p):
    return (p[0] * 299 + p[1] * 587 + p[2] * 114) // 1000


def stats(image, x0, y0, x1, y1, step=2):
    """Mean colour, luminance spread and the shares of dark and bright
    pixels of a virtual-screen rectangle."""
    n = 0
    sr = sg = sb = 0
    lums = []
    for p in image.pixels(x0, y0, x1, y1, step):
        n += 1
        sr += p[0]
        sg += p[1]
        sb += p[2]
        lums.append(luminance(p))
    _check(n > 0, "empty region")
    mean = sum(lums) / n
    var = sum((v - mean) ** 2 for v in lums) / n
    return {
        "n": n,
        "mean": (sr / n, sg / n, sb / n),
        "lum": mean,
        "std": var**0.5,
        "dark": sum(1 for v in lums if v < 16) / n,
        "bright": sum(1 for v in lums if v > 96) / n,
    }


def near(p, colour, tolerance):
    """Whether pixel p is within tolerance per channel of 0xRRGGBB."""
    return (
        abs(p[0] - (colour >> 16 & 255)) <= tolerance
        and abs(p[1] - (colour >> 8 & 255)) <= tolerance
        and abs(p[2] - (colour & 255)) <= tolerance
    )


def count(image, x0, y0, x1, y1, test, step=1):
    """How many pixels of the rectangle pass test(r, g, b)."""
    return sum(1 for p in image.pixels(x0, y0, x1, y1, step) if test(*p))


def difference(a, b, x0, y0, x1, y1, step=2, threshold=24):
    """Share of the rectangle's pixels whose luminance differs by more than
    threshold between two pictures of the same size."""
    _check((a.width, a.height) == (b.width, b.height), "pictures of different sizes")
    n = changed = 0
    for pa, pb in zip(a.pixels(x0, y0, x1, y1, step), b.pixels(x0, y0, x1, y1, step)):
        n += 1
        if abs(luminance(pa) - luminance(pb)) > threshold:
            changed += 1
    _check(n > 0, "empty region")
    return changed / n


def describe(s):
    r, g, b = s["mean"]
    return "mean rgb %.0f %.0f %.0f lum %.1f std %.1f dark %.2f bright %.2f" % (
        r,
        g,
        b,
        s["lum"],
        s["std"],
        s["dark"],
        s["bright"],
    )


MENU_SELECTED = lambda r, g, b: g >= 200 and r <= 80 and b <= 80
# The unselected items' grey is neutral; the scene behind the menu has
# greyish pixels too, but tinted.
MENU_UNSELECTED = lambda r, g, b: (
    abs(r - 0x70) <= 8 and abs(g - 0x70) <= 8 and abs(b - 0x70) <= 8 and max(r, g, b) - min(r, g, b) <= 2
)


# A row waiting for a typed name, and the page titles.
MENU_RED = lambda r, g, b: r >= 200 and g <= 80 and b <= 80
TITLE_YELLOW = lambda r, g, b: r >= 220 and g >= 220 and b <= 60


def text_mask(image, x0, y0, x1, y1):
    """The pixels of menu text in any of the menu's colours in a
    virtual-screen rectangle, as a set of picture (x, y)."""
    bx0, by0, bx1, by1 = image.box(x0, y0, x1, y1)
    out = set()
    for y in range(by0, by1):
        row = image.rows[y]
        for x in range(bx0, bx1):
            p = row[x * 3], row[x * 3 + 1], row[x * 3 + 2]
            if MENU_SELECTED(*p) or MENU_UNSELECTED(*p) or MENU_RED(*p):
                out.add((x, y))
    return out


def text_profile(image, x0, y0, x1, y1, bins=80):
    """Which of BINS equal slices of a text line's width hold text: the line's
    columns with menu text between its first and last, resampled, so that
    the profile does not change with the line's scale."""
    xs = sorted({x for x, _ in text_mask(image, x0, y0, x1, y1)})
    if len(xs) < 20:
        return None
    first, width = xs[0], xs[-1] - xs[0] + 1
    profile = [False] * bins
    for x in xs:
        profile[min(bins - 1, (x - first) * bins // width)] = True
    return profile


def same_text(a, b, x0, y0, x1, y1):
    """Whether a one-line rectangle holds the same text on both pictures,
    whatever its colour and its scale (menu lines sway): the column profiles
    of the two agree in at least 90 per cent of their slices."""
    pa, pb = text_profile(a, x0, y0, x1, y1), text_profile(b, x0, y0, x1, y1)
    if pa is None or pb is None:
        print("same text: no text line found")
        return False
    share = sum(1 for u, v in zip(pa, pb) if u == v) / len(pa)
    print("same text: %.3f of the column profile agrees" % share)
    return share >= 0.9


def pieces(image, x0, y0, x1, y1, test, left=False):
    """The connected pieces (8 neighbours) of the pixels that pass
    test(r, g, b) in a virtual-screen rectangle, as (width, height, pixels)
    in picture pixels, with LEFT (width, height, pixels, left column)."""
    bx0, by0, bx1, by1 = image.box(x0, y0, x1, y1)
    lit = set()
    for y in range(by0, by1):
        row = image.rows[y]
        for x in range(bx0, bx1):
            if test(row[x * 3], row[x * 3 + 1], row[x * 3 + 2]):
                lit.add((x, y))
    found = []
    while lit:
        todo = [lit.pop()]
        xs, ys = [], []
        while todo:
            x, y = todo.pop()
            xs.append(x)
            ys.append(y)
            for n in ((x + dx, y + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1)):
                if n in lit:
                    lit.remove(n)
                    todo.append(n)
        piece = (max(xs) - min(xs) + 1, max(ys) - min(ys) + 1, len(xs))
        found.append(piece + (min(xs),) if left else piece)
    return found


def entry_length(image, x0, y0, x1, y1, width=20, test=MENU_RED):
    """How many characters an entry in the rectangle shows in the colour
    test(r, g, b) (a name entry's red row, the Password page's selected
    field), or None where nothing of it is seen: the entry shows its text,
    then '-' up to WIDTH characters, so each dash (a flat piece, at least
    twice as wide as high) is a character not typed."""
    found = pieces(image, x0, y0, x1, y1, test)
    if sum(p[2] for p in found) < 40:
        return None
    dashes = sum(1 for w, h, _ in found if w >= 4 and w >= 2 * h)
    return width - dashes


def volume_place(image, x0, y0, x1, y1):
    """The place (0 to 10) of the '+' on a volume row of the Options page
    ("Music" or "Sound", then '-' with one '+' at the volume's tens: eleven
    places) in the rectangle, or None where the row cannot be read (a fade
    between two texts, another page): its dashes are its flat pieces, at
    least twice as wide as high, ten of them, and the '+' is the last piece
    of the row that is not flat, so the dashes right of it are the places
    after it."""
    text = lambda r, g, b: MENU_SELECTED(r, g, b) or MENU_UNSELECTED(r, g, b)
    found = [p for p in pieces(image, x0, y0, x1, y1, text, left=True) if p[2] >= 4]
    flat = lambda p: p[0] >= 4 and p[0] >= 2 * p[1]
    dashes = [p for p in found if flat(p)]
    tall = [p for p in found if not flat(p)]
    if len(dashes) != 10 or not tall:
        return None
    plus = max(tall, key=lambda p: p[3])
    return 10 - sum(1 for p in dashes if p[3] > plus[3])


def menu_rows(image, x0=250, y0=150, x1=774, y1=700):
    """The text rows of a menu page, top to bottom, as [top, bottom,
    selected pixels, unselected pixels] in picture rows (every second column
    counted): pixel rows holding menu text (the selected item's green or the
    others' grey, at least 3 pixels: single stray pixels of the scene would
    join neighbouring items into one band) grouped with gaps of at most 4
    rows."""
    bx0, by0, bx1, by1 = image.box(x0, y0, x1, y1)
    bands = []
    for y in range(by0, by1):
        row = image.rows[y]
        sel = uns = 0
        for x in range(bx0, bx1, 2):
            r, g, b = row[x * 3], row[x * 3 + 1], row[x * 3 + 2]
            if MENU_SELECTED(r, g, b):
                sel += 1
            elif MENU_UNSELECTED(r, g, b):
                uns += 1
        if sel + uns < 3:
            continue
        if bands and y - bands[-1][1] <= 4:
            bands[-1][1] = y
            bands[-1][2] += sel
            bands[-1][3] += uns
        else:
            bands.append([y, y, sel, uns])
    # Thin specks and the edges of the scene's walls are not text rows: the
    # shortest item ("No") is about 18 rows of 150 pixels.
    return [b for b in bands if b[1] - b[0] >= 10 and b[2] + b[3] >= 120]


def menu_selection(image):
    """(number of rows, index of the selected row or -1)."""
    rows = menu_rows(image)
    chosen = [i for i, b in enumerate(rows) if b[2] > b[3]]
    return len(rows), chosen[0] if len(chosen) == 1 else -1


HUD_TEXT = lambda r, g, b: near((r, g, b), 0xDDFFFF, 12)

# The hero's model: a box lit in yellow and orange.
HERO_MODEL = lambda r, g, b: r >= 150 and g >= 90 and b <= 80 and r - b >= 110 and r >= g


def play_report(image):
    """What a screenshot of a played level shows: the HUD's lives, score and
    level texts (pixels in their colour), the ground's spread and share of
    dark pixels, pixels of the hero's model and of menu text."""
    ground = stats(image, 150, 120, 874, 660)
    return {
        "lives": count(image, 20, 690, 200, 735, HUD_TEXT),
        "score": count(image, 840, 690, 1024, 735, HUD_TEXT),
        "level": count(image, 840, 10, 1024, 52, HUD_TEXT),
        "ground": ground,
        "hero": count(image, 150, 120, 874, 660, HERO_MODEL),
        "menu": count(image, 150, 100, 874, 700, MENU_SELECTED, 2),
    }


def check_play(image):
    r = play_report(image)
    print(
        "play: HUD lives %d score %d level %d, hero model %d, menu text %d, ground %s"
        % (r["lives"], r["score"], r["level"], r["hero"], r["menu"], describe(r["ground"]))
    )
    hud = r["lives"] >= 20 and r["score"] >= 20 and r["level"] >= 20 and r["menu"] < 20
    # Textured ground, neither washed out nor black, with the hero's model.
    ground = r["ground"]["dark"] < 0.5 and r["ground"]["bright"] < 0.6 and r["ground"]["std"] > 8
    return hud and ground and r["hero"] >= 100


def check_hud(image):
    """Play on the screen, whatever the level: the HUD's texts and no menu
    item."""
    r = play_report(image)
    print("hud: lives %d score %d level %d, menu text %d" % (r["lives"], r["score"], r["level"], r["menu"]))
    return r["lives"] >= 20 and r["score"] >= 20 and r["level"] >= 20 and r["menu"] < 20


def check_level_completed(image):
    """The level-completed page: its yellow title over the only item, and
    no red (the intro page's "Get Ready!" is red)."""
    yellow = count(image, 150, 120, 874, 320, TITLE_YELLOW, 2)
    red = count(image, 150, 120, 874, 320, MENU_RED, 2)
    print("level completed: yellow title %d, red %d" % (yellow, red))
    return yellow >= 40 and red < 20


def check_intro(image):
    """A level's intro page: the level's name in cyan."""
    cyan = count(image, 150, 120, 874, 320, lambda r, g, b: r <= 80 and g >= 200 and b >= 200, 2)
    print("intro: cyan name %d" % cyan)
    return cyan >= 30


def check_moved(before, after):
    """The play area changed between two screenshots (the hero moved and dug),
    and the level is still played on the second."""
    d = difference(before, after, 150, 120, 874, 660)
    print("moved: share of changed pixels %.3f" % d)
    return d > 0.02 and check_play(after)


if __name__ == "__main__":
    img = load(sys.argv[1])
    if sys.argv[2:3] == ["play"]:
        sys.exit(0 if check_play(img) else 1)
    if sys.argv[2:3] == ["moved"]:
        sys.exit(0 if check_moved(img, load(sys.argv[3])) else 1)
    if sys.argv[2:3] == ["hud"]:
        sys.exit(0 if check_hud(img) else 1)
    if sys.argv[2:3] == ["intro"]:
        sys.exit(0 if check_intro(img) else 1)
    if sys.argv[2:3] == ["level-completed"]:
        sys.exit(0 if check_level_completed(img) else 1)
    if sys.argv[2:3] == ["same-text"]:
        box = [float(v) for v in sys.argv[4:8]]
        sys.exit(0 if same_text(img, load(sys.argv[3]), *box) else 1)
    if sys.argv[2:3] == ["entry-length"]:
        # entry-length X0 Y0 X1 Y1 [WIDTH [red|green]]
        width = int(sys.argv[7]) if len(sys.argv) > 7 else 20
        test = MENU_SELECTED if sys.argv[8:9] == ["green"] else MENU_RED
        n = entry_length(img, *[float(v) for v in sys.argv[3:7]], width=width, test=test)
        print("" if n is None else n)
        sys.exit(0)
    if sys.argv[2:3] == ["volume-place"]:
        # volume-place X0 Y0 X1 Y1: the place, or nothing
        n = volume_place(img, *[float(v) for v in sys.argv[3:7]])
        print("" if n is None else n)
        sys.exit(0)
    if sys.argv[2:3] == ["menu"]:
        print("menu rows", menu_rows(img), "selection", menu_selection(img))
        sys.exit(0)
    region = [float(v) for v in sys.argv[2:6]] if len(sys.argv) >= 6 else [0, 0, 1024, 768]
    print("%d x %d: %s" % (img.width, img.height, describe(stats(img, *region))))
