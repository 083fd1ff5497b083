#!/usr/bin/env python3
"""Rewrites a JPEG that an image tool wrote into a file made to hurt a
decoder, and checks that a file the tool wrote is the kind asked for.
  jpeg_shapes.py undefined-ac SOURCE OUT
      the markers a decoder needs only (no APPn, COM), and no DHT segment
      for the AC table that the scan names: a decoder that does not check
      decodes with a table nobody wrote
  jpeg_shapes.py huffman-overflow SOURCE OUT
      the first Huffman table's counts raised to add up to 260 (a table has
      at most 256 codes), its values and the segment's length to match
  jpeg_shapes.py huge-frame SOURCE OUT
      SOI, the frame header set to 16384 x 16384, EOI: no scan at all
  jpeg_shapes.py is FILE FIELD=VALUE...
      fails unless the file holds these values: sof (the frame marker),
      components, sampling (the first component's, as HxV), restart (the
      DRI interval, 0 without one), scans
The source of a rewrite is a baseline, one-scan file."""
import struct
import sys

SOI, EOI, SOS, DHT, DRI = 0xD8, 0xD9, 0xDA, 0xC4, 0xDD
FRAMES = {0xC0, 0xC1, 0xC2}


def segments(data):
    """(marker, body) up to the first SOS, and the bytes after its body."""
    if data[:2] != b"\xff\xd8":
        sys.exit("jpeg_shapes: not a JPEG file")
    out, at = [], 2
    while True:
        marker = data[at + 1]
        length, = struct.unpack_from(">H", data, at + 2)
        out.append((marker, data[at + 4:at + 2 + length]))
        at += 2 + length
        if marker == SOS:
            return out, data[at:]


def write(parts, rest):
    return b"\xff\xd8" + b"".join(struct.pack(">BBH", 0xFF, m, len(b) + 2) + b for m, b in parts) + rest


def tables(body):
    """The Huffman tables of a DHT body: (class and id byte, counts, values)."""
    out, at = [], 0
    while at < len(body):
        counts = list(body[at + 1:at + 17])
        out.append((body[at], counts, body[at + 17:at + 17 + sum(counts)]))
        at += 17 + sum(counts)
    return out


def dht(entries):
    return b"".join(bytes([t]) + bytes(c) + v for t, c, v in entries)


def undefined_ac(data):
    parts, rest = segments(data)
    kept = []
    for marker, body in parts:
        if 0xE0 <= marker <= 0xEF or marker == 0xFE:
            continue
        if marker == DHT:
            dc = [t for t in tables(body) if t[0] >> 4 == 0]
            if not dc:
                continue
            body = dht(dc)
        kept.append((marker, body))
    return write(kept, rest)


def huffman_overflow(data):
    parts, rest = segments(data)
    out, done = [], False
    for marker, body in parts:
        if marker == DHT and not done:
            entries = tables(body)
            t, counts, values = entries[0]
            extra = 260 - sum(counts)
            for length in range(15, -1, -1):
                more = min(255 - counts[length], 260 - sum(counts))
                counts[length] += more
            entries[0] = (t, counts, values + bytes(extra))
            body, done = dht(entries), True
        out.append((marker, body))
    return write(out, rest)


def huge_frame(data):
    parts, _ = segments(data)
    frame = [(m, bytearray(b)) for m, b in parts if m in FRAMES][0]
    struct.pack_into(">HH", frame[1], 1, 16384, 16384)
    return write([(frame[0], bytes(frame[1]))], b"\xff\xd9")


def fields(data):
    found = {"restart": 0, "scans": 0}
    at = 2
    while at + 4 <= len(data):
        marker = data[at + 1]
        if marker == EOI:
            break
        length, = struct.unpack_from(">H", data, at + 2)
        body = data[at + 4:at + 2 + length]
        at += 2 + length
        if marker in FRAMES:
            found["sof"] = marker
            found["components"] = body[5]
            found["sampling"] = "%dx%d" % (body[7] >> 4, body[7] & 15)
        elif marker == DRI:
            found["restart"], = struct.unpack(">H", body)
        elif marker == SOS:
            found["scans"] += 1
            while at + 1 < len(data) and not (data[at] == 0xFF and data[at + 1] not in (0, *range(0xD0, 0xD8))):
                at += 1
    return found


def check(name, wanted):
    with open(name, "rb") as f:
        found = fields(f.read())
    for item in wanted:
        key, value = item.split("=")
        have = found.get(key)
        if str(have) != value and not (isinstance(have, int) and have == int(value, 0)):
            sys.exit("jpeg_shapes: %s has %s %s, not %s" % (name, key, have, value))


def main():
    if sys.argv[1] == "is":
        check(sys.argv[2], sys.argv[3:])
        return
    what, source, target = sys.argv[1:4]
    make = {"undefined-ac": undefined_ac, "huffman-overflow": huffman_overflow, "huge-frame": huge_frame}
    if what not in make:
        sys.exit("jpeg_shapes: unknown shape " + what)
    with open(source, "rb") as f:
        data = f.read()
    with open(target, "wb") as f:
        f.write(make[what](data))


if __name__ == "__main__":
    main()
