#!/usr/bin/env python3
"""Makes the game's media from the tables in this file.

    make_media.py OUT_DIR            pictures, sounds, tunes and the model and
                                     particle descriptions under OUT_DIR/data
    make_media.py --list KIND        prints the names of one kind (pictures,
                                     models, psystems), "|"-separated
    make_media.py --entities DATA    rewrites DATA/models.xml, sounds.xml,
                                     ps.xml and lights.xml (committed sources)

The model descriptions (OUT_DIR/src/models/*.txt) go through samtool and the
particle descriptions (OUT_DIR/src/ps/*.txt) through psystool. Everything is
a pure function of this file, so every run writes the same bytes."""
import math
import os
import sys
import textwrap

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import imagegen  # noqa: E402
import soundgen  # noqa: E402
from imagegen import Picture  # noqa: E402

HEADER = '<?xml version="1.0" encoding="windows-1251" standalone="yes" ?>\n'
TITLE = "BRINE DELVER"
# Who presents the game: the first splash screen names them, the second says
# "presents", and the title comes with the menu.
TEAM = "DEEP SHELF TEAM"

# Models: effect name -> (shape, size x, y, z, colour top, colour bottom, autoRotate)
MODELS = {
    "delver": ("shell", 70, 40, 64, (250, 200, 40), (120, 80, 10), 0),
    "pirate": ("figure", 60, 70, 60, (200, 40, 40), (70, 10, 10), 0),
    "diamond": ("octa", 30, 40, 30, (180, 240, 255), (40, 120, 200), 1),
    "chest": ("box", 70, 60, 70, (150, 100, 50), (70, 40, 20), 0),
    "goldenPile": ("pyramid", 60, 30, 60, (255, 220, 60), (150, 110, 20), 0),
    "bullet": ("octa", 10, 10, 10, (255, 255, 200), (255, 120, 0), 0),
    "addLife": ("octa", 25, 30, 25, (255, 80, 120), (120, 0, 40), 1),
    "speedUp": ("pyramid", 30, 40, 30, (80, 255, 80), (0, 100, 0), 1),
    "invulnerability": ("box", 30, 30, 30, (240, 240, 255), (90, 90, 160), 1),
    "freeze": ("octa", 30, 30, 30, (200, 240, 255), (60, 160, 255), 1),
    "teleport": ("cylinder", 25, 40, 25, (200, 80, 255), (60, 0, 120), 1),
    "overwhelm": ("pyramid", 35, 35, 35, (255, 120, 40), (120, 30, 0), 1),
    "fastReload": ("cylinder", 20, 40, 20, (255, 255, 80), (120, 120, 0), 1),
    "fish1": ("octa", 50, 20, 20, (250, 150, 50), (120, 50, 10), 0),
    "fish2": ("octa", 40, 18, 16, (80, 200, 250), (20, 60, 120), 0),
    "fish3": ("octa", 60, 24, 20, (250, 250, 90), (130, 110, 20), 0),
    "fish4": ("octa", 45, 22, 18, (240, 90, 200), (100, 20, 80), 0),
    "korall1": ("cylinder", 20, 70, 20, (255, 120, 120), (140, 40, 40), 0),
    "korall2": ("pyramid", 40, 60, 40, (255, 160, 90), (150, 70, 30), 0),
    "korall3": ("cylinder", 15, 90, 15, (250, 200, 200), (150, 80, 90), 0),
    "korall4": ("pyramid", 30, 80, 30, (255, 90, 160), (130, 20, 70), 0),
    "korallBig1": ("pyramid", 80, 120, 80, (255, 140, 110), (140, 50, 40), 0),
    "korallBig2": ("cylinder", 50, 130, 50, (230, 120, 200), (110, 40, 100), 0),
    "laminaria1": ("cylinder", 8, 120, 8, (90, 200, 80), (20, 80, 20), 0),
    "laminaria2": ("cylinder", 10, 150, 10, (110, 220, 90), (30, 90, 20), 0),
    "laminaria3": ("cylinder", 8, 100, 8, (70, 180, 60), (10, 70, 10), 0),
    "laminaria4": ("cylinder", 12, 170, 12, (120, 230, 100), (30, 100, 30), 0),
    "lamFloat1": ("box", 60, 6, 40, (100, 200, 90), (30, 90, 30), 0),
    "stone1": ("box", 50, 30, 40, (150, 150, 150), (70, 70, 70), 0),
    "stone2": ("pyramid", 50, 40, 50, (130, 130, 120), (60, 60, 55), 0),
    "stone3": ("octa", 40, 30, 40, (160, 150, 140), (80, 70, 60), 0),
    "stone4": ("box", 70, 20, 60, (120, 120, 130), (50, 50, 60), 0),
    "anchor": ("cylinder", 10, 110, 10, (90, 90, 100), (40, 40, 50), 0),
    "arch0": ("box", 90, 80, 20, (170, 160, 140), (80, 70, 60), 0),
    "arch1": ("box", 20, 80, 90, (170, 160, 140), (80, 70, 60), 0),
    "star0": ("octa", 30, 30, 30, (255, 255, 200), (255, 200, 60), 1),
}

