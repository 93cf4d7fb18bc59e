"""make_icon.py XPM ICO: the window's icon as a Windows icon file, 32 x 32."""
import sys

from PIL import Image

if len(sys.argv) != 3:
    sys.exit("usage: make_icon.py XPM ICO")
picture = Image.open(sys.argv[1])
if picture.size != (32, 32):
    sys.exit(f"make_icon.py: {sys.argv[1]} is {picture.size[0]} x {picture.size[1]}, not 32 x 32")
# A plain bitmap inside, which every Windows reads.
picture.convert("RGBA").save(sys.argv[2], format="ICO", sizes=[(32, 32)], bitmap_format="bmp")
