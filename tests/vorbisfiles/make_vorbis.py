#!/usr/bin/env python3
"""Makes damaged and unusual Ogg Vorbis files from one that oggenc wrote,
each with one header changed and every page checksum recomputed:

  codebook_wrap   the setup header gains an unused codebook of lookup type 2
                  whose entries times dimensions is 2^31 - 8 (its value list
                  is the rest of the setup header);
  vendor_negative the comment header's vendor length is -2^30, and the
                  identification header's bitrate fields hold an earlier
                  "\\x03vorbis" run with lengths that fit the file;
  count_wrap      the same, with the comment count 2^30 + 1 instead;
  submaps16       a legal file: every mapping has 16 submaps, all channels
                  in the first; the 16th names other floor and residue
                  numbers (it is never used, but a decoder that keeps 15
                  submaps writes it over the first's residue).

  make_vorbis.py <oggenc file> <output prefix>   (writes <prefix><shape>.ogg)
"""
import struct
import sys

VORBIS = b"vorbis"
CODEBOOK_SYNC = 0x564342


# --- Ogg pages --------------------------------------------------------------

def _crc_table():
    table = []
    for i in range(256):
        r = i << 24
        for _ in range(8):
            r = ((r << 1) ^ 0x04C11DB7) if r & 0x80000000 else r << 1
        table.append(r & 0xFFFFFFFF)
    return table


CRC_TABLE = _crc_table()


def ogg_crc(data):
    crc = 0
    for b in data:
        crc = ((crc << 8) & 0xFFFFFFFF) ^ CRC_TABLE[((crc >> 24) & 0xFF) ^ b]
    return crc


class Page:
    def __init__(self, flags, granule, serial, sequence, lacing, body):
        self.flags, self.granule, self.serial, self.sequence = flags, granule, serial, sequence
        self.lacing, self.body = lacing, body

    def encode(self):
        head = struct.pack("<4sBBqIII", b"OggS", 0, self.flags, self.granule, self.serial, self.sequence, 0)
        page = bytearray(head + bytes([len(self.lacing)]) + bytes(self.lacing) + self.body)
        struct.pack_into("<I", page, 22, ogg_crc(page))
        return bytes(page)


def read_pages(data):
    pages, at = [], 0
    while at < len(data):
        if data[at:at + 4] != b"OggS":
            sys.exit("make_vorbis: no Ogg page at byte %d" % at)
        flags, granule, serial, sequence = struct.unpack_from("<BqII", data, at + 5)
        count = data[at + 26]
        lacing = list(data[at + 27:at + 27 + count])
        start = at + 27 + count
        body = data[start:start + sum(lacing)]
        pages.append(Page(flags, granule, serial, sequence, lacing, body))
        at = start + sum(lacing)
    return pages


def split_packets(pages, count):
    """The first `count` packets, and the index of the page after them."""
    packets, current = [], b""
    for index, page in enumerate(pages):
        at = 0
        for lace in page.lacing:
            current += page.body[at:at + lace]
            at += lace
            if lace < 255:
                packets.append(current)
                current = b""
                if len(packets) == count:
                    if at != len(page.body):
                        sys.exit("make_vorbis: audio shares a page with the headers")
                    return packets, index + 1
    sys.exit("make_vorbis: the file ends inside its headers")


def header_pages(packets, serial):
    """The identification packet on the first page, the others after it on
    pages of their own (at most 255 lacing values each)."""
    pages = [Page(2, 0, serial, 0, lacing_of(packets[0]), packets[0])]
    lacing, body = [], b""
    for packet in packets[1:]:
        lacing += lacing_of(packet)
        body += packet
    flags = 0
    while lacing:
        take = min(255, len(lacing))
        size = sum(lacing[:take])
        pages.append(Page(flags, 0, serial, len(pages), lacing[:take], body[:size]))
        flags = 1 if lacing[take - 1] == 255 else 0
        lacing, body = lacing[take:], body[size:]
    return pages


