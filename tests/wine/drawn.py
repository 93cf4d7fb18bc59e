"""drawn.py LEFT TOP RIGHT BOTTOM: whether the text in that part of the X
screen is drawn in glyphs or in the empty squares that stand for characters
a face lacks. Prints "glyphs N distinct" or "glyphs N alike": N runs of ink
(a character, or a part of one) between blank columns, and whether the first
two differ. Every missing character gets the same square, and 暂停 are not
alike, so a text that begins with two different characters is drawn when its
first two runs differ."""
import sys

from PIL import ImageGrab


def main():
    if len(sys.argv) != 5:
        sys.exit("usage: drawn.py LEFT TOP RIGHT BOTTOM")
    left, top, right, bottom = (int(v) for v in sys.argv[1:])
    image = ImageGrab.grab(bbox=(left, top, right, bottom), xdisplay=None).convert("L")
    width, height = image.size
    ink = [[image.getpixel((x, y)) < 128 for y in range(height)] for x in range(width)]
    runs, start = [], None
    for x in range(width + 1):
        inked = x < width and any(ink[x])
        if inked and start is None:
            start = x
        elif not inked and start is not None:
            runs.append(ink[start:x])
            start = None
    alike = len(runs) >= 2 and runs[0] == runs[1]
    print("glyphs", len(runs), "alike" if alike or len(runs) < 2 else "distinct")


main()
