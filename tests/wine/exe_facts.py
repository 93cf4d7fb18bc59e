"""exe_facts.py EXE: what Explorer reads from a Windows program's resources,
through Debian's pefile. Prints, one per line:
  version FILE PRODUCT            the fixed version numbers, as a.b.c.d
  string NAME VALUE               each entry of the version's string table
  icon SIZE...                    the sizes of each icon group, in pixels
  manifest VERSION                the program's own assembly version in its manifest
  timestamp N                     the PE header's time stamp"""
import re
import sys

import pefile


def words(high, low):
    return f"{high >> 16}.{high & 0xFFFF}.{low >> 16}.{low & 0xFFFF}"


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: exe_facts.py EXE")
    pe = pefile.PE(sys.argv[1])
    for fixed in getattr(pe, "VS_FIXEDFILEINFO", []):
        print("version", words(fixed.FileVersionMS, fixed.FileVersionLS),
              words(fixed.ProductVersionMS, fixed.ProductVersionLS))
    for info in getattr(pe, "FileInfo", []):
        for entry in info:
            for table in getattr(entry, "StringTable", []):
                for name, value in sorted(table.entries.items()):
                    print("string", name.decode(), value.decode())
    kinds = {pefile.RESOURCE_TYPE["RT_GROUP_ICON"]: "icon", pefile.RESOURCE_TYPE["RT_MANIFEST"]: "manifest"}
    resources = pe.DIRECTORY_ENTRY_RESOURCE.entries if hasattr(pe, "DIRECTORY_ENTRY_RESOURCE") else []
    for kind in resources:
        if kind.id not in kinds:
            continue
        for name in kind.directory.entries:
            for language in name.directory.entries:
                data = pe.get_data(language.data.struct.OffsetToData, language.data.struct.Size)
                if kinds[kind.id] == "icon":
                    count = int.from_bytes(data[4:6], "little")
                    # GRPICONDIRENTRY: 14 bytes, the width first; 0 stands for 256.
                    sizes = [data[6 + 14 * i] or 256 for i in range(count)]
                    print("icon", *sizes)
                else:
                    # The first identity is the program's; the others are what it depends on.
                    found = re.search(r'<assemblyIdentity\b[^>]*\bversion="([^"]*)"', data.decode("utf-8"))
                    print("manifest", found.group(1) if found else "none")
    print("timestamp", pe.FILE_HEADER.TimeDateStamp)


main()
