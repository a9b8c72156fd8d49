"""Writes one picture of a window's _NET_WM_ICON as a PNG, through
ImageMagick: reads `xprop -notype 32c _NET_WM_ICON` on standard input.

    wm_icon.py SIZE OUT.png
"""

import subprocess
import sys

size = int(sys.argv[1])
text = sys.stdin.read()
values = [int(v) for v in text.split("=", 1)[1].replace("\n", " ").split(",") if v.strip()]
i = 0
while i + 2 <= len(values):
    width, height = values[i], values[i + 1]
    pixels = values[i + 2 : i + 2 + width * height]
    if width == size and height == size:
        rgba = bytearray()
        for argb in pixels:
            argb &= 0xFFFFFFFF
            rgba += bytes(((argb >> 16) & 255, (argb >> 8) & 255, argb & 255, argb >> 24))
        subprocess.run(
            ["convert", "-size", f"{size}x{size}", "-depth", "8", "rgba:-", sys.argv[2]],
            input=bytes(rgba), check=True)
        sys.exit(0)
    i += 2 + width * height
sys.exit(1)