# Particle systems: event -> (colour start, colour end, size start, size end,
# life min, life max, speed, particles per period, period, active share)
PSYSTEMS = {
    "cellEaten": (0xc0a08050, 0x00604020, 20, 50, 0.4, 0.8, 60, 20, 0.5, 0.3),
    "diamondEaten": (0xffc0f0ff, 0x0040a0ff, 15, 35, 0.3, 0.7, 90, 30, 0.5, 0.3),
    "lifeEaten": (0xffff80a0, 0x00ff0040, 15, 40, 0.4, 0.8, 80, 30, 0.5, 0.3),
    "goldenPileEaten": (0xffffe060, 0x00a06000, 15, 40, 0.4, 0.8, 80, 30, 0.5, 0.3),
    "freezeEaten": (0xffc0f0ff, 0x0060a0ff, 15, 40, 0.4, 0.8, 80, 30, 0.5, 0.3),
    "speedupEaten": (0xff80ff80, 0x0000a000, 15, 40, 0.4, 0.8, 80, 30, 0.5, 0.3),
    "invulnerabilityEaten": (0xffffffff, 0x008080ff, 15, 40, 0.4, 0.8, 80, 30, 0.5, 0.3),
    "teleportEaten": (0xffc080ff, 0x004000a0, 15, 40, 0.4, 0.8, 80, 30, 0.5, 0.3),
    "overwhelmEaten": (0xffff8040, 0x00a02000, 15, 40, 0.4, 0.8, 80, 30, 0.5, 0.3),
    "fastreloadEaten": (0xffffff80, 0x00a0a000, 15, 40, 0.4, 0.8, 80, 30, 0.5, 0.3),
    "pirateSpawn": (0xffff4040, 0x00400000, 20, 60, 0.5, 1.0, 50, 40, 1.0, 0.5),
    "muzzleFlash": (0xffffffa0, 0x00ff8000, 10, 30, 0.1, 0.3, 120, 20, 0.3, 0.2),
    "bulletFlyby": (0x80ffffa0, 0x00ff8000, 8, 16, 0.2, 0.4, 10, 30, 1.0, 1.0),
    "bulletHitWall": (0xffffc080, 0x00804020, 10, 40, 0.2, 0.5, 100, 25, 0.4, 0.2),
    "bulletHitActor": (0xffff6060, 0x00800000, 10, 40, 0.2, 0.5, 100, 25, 0.4, 0.2),
    "delverSmashed": (0xffffd040, 0x00804000, 20, 60, 0.5, 1.0, 80, 50, 0.6, 0.3),
    "pirateSmashed": (0xffff4040, 0x00800000, 20, 60, 0.5, 1.0, 80, 50, 0.6, 0.3),
    "bagBreak": (0xffffe060, 0x00806000, 15, 45, 0.4, 0.9, 90, 40, 0.5, 0.3),
    "bagDrop": (0xa0a08060, 0x00403020, 20, 60, 0.4, 0.8, 40, 20, 0.5, 0.3),
    "bubbles": (0xa0e0f0ff, 0x0080c0ff, 8, 20, 0.6, 1.2, 50, 25, 0.5, 0.3),
    "bubbles0": (0x80c0e0ff, 0x0080c0ff, 6, 14, 1.0, 2.0, 30, 10, 1.0, 1.0),
    "itemFlyby": (0xa0fff0a0, 0x00ffa000, 10, 22, 0.3, 0.6, 10, 30, 1.0, 1.0),
    "levelComplete": (0xff80ff80, 0x00ffff00, 20, 80, 0.8, 1.5, 120, 60, 1.0, 0.5),
}

# Lights: id -> (radius, colour, ttl ms, flare). Actors carry theirs for ever.
# The radius is the glow's half size in back-buffer pixels.
LIGHTS = {
    "delver": (60, 0xffffe0a0, -1, 0),
    "pirate": (45, 0xffff6060, -1, 0),
    "diamond": (30, 0xff80c0ff, -1, 1),
    "muzzleFlash": (75, 0xffffffa0, 500, 1),
    "bulletHitWall": (50, 0xffffc080, 500, 0),
    "bulletHitActor": (50, 0xffff6060, 600, 0),
    "diamondEaten": (60, 0xff80c0ff, 700, 1),
    "goldenPileEaten": (60, 0xffffe060, 700, 0),
    "lifeEaten": (60, 0xffff80a0, 800, 0),
    "bagBreak": (55, 0xffffe060, 600, 0),
    "pirateSmashed": (60, 0xffff4040, 800, 0),
    "delverSmashed": (75, 0xffffd040, 1000, 1),
    "levelComplete": (110, 0xff80ff80, 1000, 1),
}

