#!/usr/bin/env python3
"""Writes a VRML 2.0 model for the load benchmark: MESHES shapes under their own transforms, each an
indexed face set of SIDE x SIDE quads with per-vertex colours and its own material.
    make_wrl.py FILE [MESHES] [SIDE]"""
import sys

path = sys.argv[1]
meshes = int(sys.argv[2]) if len(sys.argv) > 2 else 40
side = int(sys.argv[3]) if len(sys.argv) > 3 else 150

with open(path, "w", newline="\n") as out:
    out.write("#VRML V2.0 utf8\n# generated for the load benchmark\n")
    for m in range(meshes):
        out.write(f"DEF Grid{m} Transform {{\n  translation {m % 8 * 2} {m // 8 * 2} 0\n  children [\n")
        out.write("    Shape {\n      appearance Appearance { material Material {"
                  f" diffuseColor {m % 3 / 2:.2f} 0.5 0.8 shininess 0.3 }} }}\n")
        out.write("      geometry IndexedFaceSet {\n        coord Coordinate { point [\n")
        n = side + 1
        for y in range(n):
            out.write(", ".join(f"{x / side:.5f} {y / side:.5f} {((x * y) % 7) / 70:.4f}" for x in range(n)))
            out.write(",\n")
        out.write("        ] }\n        color Color { color [\n")
        for y in range(n):
            out.write(", ".join(f"{x / side:.3f} {y / side:.3f} 0.5" for x in range(n)))
            out.write(",\n")
        out.write("        ] }\n        coordIndex [\n")
        for y in range(side):
            out.write(" ".join(f"{y * n + x} {y * n + x + 1} {(y + 1) * n + x + 1} {(y + 1) * n + x} -1"
                               for x in range(side)))
            out.write("\n")
        out.write("        ]\n      }\n    }\n  ]\n}\n")
