"""Sounds and tunes from descriptions: PCM WAV effects synthesised from a few
numbers, and 4-channel MOD tunes from text scores."""
import math
import struct

RATE = 22050


class Noise:
    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def next(self):
        self.state = (self.state * 1103515245 + 12345) & 0x7FFFFFFF
        return (self.state >> 8) / float(1 << 22) - 1.0


def effect_samples(wave, f0, f1, ms, noise_share, seed):
    """A tone sweeping from f0 to f1 Hz mixed with noise, with a short attack
    and an exponential fade. wave: "sine", "square" or "saw"."""
    count = int(RATE * ms / 1000)
    noise = Noise(seed)
    phase = 0.0
    out = []
    for i in range(count):
        t = i / max(1, count - 1)
        f = f0 + (f1 - f0) * t
        phase = (phase + f / RATE) % 1.0
        if wave == "square":
            tone = 1.0 if phase < 0.5 else -1.0
        elif wave == "saw":
            tone = phase * 2 - 1
        else:
            tone = math.sin(2 * math.pi * phase)
        v = tone * (1 - noise_share) + noise.next() * noise_share
        envelope = min(1.0, i / (RATE * 0.005)) * math.exp(-4.0 * t)
        out.append(int(max(-1.0, min(1.0, v * envelope * 0.8)) * 32767))
    return out


def wav(samples):
    data = b"".join(struct.pack("<h", s) for s in samples)
    fmt = struct.pack("<HHIIHH", 1, 1, RATE, RATE * 2, 2, 16)
    return (b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVE" + b"fmt " +
            struct.pack("<I", 16) + fmt + b"data" + struct.pack("<I", len(data)) + data)


def bubbles_samples(seconds, seed):
    """Rising blips at pseudo-random moments over a low hiss: a loop."""
    count = int(RATE * seconds)
    noise = Noise(seed)
    out = [0.0] * count
    for i in range(count):
        out[i] = noise.next() * 0.04
    pos = 0
    while pos < count:
        length = int(RATE * (0.03 + 0.04 * (noise.next() + 1)))
        f = 300 + 300 * (noise.next() + 1)
        for j in range(min(length, count - pos)):
            t = j / length
            out[pos + j] += math.sin(2 * math.pi * f * (1 + t) * j / RATE) * (1 - t) * 0.5
        pos += length + int(RATE * (0.05 + 0.1 * (noise.next() + 1)))
    return [int(max(-1.0, min(1.0, v)) * 32767) for v in out]


# MOD ---------------------------------------------------------------------

NOTE_NAMES = ["C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"]
# Periods of octave 1; octave 2 and 3 halve them.
PERIODS_1 = [856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453]


def period(note):
    name, octave = note[:2], int(note[2])
    p = PERIODS_1[NOTE_NAMES.index(name)]
    return int(round(p / (1 << (octave - 1))))


def instrument(kind, length=2048):
    """8-bit signed looped sample data."""
    noise = Noise(7)
    out = bytearray()
    for i in range(length):
        phase = (i % 64) / 64.0
        if kind == "square":
            v = 0.5 if phase < 0.5 else -0.5
        elif kind == "saw":
            v = (phase * 2 - 1) * 0.5
        elif kind == "bass":
            v = math.sin(2 * math.pi * phase) * 0.8
        else:  # drum: decaying noise, not looped
            v = noise.next() * math.exp(-6.0 * i / length)
        out.append(int(max(-127, min(127, v * 127))) & 0xFF)
    return bytes(out)


INSTRUMENTS = [("lead", "square", True), ("pad", "saw", True), ("bass", "bass", True),
               ("drum", "drum", False)]


def parse_score(text):
    """Score text: one row a line, four cells separated by '|'; a cell is
    "NOTE INSTRUMENT" (e.g. "C-2 1") or "..." for nothing. A line "pattern"
    starts the next pattern; each pattern is padded to 64 rows."""
    patterns, rows = [], []
    for line in text.strip().splitlines():
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        if line == "pattern":
            if rows:
                patterns.append(rows)
            rows = []
            continue
        cells = [c.strip() for c in line.split("|")]
        if len(cells) != 4:
            raise ValueError("score row needs four cells: " + line)
        rows.append(cells)
    if rows:
        patterns.append(rows)
    return patterns


def mod(title, score, speed):
    patterns = parse_score(score)
    out = bytearray(title.encode("ascii")[:20].ljust(20, b"\0"))
    samples = []
    for i in range(31):
        if i < len(INSTRUMENTS):
            name, kind, looped = INSTRUMENTS[i]
            data = instrument(kind)
            samples.append(data)
            words = len(data) // 2
            out += name.encode("ascii").ljust(22, b"\0")
            out += struct.pack(">HBBHH", words, 0, 48, 0 if looped else 0, words if looped else 1)
        else:
            out += b"\0" * 22 + struct.pack(">HBBHH", 0, 0, 0, 0, 1)
    out += bytes((len(patterns), 127))
    out += bytes(range(len(patterns))).ljust(128, b"\0")
    out += b"M.K."
    for rows in patterns:
        rows = rows + [["..."] * 4] * (64 - len(rows))
        for r, cells in enumerate(rows[:64]):
            for c, cell in enumerate(cells):
                effect, param = 0, 0
                if r == 0 and c == 0:
                    effect, param = 0xF, speed
                if cell.startswith("..."):
                    p, s = 0, 0
                else:
                    note, number = cell.split()
                    p, s = period(note), int(number)
                out += bytes(((s & 0xF0) | (p >> 8), p & 0xFF, ((s & 0x0F) << 4) | effect, param))
    for data in samples:
        out += data
    return bytes(out)
