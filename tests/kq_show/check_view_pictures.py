#!/usr/bin/env python3
"""Runs kq on a script that saves pictures of its views, then checks pixels of the pictures.

usage: check_view_pictures.py KQ SCRIPT 2d|3d|scene|cad|cad_empty_extents|panels|demo2d|demo3d|text3d|2dbeside3d|2datonce|packed3d

The script's text names its folder as @FOLDER@: a fresh folder of this run that holds the icons,
the 3D models (one compressed with gzip), the CAD drawing with its import script and a form with two view panels written here,
and receives the pictures.
Runs inside run_on_xvfb.sh.
"""
import gzip
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile

ICONS = {"red": (230, 20, 20), "green": (20, 200, 20), "blue": (20, 20, 230), "yellow": (230, 230, 20)}


def write_bitmap(path, colour, size=32):
    """A square 24-bit bitmap of one colour."""
    row = bytes((colour[2], colour[1], colour[0])) * size
    row += b"\0" * ((4 - len(row) % 4) % 4)
    data = row * size
    header = b"BM" + struct.pack("<IHHI", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, size, size, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as file:
        file.write(header + info + data)


class Picture:
    """A 24-bit bitmap file read back: colour at (x, y) from the top left."""

    def __init__(self, path):
        with open(path, "rb") as file:
            self.data = file.read()
        if self.data[:2] != b"BM":
            raise ValueError(path + " is no bitmap")
        self.offset = struct.unpack_from("<I", self.data, 10)[0]
        self.width, height = struct.unpack_from("<ii", self.data, 18)
        self.bottom_up = height > 0
        self.height = abs(height)
        self.row = (self.width * 3 + 3) // 4 * 4

    def at(self, x, y):
        row = self.height - 1 - y if self.bottom_up else y
        o = self.offset + row * self.row + x * 3
        return self.data[o + 2], self.data[o + 1], self.data[o]

    def count(self, left, top, right, bottom, test):
        return sum(1 for y in range(top, bottom) for x in range(left, right) if test(self.at(x, y)))


# A grey block of one unit, a 3D model file of the scene.
BLOCK_MODEL = """#VRML V2.0 utf8
Shape {
  appearance Appearance { material Material { diffuseColor 0.8 0.8 0.8 } }
  geometry Box { size 1 1 1 }
}
"""


# A red box two units wide, written compressed with gzip as box.wrl.gz.
PACKED_MODEL = """#VRML V2.0 utf8
Shape {
  appearance Appearance { material Material { diffuseColor 0.9 0.1 0.1 } }
  geometry Box { size 2 2 2 }
}
"""


def dxf_text(pairs):
    return "".join("%s\r\n%s\r\n" % pair for pair in pairs)


def floor_plan(empty_extents=False):
    """A plan 100 m square: walls on its edges (layer WALLS, red), a machine block (a blue square
    10 m wide about its base point) inserted three times, a white line on layer 0 and a line of
    colour BYBLOCK (0) on layer WALLS, outside any block. With
    empty_extents the header's extents are the "empty" marker some writers leave (1e20 to -1e20),
    and the plan's window must come from what it draws."""
    low, high = ("1e20", "-1e20") if empty_extents else ("0", "100")
    pairs = [("0", "SECTION"), ("2", "HEADER"), ("9", "$EXTMIN"), ("10", low), ("20", low), ("30", low),
             ("9", "$EXTMAX"), ("10", high), ("20", high), ("30", high), ("9", "$INSUNITS"), ("70", "6"),
             ("0", "ENDSEC"), ("0", "SECTION"), ("2", "TABLES"), ("0", "TABLE"), ("2", "LAYER")]
    for name, colour in (("0", "7"), ("WALLS", "1"), ("MACHINES", "5")):
        pairs += [("0", "LAYER"), ("2", name), ("70", "0"), ("62", colour), ("6", "CONTINUOUS")]
    pairs += [("0", "ENDTAB"), ("0", "ENDSEC"), ("0", "SECTION"), ("2", "BLOCKS"),
              ("0", "BLOCK"), ("2", "MACHINE"), ("70", "0"), ("10", "0"), ("20", "0"), ("30", "0"),
              ("0", "LWPOLYLINE"), ("8", "0"), ("62", "5"), ("90", "4"), ("70", "1"),
              ("10", "-5"), ("20", "-5"), ("10", "5"), ("20", "-5"), ("10", "5"), ("20", "5"), ("10", "-5"), ("20", "5"),
              ("0", "ENDBLK"), ("0", "ENDSEC"), ("0", "SECTION"), ("2", "ENTITIES")]
    for x1, y1, x2, y2 in ((0, 0, 100, 0), (100, 0, 100, 100), (100, 100, 0, 100), (0, 100, 0, 0)):
        pairs += [("0", "LINE"), ("8", "WALLS"), ("10", str(x1)), ("20", str(y1)), ("11", str(x2)), ("21", str(y2))]
    for x, y in MACHINES:
        pairs += [("0", "INSERT"), ("8", "MACHINES"), ("2", "MACHINE"), ("10", str(x)), ("20", str(y)), ("30", "0")]
    pairs += [("0", "LINE"), ("8", "0"), ("62", "7"), ("10", "40"), ("20", "50"), ("11", "60"), ("21", "50"),
              ("0", "LINE"), ("8", "WALLS"), ("62", "0"), ("10", "40"), ("20", "30"), ("11", "60"), ("21", "30"),
              ("0", "ENDSEC"), ("0", "EOF")]
    return dxf_text(pairs)


MACHINES = ((20, 70), (50, 70), (80, 30))  # insertion points in the plan, in metres

# One atom per machine, at the insertion point of its block in the model.
IMPORT_SCRIPT = """{Floor plan: every machine becomes an atom}\r
{{block:MACHINE}}\r
{the machines}\r
Do(machine := CreateAtom(MachineClass, model, [Machine]), SetLoc(<block insert pos x>, <block insert pos y>, 0, machine), Set(Icon(machine), machineIcon), SetSetting(saIcon, 1, machine))\r
"""


# A form of two view panels side by side, the 2D one left, the 3D one right.
TWO_VIEWS_FORM = """KQControl(EditForm:
  Name = str('TwoViews'), Caption = str('Two views'), ShowHint = False, Visible = False,
  Width = 800, Height = 400,
  Controls(
    KQControl(Visualization2D:
      Name = str('View2D'), Left = 0, Top = 0, Width = 400, Height = 400, Align = Left),
    KQControl(Visualization3D:
      Name = str('View3D'), Left = 400, Top = 0, Width = 400, Height = 400, Align = Client)))
"""


def near(colour, wanted, tolerance=40):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, wanted))