def lacing_of(packet):
    return [255] * (len(packet) // 255) + [len(packet) % 255]


def rebuild(pages, packets, audio_from):
    out = header_pages(packets, pages[0].serial)
    for page in pages[audio_from:]:
        page.sequence = len(out)
        out.append(page)
    return b"".join(p.encode() for p in out)


# --- Vorbis bit packing (least significant bit first) -----------------------

class BitReader:
    def __init__(self, data):
        self.value, self.at, self.size = int.from_bytes(data, "little"), 0, len(data) * 8

    def read(self, bits):
        if self.at + bits > self.size:
            sys.exit("make_vorbis: the setup header ends early")
        v = (self.value >> self.at) & ((1 << bits) - 1)
        self.at += bits
        return v

    def slice(self, start, end):
        """Bits start..end as (value, count)."""
        return (self.value >> start) & ((1 << (end - start)) - 1), end - start


class BitWriter:
    def __init__(self):
        self.value, self.at = 0, 0

    def write(self, v, bits):
        self.value |= (v & ((1 << bits) - 1)) << self.at
        self.at += bits

    def append(self, piece):
        self.write(*piece)

    def bytes(self):
        return self.value.to_bytes((self.at + 7) // 8, "little")


def ilog(v):
    return v.bit_length() if v > 0 else 0


def lookup1_values(entries, dimensions):
    r = int(round(entries ** (1.0 / dimensions)))
    while r ** dimensions > entries:
        r -= 1
    while (r + 1) ** dimensions <= entries:
        r += 1
    return r


def skip_codebook(r):
    if r.read(24) != CODEBOOK_SYNC:
        sys.exit("make_vorbis: codebook sync missing")
    dimensions, entries = r.read(16), r.read(24)
    if r.read(1):  # ordered
        current = 0
        r.read(5)
        while current < entries:
            current += r.read(ilog(entries - current))
    else:
        sparse = r.read(1)
        for _ in range(entries):
            if not sparse or r.read(1):
                r.read(5)
    lookup = r.read(4)
    if lookup in (1, 2):
        r.read(32)
        r.read(32)
        value_bits = r.read(4) + 1
        r.read(1)
        values = lookup1_values(entries, dimensions) if lookup == 1 else entries * dimensions
        r.read(values * value_bits)
    elif lookup != 0:
        sys.exit("make_vorbis: codebook lookup type %d" % lookup)


def skip_floor(r):
    kind = r.read(16)
    if kind == 0:
        r.read(8 + 16 + 6 + 8)
        r.read(8 * (r.read(4) + 1))
        return
    if kind != 1:
        sys.exit("make_vorbis: floor type %d" % kind)
    classes = [r.read(4) for _ in range(r.read(5))]
    dims = []
    for _ in range(max(classes) + 1 if classes else 0):
        dims.append(r.read(3) + 1)
        subclasses = r.read(2)
        if subclasses:
            r.read(8)
        r.read(8 * (1 << subclasses))
    r.read(2)
    range_bits = r.read(4)
    for c in classes:
        r.read(range_bits * dims[c])


def skip_residue(r):
    if r.read(16) > 2:
        sys.exit("make_vorbis: residue type above 2")
    r.read(24 * 3)
    classifications = r.read(6) + 1
    r.read(8)
    cascades = []
    for _ in range(classifications):
        low = r.read(3)
        cascades.append(low + (r.read(5) * 8 if r.read(1) else 0))
    for cascade in cascades:
        r.read(8 * bin(cascade).count("1"))


class Setup:
    """Bit offsets of the setup header's sections."""

    def __init__(self, packet, channels):
        if packet[:7] != b"\x05" + VORBIS:
            sys.exit("make_vorbis: third packet is not the setup header")
        self.packet, self.channels = packet, channels
        r = self.reader = BitReader(packet)
        r.read(56)
        self.books = r.read(8) + 1
        for _ in range(self.books):
            skip_codebook(r)
        self.books_end = r.at
        r.read(16 * (r.read(6) + 1))  # time domain placeholders
        for _ in range(r.read(6) + 1):
            skip_floor(r)
        for _ in range(r.read(6) + 1):
            skip_residue(r)
        self.mappings_start = r.at
        self.mappings = [self.read_mapping(r) for _ in range(r.read(6) + 1)]
        self.mappings_end = r.at

    def read_mapping(self, r):
        if r.read(16) != 0:
            sys.exit("make_vorbis: mapping type not 0")
        submaps = r.read(4) + 1 if r.read(1) else 1
        coupling = []
        if r.read(1):
            bits = ilog(self.channels - 1)
            coupling = [(r.read(bits), r.read(bits)) for _ in range(r.read(8) + 1)]
        if r.read(2):
            sys.exit("make_vorbis: mapping reserved bits set")
        mux = [r.read(4) for _ in range(self.channels)] if submaps > 1 else [0] * self.channels
        maps = [(r.read(8), r.read(8), r.read(8)) for _ in range(submaps)]
        return coupling, mux, maps


def write_mapping(w, channels, coupling, mux, maps):
    w.write(0, 16)
    w.write(1, 1)
    w.write(len(maps) - 1, 4)
    w.write(1 if coupling else 0, 1)
    if coupling:
        bits = ilog(channels - 1)
        w.write(len(coupling) - 1, 8)
        for magnitude, angle in coupling:
            w.write(magnitude, bits)
            w.write(angle, bits)
    w.write(0, 2)
    for m in mux:
        w.write(m, 4)
    for time, floor, residue in maps:
        w.write(time, 8)
        w.write(floor, 8)
        w.write(residue, 8)


# --- The changed files --------------------------------------------------------

def wrapping_codebook():
    """An unused codebook whose lookup table would hold 2^31 - 8 values:
    both sizes fit their fields (dimensions 16 bits, entries 24)."""
    dimensions, entries = 38872, 55245
    assert dimensions * entries == 2 ** 31 - 8
    w = BitWriter()
    w.write(CODEBOOK_SYNC, 24)
    w.write(dimensions, 16)
    w.write(entries, 24)
    w.write(0, 1)  # not ordered
    w.write(1, 1)  # sparse: every entry unused
    for _ in range(entries):
        w.write(0, 1)
    w.write(2, 4)  # lookup type 2
    w.write(0, 32)
    w.write(0, 32)
    w.write(7, 4)  # 8-bit values
    w.write(0, 1)
    return w.value, w.at


def codebook_wrap(packets, channels):
    setup = Setup(packets[2], channels)
    r, w = setup.reader, BitWriter()
    w.append(r.slice(0, 56))
    w.write(setup.books, 8)  # one more than before
    w.append(r.slice(64, setup.books_end))
    w.append(wrapping_codebook())
    w.append(r.slice(setup.books_end, r.size))
    return packets[:2] + [w.bytes()]


def submaps16(packets, channels):
    setup = Setup(packets[2], channels)
    r, w = setup.reader, BitWriter()
    w.append(r.slice(0, setup.mappings_start))
    w.write(len(setup.mappings) - 1, 6)
    for index, (coupling, mux, maps) in enumerate(setup.mappings):
        if len(maps) != 1:
            sys.exit("make_vorbis: oggenc's mapping has %d submaps" % len(maps))
        time, floor, residue = maps[0]
        # The 16th submap names the other mapping's floor and residue.
        other = setup.mappings[(index + 1) % len(setup.mappings)][2][0]
        write_mapping(w, channels, coupling, [0] * channels, [maps[0]] * 15 + [other])
    w.append(r.slice(setup.mappings_end, r.size))
    return packets[:2] + [w.bytes()]


def fake_comment_tag(packets):
    """Puts "\\x03vorbis" and a vendor length into the identification
    header's bitrate fields (packet bytes 16 to 26). The length reaches the
    second page's granule position, zero on a header page, read as a comment
    count of 0: a reader that looks for the comment header's bytes anywhere
    finds these first, and they fit the file."""
    ident = bytearray(packets[0])
    ident_page = 27 + 1 + len(ident)
    after_length = 28 + 16 + 7 + 4
    ident[16:23] = b"\x03" + VORBIS
    ident[23:27] = struct.pack("<I", ident_page + 6 - after_length)
    return [bytes(ident)] + packets[1:]


def comment_fields(comment):
    vendor = struct.unpack_from("<I", comment, 7)[0]
    return 7, 11 + vendor  # offsets of the vendor length and the comment count


def vendor_negative(packets, channels):
    packets = fake_comment_tag(packets)
    comment = bytearray(packets[1])
    struct.pack_into("<i", comment, comment_fields(comment)[0], -2 ** 30)
    return [packets[0], bytes(comment), packets[2]]


def count_wrap(packets, channels):
    packets = fake_comment_tag(packets)
    comment = bytearray(packets[1])
    struct.pack_into("<I", comment, comment_fields(comment)[1], 2 ** 30 + 1)
    return [packets[0], bytes(comment), packets[2]]


SHAPES = {
    "codebook_wrap": codebook_wrap,
    "vendor_negative": vendor_negative,
    "count_wrap": count_wrap,
    "submaps16": submaps16,
}


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    pages = read_pages(data)
    packets, audio_from = split_packets(pages, 3)
    if packets[0][:7] != b"\x01" + VORBIS or len(packets[0]) != 30 or len(pages[0].lacing) != 1:
        sys.exit("make_vorbis: the first page is not oggenc's identification header")
    channels = packets[0][11]
    for name, make in SHAPES.items():
        out = rebuild(read_pages(data), make(packets, channels), audio_from)
        with open(sys.argv[2] + name + ".ogg", "wb") as f:
            f.write(out)


if __name__ == "__main__":
    main()
