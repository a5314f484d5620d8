# Areas of planar rings by shapely (Debian's python3-shapely): reads one ring per line,
# "x y x y ...", and prints the area of each and then of their union.
import sys

from shapely.geometry import Polygon
from shapely.ops import unary_union

polygons = []
with open(sys.argv[1]) as f:
    for line in f:
        v = [float(t) for t in line.split()]
        if not v:
            continue
        polygons.append(Polygon(list(zip(v[0::2], v[1::2]))))
for p in polygons:
    print(repr(p.area))
print(repr(unary_union(polygons).area))
