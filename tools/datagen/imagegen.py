"""Procedural pictures: value noise, gradients, shapes and a pixel font of
our own, written as uncompressed BMP (24-bit, no colour table), TGA (32-bit)
or DDS (A8R8G8B8, one level). Every picture is a pure function of its
parameters, so the bytes are the same on every run."""
import math
import struct

# 5 x 7 glyphs, one int per row, bit 4 = leftmost column.
FONT = {
    "A": (14, 17, 17, 31, 17, 17, 17), "B": (30, 17, 17, 30, 17, 17, 30),
    "C": (14, 17, 16, 16, 16, 17, 14), "D": (30, 17, 17, 17, 17, 17, 30),
    "E": (31, 16, 16, 30, 16, 16, 31), "F": (31, 16, 16, 30, 16, 16, 16),
    "G": (14, 17, 16, 23, 17, 17, 15), "H": (17, 17, 17, 31, 17, 17, 17),
    "I": (14, 4, 4, 4, 4, 4, 14), "J": (7, 2, 2, 2, 2, 18, 12),
    "K": (17, 18, 20, 24, 20, 18, 17), "L": (16, 16, 16, 16, 16, 16, 31),
    "M": (17, 27, 21, 21, 17, 17, 17), "N": (17, 17, 25, 21, 19, 17, 17),
    "O": (14, 17, 17, 17, 17, 17, 14), "P": (30, 17, 17, 30, 16, 16, 16),
    "Q": (14, 17, 17, 17, 21, 18, 13), "R": (30, 17, 17, 30, 20, 18, 17),
    "S": (15, 16, 16, 14, 1, 1, 30), "T": (31, 4, 4, 4, 4, 4, 4),
    "U": (17, 17, 17, 17, 17, 17, 14), "V": (17, 17, 17, 17, 17, 10, 4),
    "W": (17, 17, 17, 21, 21, 21, 10), "X": (17, 17, 10, 4, 10, 17, 17),
    "Y": (17, 17, 10, 4, 4, 4, 4), "Z": (31, 1, 2, 4, 8, 16, 31),
    "0": (14, 17, 19, 21, 25, 17, 14), "1": (4, 12, 4, 4, 4, 4, 14),
    "2": (14, 17, 1, 2, 4, 8, 31), "3": (30, 1, 1, 14, 1, 1, 30),
    "4": (2, 6, 10, 18, 31, 2, 2), "5": (31, 16, 30, 1, 1, 17, 14),
    "6": (6, 8, 16, 30, 17, 17, 14), "7": (31, 1, 2, 4, 8, 8, 8),
    "8": (14, 17, 17, 14, 17, 17, 14), "9": (14, 17, 17, 15, 1, 2, 12),
    " ": (0, 0, 0, 0, 0, 0, 0), "+": (0, 4, 4, 31, 4, 4, 0),
    "-": (0, 0, 0, 31, 0, 0, 0), "!": (4, 4, 4, 4, 4, 0, 4),
    ".": (0, 0, 0, 0, 0, 12, 12), ":": (0, 12, 12, 0, 12, 12, 0),
}


