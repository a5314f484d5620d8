"""Writes DXF drawings with ezdxf and the world coordinates ezdxf gives for them.

Usage: python3 dxf_ezdxf_fixtures.py OUT_DIR

For every drawing NAME it writes OUT_DIR/NAME.dxf and OUT_DIR/NAME.ref, a text of records,
one per line, each a keyword followed by numbers:
  seg x0 y0 z0 x1 y1 z1        a LINE of the drawing in world coordinates
  pts n x y z ...              the points of one curve, in the importer's sample order
  circle cx cy cz r            a bulge arc's centre (world) and radius
  ellipse cx cy cz mx my mz nx ny nz   an ellipse's centre, major and minor axes (world)
  fit x y z                    a fit point
  count NAME n                 a number the importer must report
"""
import math
import sys

import ezdxf
from ezdxf.disassemble import recursive_decompose
from ezdxf.math import bulge_to_arc, OCS

OUT = sys.argv[1]
F2PI = 6.2831855  # the float 2 pi of the importer's samplers


def segments(sweep):
    m = math.ceil(abs(sweep) / F2PI * 24 - 0.0001)
    return max(m, 2)


def fmt(*values):
    return " ".join(repr(float(v)) for v in values)


class Ref:
    def __init__(self, name):
        self.name = name
        self.lines = []

    def seg(self, a, b):
        self.lines.append("seg " + fmt(*a, *b))

    def pts(self, points):
        points = list(points)
        flat = [c for p in points for c in (p[0], p[1], p[2])]
        self.lines.append("pts %d %s" % (len(points), fmt(*flat)))

    def count(self, name, n):
        self.lines.append("count %s %d" % (name, n))

    def save(self, doc):
        doc.saveas("%s/%s.dxf" % (OUT, self.name))
        with open("%s/%s.ref" % (OUT, self.name), "w") as f:
            f.write("\n".join(self.lines) + "\n")


def arc_points(arc):
    """The importer's sample angles for an ARC or CIRCLE, as world points from ezdxf."""
    if arc.dxftype() == "CIRCLE":
        start = 0.0
        sweep = 360.0
    else:
        start = math.fmod(arc.dxf.start_angle, 360.0)
        sweep = math.fmod(arc.dxf.end_angle - arc.dxf.start_angle, 360.0)
        if sweep <= 0:
            sweep += 360.0
    m = segments(math.radians(sweep))
    count = m - 1 if arc.dxftype() == "CIRCLE" else m
    angles = [start + i / m * sweep for i in range(count + 1)]
    return list(arc.vertices(angles))


def units_and_blocks(version):
    """The millimetre drawing: a 1000 mm line and a block line placed at 2000 mm. R12 has no
    $INSUNITS, so there the drawing stays in its own units."""
    ref = Ref("units_" + version)
    doc = ezdxf.new(version)
    doc.header["$INSUNITS"] = 4
    msp = doc.modelspace()
    msp.add_line((0, 0, 0), (1000, 0, 0))
    blk = doc.blocks.new("B", base_point=(500, 0, 0))
    blk.add_line((500, 0, 0), (600, 0, 0))
    msp.add_blockref("B", (2000, 0, 0))
    units = 4 if version != "R12" else 0
    scale = 0.001 if units == 4 else 1.0
    ref.seg((0, 0, 0), (1000 * scale, 0, 0))
    ref.seg((2000 * scale, 0, 0), (2100 * scale, 0, 0))
    ref.count("insunits", units)
    ref.count("blocks_defined", len(doc.blocks))
    ref.save(doc)


def arcs(version):
    ref = Ref("arcs_" + version)
    doc = ezdxf.new(version)
    msp = doc.modelspace()
    shapes = [
        msp.add_arc((10, 0), 5, 0, 90, dxfattribs={"extrusion": (0, 0, -1)}),
        msp.add_arc((1, 2, 3), 2.5, 350, 10),
        msp.add_circle((3, 4, 1), 2, dxfattribs={"extrusion": (0, 0, -1)}),
        msp.add_circle((0, 0, 2), 1.5, dxfattribs={"extrusion": (0.3, 0.4, 0.866)}),
        msp.add_arc((2, 0, 1), 3, 30, 200, dxfattribs={"extrusion": (1, 0, 0)}),
    ]
    for s in shapes:
        ref.pts(arc_points(s))
    ref.save(doc)


def lwpolylines():
    ref = Ref("lwpolyline_R2000")
    doc = ezdxf.new("R2000")
    msp = doc.modelspace()
    cases = [
        ([(0, 0, 0.5), (4, 0, 0), (4, 3, -1)], True, 2.0, (0, 0, 1)),
        ([(1, 1, 0), (5, 1, 1), (5, 4, 0), (1, 4, 0)], True, 3.5, (0, 0, -1)),
        ([(0, 0, 0), (2, 0, 0.3), (2, 2, 0)], False, -1.25, (0.6, 0, 0.8)),
    ]
    for points, closed, elevation, extrusion in cases:
        lw = msp.add_lwpolyline(points, format="xyb", close=closed,
                                dxfattribs={"elevation": elevation, "extrusion": extrusion})
        ocs = OCS(extrusion)
        ref.pts(list(lw.vertices_in_wcs()))
        n = len(points)
        for i in range(n if closed else n - 1):
            b = points[i][2]
            if abs(b) <= 1e-6:
                continue
            p0, p1 = points[i], points[(i + 1) % n]
            centre, _, _, radius = bulge_to_arc(p0[:2], p1[:2], b)
            c = ocs.to_wcs((centre[0], centre[1], elevation))
            ref.lines.append("circle " + fmt(c[0], c[1], c[2], radius))
    ref.save(doc)


