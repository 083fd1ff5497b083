#!/usr/bin/env python3
"""Writes small WAV seeds for the WAV decoder's fuzzer into <corpus>/fuzz_wav/."""
import os
import struct
import sys


def chunk(tag, body):
    pad = b'\0' if len(body) & 1 else b''
    return tag + struct.pack('<I', len(body)) + body + pad


def wav(rate, channels, bits, samples, extra_format=b'', before_data=b''):
    block = channels * bits // 8
    fmt = struct.pack('<HHIIHH', 1, channels, rate, rate * block, block, bits) + extra_format
    if bits == 8:
        data = bytes(s & 0xFF for s in samples)
    else:
        data = b''.join(struct.pack('<h', s) for s in samples)
    body = b'WAVE' + chunk(b'fmt ', fmt) + before_data + chunk(b'data', data)
    return b'RIFF' + struct.pack('<I', len(body)) + body


def extensible(rate, channels, samples, subformat=1):
    """16-bit WAVE_FORMAT_EXTENSIBLE; sub-format 1 is PCM."""
    block = channels * 2
    fmt = struct.pack('<HHIIHHHHI', 0xFFFE, channels, rate, rate * block, block, 16, 22, 16, 3)
    fmt += struct.pack('<H', subformat) + bytes.fromhex('000000001000800000aa00389b71')
    data = b''.join(struct.pack('<h', s) for s in samples)
    body = b'WAVE' + chunk(b'fmt ', fmt) + chunk(b'data', data)
    return b'RIFF' + struct.pack('<I', len(body)) + body


def open_sizes(image, riff, data):
    """The RIFF and data sizes as a writer that streams leaves them."""
    b = bytearray(image)
    b[4:8] = struct.pack('<I', riff)
    b[40:44] = struct.pack('<I', data)
    return bytes(b)


def main():
    out = os.path.join(sys.argv[1], 'fuzz_wav')
    os.makedirs(out, exist_ok=True)
    ramp16 = [(i * 4099) % 65536 - 32768 for i in range(24)]
    ramp8 = [(i * 37) % 256 for i in range(24)]
    seeds = {
        'mono16.wav': wav(22050, 1, 16, ramp16),
        'stereo16.wav': wav(44100, 2, 16, ramp16),
        'mono8.wav': wav(8000, 1, 8, ramp8),
        'stereo8.wav': wav(11025, 2, 8, ramp8),
        'edges.wav': wav(192000, 1, 16, [-32768, 32767, 0, -1, 1]),
        # A longer format chunk and a list chunk of odd length before the data.
        'chunks.wav': wav(1000, 1, 8, [0, 128, 255], extra_format=b'\0\0',
                          before_data=chunk(b'LIST', b'INFOabc')),
        'extensible.wav': extensible(22050, 2, ramp16),
        'extensible_float.wav': extensible(22050, 2, ramp16, subformat=3),
        'pipe.wav': open_sizes(wav(22050, 2, 16, ramp16), 0x7ffff024, 0x7ffff000),
        'open.wav': open_sizes(wav(8000, 1, 8, ramp8), 0xFFFFFFFF, 0xFFFFFFFF),
        'cut.wav': wav(44100, 2, 16, ramp16)[:70],
    }
    for name, data in seeds.items():
        with open(os.path.join(out, name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
