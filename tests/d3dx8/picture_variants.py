#!/usr/bin/env python3
"""Rewrites a BMP that ImageMagick wrote into a variant it cannot write,
and checks that a file it wrote is the variant asked for.
  picture_variants.py top-down SOURCE OUT
      rows stored top first under a negative height
  picture_variants.py v4 SOURCE OUT
      the 124-byte header cut to the 108 bytes of a V4 header
  picture_variants.py rle SOURCE OUT
      a 4- or 8-bit picture packed as BI_RLE4 or BI_RLE8: runs, absolute
      runs of odd and even length, ends of line and the end of bitmap
  picture_variants.py rle-skips SOURCE OUT
      the same with deltas along a row and into the next one, and a line
      ended early (the pixels skipped keep index 0)
  picture_variants.py claim SOURCE OUT
      a packed TGA or BMP whose header claims 16384 x 16384 pixels, its
      data left as it was (a BMP's end-of-bitmap escape dropped), so that
      the data ends long before the picture claimed
  picture_variants.py is FILE FIELD=VALUE...
      fails unless the file's header holds these values (BMP: header,
      bits, compression; TGA: type, bits, descriptor)
The source of a rewrite is uncompressed, with a header of 40 bytes or more."""
import struct
import sys

RLE8, RLE4 = 1, 2


def parse(data):
    offset, = struct.unpack_from("<I", data, 10)
    size, width, height, planes, bits, compression = struct.unpack_from("<IiiHHI", data, 14)
    if size < 40 or compression not in (0, 3) or height <= 0:
        sys.exit("picture_variants: %d-byte header, compression %d, height %d not rewritten" % (size, compression, height))
    row = (width * bits + 31) // 32 * 4
    rows = [data[offset + r * row:offset + (r + 1) * row] for r in range(height)]
    return offset, size, width, height, bits, row, rows


def top_down(data):
    offset, _, _, height, _, _, rows = parse(data)
    out = bytearray(data[:offset]) + b"".join(reversed(rows))
    struct.pack_into("<i", out, 22, -height)
    return bytes(out)


def v4(data):
    offset, size, _, _, _, _, _ = parse(data)
    if size != 124:
        sys.exit("picture_variants: v4 needs a 124-byte header, not %d" % size)
    out = bytearray(data[:14 + 108] + data[14 + 124:])
    struct.pack_into("<IIII", out, 2, len(out), 0, offset - 16, 108)
    return bytes(out)


def indices(row, width, bits):
    if bits == 8:
        return list(row[:width])
    return [(row[x // 2] >> (0 if x & 1 else 4)) & 15 for x in range(width)]


def pack(values, bits):
    if bits == 8:
        return bytes(values)
    values = values + [0] * (len(values) & 1)
    return bytes(values[i] << 4 | values[i + 1] for i in range(0, len(values), 2))


def encode_row(values, bits):
    """Runs of two or more equal indices packed as runs; the rest as
    absolute runs (three or more) or single runs."""
    out = bytearray()
    x = 0
    while x < len(values):
        run = 1
        while x + run < len(values) and values[x + run] == values[x] and run < 255:
            run += 1
        if run >= 2:
            out += bytes([run, values[x] * 17 if bits == 4 else values[x]])
            x += run
            continue
        end = x + 1
        while end < len(values) and end - x < 255 and (end + 1 >= len(values) or values[end] != values[end + 1]):
            end += 1
        literal = values[x:end]
        if len(literal) >= 3:
            body = pack(literal, bits)
            out += bytes([0, len(literal)]) + body + bytes(len(body) & 1)
        else:
            for v in literal:
                out += bytes([1, v * 17 if bits == 4 else v])
        x = end
    return bytes(out)


def rle(data, skips):
    offset, size, width, height, bits, _, rows = parse(data)
    if bits not in (4, 8):
        sys.exit("picture_variants: rle needs a 4- or 8-bit picture, not %d bits" % bits)
    body = bytearray()
    r = 0
    while r < height:
        values = indices(rows[r], width, bits)
        if skips and r == 1:
            # Three pixels, then a delta to x = 3 + 4 of the next row.
            body += encode_row(values[:3], bits) + bytes([0, 2, 4, 1])
            body += encode_row(indices(rows[r + 1], width, bits)[7:], bits) + bytes([0, 0])
            r += 2
            continue
        if skips and r == 4:
            values = values[:5]
        if skips and r == 6:
            # Two pixels, then a delta of three along the row.
            body += encode_row(values[:2], bits) + bytes([0, 2, 3, 0])
            values = values[5:]
        body += encode_row(values, bits) + bytes([0, 0])
        r += 1
    body += bytes([0, 1])
    out = bytearray(data[:offset]) + body
    struct.pack_into("<I", out, 2, len(out))
    struct.pack_into("<II", out, 30, RLE8 if bits == 8 else RLE4, len(body))
    return bytes(out)


CLAIMED_SIDE = 16384


def claim(data):
    out = bytearray(data)
    if data[:2] == b"BM":
        compression, = struct.unpack_from("<I", data, 30)
        if compression not in (RLE8, RLE4):
            sys.exit("picture_variants: claim needs a packed BMP, not compression %d" % compression)
        if out[-2:] == bytes([0, 1]):
            del out[-2:]
        struct.pack_into("<ii", out, 18, CLAIMED_SIDE, CLAIMED_SIDE)
        struct.pack_into("<I", out, 2, len(out))
    else:
        if data[2] not in (9, 10, 11):
            sys.exit("picture_variants: claim needs a packed TGA, not image type %d" % data[2])
        struct.pack_into("<HH", out, 12, CLAIMED_SIDE, CLAIMED_SIDE)
    return bytes(out)


def header_fields(data):
    if data[:2] == b"BM":
        size, = struct.unpack_from("<I", data, 14)
        bits, compression = struct.unpack_from("<HI", data, 28) if size >= 40 else (data[24], 0)
        return {"header": size, "bits": bits, "compression": compression}
    return {"type": data[2], "bits": data[16], "descriptor": data[17]}


def check(name, wanted):
    with open(name, "rb") as f:
        fields = header_fields(f.read())
    for item in wanted:
        key, value = item.split("=")
        if fields.get(key) != int(value, 0):
            sys.exit("picture_variants: %s has %s %s, not %s" % (name, key, fields.get(key), value))


def main():
    if sys.argv[1] == "is":
        check(sys.argv[2], sys.argv[3:])
        return
    what, source, target = sys.argv[1:4]
    with open(source, "rb") as f:
        data = f.read()
    make = {"top-down": top_down, "v4": v4, "rle": lambda d: rle(d, False), "rle-skips": lambda d: rle(d, True),
            "claim": claim}
    if what not in make:
        sys.exit("picture_variants: unknown variant " + what)
    with open(target, "wb") as f:
        f.write(make[what](data))


if __name__ == "__main__":
    main()
