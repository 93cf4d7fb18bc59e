"""make_icon.py XPM ICO: the window's icon as a Windows icon file, in the sizes
that Windows asks for at its scales (16 to 64 for title bars, taskbars and
lists, 256 for Explorer's large views)."""
import io
import struct
import sys

from PIL import Image

SMALL = [16, 20, 24, 32, 40, 48, 64]
LARGE = 256

if len(sys.argv) != 3:
    sys.exit("usage: make_icon.py XPM ICO")
picture = Image.open(sys.argv[1]).convert("RGBA")
if picture.size != (32, 32):
    sys.exit(f"make_icon.py: {sys.argv[1]} is {picture.size[0]} x {picture.size[1]}, not 32 x 32")


def drawn(size):
    # Whole multiples keep the pixels sharp squares; the other sizes are
    # averaged down from the sharp 256, which blurs only the squares' edges.
    if size % 32 == 0:
        return picture.resize((size, size), Image.NEAREST)
    return picture.resize((LARGE, LARGE), Image.NEAREST).resize((size, size), Image.BOX)


def icon_file(images, **options):
    out = io.BytesIO()
    largest = images[-1]
    largest.save(out, format="ICO", sizes=[i.size for i in images], append_images=images[:-1], **options)
    return out.getvalue()


def entries(data):
    """The directory entries of an icon file, each with its image's bytes."""
    _, _, count = struct.unpack_from("<HHH", data, 0)
    for n in range(count):
        entry = data[6 + 16 * n:6 + 16 * (n + 1)]
        size, offset = struct.unpack_from("<II", entry, 8)
        yield entry[:8], data[offset:offset + size]


# Plain bitmaps up to 64, which every Windows reads, and a PNG at 256, as
# Windows keeps that size: as a bitmap it would be a quarter of a megabyte.
pieces = list(entries(icon_file([drawn(s) for s in SMALL], bitmap_format="bmp")))
pieces += list(entries(icon_file([drawn(LARGE)])))
pieces.sort(key=lambda piece: piece[0][0] or 256)
header = struct.pack("<HHH", 0, 1, len(pieces))
offset = 6 + 16 * len(pieces)
directory, images = b"", b""
for head, image in pieces:
    directory += head + struct.pack("<II", len(image), offset + len(images))
    images += image
with open(sys.argv[2], "wb") as f:
    f.write(header + directory + images)