# Sounds: id -> (threeD, wave, f0, f1, ms, noise share)
SOUNDS = {
    "cellEaten": (0, "saw", 120, 80, 120, 0.7),
    "diamondEaten": (0, "sine", 880, 1760, 220, 0.0),
    "lifeEaten": (0, "square", 440, 880, 400, 0.0),
    "goldenPileEaten": (0, "sine", 660, 1320, 350, 0.1),
    "freezeEaten": (0, "sine", 1500, 700, 350, 0.1),
    "speedupEaten": (0, "square", 300, 1200, 300, 0.0),
    "invulnerabilityEaten": (0, "saw", 500, 1000, 400, 0.0),
    "teleportEaten": (0, "sine", 200, 2000, 400, 0.0),
    "overwhelmEaten": (0, "saw", 200, 100, 400, 0.2),
    "fastreloadEaten": (0, "square", 800, 1600, 250, 0.0),
    "itemFlyby": (1, "sine", 600, 500, 200, 0.0),
    "pirateSpawn": (1, "saw", 100, 300, 500, 0.3),
    "muzzleFlash": (1, "square", 300, 60, 150, 0.5),
    "bulletHitWall": (1, "saw", 200, 50, 180, 0.8),
    "bulletHitActor": (1, "square", 400, 100, 220, 0.5),
    "delverSmashed": (0, "saw", 300, 40, 700, 0.6),
    "pirateSmashed": (1, "saw", 250, 50, 500, 0.6),
    "bagBreak": (1, "saw", 150, 40, 400, 0.8),
    "bagDrop": (1, "sine", 90, 40, 300, 0.5),
    "levelComplete": (0, "square", 523, 1046, 900, 0.0),
    "levelLost": (0, "saw", 400, 100, 1000, 0.1),
    "levelStart": (0, "sine", 330, 660, 600, 0.0),
}

# Sounds that are bound yet never heard, each with the comment that
# sounds.xml carries beside it. Only an event spawned through the Game's
# event effects plays its sound.
UNHEARD_SOUNDS = {
    "itemFlyby": "itemFlyby: kept, though it never plays. A dropped item's flight "
                 "trail is made straight as a particle effect of this id, never "
                 "spawned as the event, so no sound goes with it. The binding costs "
                 "one small sample at start-up and keeps the flight's event whole "
                 "(particles and sound) for the day it is spawned as one.",
    "levelStart": "levelStart: kept, though it never plays. No event of the game "
                  "spawns it: a level's loss and its completion sound, its start "
                  "does not. It stays bound beside levelLost and levelComplete so "
                  "that the three level sounds come and go together.",
}

SCORES = {
    "tune1": ("Deep pockets", 6, """
C-2 1 | C-1 3 | ... | C-2 4
...   | ...   | ... | ...
E-2 1 | ...   | G-2 2 | ...
...   | ...   | ... | C-2 4
G-2 1 | G-1 3 | ... | ...
...   | ...   | ... | ...
E-2 1 | ...   | C-2 2 | C-2 4
...   | ...   | ... | ...
pattern
A-2 1 | A-1 3 | ... | C-2 4
...   | ...   | ... | ...
G-2 1 | ...   | E-2 2 | ...
...   | ...   | ... | C-2 4
F-2 1 | F-1 3 | ... | ...
...   | ...   | ... | ...
D-2 1 | ...   | A-2 2 | C-2 4
"""),
    "tune2": ("Star harbour", 5, """
D-2 2 | D-1 3 | F-2 1 | C-2 4
...   | ...   | ... | ...
F-2 2 | ...   | A-2 1 | ...
...   | A-1 3 | ... | C-2 4
A-2 2 | ...   | D-3 1 | ...
...   | ...   | ... | C-2 4
pattern
C-2 2 | C-1 3 | E-2 1 | C-2 4
...   | ...   | ... | ...
E-2 2 | G-1 3 | G-2 1 | C-2 4
"""),
    "tune3": ("Brine crown", 4, """
E-2 1 | E-1 3 | B-2 2 | C-2 4
G-2 1 | ...   | ... | ...
B-2 1 | B-1 3 | E-3 2 | C-2 4
G-2 1 | ...   | ... | ...
pattern
A-2 1 | A-1 3 | C-3 2 | C-2 4
C-3 1 | ...   | ... | C-2 4
E-3 1 | E-1 3 | A-2 2 | ...
"""),
}


# Models ------------------------------------------------------------------