def is_white(colour):
    return min(colour) >= 235


failures = []
SKIPPED = 77 # the exit code CTest takes as a skip (SKIP_RETURN_CODE)


def expect(condition, message):
    if not condition:
        failures.append(message)


def check_2d(folder):
    names = Picture(os.path.join(folder, "names.bmp"))
    channels = Picture(os.path.join(folder, "channels.bmp"))
    expect((names.width, names.height) == (channels.width, channels.height), "the two pictures differ in size")
    expect(names.width >= 400 and names.height >= 150, "picture too small: %dx%d" % (names.width, names.height))
    # The atoms lie 6 model units (90 pixels) apart, their icons 32 pixels wide from (60, 60).
    for index, name in enumerate(("red", "green", "blue", "yellow")):
        left = 60 + 90 * index
        expect(near(names.at(left + 16, 84), ICONS[name]), "the %s icon is not at its place: %s" % (name, names.at(left + 16, 84)))
        # The atom's name is written in white over the top of its icon, never over the bottom.
        text = names.count(left, 60, left + 32, 74, is_white)
        expect(text >= 10, "no name over the %s icon (%d white pixels)" % (name, text))
        expect(names.count(left, 78, left + 32, 92, is_white) == 0, "white below the name on the %s icon" % name)
        expect(near(channels.at(left + 16, 89), ICONS[name]), "the %s icon is not under its channel box" % name)
    # A channel line joins each pair of neighbours; none shows while the channels are hidden.
    for x in (125, 215, 305):
        expect(near(channels.at(x, 52), (0, 128, 0)), "no channel line at (%d, 52): %s" % (x, channels.at(x, 52)))
        expect(names.count(x - 10, 40, x + 10, 60, lambda c: near(c, (0, 128, 0))) == 0,
               "a channel line at x %d while the channels are hidden" % x)


