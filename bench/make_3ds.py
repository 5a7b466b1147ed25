#!/usr/bin/env python3
"""Writes a 3DS model for the load benchmark and the reader's fuzz seeds: a mesh version, MATERIALS
materials (colours, percentages, a texture map) and MESHES grid meshes of SIDE x SIDE quads, each with
texture vertices, a material group and smoothing groups.
    make_3ds.py FILE [MESHES] [SIDE] [MATERIALS]"""
import struct
import sys

path = sys.argv[1]
meshes = int(sys.argv[2]) if len(sys.argv) > 2 else 40
side = min(int(sys.argv[3]) if len(sys.argv) > 3 else 150, 180)  # vertices stay below 65536
materials = int(sys.argv[4]) if len(sys.argv) > 4 else 3


def chunk(cid, body=b""):
    return struct.pack("<HI", cid, len(body) + 6) + body


def text(s):
    return s.encode() + b"\0"


def material(i):
    name = f"mat{i}"
    return chunk(0xAFFF, chunk(0xA000, text(name))
                 + chunk(0xA010, chunk(0x0011, bytes([40, 40, 40])))
                 + chunk(0xA020, chunk(0x0010, struct.pack("<3f", 0.2 * i % 1, 0.5, 0.8)))
                 + chunk(0xA030, chunk(0x0012, bytes([255, 255, 255])))
                 + chunk(0xA040, chunk(0x0030, struct.pack("<H", 30)))
                 + chunk(0xA050, chunk(0x0031, struct.pack("<f", 0.0)))
                 + chunk(0xA100, struct.pack("<H", 3))
                 + chunk(0xA200, chunk(0x0030, struct.pack("<H", 100)) + chunk(0xA300, text(f"tex{i}.png"))
                         + chunk(0xA351, struct.pack("<H", 0)) + chunk(0xA354, struct.pack("<f", 1.0))))


def mesh(m):
    n = side + 1
    verts = b"".join(struct.pack("<3f", x, y, (x * y + m) % 7 * 0.1) for y in range(n) for x in range(n))
    uvs = b"".join(struct.pack("<2f", x / side, y / side) for y in range(n) for x in range(n))
    faces, masks = [], []
    for y in range(side):
        for x in range(side):
            a = y * n + x
            faces += [struct.pack("<4H", a, a + 1, a + n + 1, 7), struct.pack("<4H", a, a + n + 1, a + n, 7)]
            masks += [1 << (x % 32)] * 2
    count = len(faces)
    group = text(f"mat{m % materials}") + struct.pack("<H", count) + struct.pack(f"<{count}H", *range(count))
    face_list = (struct.pack("<H", count) + b"".join(faces) + chunk(0x4130, group)
                 + chunk(0x4150, struct.pack(f"<{count}I", *masks)))
    tri = chunk(0x4100, chunk(0x4110, struct.pack("<H", n * n) + verts) + chunk(0x4140, struct.pack("<H", n * n) + uvs)
                + chunk(0x4120, face_list) + chunk(0x4160, struct.pack("<12f", 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0)))
    return chunk(0x4000, text(f"grid{m}") + tri)


editor = chunk(0x3D3E, struct.pack("<I", 3)) + b"".join(material(i) for i in range(materials))
editor += b"".join(mesh(m) for m in range(meshes))
with open(path, "wb") as out:
    out.write(chunk(0x4D4D, chunk(0x0002, struct.pack("<I", 3)) + chunk(0x3D3D, editor)))
