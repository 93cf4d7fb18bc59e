"""probe.py WINDOW [PNG]: grabs a window of the X display (the id that
xdotool prints) and prints what the board shows:
  board-red N r,c ...   red cells of the 20 visible rows
  preview-red N r,c ...
  best HASH / name HASH  a digest of the pixels of Label4 and Label5
The client area is the bottom 268 x 320 pixels of the window, under the
menu bar; a cell's colour is read at its centre."""
import hashlib
import subprocess
import sys

from PIL import ImageGrab

CLIENT_HEIGHT = 320
PITCH = 16


def geometry(window):
    out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], capture_output=True, text=True,
                         check=True).stdout
    values = dict(line.split("=", 1) for line in out.split())
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def red(pixel):
    r, g, b = pixel[:3]
    return r > 200 and g < 60 and b < 60


def report(image, what, left, top, columns, rows):
    cells = [f"{r},{c}" for r in range(rows) for c in range(columns)
             if red(image.getpixel((left + PITCH * c + 8, top + PITCH * r + 8)))]
    print(what, len(cells), *cells)


def main():
    if len(sys.argv) < 2:
        sys.exit("usage: probe.py WINDOW [PNG]")
    x, y, width, height = geometry(sys.argv[1])
    image = ImageGrab.grab(bbox=(x, y, x + width, y + height), xdisplay=None)
    if len(sys.argv) > 2:
        image.save(sys.argv[2])
    top = height - CLIENT_HEIGHT
    print("size", width, height)
    report(image, "board-red", 0, top, 11, 20)
    report(image, "preview-red", 192, top, 4, 3)
    # Label4 and Label5, inside their frames (layout in pixels at 96 dpi).
    for name, frame_top in (("best", 80), ("name", 128)):
        box = (184 + 8, top + frame_top + 16, 184 + 8 + 65, top + frame_top + 16 + 17)
        print(name, hashlib.sha1(image.crop(box).tobytes()).hexdigest()[:12])


main()