def shape_triangles(shape, sx, sy, sz):
    """Triangles of (position, normal) corners; y up, base on y = 0."""
    hx, hz = sx / 2.0, sz / 2.0
    if shape == "box":
        c = [(x, y, z) for x in (-hx, hx) for y in (0, sy) for z in (-hz, hz)]
        faces = [(0, 1, 3, 2, (-1, 0, 0)), (4, 6, 7, 5, (1, 0, 0)), (0, 4, 5, 1, (0, 0, -1)),
                 (2, 3, 7, 6, (0, 0, 1)), (1, 5, 7, 3, (0, 1, 0)), (0, 2, 6, 4, (0, -1, 0))]
        tris = []
        for a, b, cc, d, n in faces:
            tris += [((c[a], n), (c[b], n), (c[cc], n)), ((c[a], n), (c[cc], n), (c[d], n))]
        return tris
    if shape in ("octa", "pyramid"):
        top = (0, sy, 0)
        mid = sy / 2.0 if shape == "octa" else 0.0
        ring = [(hx, mid, 0), (0, mid, hz), (-hx, mid, 0), (0, mid, -hz)]
        tips = [top, (0, 0, 0)] if shape == "octa" else [top]
        tris = []
        for tip in tips:
            for i in range(4):
                a, b = ring[i], ring[(i + 1) % 4]
                if tip[1] < mid:
                    a, b = b, a
                tris.append(_flat(tip, b, a))
        if shape == "pyramid":
            tris.append(_flat(ring[0], ring[1], ring[2]))
            tris.append(_flat(ring[0], ring[2], ring[3]))
        return tris
    if shape == "cylinder":
        sides = 6
        tris = []
        pts = [(hx * math.cos(2 * math.pi * i / sides), hz * math.sin(2 * math.pi * i / sides))
               for i in range(sides)]
        for i in range(sides):
            (x0, z0), (x1, z1) = pts[i], pts[(i + 1) % sides]
            a, b, c, d = (x0, 0, z0), (x1, 0, z1), (x1, sy, z1), (x0, sy, z0)
            tris.append(_flat(a, c, b))
            tris.append(_flat(a, d, c))
            tris.append(_flat((0, sy, 0), c, d))
        return tris
    if shape == "shell":
        return _shell(hx, sy, hz)
    if shape == "figure":
        return _figure(hx, sy, hz)
    raise ValueError(shape)


def _smooth(corners, outward):
    """One triangle of (position, normal) corners, wound so that it faces
    along outward (the convention of _flat)."""
    a, b, c = (p for p, _ in corners)
    u = [b[i] - a[i] for i in range(3)]
    v = [c[i] - a[i] for i in range(3)]
    n = (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])
    if sum(n[i] * outward[i] for i in range(3)) < 0:
        corners = (corners[0], corners[2], corners[1])
    return tuple(corners)


def _unit(v):
    length = math.sqrt(sum(x * x for x in v)) or 1.0
    return tuple(x / length for x in v)


def _dome(cx, cy, cz, rx, ry, rz, rings, sides, scallop=0.0, lower=False):
    """Triangles of half an ellipsoid over (cx, cy, cz): the upper half, or
    the lower one; scallop > 0 ribs the rim like a shell's."""
    def point(t, k):
        theta = (math.pi / 2) * t / rings
        phi = 2 * math.pi * k / sides
        r = math.sin(theta) * (1.0 + scallop * math.cos(9 * phi) * math.sin(theta))
        y = math.cos(theta) * (-1 if lower else 1)
        p = (cx + rx * r * math.cos(phi), cy + ry * y, cz + rz * r * math.sin(phi))
        n = _unit(((p[0] - cx) / (rx * rx), (p[1] - cy) / (ry * ry), (p[2] - cz) / (rz * rz)))
        return (p, n)
    tris = []
    for t in range(rings):
        for k in range(sides):
            a, b = point(t, k), point(t, k + 1)
            c, d = point(t + 1, k + 1), point(t + 1, k)
            out = _unit(tuple(a[1][i] + b[1][i] + c[1][i] + d[1][i] for i in range(3)))
            if t > 0:
                tris.append(_smooth((a, b, c), out))
            tris.append(_smooth((a, c, d), out))
    return tris


def _disc(cx, y, cz, rx, rz, sides, up):
    n = (0, 1 if up else -1, 0)
    centre = ((cx, y, cz), n)
    ring = [((cx + rx * math.cos(2 * math.pi * k / sides), y, cz + rz * math.sin(2 * math.pi * k / sides)), n)
            for k in range(sides)]
    return [_smooth((centre, ring[k], ring[(k + 1) % sides]), n) for k in range(sides)]


def _tube(cx, cz, r, y0, y1, sides):
    tris = []
    for k in range(sides):
        p0, p1 = 2 * math.pi * k / sides, 2 * math.pi * (k + 1) / sides
        n0, n1 = (math.cos(p0), 0, math.sin(p0)), (math.cos(p1), 0, math.sin(p1))
        a = ((cx + r * n0[0], y0, cz + r * n0[2]), n0)
        b = ((cx + r * n1[0], y0, cz + r * n1[2]), n1)
        c = ((cx + r * n1[0], y1, cz + r * n1[2]), n1)
        d = ((cx + r * n0[0], y1, cz + r * n0[2]), n0)
        out = _unit((n0[0] + n1[0], 0, n0[2] + n1[2]))
        tris += [_smooth((a, b, c), out), _smooth((a, c, d), out)]
    return tris


def _shell(hx, sy, hz):
    """An oyster: a ribbed, domed upper valve over a flatter lower one."""
    rim = sy * 0.4
    tris = _dome(0, rim, 0, hx, sy - rim, hz, 5, 18, scallop=0.08)
    tris += _dome(0, rim, 0, hx * 0.96, rim, hz * 0.96, 3, 18, lower=True)
    return tris


