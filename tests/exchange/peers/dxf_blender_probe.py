# Run inside Blender: blender -b --factory-startup --python dxf_blender_probe.py -- FILE
# Imports the DXF file with Blender's DXF importer into an empty scene and prints one line:
# ZELKOR_DXF <objects> <edges> <distinct points> <min x y z> <max x y z> (world coordinates).
import sys

import addon_utils
import bpy

path = sys.argv[sys.argv.index("--") + 1]
bpy.ops.wm.read_factory_settings(use_empty=True)
addon_utils.enable("io_import_dxf", default_set=True)
bpy.ops.import_scene.dxf(filepath=path)
points = set()
edges = 0
for o in bpy.data.objects:
    if o.type == "MESH":
        edges += len(o.data.edges)
        points.update(tuple(round(c, 5) for c in (o.matrix_world @ v.co)) for v in o.data.vertices)
    elif o.type == "CURVE":
        for s in o.data.splines:
            edges += max(len(s.points) - 1, 0)
            points.update(tuple(round(c, 5) for c in (o.matrix_world @ p.co.xyz)) for p in s.points)
lo = [min(p[i] for p in points) for i in range(3)] if points else [0, 0, 0]
hi = [max(p[i] for p in points) for i in range(3)] if points else [0, 0, 0]
print("ZELKOR_DXF", len(bpy.data.objects), edges, len(points), *lo, *hi)
