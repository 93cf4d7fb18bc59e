"""make_app_icons.py XPM FOLDER SIZE...: the window's icon as the PNG files
FOLDER/icon-SIZE.png that an installed page shows, each pixel of the 32 x 32
picture a square block of pixels, so it stays as sharp as the desktop's."""
import sys

from PIL import Image

if len(sys.argv) < 4:
    sys.exit("usage: make_app_icons.py XPM FOLDER SIZE...")
picture = Image.open(sys.argv[1]).convert("RGBA")
for size in map(int, sys.argv[3:]):
    # Nearest-neighbour: a whole multiple keeps every block the same size.
    icon = picture.resize((size, size), Image.Resampling.NEAREST)
    # A palette PNG: the picture has only a few colours.
    icon.quantize(colors=16, method=Image.Quantize.FASTOCTREE).save(f"{sys.argv[2]}/icon-{size}.png", optimize=True)