def _figure(hx, sy, hz):
    """A pirate: body, head and a broad hat, round in plan."""
    r = min(hx, hz)
    tris = _tube(0, 0, r * 0.6, 0, sy * 0.55, 8)
    tris += _disc(0, 0, 0, r * 0.6, r * 0.6, 8, up=False)
    tris += _disc(0, sy * 0.55, 0, r * 0.6, r * 0.6, 8, up=True)
    tris += _dome(0, sy * 0.68, 0, r * 0.4, sy * 0.14, r * 0.4, 3, 10)
    tris += _dome(0, sy * 0.68, 0, r * 0.4, sy * 0.14, r * 0.4, 3, 10, lower=True)
    tris += _disc(0, sy * 0.8, 0, r, r, 12, up=True)
    tris += _disc(0, sy * 0.8, 0, r, r, 12, up=False)
    tris += _tube(0, 0, r * 0.45, sy * 0.8, sy, 10)
    tris += _disc(0, sy, 0, r * 0.45, r * 0.45, 10, up=True)
    return tris


def _flat(a, b, c):
    u = [b[i] - a[i] for i in range(3)]
    v = [c[i] - a[i] for i in range(3)]
    n = (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])
    length = math.sqrt(sum(x * x for x in n)) or 1.0
    n = tuple(x / length for x in n)
    return ((a, n), (b, n), (c, n))


def model_description(name):
    shape, sx, sy, sz = MODELS[name][:4]
    lines = ["# %s: a %s" % (name, shape), "texture data\\models\\%s.tga" % name,
             "bone root - 0 0 0 0 0 0 1", "mesh root rigid"]
    tris = shape_triangles(shape, sx, sy, sz)
    for tri in tris:
        for (p, n) in tri:
            u = 0.5 + p[0] / (2.0 * sx)
            v = 1.0 - p[1] / float(sy)
            lines.append("vertex %.3f %.3f %.3f %.4f %.4f %.4f %.4f %.4f" % (p + n + (u, v)))
    for i in range(len(tris)):
        lines.append("triangle %d %d %d" % (3 * i, 3 * i + 1, 3 * i + 2))
    lines += ["animation STAND0 1000", "frame", "key root 0 0 0 0 0 0 1",
              "frame", "key root 0 %.3f 0 0 0 0 1" % (sy * 0.05)]
    return "\n".join(lines) + "\n"


def model_texture(name):
    top, bottom = MODELS[name][4], MODELS[name][5]
    pic = Picture(32, 32)
    seed = sum(ord(c) for c in name)
    pic.fill(lambda x, y: imagegen.mix(top, bottom, y / 31.0 * 0.7 +
                                       imagegen.fractal(x * 4, y * 4, seed, 16.0) * 0.3) + (255,))
    return pic


def psys_description(name):
    c0, c1, s0, s1, lmin, lmax, speed, rate, period, active = PSYSTEMS[name]
    lines = ["# %s" % name, "texture data\\fx\\partAdd.tga",
             "colour 0 0x%08x" % c0, "colour 19 0x%08x" % c1,
             "size 0 %g" % s0, "size 19 %g" % s1, "life %g %g" % (lmin, lmax),
             "velocity sphere %g %g 0 0 0 6.2832 0 0 0 3.1416 0 0" % (speed * 0.5, speed),
             "force box 0 0 0 0 %g %g 0 0 0 0 0 0" % (speed * 0.2, speed * 0.4),
             "offset sphere 0 10 0 0 0 6.2832 0 0 0 3.1416 0 0",
             "rate %g" % rate, "delay 0", "active %g" % active, "period %g" % period]
    return "\n".join(lines) + "\n"


# Pictures ------------------------------------------------------------------

