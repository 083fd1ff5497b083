#!/usr/bin/env python3
"""Writes the seed corpora of the D3DX fuzzers: small TGA, BMP, PNG and DDS
files, and FRAME patterns; and for the PNG and JPEG runs, small files that
Debian's ImageMagick writes now (PNG: interlaced, 16-bit, palette, tRNS,
grey; JPEG: grey, 4:2:0, 4:4:4, progressive) and one that libjpeg-turbo's
jpegtran (built beside the fuzzers) gives restart markers.
  seeds.py CORPUS_FOLDER [RUN...]   (default: every run)"""
import os
import struct
import subprocess
import sys
import zlib

CONVERT = "/usr/bin/convert-im6.q16"
# A small picture with colour, detail and a transparent corner.
PICTURE = ["-size", "24x20", "gradient:#ff2000-#0030ff", "(", "-size", "24x20", "xc:black", "-fill", "white",
           "-draw", "circle 12,10 12,3", ")", "-compose", "screen", "-composite"]
ALPHA = ["-alpha", "set", "-fill", "none", "-draw", "color 0,0 floodfill"]
PNGS = {
    "interlaced.png": ["-interlace", "PNG", "PNG24:"],
    "interlaced_alpha.png": ALPHA + ["-interlace", "PNG", "PNG32:"],
    "deep.png": ["-depth", "16", "PNG48:"],
    "deep_alpha.png": ALPHA + ["-depth", "16", "PNG64:"],
    "palette.png": ["-colors", "16", "PNG8:"],
    "palette_trns.png": ALPHA + ["-colors", "16", "PNG8:"],
    "grey_trns.png": ["-colorspace", "Gray", "-transparent", "white", "-define", "png:color-type=0",
                      "-define", "png:bit-depth=8", "PNG:"],
    "grey4.png": ["-colorspace", "Gray", "-define", "png:color-type=0", "-define", "png:bit-depth=4", "PNG:"],
}
JPEGS = {
    "grey.jpg": ["-colorspace", "Gray", "-quality", "80", "JPEG:"],
    "s420.jpg": ["-sampling-factor", "2x2", "-quality", "80", "JPEG:"],
    "s444.jpg": ["-sampling-factor", "1x1", "-quality", "80", "JPEG:"],
    "progressive.jpg": ["-sampling-factor", "2x2", "-interlace", "JPEG", "-quality", "80", "JPEG:"],
    "progressive_grey.jpg": ["-colorspace", "Gray", "-interlace", "JPEG", "-quality", "80", "JPEG:"],
}


def png_chunks(data):
    at, names = 8, []
    while at + 8 <= len(data):
        length, = struct.unpack_from(">I", data, at)
        names.append(data[at + 4:at + 8])
        at += 12 + length
    return names


def tool_seeds(folder, files, check):
    """Each file written by ImageMagick from PICTURE with its options."""
    os.makedirs(folder, exist_ok=True)
    for name, options in files.items():
        path = os.path.join(folder, name)
        args = options[:-1] + [options[-1] + path]
        subprocess.run([CONVERT] + PICTURE + args, check=True)
        with open(path, "rb") as f:
            check(name, f.read())


def check_png(name, data):
    depth, colour, interlace = data[24], data[25], data[28]
    wanted = {"interlaced": interlace == 1, "deep": depth == 16, "palette": colour == 3,
              "trns": b"tRNS" in png_chunks(data), "grey": colour == 0, "grey4": depth == 4}
    for word, ok in wanted.items():
        if word in name and not ok:
            sys.exit("seeds.py: %s is not %s (depth %d, colour type %d, interlace %d)" %
                     (name, word, depth, colour, interlace))


def check_jpeg(name, data):
    progressive = b"\xff\xc2" in data
    if ("progressive" in name) != progressive:
        sys.exit("seeds.py: %s has the wrong frame type" % name)


def jpeg_seeds(folder, jpegtran):
    tool_seeds(folder, JPEGS, check_jpeg)
    restart = os.path.join(folder, "restart.jpg")
    subprocess.run([jpegtran, "-restart", "2B", "-outfile", restart, os.path.join(folder, "s420.jpg")], check=True)
    with open(restart, "rb") as f:
        if b"\xff\xdd" not in f.read():
            sys.exit("seeds.py: restart.jpg has no DRI segment")


