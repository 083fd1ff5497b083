#!/usr/bin/env python3
"""Rewrites the header of a PCM WAV file written by sox (a 16-byte format
chunk, then the data chunk) in the two forms other writers leave:

  patch_wav.py extensible SUBFORMAT IN OUT
      the WAVE_FORMAT_EXTENSIBLE header sox writes for more than two channels
      or more than 16 bits (a 40-byte format chunk with valid bits, channel
      mask and sub-format GUID, then a fact chunk), here for a stereo file;
      SUBFORMAT is pcm, float or bformat (ambisonic B-format PCM, whose GUID
      begins with the same two bytes as PCM's)
  patch_wav.py open IN OUT
      the RIFF and data sizes set to 0xFFFFFFFF, as streaming writers leave
      them when they cannot seek back
"""
import struct
import sys

GUID_TAIL = bytes.fromhex('000000001000800000aa00389b71')
SUBFORMATS = {
    'pcm': b'\x01\x00' + GUID_TAIL,
    'float': b'\x03\x00' + GUID_TAIL,
    'bformat': bytes.fromhex('010000002107d3118644c8c1ca000000'),
}


def read_plain(path):
    b = open(path, 'rb').read()
    if b[0:4] != b'RIFF' or b[8:16] != b'WAVEfmt ' or struct.unpack('<I', b[16:20])[0] != 16 or b[36:40] != b'data':
        sys.exit('patch_wav: %s is not a plain PCM WAV as sox writes it' % path)
    return b


def extensible(subformat, src, dst):
    b = read_plain(src)
    tag, channels, rate, byte_rate, align, bits = struct.unpack('<HHIIHH', b[20:36])
    data = b[36:]
    frames = struct.unpack('<I', data[4:8])[0] // align
    mask = 3 if channels == 2 else 4
    fmt = struct.pack('<HHIIHHHHI', 0xFFFE, channels, rate, byte_rate, align, bits, 22, bits, mask)
    fmt += SUBFORMATS[subformat]
    body = b'WAVE' + b'fmt ' + struct.pack('<I', len(fmt)) + fmt + b'fact' + struct.pack('<II', 4, frames) + data
    open(dst, 'wb').write(b'RIFF' + struct.pack('<I', len(body)) + body)


def open_sizes(src, dst):
    b = bytearray(read_plain(src))
    b[4:8] = b'\xff\xff\xff\xff'
    b[40:44] = b'\xff\xff\xff\xff'
    open(dst, 'wb').write(bytes(b))


if __name__ == '__main__':
    if len(sys.argv) == 5 and sys.argv[1] == 'extensible' and sys.argv[2] in SUBFORMATS:
        extensible(*sys.argv[2:])
    elif len(sys.argv) == 4 and sys.argv[1] == 'open':
        open_sizes(*sys.argv[2:])
    else:
        sys.exit(__doc__)