def polylines(version):
    ref = Ref("polyline_" + version)
    doc = ezdxf.new(version)
    msp = doc.modelspace()
    p2 = msp.add_polyline2d([(0, 0), (3, 0), (3, 2)], close=True,
                            dxfattribs={"elevation": (0, 0, 5), "extrusion": (0, 0, -1)})
    # Vertices are in the polyline's frame; their height is the elevation.
    ocs = p2.ocs()
    ref.pts([ocs.to_wcs((v[0], v[1], 5)) for v in p2.points()])
    p3 = msp.add_polyline3d([(0, 0, 1), (1, 0, 2), (1, 1, 3)])
    ref.pts(list(p3.points()))
    # A polyface mesh is not a polyline: nothing.
    face = msp.add_polyface()
    face.append_face([(0, 0, 0), (1, 0, 0), (1, 1, 0)])
    ref.save(doc)


def ellipses():
    ref = Ref("ellipse_R2000")
    doc = ezdxf.new("R2000")
    msp = doc.modelspace()
    cases = [((1, 2, 0), (3, 0, 0), 0.5, 0, math.tau, (0, 0, 1)),
             ((0, 0, 1), (0, 2, 0), 0.25, 0.5, 2.5, (0, 0, -1)),
             ((1, 1, 1), (1, 1, 0), 0.75, 1.0, 5.0, (0, 0, 1))]
    for centre, major, ratio, start, end, extrusion in cases:
        e = msp.add_ellipse(centre, major, ratio, start, end,
                            dxfattribs={"extrusion": extrusion})
        ct = e.construction_tool()
        ref.lines.append("ellipse " + fmt(*ct.center, *ct.major_axis, *ct.minor_axis))
        ref.pts([e.start_point, e.end_point])
    ref.save(doc)


def splines():
    ref = Ref("spline_R2000")
    doc = ezdxf.new("R2000")
    msp = doc.modelspace()
    controls = [(0, 0, 0), (1, 2, 0), (3, 3, 1), (5, 1, 0), (6, 0, 2), (8, 1, 0)]
    weights = [1, 2, 0.5, 1.5, 1, 1]
    knots = [0, 0, 0, 0, 0.25, 0.6, 1, 1, 1, 1]
    s1 = msp.add_rational_spline(controls, weights, degree=3, knots=knots)
    s2 = msp.add_open_spline(controls, degree=2)
    for s in (s1, s2):
        tool = s.construction_tool()
        k = list(tool.knots())
        p = tool.degree
        n = tool.count
        spans = sum(1 for i in range(p, n) if k[i + 1] - k[i] > 1e-12)
        h = min(max(8 * spans, 8), 4096)
        lo, hi = k[p], k[n]
        ref.pts([tool.point(j / h * (hi - lo) + lo) for j in range(h + 1)])
    fits = [(0, 0, 0), (2, 1, 0), (4, 0, 1), (6, 2, 0), (7, 1, 0)]
    msp.add_spline(fit_points=fits)
    for f in fits:
        ref.lines.append("fit " + fmt(*f))
    ref.count("splines_imported", 3)
    ref.save(doc)


def nested_blocks(version):
    ref = Ref("blocks_" + version)
    doc = ezdxf.new(version)
    msp = doc.modelspace()
    leaf = doc.blocks.new("Leaf", base_point=(1, 0, 0))
    leaf.add_line((1, 0, 0), (2, 0.5, 0))
    leaf.add_line((1, 0, 0), (1, 1, 0.25))
    mid = doc.blocks.new("Mid")
    mid.add_line((0, 0, 0), (0, 0, 1))
    mid.add_blockref("Leaf", (3, 1, 0), dxfattribs={"rotation": 30, "xscale": 2, "yscale": 0.5})
    mid.add_blockref("Leaf", (-2, 0, 0), dxfattribs={"rotation": -45})
    msp.add_blockref("Mid", (10, 5, 0), dxfattribs={"rotation": 90, "xscale": 1.5,
                                                    "yscale": 1.5, "zscale": 1.5})
    grid = msp.add_blockref("Leaf", (0, -10, 0), dxfattribs={"rotation": 20, "xscale": 3})
    grid.dxf.column_count = 3
    grid.dxf.row_count = 2
    grid.dxf.column_spacing = 4
    grid.dxf.row_spacing = 2.5
    msp.add_blockref("Mid", (0, 0, 4), dxfattribs={"extrusion": (0, 0, -1), "rotation": 15})
    for e in recursive_decompose(msp):
        if e.dxftype() == "LINE":
            ref.seg(e.dxf.start, e.dxf.end)
    ref.count("inserts_placed", 1 + 6 + 1)
    ref.count("blocks_defined", len(doc.blocks))  # the layout blocks are blocks too
    ref.save(doc)


def doors():
    ref = Ref("doors_R2000")
    doc = ezdxf.new("R2000")
    msp = doc.modelspace()
    door = doc.blocks.new("Door")
    door.add_lwpolyline([(0, 0), (0.9, 0), (0.9, 2.1), (0, 2.1)], close=True)
    msp.add_blockref("Door", (0, 0, 0))
    msp.add_blockref("Door", (5, 0, 0), dxfattribs={"rotation": 90})
    ref.count("inserts_placed", 2)
    ref.save(doc)


units_and_blocks("R12")
units_and_blocks("R2000")
arcs("R12")
arcs("R2000")
lwpolylines()
polylines("R12")
polylines("R2000")
ellipses()
splines()
nested_blocks("R12")
nested_blocks("R2000")
doors()
