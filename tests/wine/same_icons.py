"""Exits 0 if two .ico files hold the same pictures in the same order, byte
for byte, wherever in the file each is stored: an icon as a resource
compiler puts it into a program, read back out with wrestool, against the
.ico it was made from.

    same_icons.py A.ico B.ico
"""

import struct
import sys


def pictures(path):
    data = open(path, "rb").read()
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    if reserved != 0 or kind != 1:
        sys.exit(f"{path}: not an icon file")
    found = []
    for i in range(count):
        size, offset = struct.unpack_from("<II", data, 6 + 16 * i + 8)
        found.append(data[offset : offset + size])
    return found


a, b = pictures(sys.argv[1]), pictures(sys.argv[2])
if a != b:
    print(f"{sys.argv[1]}: {len(a)} pictures of {[len(p) for p in a]} bytes; "
          f"{sys.argv[2]}: {len(b)} of {[len(p) for p in b]}")
    sys.exit(1)
