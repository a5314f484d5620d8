"""Writes DXF drawings of face entities with ezdxf and prints what ezdxf reads back in them.

Usage: python3 dxf_face_entities.py OUT_DIR

For R12 and R2000 it writes OUT_DIR/faces_<version>.dxf (two LINEs, the face entities, and an
INSERT of a block holding a 3DFACE and a LINE) and OUT_DIR/only_faces_<version>.dxf (the face
entities alone, the block defined but not placed). For each file one line: the file's name, then the entities ezdxf finds in
model space and in the drawing's own blocks that are neither LINE nor INSERT, counted by type
(a POLYLINE named by its mesh kind) as TYPE=N joined by ";", sorted by type.
"""
import sys

import ezdxf

OUT = sys.argv[1]


def write(version, name, with_lines):
    doc = ezdxf.new(version)
    msp = doc.modelspace()
    if with_lines:
        msp.add_line((0, 0, 0), (4, 0, 0))
        msp.add_line((4, 0, 0), (4, 3, 0))
    for i in range(5):
        msp.add_3dface([(i, 0, 0), (i + 1, 0, 0), (i + 1, 1, 1), (i, 1, 1)])
    msp.add_solid([(0, 0), (1, 0), (0, 1), (1, 1)])
    msp.add_solid([(2, 0), (3, 0), (2, 1)])
    msp.add_trace([(0, 5), (1, 5), (0, 6), (1, 6)])
    polyface = msp.add_polyface()
    polyface.append_face([(0, 0, 0), (1, 0, 0), (1, 1, 0)])
    polyface.append_face([(0, 0, 0), (1, 1, 0), (0, 1, 0)])
    polymesh = msp.add_polymesh(size=(3, 3))
    for m in range(3):
        for n in range(3):
            polymesh.set_mesh_vertex((m, n), (m, n, (m * n) % 2))
    if version != "R12":
        mesh = msp.add_mesh()
        with mesh.edit_data() as data:
            data.vertices = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)]
            data.faces = [(0, 1, 2, 3)]
    block = doc.blocks.new("Facet")
    block.add_3dface([(0, 0, 0), (1, 0, 0), (0, 1, 0)])
    if with_lines:
        # A placed block is content of its own, even one that brings no line.
        block.add_line((0, 0, 0), (0, 0, 1))
        msp.add_blockref("Facet", (10, 10, 0))
    path = "%s/%s.dxf" % (OUT, name)
    doc.saveas(path)

    back = ezdxf.readfile(path)
    counts = {}
    for layout in [back.modelspace()] + [b for b in back.blocks if not b.is_any_layout]:
        for e in layout:
            kind = e.dxftype()
            if kind == "POLYLINE":
                if e.is_poly_face_mesh:
                    kind = "POLYLINE (polyface mesh)"
                elif e.is_polygon_mesh:
                    kind = "POLYLINE (polygon mesh)"
                else:
                    continue
            if kind in ("LINE", "INSERT"):
                continue
            counts[kind] = counts.get(kind, 0) + 1
    print(name, ";".join("%s=%d" % kv for kv in sorted(counts.items())))


for version in ("R12", "R2000"):
    write(version, "faces_" + version, True)
    write(version, "only_faces_" + version, False)
