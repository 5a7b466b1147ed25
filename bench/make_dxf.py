#!/usr/bin/env python3
"""Writes a large DXF drawing for the read-and-paint benchmark: a header with extents, four layers,
a dashed line type, a block with a circle and an attribute definition, and ENTITIES of lines,
circles, arcs, light-weight polylines, texts and block references, about SIZE_MB megabytes.
With a third argument, every second entity lies on the layer GHOST instead: "declared" puts GHOST
in the layer table, "undeclared" leaves it out (the reader then drops those entities)."""
import random
import sys

path = sys.argv[1]
size_mb = float(sys.argv[2]) if len(sys.argv) > 2 else 40
ghost = sys.argv[3] if len(sys.argv) > 3 else None
rng = random.Random(1)
out = open(path, "w", newline="")


def pairs(*items):
    out.write("".join(f"{code:>3}\r\n{value}\r\n" for code, value in items))


written = 0


def entity(*items):
    """An entity's pairs; with a GHOST layer every second entity (and its attribute) moves there."""
    global written
    written += 1
    if ghost and written % 2 == 0:
        items = [(code, "GHOST") if code == 8 else (code, value) for code, value in items]
    pairs(*items)


pairs((0, "SECTION"), (2, "HEADER"), (9, "$EXTMIN"), (10, 0), (20, 0), (30, 0),
      (9, "$EXTMAX"), (10, 10000), (20, 10000), (30, 0), (9, "$INSUNITS"), (70, 4), (0, "ENDSEC"))
pairs((0, "SECTION"), (2, "TABLES"), (0, "TABLE"), (2, "LTYPE"),
      (0, "LTYPE"), (2, "DASHED"), (70, 0), (3, "Dashed"), (72, 65), (73, 2), (40, 20), (49, 12), (49, -8),
      (0, "ENDTAB"), (0, "TABLE"), (2, "LAYER"))
for index, name in enumerate(["0", "WALLS", "DOORS", "TEXT"] + (["GHOST"] if ghost == "declared" else [])):
    pairs((0, "LAYER"), (2, name), (70, 0), (62, index + 1), (6, "CONTINUOUS"))
pairs((0, "ENDTAB"), (0, "TABLE"), (2, "STYLE"),
      (0, "STYLE"), (2, "STANDARD"), (70, 0), (40, 0), (41, 1), (50, 0), (71, 0), (42, 2.5), (3, "arial.ttf"), (4, ""),
      (0, "ENDTAB"), (0, "ENDSEC"))
pairs((0, "SECTION"), (2, "BLOCKS"), (0, "BLOCK"), (2, "DOOR"), (70, 2), (10, 0), (20, 0), (30, 0),
      (0, "CIRCLE"), (8, "0"), (10, 0), (20, 0), (40, 10),
      (0, "ATTDEF"), (8, "0"), (10, 0), (20, 0), (40, 2), (2, "NO"), (1, "0"), (3, "Number"), (70, 0),
      (0, "ENDBLK"), (0, "ENDSEC"), (0, "SECTION"), (2, "ENTITIES"))


def point():
    return round(rng.uniform(0, 10000), 3), round(rng.uniform(0, 10000), 3)


limit = size_mb * 1024 * 1024
while out.tell() < limit:
    kind = rng.randrange(100)
    x, y = point()
    if kind < 60:
        x2, y2 = point()
        entity((0, "LINE"), (8, "WALLS"), (6, "DASHED" if kind < 5 else ""), (10, x), (20, y), (30, 0), (11, x2), (21, y2), (31, 0))
    elif kind < 75:
        entity((0, "CIRCLE"), (8, "WALLS"), (10, x), (20, y), (30, 0), (40, round(rng.uniform(1, 200), 3)))
    elif kind < 85:
        entity((0, "ARC"), (8, "DOORS"), (10, x), (20, y), (30, 0), (40, round(rng.uniform(1, 200), 3)),
              (50, rng.randrange(360)), (51, rng.randrange(360)))
    elif kind < 95:
        vertices = [point() for _ in range(5)]
        items = [(0, "LWPOLYLINE"), (8, "WALLS"), (90, 5), (70, 1)]
        for vx, vy in vertices:
            items += [(10, vx), (20, vy), (42, 0.3 if rng.random() < 0.3 else 0)]
        entity(*items)
    elif kind < 97:
        entity((0, "TEXT"), (8, "TEXT"), (10, x), (20, y), (30, 0), (40, 30), (1, f"Room {rng.randrange(1000)}"))
    else:
        entity((0, "INSERT"), (8, "DOORS"), (66, 1), (2, "DOOR"), (10, x), (20, y), (30, 0), (50, rng.randrange(360)),
              (0, "ATTRIB"), (8, "DOORS"), (10, x), (20, y), (30, 0), (40, 2), (2, "NO"), (1, rng.randrange(100)), (70, 0),
              (0, "SEQEND"))
pairs((0, "ENDSEC"), (0, "EOF"))
