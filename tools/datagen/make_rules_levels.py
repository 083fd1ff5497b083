#!/usr/bin/env python3
"""Writes the game's rules and its fifty level files from the tables below.

    make_rules_levels.py DATA_DIR

Writes DATA_DIR/rules.xml and DATA_DIR/levels/level2.xml .. level49.xml
(levels 0 and 1 are written by hand). The output is a pure function of this
file: the layouts come from a fixed-seed generator, so running it again gives
the same bytes. The level files are committed; run this after changing it.

Grid text, top row first (the attribute "r0" is the top line):
  ground  '*' dug passage, 'x' rock, '.' earth
  items   '1' hero start, 'd' diamond, 'm' bag of gold, 'x' spawn cell, '.' nothing
"""
import os
import sys

HEADER = '<?xml version="1.0" encoding="windows-1251" standalone="yes" ?>\n'

# Ten difficulties; each row gives the values that change with difficulty.
DIFFICULTY_NAMES = ["Shallows", "Deep water", "Reef", "Kelp forest", "Wreck",
                    "Trench", "Abyss", "Dark current", "Star drift", "Void"]

ITEMS = ["itemDiamond", "itemLife", "itemSpeed", "itemInvulnerability",
         "itemFreeze", "itemTeleport", "itemOverwhelm", "itemFastReload"]