def check_3d(folder):
    picture = Picture(os.path.join(folder, "view3d.bmp"))
    expect(picture.width >= 600 and picture.height >= 440, "picture too small: %dx%d" % (picture.width, picture.height))
    background = picture.at(2, 2)
    drawn = lambda c: not near(c, background, 8)
    # From the default camera the rock (3DS) stands left of the centre, the figure (VRML) right of
    # it and lower; the bottom right stays empty.
    rock = picture.count(200, 130, 300, 210, drawn)
    expect(rock >= 4000, "the rock is not at its place (%d of 8000 pixels drawn)" % rock)
    figure = picture.count(340, 200, 390, 270, drawn)
    expect(figure >= 1000, "the figure is not at its place (%d of 3500 pixels drawn)" % figure)
    empty = picture.count(420, 300, 600, 440, drawn)
    expect(empty == 0, "%d pixels drawn where nothing stands" % empty)
    # Lit faces: the rock shows many shades, not one flat colour.
    shades = {picture.at(x, y) for y in range(130, 210, 4) for x in range(200, 300, 4)}
    expect(len(shades) >= 10, "the rock shows only %d shades" % len(shades))


def lightness(colour):
    return (max(colour) + min(colour)) / 2


def check_scene(folder):
    picture = Picture(os.path.join(folder, "scene3d.bmp"))
    expect(picture.width >= 600 and picture.height >= 440, "picture too small: %dx%d" % (picture.width, picture.height))
    # The target camera stands at (0, -10, 0) and looks at the origin with a vertical field of 45
    # degrees; the view is mirrored, so the world's X axis runs from right to left.
    focal = picture.height / 2 / math.tan(math.radians(22.5))

    def at(x, y, z):
        depth = y + 10
        return picture.at(round(picture.width / 2 - x / depth * focal), round(picture.height / 2 - z / depth * focal))

    for name, lit, unlit in (("box", (-3.5, -1, 0), (3.5, -1, 0)), ("3D model", (-3.5, -1, 1.9), (3.5, -1, 1.9))):
        bright, dark = at(*lit), at(*unlit)
        expect(lightness(bright) > lightness(dark) + 40, "the spot does not light the %s: %s beside %s" % (name, bright, dark))
        expect(not is_white(dark), "the unlit %s is missing" % name)
    blended = at(0, -4, 0)
    expect(blended[0] > 60 and blended[2] > 60 and blended[1] < 60, "the glass is not blended over the red box: %s" % (blended,))
    glass = at(0.8, -4, 0.8)
    expect(glass[2] > 200 and glass[0] < 220 and glass[0] > 60, "the glass is not blended over the background: %s" % (glass,))
    ball = at(0, -0.6, 2.2)
    expect(not is_white(ball), "the ball of the draw code is missing: %s" % (ball,))


def check_cad(folder):
    picture = Picture(os.path.join(folder, "plan.bmp"))
    expect(picture.width >= 340 and picture.height >= 340, "picture too small: %dx%d" % (picture.width, picture.height))
    # The model is 20 units square; the view shows 15 pixels a unit from (30, 30), and model Y
    # grows downwards like the plan's rows.
    pixel = lambda metres: 30 + round(metres / 100 * 20 * 15)

    def around(x, y, test):
        return any(test(picture.at(x + dx, y + dy)) for dy in range(-2, 3) for dx in range(-2, 3))

    red = lambda c: c[0] > 150 and c[1] < 100 and c[2] < 100
    for x, y, wall in ((0, 50, "left"), (100, 50, "right"), (50, 0, "top"), (50, 100, "bottom")):
        expect(around(pixel(x), pixel(y), red), "no %s wall at (%d, %d)" % (wall, pixel(x), pixel(y)))
    blue = lambda c: c[2] > 150 and c[0] < 100 and c[1] < 100
    for x, y in MACHINES:
        left, top = pixel(x), pixel(100 - y)
        # The machine's atom shows its green icon from its place; the block's square stands round it.
        expect(near(picture.at(left + 16, top + 16), ICONS["green"]), "no machine icon at (%d, %d)" % (left, top))
        expect(around(pixel(x - 5), top - 8, blue), "no machine square left of (%d, %d)" % (left, top))
    # Black and white are inverted: the white line of the plan shows black on the white view.
    black = lambda c: max(c) < 80
    expect(around(pixel(50), pixel(50), black), "the plan's white line is not drawn black")
    # A BYBLOCK line outside a block takes the foreground colour, white, and shows black as well.
    expect(around(pixel(50), pixel(100 - 30), black), "the plan's BYBLOCK line is not drawn black")
    # The plan draws only its lines: a line of the view's grid (every 15 pixels) shows through it as
    # beside it.
    inside, beside = picture.at(149, 127), picture.at(149, 412)
    expect(not is_white(beside) and inside == beside, "the grid does not show through the plan: %s, %s" % (inside, beside))


