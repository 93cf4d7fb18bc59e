"""make_zip.py ZIP EPOCH FOLDER NAME...: packs FOLDER/NAME... into ZIP under
those names, in that order, each dated EPOCH (SOURCE_DATE_EPOCH) and with
no other time or owner: the same files give the same bytes."""
import os
import sys
import time
import zipfile

if len(sys.argv) < 5:
    sys.exit("usage: make_zip.py ZIP EPOCH FOLDER NAME...")
out, epoch, folder, names = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4:]
# Zip's dates start in 1980.
date = time.gmtime(max(epoch, 315532800))[:6]
with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
    for name in names:
        path = os.path.join(folder, name)
        entry = zipfile.ZipInfo(name, date)
        entry.compress_type = zipfile.ZIP_DEFLATED
        entry.create_system = 3  # Unix, so that the mode below counts
        entry.external_attr = (0o755 if os.access(path, os.X_OK) else 0o644) << 16 | 0o100000 << 16
        with open(path, "rb") as f:
            archive.writestr(entry, f.read(), compresslevel=9)