def _hash(x, y, seed):
    n = (x * 374761393 + y * 668265263 + seed * 982451653) & 0xFFFFFFFF
    n = ((n ^ (n >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((n ^ (n >> 16)) & 0xFFFF) / 65535.0


def value_noise(x, y, cell, seed):
    """Smooth noise in 0..1 with features about cell pixels wide, tiling
    over 256 pixels."""
    gx, gy = x / cell, y / cell
    x0, y0 = int(math.floor(gx)), int(math.floor(gy))
    fx, fy = gx - x0, gy - y0
    fx, fy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
    period = max(1, int(256 / cell))
    a = _hash(x0 % period, y0 % period, seed)
    b = _hash((x0 + 1) % period, y0 % period, seed)
    c = _hash(x0 % period, (y0 + 1) % period, seed)
    d = _hash((x0 + 1) % period, (y0 + 1) % period, seed)
    return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy


def fractal(x, y, seed, cell=32.0, octaves=3):
    total, weight, w = 0.0, 0.0, 1.0
    for o in range(octaves):
        total += value_noise(x, y, cell / (1 << o), seed + o) * w
        weight += w
        w *= 0.5
    return total / weight


def mix(c0, c1, t):
    t = min(1.0, max(0.0, t))
    return tuple(int(round(a + (b - a) * t)) for a, b in zip(c0, c1))


class Picture:
    """RGBA pixels, row 0 at the top."""

    def __init__(self, width, height, colour=(0, 0, 0, 255)):
        self.width, self.height = width, height
        self.pixels = [list(colour) for _ in range(width * height)]

    def set(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y * self.width + x] = list(colour)

    def get(self, x, y):
        return self.pixels[y * self.width + x]

    def fill(self, function):
        for y in range(self.height):
            for x in range(self.width):
                self.pixels[y * self.width + x] = list(function(x, y))

    def gradient(self, top, bottom):
        self.fill(lambda x, y: mix(top, bottom, y / max(1, self.height - 1)))

    def noise(self, dark, light, seed, cell=32.0):
        self.fill(lambda x, y: mix(dark, light, fractal(x, y, seed, cell)))

    def rect(self, x0, y0, x1, y1, colour):
        for y in range(max(0, y0), min(self.height, y1)):
            for x in range(max(0, x0), min(self.width, x1)):
                self.pixels[y * self.width + x] = list(colour)

    def disc(self, cx, cy, radius, colour, soft=0.0):
        """A filled circle; soft > 0 fades the alpha over that many pixels."""
        for y in range(max(0, int(cy - radius - 1)), min(self.height, int(cy + radius + 2))):
            for x in range(max(0, int(cx - radius - 1)), min(self.width, int(cx + radius + 2))):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                if d > radius:
                    continue
                a = 1.0 if soft <= 0 else min(1.0, (radius - d) / soft)
                p = self.pixels[y * self.width + x]
                self.pixels[y * self.width + x] = [
                    int(round(p[i] + (colour[i] - p[i]) * a * colour[3] / 255.0)) for i in range(3)
                ] + [max(p[3], int(colour[3] * a))]

    def ring(self, cx, cy, radius, width, colour):
        for y in range(self.height):
            for x in range(self.width):
                d = abs(math.hypot(x + 0.5 - cx, y + 0.5 - cy) - radius)
                if d < width:
                    a = 1.0 - d / width
                    p = self.pixels[y * self.width + x]
                    self.pixels[y * self.width + x] = [
                        min(255, int(p[i] + colour[i] * a)) for i in range(3)] + [max(p[3], int(255 * a))]

    def text(self, x, y, string, colour, scale=1):
        for ch in string.upper():
            rows = FONT.get(ch, FONT[" "])
            for r, bits in enumerate(rows):
                for c in range(5):
                    if bits & (16 >> c):
                        self.rect(x + c * scale, y + r * scale, x + (c + 1) * scale,
                                  y + (r + 1) * scale, colour)
            x += 6 * scale

    def text_centred(self, y, string, colour, scale=1):
        width = len(string) * 6 * scale - scale
        self.text((self.width - width) // 2, y, string, colour, scale)

    # Writers -------------------------------------------------------------

    def bmp(self):
        """24 bits a pixel; 32 (the fourth byte alpha) when some pixel is
        not opaque."""
        alpha = any(p[3] < 255 for p in self.pixels)
        depth = 4 if alpha else 3
        stride = (self.width * depth + 3) & ~3
        size = 54 + stride * self.height
        out = bytearray(b"BM" + struct.pack("<IHHI", size, 0, 0, 54))
        out += struct.pack("<IiiHHIIiiII", 40, self.width, self.height, 1, 8 * depth, 0,
                           stride * self.height, 2835, 2835, 0, 0)
        for y in range(self.height - 1, -1, -1):
            row = bytearray()
            for x in range(self.width):
                r, g, b, a = self.get(x, y)
                row += bytes((b, g, r, a) if alpha else (b, g, r))
            out += row + b"\0" * (stride - len(row))
        return bytes(out)

    def tga(self):
        out = bytearray(struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0,
                                    self.width, self.height, 32, 8 | 0x20))
        for r, g, b, a in self.pixels:
            out += bytes((b, g, r, a))
        return bytes(out)

    def dds(self):
        flags = 0x1 | 0x2 | 0x4 | 0x8 | 0x1000  # caps, height, width, pitch, pixel format
        header = struct.pack("<4sIIIIIII", b"DDS ", 124, flags, self.height, self.width,
                             self.width * 4, 0, 1)
        header += b"\0" * 44
        header += struct.pack("<IIIIIIII", 32, 0x41, 0, 32, 0x00FF0000, 0x0000FF00,
                              0x000000FF, 0xFF000000)
        header += struct.pack("<IIIII", 0x1000, 0, 0, 0, 0)
        out = bytearray(header)
        for r, g, b, a in self.pixels:
            out += bytes((b, g, r, a))
        return bytes(out)

    def encode(self, name):
        lower = name.lower()
        if lower.endswith(".bmp"):
            return self.bmp()
        if lower.endswith(".tga"):
            return self.tga()
        if lower.endswith(".dds"):
            return self.dds()
        raise ValueError("no image format for " + name)
