# resources/images/make_images.py: draws the driver's bitmaps and icons; rerun to remake them.
"""Writes, beside this script:
  outlooks.bmp, outlooku.bmp, outlookx.bmp  the data source's picture, 142 x 43, 4 bits per pixel
                                            (normal, greyed, highlighted)
  mail.ico appointment.ico contact.ico task.ico journal.ico note.ico   folder-dialog item images
  store.bmp                                                            the dialog's store image
The item images are 16 x 16, 4 bits per pixel. Usage: python3 make_images.py [OUTPUT_DIR]
"""
import os
import struct
import sys

# The 16 colours of the standard Windows palette, so every image reads the same on any display.
PALETTE = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
           (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
           (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]
BLACK, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER = range(8)
GREY, RED, LIME, YELLOW, BLUE, FUCHSIA, AQUA, WHITE = range(8, 16)

GLYPHS = {  # 5 x 7 letters of the word "Outlook"
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "u": [".....", ".....", "#...#", "#...#", "#...#", "#..##", ".##.#"],
    "t": [".#...", ".#...", "####.", ".#...", ".#...", ".#..#", "..##."],
    "l": [".##..", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "o": [".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###."],
    "k": ["#....", "#....", "#..#.", "#.#..", "##...", "#.#..", "#..#."],
}


class Canvas:
    def __init__(self, width, height, colour):
        self.width, self.height = width, height
        self.pixels = [[colour] * width for _ in range(height)]

    def set(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = colour

    def fill(self, x0, y0, x1, y1, colour):  # inclusive corners
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, colour)

    def frame(self, x0, y0, x1, y1, colour):
        for x in range(x0, x1 + 1):
            self.set(x, y0, colour)
            self.set(x, y1, colour)
        for y in range(y0, y1 + 1):
            self.set(x0, y, colour)
            self.set(x1, y, colour)

    def line(self, x0, y0, x1, y1, colour):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            self.set(round(x0 + (x1 - x0) * i / steps), round(y0 + (y1 - y0) * i / steps), colour)

    def text(self, x, y, word, colour, scale):
        for letter in word:
            for row, bits in enumerate(GLYPHS[letter]):
                for column, bit in enumerate(bits):
                    if bit == "#":
                        self.fill(x + column * scale, y + row * scale,
                                  x + column * scale + scale - 1, y + row * scale + scale - 1,
                                  colour)
            x += 6 * scale

    def recolour(self, mapping):
        for row in self.pixels:
            for x, colour in enumerate(row):
                row[x] = mapping.get(colour, colour)


def dib(canvas, with_mask):
    """A BITMAPINFOHEADER, the palette and the 4-bit rows bottom-up (plus an AND mask for an
    icon, in which colour BLACK at the edge-connected background counts as transparent)."""
    stride = ((canvas.width * 4 + 31) // 32) * 4
    rows = []
    for y in reversed(range(canvas.height)):
        row = bytearray(stride)
        for x, colour in enumerate(canvas.pixels[y]):
            row[x // 2] |= colour << (4 if x % 2 == 0 else 0)
        rows.append(bytes(row))
    mask = b""
    if with_mask:
        mask_stride = ((canvas.width + 31) // 32) * 4
        for y in reversed(range(canvas.height)):
            row = bytearray(mask_stride)
            for x, colour in enumerate(canvas.pixels[y]):
                if colour == BLACK:
                    row[x // 8] |= 0x80 >> (x % 8)
            mask += bytes(row)
    height = canvas.height * (2 if with_mask else 1)
    bits = b"".join(rows) + mask
    header = struct.pack("<IiiHHIIiiII", 40, canvas.width, height, 1, 4, 0, len(bits), 2835, 2835,
                         16, 0)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    return header + palette + bits


def write_bmp(path, canvas):
    body = dib(canvas, False)
    with open(path, "wb") as stream:
        stream.write(struct.pack("<2sIHHI", b"BM", 14 + len(body), 0, 0, 14 + 40 + 64) + body)


def write_ico(path, canvas):
    body = dib(canvas, True)
    with open(path, "wb") as stream:
        stream.write(struct.pack("<HHH", 0, 1, 1))
        stream.write(struct.pack("<BBBBHHII", canvas.width, canvas.height, 16, 0, 1, 4, len(body),
                                 22))
        stream.write(body)


def envelope(c, x0, y0, x1, y1, paper, ink):
    c.fill(x0, y0, x1, y1, paper)
    c.frame(x0, y0, x1, y1, ink)
    middle = (x0 + x1) // 2
    c.line(x0, y0, middle, (y0 + y1) // 2 + 1, ink)
    c.line(x1, y0, middle, (y0 + y1) // 2 + 1, ink)


def calendar(c, x0, y0, x1, y1, paper, ink, band):
    c.fill(x0, y0, x1, y1, paper)
    c.frame(x0, y0, x1, y1, ink)
    c.fill(x0 + 1, y0 + 1, x1 - 1, y0 + max(2, (y1 - y0) // 4), band)
    cell = max(2, (x1 - x0) // 5)
    for x in range(x0 + cell, x1, cell):
        for y in range(y0 + max(3, (y1 - y0) // 4) + 2, y1 - 1, cell):
            c.set(x, y, ink)


def data_source_picture():
    c = Canvas(142, 43, WHITE)
    calendar(c, 22, 4, 47, 34, WHITE, NAVY, BLUE)   # the calendar sits behind the envelope
    envelope(c, 5, 14, 35, 38, YELLOW, NAVY)
    c.text(56, 7, "Outlook", NAVY, 2)
    c.fill(56, 26, 137, 27, BLUE)                     # underline of the word
    return c


def item_images():
    images = {}
    c = Canvas(16, 16, BLACK)
    envelope(c, 1, 3, 14, 12, WHITE, NAVY)
    images["mail"] = c
    c = Canvas(16, 16, BLACK)
    calendar(c, 1, 1, 14, 14, WHITE, NAVY, RED)
    images["appointment"] = c
    c = Canvas(16, 16, BLACK)
    c.fill(5, 1, 10, 6, OLIVE)                         # head
    c.fill(6, 2, 9, 5, YELLOW)
    c.fill(2, 8, 13, 14, BLUE)                         # shoulders
    c.fill(3, 9, 12, 14, NAVY)
    images["contact"] = c
    c = Canvas(16, 16, BLACK)
    c.fill(1, 1, 12, 14, WHITE)
    c.frame(1, 1, 12, 14, GREY)
    c.line(3, 8, 6, 11, GREEN)
    c.line(6, 11, 14, 2, GREEN)
    c.line(3, 9, 6, 12, GREEN)
    c.line(6, 12, 14, 3, GREEN)
    images["task"] = c
    c = Canvas(16, 16, BLACK)
    c.fill(2, 1, 13, 14, TEAL)                         # a bound book
    c.fill(4, 2, 12, 13, AQUA)
    c.line(3, 1, 3, 14, NAVY)
    c.line(6, 5, 11, 5, NAVY)
    c.line(6, 8, 11, 8, NAVY)
    images["journal"] = c
    c = Canvas(16, 16, BLACK)
    c.fill(1, 1, 14, 14, YELLOW)                       # a note with a folded corner
    c.frame(1, 1, 14, 14, OLIVE)
    c.fill(10, 10, 14, 14, BLACK)
    c.line(10, 10, 14, 10, OLIVE)
    c.line(10, 10, 10, 14, OLIVE)
    c.line(10, 14, 14, 10, OLIVE)
    images["note"] = c
    store = Canvas(16, 16, SILVER)                     # a store: a stack of disks
    for top in (2, 6, 10):
        store.fill(3, top, 12, top + 3, TEAL)
        store.line(3, top, 12, top, AQUA)
        store.frame(2, top, 13, top + 3, NAVY)
    return images, store


def main(argv):
    out = argv[0] if argv else os.path.dirname(os.path.abspath(__file__))
    os.makedirs(out, exist_ok=True)
    picture = data_source_picture()
    write_bmp(os.path.join(out, "outlooks.bmp"), picture)
    greyed = data_source_picture()
    greyed.recolour({NAVY: GREY, BLUE: SILVER, YELLOW: WHITE})
    write_bmp(os.path.join(out, "outlooku.bmp"), greyed)
    selected = data_source_picture()
    selected.recolour({WHITE: NAVY, NAVY: WHITE, BLUE: AQUA})
    write_bmp(os.path.join(out, "outlookx.bmp"), selected)
    images, store = item_images()
    for name, canvas in images.items():
        write_ico(os.path.join(out, name + ".ico"), canvas)
    write_bmp(os.path.join(out, "store.bmp"), store)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
