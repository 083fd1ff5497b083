"""Writes the GUI's pictures described in guiskin.txt under OUT_DIR.
    guigen.py DESCRIPTION OUT_DIR
Every picture is a pure function of its line, so the bytes are the same on
every run."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import imagegen  # noqa: E402
from imagegen import Picture  # noqa: E402


def colour(text, alpha):
    value = int(text, 16)
    return ((value >> 16) & 255, (value >> 8) & 255, value & 255, alpha)


def panel(width, height, top, bottom, edge, edges):
    pic = Picture(width, height)
    pic.fill(lambda x, y: imagegen.mix(top[:3], bottom[:3], y / max(1, height - 1)) + (top[3],))
    edge = tuple(edge)
    if "t" in edges:
        pic.rect(0, 0, width, 2, edge)
    if "b" in edges:
        pic.rect(0, height - 2, width, height, edge)
    if "l" in edges:
        pic.rect(0, 0, 2, height, edge)
    if "r" in edges:
        pic.rect(width - 2, 0, width, height, edge)
    return pic


def arrow(width, height, face, edge):
    """A pointer with its tip at (1, 1): a triangle and a short tail."""
    pic = Picture(width, height, (0, 0, 0, 0))
    size = min(width, height)

    def inside(x, y, grow):
        head = x >= 1 - grow and y >= 1 - grow and x - 1 <= (y - 1) * 0.6 + grow and y <= size * 0.7 + grow
        tail = abs(x - y * 0.45 - 2) <= 1.5 + grow and size * 0.45 <= y <= size * 0.95 + grow
        return head or tail

    for y in range(height):
        for x in range(width):
            if inside(x, y, 0):
                pic.set(x, y, face)
            elif inside(x, y, 1):
                pic.set(x, y, edge)
    return pic


def pictures(description):
    out = []
    with open(description, encoding="ascii") as f:
        for line in f:
            line = line.split("#", 1)[0].split()
            if not line:
                continue
            name, width, height, shape, top, bottom, edge, edges, alpha = line
            width, height, alpha = int(width), int(height), int(alpha)
            if shape == "panel":
                pic = panel(width, height, colour(top, alpha), colour(bottom, alpha), colour(edge, 255), edges)
            elif shape == "arrow":
                pic = arrow(width, height, colour(top, alpha), colour(edge, 255))
            else:
                raise ValueError("unknown shape %s" % shape)
            out.append((name, pic))
    return out


def main():
    if len(sys.argv) != 3:
        sys.stderr.write("usage: guigen.py DESCRIPTION OUT_DIR\n")
        return 1
    for name, pic in pictures(sys.argv[1]):
        path = os.path.join(sys.argv[2], *name.split("\\"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(pic.encode(name))
    return 0


if __name__ == "__main__":
    sys.exit(main())
