"""make_app_icons.py XPM FOLDER BACKGROUND SIZE...: the window's icon as the
PNG files FOLDER/icon-SIZE.png that the tab and an installed page show, each
pixel of the 32 x 32 picture a square block of pixels, so it stays as sharp as
the desktop's. A size written SIZEm is the maskable icon-maskable-SIZE.png of
a home screen, which may cut it to a circle: the picture as large as whole
blocks fit in that circle, on BACKGROUND."""
import math
import sys

from PIL import Image

if len(sys.argv) < 5:
    sys.exit("usage: make_app_icons.py XPM FOLDER BACKGROUND SIZE...")
picture = Image.open(sys.argv[1]).convert("RGBA")
folder, background = sys.argv[2], sys.argv[3]


def save(icon, name):
    # A palette PNG: the picture has only a few colours.
    icon.quantize(colors=16, method=Image.Quantize.FASTOCTREE).save(f"{folder}/{name}", optimize=True)


for size in sys.argv[4:]:
    if size.endswith("m"):
        side = int(size[:-1])
        # The safe zone is the middle circle of 80 % of the side; a square
        # inside it is at most 0.8 / sqrt(2) of the side.
        block = math.floor(0.8 * side / math.sqrt(2) / picture.width)
        icon = Image.new("RGBA", (side, side), background)
        big = picture.resize((block * picture.width, block * picture.height), Image.Resampling.NEAREST)
        at = (side - big.width) // 2
        icon.alpha_composite(big, (at, at))
        save(icon, f"icon-maskable-{side}.png")
    else:
        # Nearest-neighbour: a whole multiple keeps every block the same size.
        save(picture.resize((int(size), int(size)), Image.Resampling.NEAREST), f"icon-{size}.png")