def check_panels(folder):
    view2d = Picture(os.path.join(folder, "panel2d.bmp"))
    view3d = Picture(os.path.join(folder, "panel3d.bmp"))
    # Side by side the two panels share the form's 800 pixels; each picture is its own view's.
    for name, picture in (("2D", view2d), ("3D", view3d)):
        expect(picture.width == 400 and picture.height >= 300,
               "the %s picture is %dx%d, not one panel" % (name, picture.width, picture.height))
    # 2D: the atom stands at (6, 2); the view shows 15 pixels a unit from (30, 30), the icon 32
    # pixels wide from the atom's place.
    green = lambda c: near(c, ICONS["green"])
    icon = view2d.count(120, 60, 152, 92, green)
    expect(icon >= 1000, "the green icon is not at its place (%d of 1024 pixels green)" % icon)
    outside = view2d.count(0, 0, view2d.width, view2d.height, green) - icon
    expect(outside == 0, "%d green pixels outside the icon in the 2D picture" % outside)
    red = lambda c: c[0] > 120 and c[1] < 60 and c[2] < 60
    # 3D: from the default camera the red box stands below and right of the centre; the left of the
    # picture stays empty (no 2D grid either: the picture is the 3D view's).
    box = view3d.count(225, 240, 280, 315, red)
    expect(box >= 4000, "the red box is not at its place (%d of 4125 pixels red)" % box)
    empty = view3d.count(0, 0, 180, view3d.height, lambda c: not is_white(c))
    expect(empty == 0, "%d pixels drawn left of the box in the 3D picture" % empty)
    shades = {view3d.at(x, y) for y in range(210, 355, 3) for x in range(195, 325, 3) if red(view3d.at(x, y))}
    expect(len(shades) >= 2, "the box shows one flat colour: its faces are not lit")


# The demo's colours: the icons' (the 2D view) and the boxes' (the 3D view, lit, so only the hue is
# compared: the strongest channel and the weakest).
DEMO_COLOURS = {"source": (200, 40, 40), "queue": (230, 180, 30), "machine": (40, 90, 200), "sink": (40, 160, 60),
                "product": (120, 60, 160)}


def same_hue(colour, wanted):
    order = lambda c: (max(range(3), key=lambda i: c[i]), min(range(3), key=lambda i: c[i]))
    return max(colour) - min(colour) >= 60 and order(colour) == order(wanted)


def check_demo_2d(folder):
    view2d = Picture(os.path.join(folder, "demo2d.bmp"))
    # Every station shows its icon and the products theirs, in their colours; nothing is drawn
    # black (a new atom's filled square), the names are written in their atoms' colours.
    for name, colour in DEMO_COLOURS.items():
        pixels = view2d.count(0, 0, view2d.width, view2d.height, lambda c: near(c, colour, 12))
        expect(pixels >= 300, "the %s icon is missing from the 2D view (%d pixels)" % (name, pixels))
    black = view2d.count(0, 0, view2d.width, view2d.height, lambda c: max(c) < 50)
    expect(black < 20, "%d black pixels in the 2D view" % black)


def check_demo_3d(folder):
    view3d = Picture(os.path.join(folder, "demo3d.bmp"))
    # Every box shows in its colour, all of them inside the picture with a margin left empty.
    for name, colour in DEMO_COLOURS.items():
        pixels = view3d.count(0, 0, view3d.width, view3d.height, lambda c: same_hue(c, colour))
        expect(pixels >= 200, "the %s box is missing from the 3D view (%d pixels)" % (name, pixels))
    # The stations' names are written on the floor in front of their boxes, in dark grey that the
    # view's light brightens (the text's colour is its emission, the default material takes the light).
    names = view3d.count(0, 0, view3d.width, view3d.height,
                         lambda c: max(c) - min(c) < 12 and 150 < max(c) < 235)
    expect(names >= 100, "no station names in the 3D view (%d lit grey pixels)" % names)
    margin = 16
    for left in (0, view3d.width - margin):
        drawn = view3d.count(left, 0, left + margin, view3d.height, lambda c: not is_white(c))
        expect(drawn == 0, "%d pixels drawn at the %s edge of the 3D view" % (drawn, "left" if left == 0 else "right"))


