#!/usr/bin/env python3
"""Writes small seed inputs for the fuzzers into <corpus>/<target>/."""
import os
import struct
import sys
import zlib


def pack(entries):
    out = bytearray(256)
    out[34:38] = struct.pack('<I', 256)
    out[38:42] = struct.pack('<I', len(entries))
    records = []
    for name, data in entries:
        packed = zlib.compress(data, 6)
        rec = len(out)
        records.append(rec)
        raw = name.encode() + b'\0'
        out += struct.pack('<IIIII', rec + 22, 0, 0, len(data), len(packed)) + b'\0\0'
        out += raw + packed
    for i in range(len(records) - 1):
        out[records[i] + 8:records[i] + 12] = struct.pack('<I', records[i + 1])
    if records and len(out) - (records[-1] + 22) < 14:
        out += bytes(14 - (len(out) - (records[-1] + 22)))
    return bytes(out)


def tagged(chunks):
    head = b'ecbnt,t\0' + struct.pack('<I', len(chunks))
    offset = 12 + 16 * len(chunks)
    directory = b''
    body = b''
    for cid, data in chunks:
        directory += struct.pack('<IIII', cid, len(data), offset, zlib.crc32(data))
        offset += len(data)
        body += data
    return head + directory + body


def main():
    corpus = sys.argv[1]
    packs = [pack([]), pack([('a', b'')]),
             pack([('data\\settings.xml', b'<settings a="1" />\n' * 20), ('data\\x.bin', bytes(range(256)))])]
    name = b'SAM'.ljust(30, b'\0')
    tags = [tagged([]), tagged([(0xF001, name), (0xF002, struct.pack('<I', 1))]),
            tagged([(0xF001, name), (0xF002, struct.pack('<I', 1)), (7, b'chunk'), (7, b'dup')])]
    seeds = {'fuzz_pack_directory': packs, 'fuzz_pack_entry': packs + [struct.pack('<I', 5) + zlib.compress(b'hello')],
             'fuzz_tagged_directory': tags}
    for target, items in seeds.items():
        folder = os.path.join(corpus, target)
        os.makedirs(folder, exist_ok=True)
        for i, item in enumerate(items):
            with open(os.path.join(folder, 'seed%d' % i), 'wb') as f:
                f.write(item)


main()
