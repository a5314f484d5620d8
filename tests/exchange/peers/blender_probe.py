# Run inside Blender: blender -b --factory-startup --python blender_probe.py -- MODE ARGS...
#   read FILE...    imports each file into an empty scene; prints one line per file:
#                   ZELKOR_PROBE {"file", "triangles", "area", "min", "max", "positions"} with
#                   world coordinates (OBJ read with Y forward and Z up, so its axes stay as
#                   written); the area is the sum over Blender's own triangles
#   write OUT...    builds the test scene (a UV grid, two materials, nested nodes with
#                   translation, rotation and a negative scale) and exports it to each OUT
#                   (.obj, .gltf or .glb, chosen by the extension)
import json
import math
import sys

import bpy

# Debian's numpy dropped the alias that Blender's glTF importer still uses.
import numpy
if not hasattr(numpy, "bool"):
    numpy.bool = bool


def empty_scene():
    bpy.ops.wm.read_factory_settings(use_empty=True)


def import_file(path):
    low = path.lower()
    if low.endswith(".obj"):
        bpy.ops.wm.obj_import(filepath=path, forward_axis="Y", up_axis="Z")
    else:
        bpy.ops.import_scene.gltf(filepath=path)


def probe(path):
    empty_scene()
    import_file(path)
    depsgraph = bpy.context.evaluated_depsgraph_get()
    triangles = 0
    area = 0.0
    lo = [math.inf] * 3
    hi = [-math.inf] * 3
    positions = []
    for obj in bpy.context.scene.objects:
        if obj.type != "MESH":
            continue
        ev = obj.evaluated_get(depsgraph)
        mesh = ev.to_mesh()
        mesh.calc_loop_triangles()
        triangles += len(mesh.loop_triangles)
        for t in mesh.loop_triangles:
            a, b, c = (obj.matrix_world @ mesh.vertices[i].co for i in t.vertices)
            area += (b - a).cross(c - a).length / 2
        for v in mesh.vertices:
            w = obj.matrix_world @ v.co
            positions.append([w.x, w.y, w.z])
            for k in range(3):
                lo[k] = min(lo[k], w[k])
                hi[k] = max(hi[k], w[k])
        ev.to_mesh_clear()
    print("ZELKOR_PROBE " + json.dumps({"file": path, "triangles": triangles, "area": area, "min": lo,
                                         "max": hi, "positions": positions}))


def material(name, rgba):
    m = bpy.data.materials.new(name)
    m.diffuse_color = rgba
    return m


def grid_object(name, cols, rows, step):
    verts = [(c * step, r * step, 0.0) for r in range(rows + 1) for c in range(cols + 1)]
    faces = []
    for r in range(rows):
        for c in range(cols):
            a = r * (cols + 1) + c
            faces.append((a, a + 1, a + cols + 2, a + cols + 1))
    mesh = bpy.data.meshes.new(name)
    mesh.from_pydata(verts, [], faces)
    uv = mesh.uv_layers.new(name="UVMap")
    for poly in mesh.polygons:
        for li in poly.loop_indices:
            co = verts[mesh.loops[li].vertex_index]
            uv.data[li].uv = (co[0] / (cols * step), co[1] / (rows * step))
    mesh.materials.append(material(name + "_a", (0.5, 0.25, 0.125, 1.0)))
    mesh.materials.append(material(name + "_b", (0.25, 0.5, 0.75, 1.0)))
    for i, poly in enumerate(mesh.polygons):
        poly.material_index = i % 2
    obj = bpy.data.objects.new(name, mesh)
    bpy.context.scene.collection.objects.link(obj)
    return obj


def build_scene():
    empty_scene()
    parent = grid_object("grid", 4, 3, 0.25)
    parent.location = (1.0, 2.0, 0.5)
    child = grid_object("child", 2, 2, 0.5)
    child.parent = parent
    child.location = (0.0, 0.0, 1.0)
    # Half a turn about z as an exact quaternion (w, x, y, z): every product stays exact.
    child.rotation_mode = "QUATERNION"
    child.rotation_quaternion = (0.0, 0.0, 0.0, 1.0)
    child.scale = (-1.0, 1.0, 1.0)
    bpy.context.view_layer.update()


def export(path):
    low = path.lower()
    if low.endswith(".obj"):
        bpy.ops.wm.obj_export(filepath=path, forward_axis="Y", up_axis="Z",
                              export_materials=True, export_uv=True, export_normals=False)
    else:
        fmt = "GLB" if low.endswith(".glb") else "GLTF_SEPARATE"
        bpy.ops.export_scene.gltf(filepath=path, export_format=fmt, export_normals=False)


args = sys.argv[sys.argv.index("--") + 1:]
mode, files = args[0], args[1:]
if mode == "read":
    for f in files:
        probe(f)
elif mode == "write":
    for f in files:
        build_scene()
        export(f)
        print("ZELKOR_WROTE " + f)