def tga(w, h, bits, rle=False, descriptor=None):
    if descriptor is None:
        descriptor = 8 if bits == 32 else 0
    head = bytes([0, 0, 10 if rle else 2]) + bytes(9) + struct.pack("<HHBB", w, h, bits, descriptor)
    px = bytes((x * 40) & 255 for x in range(bits // 8))
    if rle:
        return head + b"".join(bytes([0x80 | (w - 1)]) + px for _ in range(h))
    return head + px * (w * h)


def tga_mapped(w, h, kind):
    """Colour-mapped (kind 1 plain, 9 packed) with a 24-bit map of 4 entries
    from index 2; or grey (kind 11 packed)."""
    mapped = kind != 11
    head = bytes([0, 1 if mapped else 0, kind]) + struct.pack("<HHB", 2 if mapped else 0, 4 if mapped else 0,
                                                              24 if mapped else 0)
    head += bytes(4) + struct.pack("<HHBB", w, h, 8, 0x30)
    colours = bytes(range(12)) if mapped else b""
    if kind == 1:
        return head + colours + bytes((2 + i % 4) for i in range(w * h))
    return head + colours + b"".join(bytes([0x80 | (w - 2), 3, 0x00, 5]) for _ in range(h))


def bmp_file(w, h, bits, compression, palette, body, header=40, masks=b""):
    """Masks follow a 40-byte header and sit inside a longer one."""
    info = struct.pack("<IiiHHIIiiII", header, w, h, 1, bits, compression, len(body), 0, 0, len(palette) // 4, 0)
    info += masks + bytes(max(0, header - 40 - len(masks)))
    offset = 14 + len(info) + len(palette)
    return b"BM" + struct.pack("<IHHI", offset + len(body), 0, 0, offset) + info + palette + body


def bmp(w, h, top_down=False):
    row = (w * 3 + 3) & ~3
    body = (b"\x10\x20\x30" * w + bytes(row - 3 * w)) * h
    return bmp_file(w, -h if top_down else h, 24, 0, b"", body)


def bmp_rle(bits):
    """4 x 3, packed: a run, a delta, an absolute run with its pad byte, the
    end of a line and of the bitmap."""
    palette = b"\x00\x00\xff\x00\x00\xff\x00\x00\xff\x00\x00\x00"
    if bits == 8:
        body = bytes([4, 1, 0, 0, 0, 2, 1, 0, 1, 2, 0, 0, 0, 3, 2, 1, 0, 0, 1, 2, 0, 1])
    else:
        body = bytes([4, 0x12, 0, 0, 0, 2, 1, 0, 1, 0x20, 0, 0, 0, 3, 0x21, 0x00, 1, 0x10, 0, 1])
    return bmp_file(4, 3, bits, 1 if bits == 8 else 2, palette, body)


def bmp_masked(bits, header):
    """2 x 2 with bit fields: 5-6-5 after a 40-byte header, or 8-8-8-8 with
    alpha in a V5 header."""
    if bits == 16:
        return bmp_file(2, 2, 16, 3, b"", b"\x00\xf8\xe0\x07" * 2, 40, struct.pack("<III", 0xF800, 0x7E0, 0x1F))
    masks = struct.pack("<IIII", 0xFF0000, 0xFF00, 0xFF, 0xFF000000)
    return bmp_file(2, 2, 32, 3, b"", b"\x10\x20\x30\x80" * 4, header, masks)


def bmp_core(w, h):
    """The OS/2 core header, 1-bit with a palette of 3-byte entries."""
    info = struct.pack("<IHHHH", 12, w, h, 1, 1)
    palette = b"\x00\x00\xff\x00\xff\x00"
    body = b"\xa8\x00\x00\x00" * h
    offset = 14 + 12 + len(palette)
    return b"BM" + struct.pack("<IHHI", offset + len(body), 0, 0, offset) + info + palette + body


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


def image_seeds(folder):
    os.makedirs(folder, exist_ok=True)
    seeds = {"a.tga": tga(4, 3, 24), "b.tga": tga(4, 3, 32, True), "c.bmp": bmp(5, 3), "d.png": png(3, 3),
             "e.dds": dds(8, 8, 4), "f.dds": dds(8, 8, 3, b"DXT1"), "g.dds": dds(8, 4, 1, b"DXT5"),
             "h.tga": tga(4, 3, 16, True, 0x11), "i.tga": tga_mapped(4, 3, 1), "j.tga": tga_mapped(4, 3, 9),
             "k.tga": tga_mapped(4, 3, 11), "l.bmp": bmp(3, 2, True), "m.bmp": bmp_rle(8), "n.bmp": bmp_rle(4),
             "o.bmp": bmp_masked(16, 40), "p.bmp": bmp_masked(32, 124), "q.bmp": bmp_core(5, 2)}
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


def animated_seeds(folder):
    os.makedirs(folder, exist_ok=True)
    for i, text in enumerate(["spark%%.tga", "a%%%%b", "plain.tga", "\\\\host\\x%.tga", "c:%%%"]):
        with open(os.path.join(folder, "p%d" % i), "w") as f:
            f.write(text)


def main():
    """Every corpus, or only the run named after the folder."""
    root = sys.argv[1]
    # The fuzzers' own libjpeg-turbo build (build.sh) has its jpegtran.
    jpegtran = os.path.join(os.path.dirname(root), "libjpeg", "bin", "jpegtran")
    runs = {"fuzz_image": image_seeds, "fuzz_animated": animated_seeds,
            "fuzz_png": lambda folder: tool_seeds(folder, PNGS, check_png),
            "fuzz_jpeg": lambda folder: jpeg_seeds(folder, jpegtran)}
    for run in sys.argv[2:] or runs:
        runs[run](os.path.join(root, run))


if __name__ == "__main__":
    main()