def check_text_3d(folder):
    picture = Picture(os.path.join(folder, "text3d.bmp"))
    # The name is written in red, its emission, brightened by the view's light on the default
    # material: full red with far less green and blue, which the grey box and the white background
    # never show.
    red = lambda c: c[0] >= 200 and c[0] - max(c[1], c[2]) >= 80
    pixels = picture.count(0, 0, picture.width, picture.height, red)
    expect(pixels >= 150, "no red name in the 3D view (%d red pixels)" % pixels)
    box = picture.count(0, 0, picture.width, picture.height, lambda c: max(c) - min(c) < 20 and 60 < max(c) < 235)
    expect(box >= 500, "the grey box is missing from the 3D view (%d pixels)" % box)


def check_green_icon_at_6_2(folder, file):
    picture = Picture(os.path.join(folder, file))
    # The 2D view as the panels test sees it: the green icon 32 pixels wide from (120, 60).
    green = lambda c: near(c, ICONS["green"])
    icon = picture.count(120, 60, 152, 92, green)
    expect(icon >= 1000, "the green icon is not in the 2D view's picture (%d of 1024 pixels green)" % icon)


def check_2d_beside_3d(folder):
    check_green_icon_at_6_2(folder, "beside3d.bmp")


def check_2d_at_once(folder):
    check_green_icon_at_6_2(folder, "at_once.bmp")


def check_packed_3d(folder):
    picture = Picture(os.path.join(folder, "packed3d.bmp"))
    red = lambda c: c[0] >= 80 and c[1] <= 50 and c[2] <= 50
    pixels = picture.count(0, 0, picture.width, picture.height, red)
    expect(pixels >= 500, "the red box of the compressed model is missing from the 3D view (%d red pixels)" % pixels)


def main():
    program, script, mode = sys.argv[1], sys.argv[2], sys.argv[3]
    folder = tempfile.mkdtemp(prefix="kq_show_")
    try:
        for name, colour in ICONS.items():
            write_bitmap(os.path.join(folder, name + ".bmp"), colour)
        for name, text in (("block.wrl", BLOCK_MODEL), ("plan.dxf", floor_plan(mode == "cad_empty_extents")), ("plan.cis", IMPORT_SCRIPT),
                           ("TwoViews.gui", TWO_VIEWS_FORM)):
            with open(os.path.join(folder, name), "w", encoding="utf-8", newline="") as file:
                file.write(text)
        with gzip.open(os.path.join(folder, "box.wrl.gz"), "wt", encoding="utf-8") as file:
            file.write(PACKED_MODEL)
        with open(script, encoding="utf-8") as file:
            text = file.read().replace("@FOLDER@", folder)
        run_script = os.path.join(folder, "run.app")
        with open(run_script, "w", encoding="utf-8") as file:
            file.write(text)
        environment = dict(os.environ, XDG_CONFIG_HOME=os.path.join(folder, "config"))
        result = subprocess.run([program, run_script], env=environment, timeout=90,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace")
        print(result.stdout)
        expect(result.returncode == 0, "kq ended with %d" % result.returncode)
        expect("Error" not in result.stdout, "kq reported errors")
        if mode == "3d" and "3D models missing" in result.stdout:
            print("the 3D models of assimp-testmodels are not installed")
            return SKIPPED
        {"2d": check_2d, "3d": check_3d, "scene": check_scene, "cad": check_cad, "cad_empty_extents": check_cad,
         "panels": check_panels, "demo2d": check_demo_2d, "demo3d": check_demo_3d, "text3d": check_text_3d,
         "2dbeside3d": check_2d_beside_3d, "2datonce": check_2d_at_once, "packed3d": check_packed_3d}[mode](folder)
    finally:
        # KQ_SHOW_KEEP names a folder that receives the run's files, to look at the pictures.
        keep = os.environ.get("KQ_SHOW_KEEP")
        if keep:
            shutil.copytree(folder, keep, dirs_exist_ok=True)
        shutil.rmtree(folder, ignore_errors=True)
    for failure in failures:
        print("FAILED: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
