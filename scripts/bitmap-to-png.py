#!/usr/bin/env python3
"""Writes a bitmap (BMP, 24 or 32 bits a pixel, as the views save their pictures) as a PNG, cropped
to what the picture draws: the colours of its bottom right corner, where a view of the demo draws
nothing, count as background, and a margin of it is kept round the rest.

    python3 scripts/bitmap-to-png.py picture.bmp picture.png
"""
import struct
import sys
import zlib

MARGIN = 16
CORNER = 24


def read_bitmap(path):
    """Width, height and rows of (r, g, b) bytes from the top."""
    with open(path, 'rb') as f:
        data = f.read()
    if data[:2] != b'BM':
        sys.exit(f'bitmap-to-png: {path} is no bitmap')
    offset = struct.unpack_from('<I', data, 10)[0]
    width, height = struct.unpack_from('<ii', data, 18)
    step = struct.unpack_from('<H', data, 28)[0] // 8
    if step not in (3, 4):
        sys.exit(f'bitmap-to-png: {path} has {8 * step} bits a pixel; 24 or 32 are read')
    stride = (width * step + 3) // 4 * 4
    rows = []
    for y in range(abs(height)):
        start = offset + (abs(height) - 1 - y if height > 0 else y) * stride
        pixels = data[start:start + width * step]
        row = bytearray(width * 3)
        row[0::3], row[1::3], row[2::3] = pixels[2::step], pixels[1::step], pixels[0::step]
        rows.append(bytes(row))
    return width, abs(height), rows


def drawn_box(width, height, rows):
    """The box of the pixels whose colour the bottom right corner does not hold, with the margin."""
    pixel = lambda x, y: rows[y][3 * x:3 * x + 3]
    background = {pixel(x, y) for y in range(height - CORNER, height) for x in range(width - CORNER, width)}
    xs, ys = [], []
    for y in range(height):
        for x in range(width):
            if pixel(x, y) not in background:
                xs.append(x)
                ys.append(y)
    if not xs:
        sys.exit('bitmap-to-png: the picture draws nothing')
    return (max(min(xs) - MARGIN, 0), max(min(ys) - MARGIN, 0),
            min(max(xs) + 1 + MARGIN, width), min(max(ys) + 1 + MARGIN, height))


def write_png(path, width, height, rows):
    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
    pixels = b''.join(b'\0' + row for row in rows)
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0))
                + chunk(b'IDAT', zlib.compress(pixels, 9)) + chunk(b'IEND', b''))


def main():
    source, target = sys.argv[1:3]
    width, height, rows = read_bitmap(source)
    left, top, right, bottom = drawn_box(width, height, rows)
    write_png(target, right - left, bottom - top, [row[3 * left:3 * right] for row in rows[top:bottom]])


if __name__ == '__main__':
    main()
