# Run with Debian's python3 (python3-pil):
#   write FOLDER   writes pattern.png (RGB), pattern_rgba.png, pattern.bmp, pattern.tga and
#                  pattern.jpg of a 5 x 3 picture whose pixel (x, y) is (x, y, x + y, 200 - x)
#                  (alpha only in the RGBA files)
#   read FILE      prints ZELKOR_PROBE {"format", "width", "height", "mode", "pixels"} with the
#                  pixels as a flat list of RGB values, rows from the top
import json
import os
import sys

from PIL import Image


def pattern(mode):
    im = Image.new(mode, (5, 3))
    for y in range(3):
        for x in range(5):
            p = (x, y, x + y, 200 - x)
            im.putpixel((x, y), p[: len(mode)])
    return im


def write(folder):
    rgb = pattern("RGB")
    rgba = pattern("RGBA")
    rgb.save(os.path.join(folder, "pattern.png"))
    rgba.save(os.path.join(folder, "pattern_rgba.png"))
    rgb.save(os.path.join(folder, "pattern.bmp"))
    rgba.save(os.path.join(folder, "pattern.tga"))
    rgb.save(os.path.join(folder, "pattern.jpg"), quality=95)


def read(path):
    im = Image.open(path)
    im.load()
    flat = [c for px in im.convert("RGB").getdata() for c in px]
    print("ZELKOR_PROBE " + json.dumps({"format": im.format, "width": im.width,
                                        "height": im.height, "mode": im.mode, "pixels": flat}))


args = sys.argv[1:]
{"write": write, "read": read}[args[0]](args[1])
