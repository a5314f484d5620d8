"""The reference weld map of a paste: for every point, the smallest id among the alive
vertices within 1e-5 of it, or -1. Reads "x y z alive" lines (vertices) and "x y z" lines
(points) from the two files given, writes one id per line to the third, then the query time
in seconds to the fourth."""
import sys
import time

import numpy as np
from scipy.spatial import cKDTree


def main():
    vertices = np.loadtxt(sys.argv[1], dtype=np.float64, ndmin=2)
    points = np.loadtxt(sys.argv[2], dtype=np.float64, ndmin=2)
    alive = np.nonzero(vertices[:, 3] != 0)[0]
    tree = cKDTree(vertices[alive, :3])
    start = time.perf_counter()
    near = tree.query_ball_point(points, r=1e-5)
    elapsed = time.perf_counter() - start
    with open(sys.argv[3], "w") as out:
        for found in near:
            out.write("%d\n" % (int(alive[min(found)]) if found else -1))
    with open(sys.argv[4], "w") as out:
        out.write("%.6f\n" % elapsed)


if __name__ == "__main__":
    main()
