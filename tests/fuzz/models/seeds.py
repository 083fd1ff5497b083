#!/usr/bin/env python3
"""Writes seed inputs of the model fuzzers into <corpus>/fuzz_sam and
<corpus>/fuzz_psys: a small valid model (two bones, a rigid and a skinned
mesh, one animation) and a valid particle file."""
import os
import struct
import sys


def name(text, width):
    return text.encode()[: width - 1].ljust(width, b"\0")


def sam_seed():
    header = struct.pack("<hIHHH", 2, 0, 1, 1, 1) + name("skin.tga", 40)
    bones = b""
    for bone, parent, x in (("root", -1, 0.0), ("arm", 0, 1.0)):
        bones += name(bone, 40) + struct.pack("<hh3f4f", 0, parent, x, 0, 0, 0, 0, 0, 1)
    vertex = struct.pack("<8f", 0, 0, 0, 0, 0, 1, 0, 0)
    meshes = name("root", 40) + struct.pack("<4H", 3, 1, 0, 0) + vertex * 3 + struct.pack("<3H", 0, 1, 2)
    meshes += name("arm", 40) + struct.pack("<4H", 3, 1, 0, 1)
    for _ in range(3):
        meshes += vertex + struct.pack("<H", 2) + struct.pack("<hf", 0, 0.5) + struct.pack("<hf", 1, 0.5)
    meshes += struct.pack("<3H", 0, 1, 2)
    anim = struct.pack("<5H", 2, 2, 100, 1, 0) + name("STAND0", 25) + struct.pack("<hIh", 1, 1, 0)
    for _ in range(2):
        for bone in (0, 1):
            anim += struct.pack("<h3f4f", bone, 0, 0, 0, 0, 0, 0, 1)
    out = b""
    for chunk in (header, bones, meshes, anim):
        out += struct.pack("<I", len(chunk)) + chunk
    return out


def psys_seed():
    out = b"PSYS" + bytes([20])
    out += struct.pack("<20I", *([0x00FFFFFF] + [0xFFFFFFFF] * 18 + [0]))
    out += struct.pack("<20f", *([1.0] * 20)) + bytes(80)
    out += struct.pack("<2f3i", 1.0, 2.0, 0, 1, 0)
    for _ in range(9):
        out += struct.pack("<3fi", 0.0, 1.0, 1.0, 1)
    out += struct.pack("<5f", 0, 10, 0, 1, 1) + bytes(2) + bytes(40)
    texture = b"data\\fx\\bubble.tga"
    return out + struct.pack("<H", len(texture)) + texture


def main():
    corpus = sys.argv[1]
    for target, seed in (("fuzz_sam", sam_seed()), ("fuzz_psys", psys_seed())):
        folder = os.path.join(corpus, target)
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "seed"), "wb") as f:
            f.write(seed)


if __name__ == "__main__":
    main()
