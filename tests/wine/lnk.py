"""Prints what a Windows shortcut (.lnk) starts and which icon it shows, as
Explorer reads them from the file ([MS-SHLLINK]):

    target=C:\\Program Files\\Zorbelinge\\zorbelinge.exe
    icon=C:\\Program Files\\Zorbelinge\\zorbelinge.exe,0

    lnk.py FILE.lnk

The target is the local path in the link's location information; the icon
the icon location among its strings, with the icon's index in the file.
A shortcut without one of them prints an empty value.
"""

import struct
import sys

HAS_ID_LIST, HAS_LINK_INFO, IS_UNICODE = 0x01, 0x02, 0x80
# The strings that may follow, in the order they are stored, each with the
# flag that says it is there; the icon location is the last of them.
STRINGS = [("name", 0x04), ("relative", 0x08), ("workdir", 0x10), ("arguments", 0x20), ("icon", 0x40)]

data = open(sys.argv[1], "rb").read()
if len(data) < 76 or struct.unpack_from("<I", data, 0)[0] != 76:
    sys.exit(f"{sys.argv[1]}: not a shortcut")
flags = struct.unpack_from("<I", data, 20)[0]
icon_index = struct.unpack_from("<i", data, 56)[0]
at = 76
if flags & HAS_ID_LIST:
    at += 2 + struct.unpack_from("<H", data, at)[0]

target = ""
if flags & HAS_LINK_INFO:
    size, header, info_flags, _, base_offset = struct.unpack_from("<IIIII", data, at)
    if info_flags & 1:  # on a local volume
        if header >= 0x24:  # with the path in Unicode
            unicode_offset = struct.unpack_from("<I", data, at + 28)[0]
            end = at + unicode_offset
            while data[end : end + 2] != b"\0\0":
                end += 2
            target = data[at + unicode_offset : end].decode("utf-16-le")
        else:
            end = data.index(b"\0", at + base_offset)
            target = data[at + base_offset : end].decode("mbcs" if sys.platform == "win32" else "latin-1")
    at += size

strings = {}
for name, flag in STRINGS:
    if flags & flag:
        count = struct.unpack_from("<H", data, at)[0]
        at += 2
        width = 2 if flags & IS_UNICODE else 1
        raw = data[at : at + count * width]
        strings[name] = raw.decode("utf-16-le" if width == 2 else "latin-1").rstrip("\0")
        at += count * width

print(f"target={target}")
print(f"icon={strings['icon']},{icon_index}" if "icon" in strings else "icon=")