def splash(width, height, line1, line2, seed):
    pic = Picture(width, height)
    pic.fill(lambda x, y: imagegen.mix((4, 20, 60), (0, 90, 140),
                                       y / height * 0.7 + imagegen.value_noise(x, y, 48.0, seed) * 0.3) + (255,))
    for i in range(12 if height >= 64 else 0):  # no room for bubbles in a strip
        pic.disc(30 + (i * 97) % (width - 60), 20 + (i * 53) % (height - 40), 4 + i % 5,
                 (200, 230, 255, 120), soft=2)
    scale = max(1, width // (len(line1) * 6 + 8))
    if not line2:  # one line fills at most the height, less a margin
        scale = max(1, min(scale, (height - 4) // 7))
    # One line sits in the middle; the first of two sits above it.
    top = height // 2 - 8 * scale if line2 else (height - 7 * scale) // 2
    pic.text_centred(top, line1, (255, 230, 120, 255), scale)
    if line2:
        pic.text_centred(height // 2 + 2 * scale, line2, (200, 230, 255, 255), max(1, scale // 2))
    return pic


def game_completed():
    """The game-completed page, drawn over the whole screen: the message at
    the top, the oyster's treasure heap in the middle, and a calm band
    below it where the menu prints "Back" (virtual y 550, picture y 367)."""
    pic = splash(512, 512, "", "", 16)
    for text, y, scale, colour in (("GAME COMPLETED", 48, 5, (255, 230, 120, 255)),
                                   ("EVERY TREASURE IS BACK", 112, 2, (200, 230, 255, 255)),
                                   ("WITH THE OYSTER", 136, 2, (200, 230, 255, 255))):
        x = (pic.width - (len(text) * 6 * scale - scale)) // 2
        pic.text(x + 2, y + 2, text, (8, 16, 40, 255), scale)
        pic.text(x, y, text, colour, scale)
    # A heap of gold coins, rows narrowing upwards, with pearls and gems.
    for row in range(5):
        count = 9 - 2 * row
        for i in range(count):
            cx = 256 + (i - (count - 1) / 2.0) * 22
            pic.disc(cx, 300 - row * 16, 12, (255, 210, 70, 255), soft=2)
            pic.ring(cx, 300 - row * 16, 11, 1.5, (120, 80, 10, 255))
    for cx, cy in ((200, 240), (312, 236), (256, 214)):
        pic.disc(cx, cy, 9, (250, 250, 255, 255), soft=3)
    for cx, cy, colour in ((170, 290, (120, 220, 255)), (342, 288, (255, 120, 160))):
        pic.disc(cx, cy, 10, colour + (255,), soft=4)
    return pic


def menu_title():
    """The title over the menus: drawn at its own size at the top of the
    screen and alpha-tested, so everything but the lettering and a few
    bubbles is transparent. It stays above y = 80, clear of the page titles
    of the longest page (the hiscores)."""
    pic = Picture(512, 128, (0, 0, 0, 0))
    for text, y, scale, colour in ((TITLE, 10, 6, (255, 220, 110, 255)),
                                   ("A DIGGING GAME", 62, 2, (200, 230, 255, 255))):
        x = (pic.width - (len(text) * 6 * scale - scale)) // 2
        pic.text(x + scale // 2 + 1, y + scale // 2 + 1, text, (8, 16, 40, 255), scale)
        pic.text(x, y, text, colour, scale)
    for cx, cy, r in ((20, 30, 8), (30, 66, 4), (490, 22, 7), (484, 60, 4), (130, 72, 3)):
        pic.ring(cx, cy, r, 2.0, (180, 220, 255, 255))
    return pic


def god_rays():
    """Light shafts, added to the scene by colour: dark at the sides of a
    shaft (u 0 and 1), brighter in streaks along it."""
    pic = Picture(64, 128)

    def value(x, y):
        edge = math.sin(math.pi * (x + 0.5) / 64.0) ** 2
        streak = imagegen.value_noise(x * 4, y * 0.5, 16.0, 5)
        i = 0.55 * edge * (0.35 + 0.65 * streak)
        return (int(200 * i), int(230 * i), int(255 * i), int(255 * i))
    pic.fill(value)
    return pic


def _portrait(layers):
    """A 256 x 256 picture on a transparent ground: each pixel takes the
    colour of the first layer whose test holds there."""
    pic = Picture(256, 256, (0, 0, 0, 0))

    def value(x, y):
        for test, colour in layers:
            c = colour(x, y) if callable(colour) else colour
            if test(x + 0.5, y + 0.5):
                return c
        return (0, 0, 0, 0)
    pic.fill(value)
    return pic


def help_oyster():
    """The oyster of the first help page: a ribbed golden shell holding a
    pearl."""
    cx, cy, radius = 128.0, 136.0, 104.0

    def angle(x, y):
        return math.atan2(y - cy, x - cx)

    def inside(x, y):
        d = math.hypot(x - cx, (y - cy) * 1.15)
        return d < radius * (1.0 + 0.07 * math.cos(9 * angle(x, y)))

    def shell(x, y):
        rib = 0.5 + 0.5 * math.cos(9 * angle(x, y))
        light = 1.0 - 0.45 * math.hypot(x - cx + 30, y - cy + 40) / radius
        t = max(0.0, min(1.0, 0.35 + 0.45 * light + 0.2 * rib))
        return imagegen.mix((120, 70, 10), (255, 220, 90), t) + (255,)

    def rim(x, y):
        d = math.hypot(x - cx, (y - cy) * 1.15)
        return inside(x, y) and d > radius * (0.93 + 0.07 * math.cos(9 * angle(x, y)))

    def pearl(x, y):
        return math.hypot(x - 150, y - 170) < 26

    def pearl_colour(x, y):
        t = min(1.0, math.hypot(x - 142, y - 162) / 30.0)
        return imagegen.mix((255, 255, 255), (190, 200, 220), t) + (255,)
    return _portrait([(pearl, pearl_colour), (rim, (90, 50, 10, 255)), (inside, shell)])


def help_pirate():
    """The pirate of the second help page: a face with an eye patch under a
    black hat, over a red coat."""
    def ellipse(cx, cy, rx, ry):
        return lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 < 1.0

    def hat(x, y):
        crown = 56 < y < 100 and abs(x - 128) < 62 - (100 - y) * 0.3
        return crown or ellipse(128, 100, 100, 14)(x, y)

    def patch_band(x, y):
        return abs((y - 122) - (x - 128) * 0.55) < 4 and 70 < x < 186

    return _portrait([
        (ellipse(128, 78, 10, 10), (240, 240, 240, 255)),  # the hat's badge
        (hat, (25, 25, 30, 255)),
        (ellipse(150, 134, 13, 11), (20, 20, 20, 255)),  # the patch
        (patch_band, (20, 20, 20, 255)),
        (ellipse(104, 134, 7, 7), (30, 30, 60, 255)),  # the other eye
        (lambda x, y: abs(x - 128) < 22 and abs(y - 170) < 3, (140, 40, 40, 255)),  # the mouth
        (ellipse(128, 145, 58, 52), (235, 190, 150, 255)),
        (lambda x, y: 190 < y < 250 and abs(x - 128) < 40 + (y - 190) * 0.9,
         lambda x, y: imagegen.mix((210, 40, 40), (110, 15, 15), (y - 190) / 60.0) + (255,)),
    ])


def icon(colour, glyph):
    pic = Picture(64, 64, (0, 0, 0, 0))
    pic.disc(32, 32, 28, colour + (255,), soft=3)
    pic.ring(32, 32, 28, 3, (255, 255, 255, 255))
    pic.text_centred(21, glyph, (255, 255, 255, 255), 3)
    return pic


def ground(dark, light, seed, cell=24.0):
    pic = Picture(128, 128)
    pic.noise(dark + (255,), light + (255,), seed, cell)
    return pic


def flare(index):
    pic = Picture(64, 64, (0, 0, 0, 255))
    if index % 3 == 0:
        pic.disc(32, 32, 30, (255, 240, 200, 255), soft=28)
    elif index % 3 == 1:
        pic.ring(32, 32, 22 - index, 4, (160, 200, 255, 255))
    else:
        pic.disc(32, 32, 14 + index, (200, 160, 255, 255), soft=10)
    return pic


def caustic_frame(i, frames):
    pic = Picture(64, 64)
    shift = i * 256.0 / frames

    def value(x, y):
        a = imagegen.value_noise(x * 4 + shift, y * 4, 64.0, 3)
        b = imagegen.value_noise(x * 4, y * 4 + shift, 64.0, 9)
        v = 1.0 - abs(a - b) * 4.0
        v = max(0.0, v) ** 3
        g = int(255 * v)
        return (g, g, g, 255)
    pic.fill(value)
    return pic


def pictures():
    """(file name under the run folder, Picture)."""
    out = []
    for name in MODELS:
        out.append(("data\\models\\%s.tga" % name, model_texture(name)))
    # The splash pictures have the proportions of their quads: 512 x 32 and
    # 128 x 16 units of the virtual screen.
    out.append(("data\\2d\\splashBig.tga", splash(512, 32, TEAM, "", 11)))
    out.append(("data\\2d\\splashPresents.tga", splash(256, 32, "PRESENTS", "", 12)))
    out.append(("data\\2d\\corner.tga", splash(256, 32, TITLE, "", 13)))
    out.append(("data\\2d\\menuBk.tga", menu_title()))
    # The help pages print their texts over the whole help picture.
    out.append(("data\\2d\\help.tga", splash(256, 256, "", "", 15)))
    out.append(("data\\2d\\gameCompleted.tga", game_completed()))
    out.append(("data\\2d\\helpDelver.tga", help_oyster()))
    out.append(("data\\2d\\helpPirate.tga", help_pirate()))
    for name, colour, glyph in (("speedup", (0, 160, 0), "S"), ("snowstar", (60, 140, 255), "F"),
                                ("invulnerability", (160, 160, 200), "I"), ("over", (220, 90, 0), "O"),
                                ("reload", (200, 200, 0), "R"), ("life", (220, 40, 90), "+"),
                                ("teleport", (140, 40, 220), "T")):
        out.append(("data\\2d\\%s.bmp" % name, icon(colour, glyph)))
    for theme, dark, light, seed in (("ground", (60, 40, 20), (150, 120, 80), 21),
                                     ("space", (10, 10, 30), (80, 80, 130), 22)):
        out.append(("data\\textures\\%s\\pass.dds" % theme, ground(dark, light, seed)))
        out.append(("data\\textures\\%s\\fins.dds" % theme, ground(light, dark, seed + 1, 12.0)))
        out.append(("data\\textures\\%s\\block.dds" % theme,
                    ground(tuple(c // 2 for c in dark), dark, seed + 2, 16.0)))
        out.append(("data\\textures\\%s\\back.dds" % theme,
                    ground(tuple(c // 3 for c in dark), tuple(c // 2 for c in light), seed + 3, 48.0)))
    out.append(("data\\textures\\decorGround.dds", ground((30, 50, 60), (90, 120, 110), 31)))
    out.append(("data\\textures\\godrays.tga", god_rays()))
    frames = 16
    for i in range(frames):
        out.append(("data\\textures\\caustics\\caust%02d.dds" % i, caustic_frame(i, frames)))
    bubbles = Picture(32, 32, (0, 0, 0, 0))
    bubbles.ring(16, 16, 12, 2.5, (200, 230, 255, 255))
    bubbles.disc(12, 11, 3, (255, 255, 255, 255), soft=2)
    out.append(("data\\fx\\bubbles.dds", bubbles))
    part = Picture(32, 32, (0, 0, 0, 255))
    part.disc(16, 16, 15, (255, 255, 255, 255), soft=14)
    out.append(("data\\fx\\partAdd.tga", part))
    for i in range(6):
        out.append(("data\\fx\\flare%d.bmp" % i, flare(i)))
    mount = Picture(256, 128)
    mount.gradient((40, 80, 160, 255), (200, 220, 255, 255))
    for x in range(256):
        top = int(70 + 30 * imagegen.fractal(x * 2, 0, 41, 64.0))
        mount.rect(x, top, x + 1, 128, (70, 90, 70, 255))
    out.append(("data\\env\\bgmount.tga", mount))
    return out


CAUSTICS_SHADER = """<!-- KVX_SHADER -->
<Ini>
\t<Section name="MAPS">
\t\t<Key name="FPS">12</Key>
\t\t<Key name="FRAME">data\\textures\\caustics\\caust%%.dds</Key>
\t\t<Key name="LOOPED">1</Key>
\t</Section>
</Ini>
"""


# Output ------------------------------------------------------------------

def target(out_dir, name):
    path = os.path.join(out_dir, *name.split("\\"))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    return path


def write(path, data):
    mode = "wb" if isinstance(data, bytes) else "w"
    with open(path, mode, **({} if mode == "wb" else {"newline": "\n", "encoding": "ascii"})) as f:
        f.write(data)


def write_media(out_dir):
    data_dir = os.path.join(out_dir, "data")
    for name, pic in pictures():
        write(target(out_dir, name), pic.encode(name))
    write(target(out_dir, "data\\textures\\caustics\\caustics.shader"), CAUSTICS_SHADER)
    for name, (_, wave, f0, f1, ms, noise) in SOUNDS.items():
        samples = soundgen.effect_samples(wave, f0, f1, ms, noise, sum(map(ord, name)))
        write(target(out_dir, "data\\sounds\\%s.wav" % name), soundgen.wav(samples))
    # The source of bubbles4.ogg; the build encodes it.
    write(os.path.join(out_dir, "bubbles4.wav"), soundgen.wav(soundgen.bubbles_samples(2.0, 77)))
    for name, (title, speed, score) in SCORES.items():
        write(target(out_dir, "data\\music\\%s.mod" % name), soundgen.mod(title, score, speed))
    for name in MODELS:
        write(target(out_dir, "src\\models\\%s.txt" % name), model_description(name))
    for name in PSYSTEMS:
        write(target(out_dir, "src\\ps\\%s.txt" % name), psys_description(name))
    assert os.path.isdir(data_dir)


def entity_files(data_dir):
    models = [HEADER, "<entities>\n"]
    for name, row in MODELS.items():
        rotate = ' autoRotate="1"' if row[6] else ""
        facing = ' rotYR="90" rotYL="-90" rotYU="0" rotYD="180"' if name in ("delver", "pirate") else ""
        models.append('\t<entity class="Model" id="%s" file="data\\models\\%s.sam" '
                      'tex="data\\models\\%s.tga"%s%s />\n' % (name, name, name, rotate, facing))
    models.append("</entities>\n")
    ps = [HEADER, "<entities>\n"] + [
        '\t<entity class="PSystem" id="%s" file="data\\ps\\%s.psys" />\n' % (n, n) for n in PSYSTEMS
    ] + ["</entities>\n"]
    lights = [HEADER, "<entities>\n"] + [
        '\t<entity class="Light" id="%s" radius="%d" color="%08x" ttl="%d" flare="%d" />\n'
        % ((n,) + row) for n, row in LIGHTS.items()
    ] + ["</entities>\n"]
    sounds = [HEADER, "<entities>\n"]
    for n, row in SOUNDS.items():
        if n in UNHEARD_SOUNDS:
            lines = textwrap.wrap(UNHEARD_SOUNDS[n], 90)
            sounds.append("\t<!-- %s -->\n" % "\n\t     ".join(lines))
        sounds.append('\t<entity class="Sound" id="%s" file="data\\sounds\\%s.wav" threeD="%d" />\n'
                      % (n, n, row[0]))
    sounds.append("</entities>\n")
    for file, parts in (("models.xml", models), ("ps.xml", ps), ("lights.xml", lights),
                        ("sounds.xml", sounds)):
        write(os.path.join(data_dir, file), "".join(parts))


def listing(kind):
    """Run-folder names of one kind: pictures, models or psystems."""
    if kind == "pictures":
        return [name for name, _ in pictures()]
    if kind == "models":
        return ["data\\models\\%s.sam" % n for n in MODELS]
    return ["data\\ps\\%s.psys" % n for n in PSYSTEMS]


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--entities":
        entity_files(sys.argv[2])
    elif len(sys.argv) == 3 and sys.argv[1] == "--list":
        sys.stdout.write("|".join(listing(sys.argv[2])))
    elif len(sys.argv) == 2:
        write_media(sys.argv[1])
    else:
        sys.stderr.write("usage: make_media.py OUT_DIR | --entities DATA_DIR\n")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
