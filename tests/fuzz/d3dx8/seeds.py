#!/usr/bin/env python3
"""Writes the seed corpora of the D3DX fuzzers: small TGA, BMP, PNG and DDS
files, and FRAME patterns."""
import os
import struct
import sys
import zlib


def tga(w, h, bits, rle=False):
    head = bytes([0, 0, 10 if rle else 2]) + bytes(9) + struct.pack("<HHBB", w, h, bits, 8 if bits == 32 else 0)
    px = bytes((x * 40) & 255 for x in range(bits // 8))
    if rle:
        return head + b"".join(bytes([0x80 | (w - 1)]) + px for _ in range(h))
    return head + px * (w * h)


def bmp(w, h):
    row = (w * 3 + 3) & ~3
    body = (b"\x10\x20\x30" * w + bytes(row - 3 * w)) * h
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(body), 0, 0, 0, 0)
    return b"BM" + struct.pack("<IHHI", 54 + len(body), 0, 0, 54) + info + body


def png(w, h):
    def chunk(t, d):
        return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d))
    raw = b"".join(b"\x00" + b"\x10\x20\x30\xff" * w for _ in range(h))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def dds(w, h, levels, fourcc=None):
    flags = 0x1007 | (0x20000 if levels > 1 else 0)
    head = b"DDS " + struct.pack("<7I", 124, flags, h, w, 0, 0, levels) + bytes(44)
    if fourcc:
        pf = struct.pack("<II4s5I", 32, 4, fourcc, 0, 0, 0, 0, 0)
        block = 8 if fourcc == b"DXT1" else 16
        data = b"".join(bytes(block * max(1, (w >> i) // 4) * max(1, (h >> i) // 4)) for i in range(levels))
    else:
        pf = struct.pack("<8I", 32, 0x41, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000)
        data = b"".join(b"\x01\x02\x03\x04" * max(1, w >> i) * max(1, h >> i) for i in range(levels))
    return head + pf + struct.pack("<5I", 0x1000, 0, 0, 0, 0) + data


def main():
    root = sys.argv[1]
    image = os.path.join(root, "fuzz_image")
    animated = os.path.join(root, "fuzz_animated")
    os.makedirs(image, exist_ok=True)
    os.makedirs(animated, exist_ok=True)
    seeds = {"a.tga": tga(4, 3, 24), "b.tga": tga(4, 3, 32, True), "c.bmp": bmp(5, 3), "d.png": png(3, 3),
             "e.dds": dds(8, 8, 4), "f.dds": dds(8, 8, 3, b"DXT1"), "g.dds": dds(8, 4, 1, b"DXT5")}
    for name, data in seeds.items():
        with open(os.path.join(image, name), "wb") as f:
            f.write(data)
    for i, text in enumerate(["spark%%.tga", "a%%%%b", "plain.tga", "\\\\host\\x%.tga", "c:%%%"]):
        with open(os.path.join(animated, "p%d" % i), "w") as f:
            f.write(text)


if __name__ == "__main__":
    main()
