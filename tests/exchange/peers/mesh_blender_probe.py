# Run inside Blender: blender -b --factory-startup --python mesh_blender_probe.py -- MODE ARGS...
#   read FILE...   imports each STL or PLY file into an empty scene; prints one line per file:
#                  ZELKOR_PROBE {"file", "faces", "positions"} with every vertex position as
#                  written (exact float values, in vertex order)
#   write OUT...   builds a 4 x 3 grid of quads with coordinates that are multiples of 1/64 and
#                  exports it to each OUT: binary STL (.stl), ASCII PLY (.ply) or binary FBX
#                  (.fbx: the grid on a child object under a turned, moved and scaled parent
#                  that carries a triangle); prints ZELKOR_PROBE {"faces", "world"} with every
#                  vertex of the scene in world coordinates
import json
import sys

import bpy


def empty_scene():
    bpy.ops.wm.read_factory_settings(use_empty=True)


def read(paths):
    for path in paths:
        empty_scene()
        if path.lower().endswith(".stl"):
            bpy.ops.import_mesh.stl(filepath=path)
        else:
            bpy.ops.import_mesh.ply(filepath=path)
        faces = 0
        positions = []
        for ob in bpy.context.scene.objects:
            if ob.type != "MESH":
                continue
            faces += len(ob.data.polygons)
            positions += [[v.co.x, v.co.y, v.co.z] for v in ob.data.vertices]
        print("ZELKOR_PROBE " + json.dumps({"file": path, "faces": faces, "positions": positions}))


def add_object(name, mesh, parent=None):
    ob = bpy.data.objects.new(name, mesh)
    bpy.context.scene.collection.objects.link(ob)
    ob.parent = parent
    return ob


def write(paths):
    empty_scene()
    cols, rows = 4, 3
    verts = [(c / 64.0 - 1.5, r / 64.0 + 2.25, (c * r) / 64.0) for r in range(rows + 1)
             for c in range(cols + 1)]
    faces = []
    for r in range(rows):
        for c in range(cols):
            a = r * (cols + 1) + c
            faces.append((a, a + 1, a + cols + 2, a + cols + 1))
    mesh = bpy.data.meshes.new("grid")
    mesh.from_pydata(verts, [], faces)
    ob = bpy.data.objects.new("grid", mesh)
    bpy.context.scene.collection.objects.link(ob)
    ob.select_set(True)
    bpy.context.view_layer.objects.active = ob
    for path in paths:
        if path.lower().endswith(".fbx"):
            tri = bpy.data.meshes.new("tri")
            tri.from_pydata([(0, 0, 0), (1, 0, 0), (0, 1, 0)], [], [(0, 1, 2)])
            parent = add_object("parent", tri)
            parent.location = (1.0, 2.0, 3.0)
            parent.rotation_euler = (0.5, 0.25, 1.0)
            parent.scale = (2.0, 2.0, 2.0)
            ob.parent = parent
            ob.location = (0.0, 1.0, 0.5)
            ob.rotation_euler = (0.0, 0.0, 0.75)
            bpy.context.view_layer.update()
            world = [list(o.matrix_world @ v.co) for o in (parent, ob) for v in o.data.vertices]
            faces = len(tri.polygons) + len(mesh.polygons)
            bpy.ops.export_scene.fbx(filepath=path, use_selection=False, object_types={"MESH"},
                                     bake_anim=False)
            print("ZELKOR_PROBE " + json.dumps({"faces": faces, "world": world}))
        elif path.lower().endswith(".stl"):
            bpy.ops.export_mesh.stl(filepath=path, ascii=False, use_selection=True)
        else:
            bpy.ops.export_mesh.ply(filepath=path, use_ascii=True, use_selection=True,
                                    use_normals=False, use_uv_coords=False, use_colors=False)


args = sys.argv[sys.argv.index("--") + 1:]
{"read": read, "write": write}[args[0]](args[1:])
