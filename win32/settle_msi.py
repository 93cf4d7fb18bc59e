"""settle_msi.py MSI EPOCH: replaces the random package code and the clock's
times that wixl puts in an installer's summary: the times become EPOCH (the
build's SOURCE_DATE_EPOCH), the code one drawn from the package's bytes, so
that two builds of one commit give the same bytes and two different packages
two codes, as Windows Installer wants. Olefile rewrites the stream in place."""
import hashlib
import struct
import sys
import uuid

import olefile

REVISION, CREATED, SAVED = 9, 12, 13  # the package code, two times
VT_LPSTR, VT_FILETIME = 30, 64

if len(sys.argv) != 3:
    sys.exit("usage: settle_msi.py MSI EPOCH")
path, epoch = sys.argv[1], int(sys.argv[2])
filetime = struct.pack("<Q", (epoch + 11644473600) * 10_000_000)
STREAM = "\x05SummaryInformation"


def settle(code):
    with olefile.OleFileIO(path, write_mode=True) as msi:
        msi.write_stream(STREAM, summary(msi.openstream(STREAM).read(), code))


def summary(stream, code):
    data = bytearray(stream)
    section = struct.unpack_from("<I", data, 44)[0]  # the one section's offset
    count = struct.unpack_from("<I", data, section + 4)[0]
    changed = set()
    for n in range(count):
        pid, at = struct.unpack_from("<II", data, section + 8 + 8 * n)
        at += section
        kind = struct.unpack_from("<I", data, at)[0]
        if pid == REVISION and kind == VT_LPSTR:
            size = struct.unpack_from("<I", data, at + 4)[0]
            old = bytes(data[at + 8:at + 8 + size]).rstrip(b"\0")
            if len(old) != len(code):
                sys.exit(f"settle_msi.py: the package code in {path} is {old!r}")
            data[at + 8:at + 8 + len(code)] = code.encode()
            changed.add(pid)
        elif pid in (CREATED, SAVED) and kind == VT_FILETIME:
            data[at + 4:at + 12] = filetime
            changed.add(pid)
    if changed != {REVISION, CREATED, SAVED}:
        sys.exit(f"settle_msi.py: {path} lacks summary properties {sorted({REVISION, CREATED, SAVED} - changed)}")
    return bytes(data)


# First a code of zeros, then one drawn from the bytes with it.
settle("{" + str(uuid.UUID(int=0)).upper() + "}")
with open(path, "rb") as f:
    digest = hashlib.sha256(f.read()).digest()
settle("{" + str(uuid.UUID(bytes=digest[:16], version=4)).upper() + "}")