def difficulty_values(d):
    return [
        ("name", DIFFICULTY_NAMES[d]), ("val", d), ("goalDiamonds", 0),
        ("fxTimeOut", 1500), ("itemBlinkTimeOut", 3000),
        ("itemBlinkFreq", 300 - 10 * d), ("numPirates", 1 + (d + 1) // 2),
        ("itemDiamondScore", 25 + 5 * d), ("itemGoldenPileScore", 250 + 25 * d),
        ("itemPirateEatenScore", 100 + 20 * d),
        ("camMinDist", 900), ("camMaxDist", 1300 + 30 * d), ("camDistVelMax", 400),
        ("camDistAccel", 600), ("camRotX", 60),
        ("delverSpeed", 320), ("delverTurnSpeed", 90), ("bulletSpeed", 120),
        ("delverReloadTime", 1200 + 50 * d), ("delverFastReloadFxTime", 10000),
        ("delverFastReloadFxReload", 400), ("delverRebornFxTime", 3000),
        ("delverSpeedUpFxTime", 8000 - 300 * d), ("delverSpeedUpFxSpeed", 200),
        ("delverFreezeFxTime", 6000 - 250 * d),
        ("delverInvulnerabilityFxTime", 8000 - 300 * d),
        ("delverOverwhelmFxTime", 7000 - 300 * d),
        ("pirateSpeed", 460 - 20 * d), ("pirateTurnSpeed", 120 - 5 * d),
        ("pirateRebornTime", 7000 - 500 * d),
        ("bagPushedSpeed", 500), ("bagAboutToFallTime", 700 - 30 * d),
        ("bagStartFallSpeed", 400 - 15 * d), ("bagFallingAccel", 2),
        ("bagHeightToBreak", 2), ("cameraShakeTout", 600), ("cameraShakeForce", 4),
        ("cameraShakePeriod", 120), ("scoreRisingSpeed", 300),
    ]


def item_values(d):
    # max, prob (ms between tries, larger = rarer), ttl (ms)
    return [
        (2, 20000 + 1000 * d, 15000 - 500 * d),
        (1, 90000 + 10000 * d, 8000),
        (1, 40000 + 2000 * d, 10000),
        (1, 50000 + 3000 * d, 10000 - 300 * d),
        (1, 45000 + 3000 * d, 10000 - 300 * d),
        (1, 60000, 10000),
        (1, 55000 + 3000 * d, 10000 - 300 * d),
        (1, 35000 + 2000 * d, 10000),
    ]


def rules_xml():
    out = [HEADER, "<rules>\n"]
    for d in range(len(DIFFICULTY_NAMES)):
        attrs = " ".join('%s="%s"' % (k, v) for k, v in difficulty_values(d))
        out.append("\t<difficulty %s>\n" % attrs)
        for name, (mx, prob, ttl) in zip(ITEMS, item_values(d)):
            out.append('\t\t<%s max="%d" prob="%d" ttl="%d" />\n' % (name, mx, prob, ttl))
        out.append("\t</difficulty>\n")
    out.append("</rules>\n")
    return "".join(out)


class Lcg:
    """The game's own generator form: 15-bit draws from a 32-bit state."""
    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def draw(self):
        self.state = (self.state * 214013 + 2531011) & 0xFFFFFFFF
        return (self.state >> 16) & 0x7FFF

    def below(self, n):
        return self.draw() % n


LEVEL_NAMES = [
    "First dive", "Second breath", "Pebble run", "Sandy corners", "Bubble lane",
    "Clam garden", "Narrow pass", "Old anchor", "Coral maze", "Gold under sand",
    "Kelp curtain", "Sunken steps", "Deep pockets", "Eel alley", "Crab quarter",
    "Lantern reef", "Stone teeth", "Silent bell", "Pearl diggers", "Broken mast",
    "Black sand", "Twin caves", "Shark fin", "Rolling bags", "Long tunnel",
    "Star harbour", "Moon gravel", "Comet dust", "Orbit trench", "Zero tide",
    "Lost compass", "Drowned road", "Cold vents", "The sieve", "Heavy pockets",
    "Whale bones", "Ink cloud", "Pressure gate", "Night shelf", "Last lantern",
    "Nebula floor", "Meteor field", "Dark orbit", "Ice rings", "Red dwarf",
    "Crushing deep", "Hundred bags", "Pirate cove", "Storm wall", "Brine crown",
]

# The level passwords of the game (the program keeps them masked, tested
# against these names by the level checker). A password level's name
# carries its password, so its intro page shows it to the player.
PASSWORDS = {4: "kelp", 9: "anchor", 14: "barnacle", 19: "riptide", 24: "coral",
             29: "undertow", 34: "lantern", 39: "trench", 44: "abyssal"}


def level_name(n):
    if n in PASSWORDS:
        return "%s - password %s" % (LEVEL_NAMES[n], PASSWORDS[n])
    return LEVEL_NAMES[n]


DECOR_UNDERWATER = ["fish1", "fish2", "fish3", "fish4", "korall1", "korall2",
                    "korall3", "korall4", "korallBig1", "korallBig2",
                    "laminaria1", "laminaria2", "laminaria3", "stone1",
                    "stone2", "stone3", "stone4", "anchor", "arch0", "lamFloat1"]
DECOR_SPACE = ["star0", "stone1", "stone2", "stone3", "stone4", "arch0", "arch1"]

MUSIC = ["data\\music\\tune1.mod", "data\\music\\tune2.mod", "data\\music\\tune3.mod"]


def is_space(n):
    return 25 <= n <= 29 or 40 <= n <= 44


def level_size(n):
    t = n / 49.0
    return int(round(10 + 10 * t)), int(round(8 + 12 * t))


def neighbours(x, y, w, h):
    for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
        if 0 <= x + dx < w and 0 <= y + dy < h:
            yield x + dx, y + dy


def reachable(ground, items, start, w, h):
    seen = {start}
    todo = [start]
    while todo:
        x, y = todo.pop()
        for nx, ny in neighbours(x, y, w, h):
            if (nx, ny) in seen or ground[ny][nx] == "x" or items[ny][nx] == "m":
                continue
            seen.add((nx, ny))
            todo.append((nx, ny))
    return seen


# The fewest cells a pirate walks from its spawn cell to the hero's start,
# counting every earth cell as dug.
SPAWN_DISTANCE = 5
# Earth left between the start's pocket and the nearest passage.
START_WALL = 2


def distances(ground, start, w, h):
    """Steps from start to every cell that is not rock."""
    dist = {start: 0}
    todo = [start]
    for x, y in todo:
        for nx, ny in neighbours(x, y, w, h):
            if (nx, ny) not in dist and ground[ny][nx] != "x":
                dist[(nx, ny)] = dist[(x, y)] + 1
                todo.append((nx, ny))
    return dist


def wall_in_start(ground, sx, sy, w, h):
    """Makes the start's pocket (the start and the cells left and right of
    it) and turns every passage within START_WALL cells of it back into
    earth, so that no passage leads into the pocket: the hero meets the
    pirates only where it digs its own way out."""
    pocket = [(x, sy) for x in (sx - 1, sx, sx + 1) if 0 <= x < w]
    for x, y in pocket:
        ground[y][x] = "*"
    for y in range(h):
        for x in range(w):
            near = min(abs(x - px) + abs(y - py) for px, py in pocket)
            if 0 < near <= START_WALL and ground[y][x] == "*":
                ground[y][x] = "."


def seal_off_pockets(ground, walk, w, h):
    """Turns every passage that rock and the level's edge cut off from the
    start (a corner behind rock, say) into rock: nothing could ever enter
    it, and the spawner, which drops items into passages, would drop them
    out of the hero's reach."""
    for y in range(h):
        for x in range(w):
            if ground[y][x] == "*" and (x, y) not in walk:
                ground[y][x] = "x"


def carve(ground, rng, x, y, length, w, h):
    for _ in range(length):
        ground[y][x] = "*"
        dx, dy = ((1, 0), (-1, 0), (0, 1), (0, -1))[rng.below(4)]
        if 0 <= x + dx < w and 0 <= y + dy < h:
            x, y = x + dx, y + dy
    return x, y


def make_layout(n, seed):
    """One candidate layout; None when it fails the checks."""
    rng = Lcg(seed)
    w, h = level_size(n)
    ground = [["." for _ in range(w)] for _ in range(h)]
    items = [["." for _ in range(w)] for _ in range(h)]
    rock_share = 6 + n // 3  # percent of cells
    for y in range(h):
        for x in range(w):
            if rng.below(100) < rock_share:
                ground[y][x] = "x"
    sx, sy = w // 2, h - 2
    ends = []
    tunnels = 2 + n // 8
    for _ in range(tunnels):
        # Each tunnel starts beyond the earth walled around the start.
        x, y = sx, sy
        while abs(x - sx) + abs(y - sy) <= START_WALL + 2:
            x, y = rng.below(w), rng.below(h)
        ends.append(carve(ground, rng, x, y, 6 + (w + h) // 3, w, h))
    corners = [(0, 0), (w - 1, 0), (0, h - 1), (w - 1, h - 1)]
    for cx, cy in corners[:1 + n // 12]:
        ground[cy][cx] = "*"
        ends.append((cx, cy))
    wall_in_start(ground, sx, sy, w, h)
    walk = distances(ground, (sx, sy), w, h)
    seal_off_pockets(ground, walk, w, h)
    # Pirates come at the tunnel ends and corners that lie well away from
    # the start: not in its pocket, and a walk of SPAWN_DISTANCE cells or
    # more even once the hero has dug every earth cell on the way. A cell
    # the walk never reaches is no spawn cell: pirates cannot dig, so one
    # born there would stay there and still count as one of the level's.
    spawns = []
    for x, y in ends:
        far = walk.get((x, y), -1) >= SPAWN_DISTANCE
        if ground[y][x] == "*" and far and (x, y) not in spawns:
            spawns.append((x, y))
    if not spawns:
        return None
    items[sy][sx] = "1"
    for x, y in spawns:
        items[y][x] = "x"
    # Bags: on earth cells whose lower neighbour (the next text line) is earth.
    bags = 2 + n // 2
    for _ in range(bags * 4):
        if bags == 0:
            break
        x, y = rng.below(w), rng.below(h - 1)
        if ground[y][x] == "." and items[y][x] == "." and ground[y + 1][x] == ".":
            items[y][x] = "m"
            bags -= 1
    diamonds = 4 + n // 2
    placed = 0
    for _ in range(diamonds * 6):
        if placed == diamonds:
            break
        x, y = rng.below(w), rng.below(h)
        if ground[y][x] == "." and items[y][x] == ".":
            items[y][x] = "d"
            placed += 1
    reach = reachable(ground, items, (sx, sy), w, h)
    cells = [(x, y) for y in range(h) for x in range(w)]
    if any(items[y][x] == "d" and (x, y) not in reach for x, y in cells):
        return None
    if any(items[y][x] == "x" and ground[y][x] != "*" for x, y in cells):
        return None
    if placed < 3:
        return None
    return ground, items


def decorations(n, ground, items, rng):
    names = DECOR_SPACE if is_space(n) else DECOR_UNDERWATER
    h, w = len(ground), len(ground[0])
    out = []
    wanted = 3 + n // 10
    for _ in range(200):
        if len(out) == wanted:
            break
        x, y = rng.below(w), rng.below(h)
        name = names[rng.below(len(names))]
        if items[y][x] == "." and all((x, y) != (o[0], o[1]) for o in out):
            out.append((x, y, name))
    return out


def level_xml(n):
    seed = 1000 + n
    while True:
        layout = make_layout(n, seed)
        if layout:
            break
        seed += 7919
    ground, items = layout
    h, w = len(ground), len(ground[0])
    space = is_space(n)
    diff = min(9, (n + 4) // 5)
    diamonds = sum(row.count("d") for row in items)
    goal = 0 if n < 20 else min(diamonds - 1, 1 + (n - 20) // 10)
    if space:
        textures = ("data\\textures\\space\\pass.dds", "data\\textures\\space\\fins.dds",
                    "data\\textures\\space\\block.dds", "data\\textures\\space\\back.dds")
        fog = '<fogging enable="1" start="1200" end="3600" color="ff000010" />'
        colours = ("ffb0b0c0", "ff9090ff", "ffc0a0ff", "ff000008")
    else:
        textures = ("data\\textures\\ground\\pass.dds", "data\\textures\\ground\\fins.dds",
                    "data\\textures\\ground\\block.dds", "data\\textures\\ground\\back.dds")
        fog = '<fogging enable="1" start="%d" end="%d" color="ff062a70" />' % (
            900 - 5 * n, 3200 - 10 * n)
        colours = ("ffa0a0a0", "ffd0b080", "ffa08060", "ff101830")
    rng = Lcg(seed * 31 + 5)
    out = [HEADER, "<level>\n"]
    out.append('\t<name val="%s" />\n' % level_name(n))
    out.append('\t<message val="Level %d: take the diamonds, mind the bags." />\n' % (n + 1))
    out.append('\t<theme val="%s" />\n' % ("space" if space else "underwater"))
    out.append('\t<music val="%s" />\n' % MUSIC[n % len(MUSIC)])
    for tag, value in zip(("texPassNo", "texFins", "texBlocking0", "texBackground"), textures):
        out.append('\t<%s val="%s" />\n' % (tag, value))
    for tag, value in zip(("ambient", "diffuseNonBlocking", "diffuseBlocking",
                           "diffuseBackground"), colours):
        out.append('\t<%s val="%s" />\n' % (tag, value))
    out.append("\t%s\n" % fog)
    out.append('\t<difficulty val="%d" />\n' % diff)
    out.append('\t<rules goalDiamonds="%d" />\n' % goal)
    out.append('\t<sizes x="%d" y="%d" />\n' % (w, h))
    for tag, grid in (("ground", ground), ("items", items)):
        out.append("\t<%s" % tag)
        for i, row in enumerate(grid):
            out.append('\n\t\tr%x="%s"' % (i, "".join(row)))
        out.append(" />\n")
    for x, y, name in decorations(n, ground, items, rng):
        out.append('\t<antItem x="%d" y="%d" git="%s" />\n' % (x, y, name))
    out.append("</level>\n")
    return "".join(out)


def write(path, text):
    with open(path, "w", encoding="ascii", newline="\n") as f:
        f.write(text)


def main():
    data = sys.argv[1]
    write(os.path.join(data, "rules.xml"), rules_xml())
    os.makedirs(os.path.join(data, "levels"), exist_ok=True)
    for n in range(2, 50):
        write(os.path.join(data, "levels", "level%d.xml" % n), level_xml(n))


if __name__ == "__main__":
    main()
