"""Opens PNG files with Pillow and prints one JSON line per file: size, mode, the lowest
alpha and a checksum of the RGBA bytes, so the test can compare them with what it wrote."""
import hashlib
import json
import sys

from PIL import Image

for path in sys.argv[1:]:
    with Image.open(path) as img:
        img.load()
        rgba = img.tobytes()
        alpha = rgba[3::4] if img.mode == "RGBA" else b""
        print("PNG " + json.dumps({
            "path": path,
            "width": img.width,
            "height": img.height,
            "mode": img.mode,
            "min_alpha": min(alpha) if alpha else -1,
            "sha256": hashlib.sha256(rgba).hexdigest(),
        }))
