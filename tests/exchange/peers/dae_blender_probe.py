# Run inside Blender: blender -b --factory-startup --python dae_blender_probe.py -- IN.obj OUT.dae HOW ...
#   For each IN OUT HOW in turn (one start of Blender for them all): imports IN.obj into an
#   empty scene of the factory settings (with its .mtl and textures); with HOW "nested" (not
#   "plain") the imported objects hang under a chain of two turned, moved and scaled empties.
#   Exports the scene as COLLADA to OUT.dae and prints one line
#   ZELKOR_PROBE {"target", "faces", "min", "max"}: OUT, the polygon count of every mesh object
#   and the box of every vertex in world coordinates, as Blender holds them.
import json
import sys

import bpy


def probe(source, target, nested):
    bpy.ops.wm.read_factory_settings(use_empty=True)
    bpy.ops.wm.obj_import(filepath=source)
    meshes = [o for o in bpy.context.scene.objects if o.type == "MESH"]
    if nested:
        outer = bpy.data.objects.new("outer", None)
        inner = bpy.data.objects.new("inner", None)
        bpy.context.scene.collection.objects.link(outer)
        bpy.context.scene.collection.objects.link(inner)
        outer.location = (2.0, -1.0, 0.5)
        outer.rotation_euler = (0.0, 0.0, 0.7)
        outer.scale = (2.0, 2.0, 2.0)
        inner.parent = outer
        inner.location = (0.0, 3.0, 1.0)
        inner.rotation_euler = (0.3, 0.0, 0.0)
        for o in meshes:
            o.parent = inner
    bpy.context.view_layer.update()
    faces = 0
    lo = [float("inf")] * 3
    hi = [float("-inf")] * 3
    for o in meshes:
        faces += len(o.data.polygons)
        for v in o.data.vertices:
            w = o.matrix_world @ v.co
            for k in range(3):
                lo[k] = min(lo[k], w[k])
                hi[k] = max(hi[k], w[k])
    bpy.ops.wm.collada_export(filepath=target, triangulate=False)
    print("ZELKOR_PROBE " + json.dumps({"target": target, "faces": faces, "min": lo, "max": hi}), flush=True)


def main():
    args = sys.argv[sys.argv.index("--") + 1:]
    for at in range(0, len(args) - 2, 3):
        probe(args[at], args[at + 1], args[at + 2] == "nested")


main()
