#!/usr/bin/env python3
"""Runs kq on a script that saves pictures of its views, then checks pixels of the pictures.

usage: check_view_pictures.py KQ SCRIPT 2d|3d

The script's text names its folder as @FOLDER@: a fresh folder of this run that holds the icons
written here and receives the pictures. Runs inside xvfb-run.
"""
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


def main():
    program, script, mode = sys.argv[1], sys.argv[2], sys.argv[3]
    folder = tempfile.mkdtemp(prefix="kq_show_")
    try:
        for name, colour in ICONS.items():
            write_bitmap(os.path.join(folder, name + ".bmp"), colour)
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
        (check_2d if mode == "2d" else check_3d)(folder)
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
