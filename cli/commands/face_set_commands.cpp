// The face-set commands: moving, turning, scaling, flattening and mirroring a
// list of faces, and copying, erasing, extruding, hiding, showing, painting,
// re-layering and reversing them. The list keeps the order and repeats of
// --faces; dead and out-of-range ids are skipped (never used as indexes) and
// still counted among the input faces. Cost: one load, one save, and work
// linear in the listed faces and the vertices they touch.
#include <algorithm>
#include <string>
#include <vector>

#include "cli/commands/modelling_handlers.h"
#include "cli/commands/modelling_run.h"
#include "core/commands/arrays.h"
#include "core/commands/visibility.h"
#include "core/geometry/polygon2d.h"

namespace zelkor {
namespace {

// The range test has to stand first: && stops there for an id past the end, so the array is not
// indexed with it.
bool listed_face_alive(const Mesh& mesh, std::uint32_t face) {
    return face < mesh.faces().size() && mesh.faces()[face].alive;
}

// " (M input face(s))" of the printed lines.
std::string input_faces(const FaceIdList& faces) {
    // The whole list is counted, repeats and dead ids included, so this number can be larger than
    // the count of faces actually changed.
    return " (" + counted(faces.size(), " input face", " input faces") + ")";
}

// The distinct alive faces of the list, ascending.
FaceIdList distinct_alive(const Mesh& mesh, const FaceIdList& faces) {
    // Sorting must come before unique, which drops equal neighbours and nothing else. In a mesh of
    // ten alive faces the list 7,3,99,7 loses 99, is sorted to 3,7,7 and ends as 3,7.
    FaceIdList ids;
    ids.reserve(faces.size());
    for (std::uint32_t f : faces) {
        if (listed_face_alive(mesh, f)) ids.push_back(f);
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

// Twice the half extents of a box fitted on a value-initialised record, or
// zeros when no box fits.
bool fitted_extents(const Mesh& mesh, const FaceIdList& faces, OrientedBox& box, Vec3& extents) {
    // The box is reset first, so nothing left in the caller's record can reach the fit. EXTENTS is
    // set on both paths, which lets a caller print it without looking at the result. A half extent
    // of 1.5 gives a length of 3.
    box = OrientedBox{};
    if (!mesh.compute_obb_of_faces(faces, box)) {
        extents = Vec3{0.0f, 0.0f, 0.0f};
        return false;
    }
    extents = box.half_extents * 2.0f;
    return true;
}

// A face of at most this area has none: the solid check counts it degenerate.
constexpr float kNoArea = 1e-9f;

// The alive faces of MESH that have an area, ascending.
std::vector<std::uint32_t> faces_with_area(const Mesh& mesh) {
    std::vector<std::uint32_t> faces;
    for (std::uint64_t f = 0; f < mesh.faces().size(); ++f) {
        const std::uint32_t id = static_cast<std::uint32_t>(f);
        if (mesh.faces()[id].alive && mesh.face_area(id) > kNoArea) faces.push_back(id);
    }
    return faces;
}

// Why a scale by FACTORS that left MESH as it is now is refused: a factor of 0 pressed faces
// that had an area (BEFORE) flat onto the pivot, so they have none. Empty when no face lost
// its area.
std::string collapsed_faces_reason(const Mesh& mesh, const std::vector<std::uint32_t>& before,
                                   Vec3 factors) {
    // BEFORE must have been gathered on this mesh ahead of the scale, with face ids unchanged
    // since. The negated test also catches an area that is not a number, because any comparison
    // with it is false. If faces 2, 5 and 6 had an area and 5 and 6 lost it, the message names
    // face 5 "and 1 other".
    std::vector<std::uint32_t> lost;
    for (std::uint32_t f : before) {
        if (!(mesh.face_area(f) > kNoArea)) lost.push_back(f);
    }
    if (lost.empty()) return {};
    std::string why = "faces-scale: --scale " + format_g(factors.x) + "," + format_g(factors.y) +
                      "," + format_g(factors.z) + " flattens face " + std::to_string(lost[0]);
    if (lost.size() > 1) why += " and " + counted(lost.size() - 1, " other", " others");
    return why +
           " to no area (a factor of 0 presses the faces onto the pivot along its axis); "
           "nothing was written\n";
}

std::string extents_text(Vec3 e) {
    return format_g(e.x) + " x " + format_g(e.y) + " x " + format_g(e.z);
}

}  // namespace

// The pattern shared by most commands below: load into a ModelRun, change its mesh in memory, then
// hand the message to save_then_print, whose result is the exit code. A failed load returns before
// OUT is involved. The first number counts vertices and the second counts listed faces, so the two
// need not match.
int cmd_faces_translate(const std::filesystem::path& in, const std::filesystem::path& out,
                        const FaceIdList& faces, Vec3 delta) {
    ModelRun run;
    if (!run.load(in)) return 1;
    const std::uint64_t moved = run.mesh.translate_faces(faces, delta);
    return run.save_then_print(
        out, "Translated " + counted(moved, " vertex", " vertices") + input_faces(faces));
}

int cmd_faces_rotate(const std::filesystem::path& in, const std::filesystem::path& out,
                     const FaceIdList& faces, Vec3 pivot, Vec3 axis, float degrees) {
    ModelRun run;
    if (!run.load(in)) return 1;
    // The mesh takes radians, and 0.017453292 is pi / 180: 90 degrees become about 1.5708.
    const std::uint64_t moved = run.mesh.rotate_faces(faces, pivot, axis, degrees * 0.017453292f);
    return run.save_then_print(
        out, "Rotated " + counted(moved, " vertex", " vertices") + input_faces(faces));
}

int cmd_faces_scale(const std::filesystem::path& in, const std::filesystem::path& out,
                    const FaceIdList& faces, Vec3 pivot, Vec3 factors) {
    ModelRun run;
    if (!run.load(in)) return 1;
    // The test is for exactly 0 on any axis, and the costlier area check is run in that case
    // alone. It covers the whole mesh, not just the list, since a face outside the list can share
    // the vertices being moved.
    const bool flattens = factors.x == 0.0f || factors.y == 0.0f || factors.z == 0.0f;
    const std::vector<std::uint32_t> with_area =
        flattens ? faces_with_area(run.mesh) : std::vector<std::uint32_t>{};
    // The areas must be taken before this call, because afterwards a face that has just collapsed
    // looks the same as one that had no area to begin with.
    const std::uint64_t moved = run.mesh.scale_faces(faces, pivot, factors);
    if (flattens) {
        // The mesh in memory is already scaled at this point. Returning before the save drops it
        // together with RUN, which is what makes "nothing was written" true.
        const std::string why = collapsed_faces_reason(run.mesh, with_area, factors);
        if (!why.empty()) return refuse(why);
    }
    // Factors whose product is negative mirror the faces: each face's winding
    // turns too, so a closed solid keeps its outside outward (positive volume).
    if (factors.x * factors.y * factors.z < 0.0f) {
        // Factors -1,1,1 have the product -1 and turn the winding; -1,-1,1 have the product 1, a
        // half turn that leaves it alone. The list is reduced first so that each face is handed
        // over once: two reversals of the same face would cancel out.
        run.mesh.reverse_faces(distinct_alive(run.mesh, faces));
    }
    return run.save_then_print(
        out, "Scaled " + counted(moved, " vertex", " vertices") + input_faces(faces));
}

int cmd_faces_scale_frame(const std::filesystem::path& in, const std::filesystem::path& out,
                          const FaceIdList& faces, Vec3 size) {
    ModelRun run;
    if (!run.load(in)) return 1;
    OrientedBox box;
    Vec3 before;
    // The fit gives both the frame to scale in and the sizes for the "before" part of the message,
    // so it has to precede the scale. Without a frame the command refuses and saves nothing.
    if (!fitted_extents(run.mesh, faces, box, before)) {
        return refuse(
            "No oriented frame for that selection (need 3+ distinct vertices with "
            "spread)\n");
    }
    // SIZE holds wanted lengths, not factors; the box turns them into one factor for each of its
    // own axes, which need not be the model's x, y and z.
    const Vec3 factors = box.scale_to_size(size, 1e-6f);
    const std::uint64_t moved = run.mesh.scale_faces_in_frame(faces, box, factors);
    // The save comes before the second fit, which serves the printed line alone. A failed save
    // therefore ends the command without a success message.
    if (!save_model(out, run.doc, run.materials, run.mesh)) return 1;
    // The sizes after come from a fresh fit, whose axes are ranked by spread again.
    OrientedBox again;
    Vec3 after;
    // The result is ignored on purpose of printing: if no box fits any more, the sizes after read
    // 0 x 0 x 0. Because the axes are ranked anew, the second number after the arrow need not
    // belong to the same axis as the second one before it.
    fitted_extents(run.mesh, faces, again, after);
    std::cout << "Scaled " << counted(moved, " vertex", " vertices") << " in frame ("
              << extents_text(before) << " -> " << extents_text(after) << "), saved to "
              << quoted_path(out) << "\n";
    return 0;
}

int cmd_faces_flatten(const std::filesystem::path& in, const std::filesystem::path& out,
                      const FaceIdList& faces, Vec3 point, Vec3 normal) {
    ModelRun run;
    if (!run.load(in)) return 1;
    const std::uint64_t moved = run.mesh.flatten_faces_to_plane(faces, point, normal);
    // Nothing to move is not a failure: the model is still written to OUT, with a message of its
    // own.
    if (moved == 0) return run.save_then_print(out, "Flattened 0 vertices (already coplanar)");
    return run.save_then_print(out, "Flattened " + counted(moved, " vertex", " vertices"));
}

int cmd_faces_mirror(const std::filesystem::path& in, const std::filesystem::path& out,
                     const FaceIdList& faces, Vec3 point, Vec3 normal, bool into_new) {
    ModelRun run;
    if (!run.load(in)) return 1;
    FaceIdList made;
    if (into_new) {
        Mesh fresh;
        // The mirrored faces go into an empty mesh, which replaces the loaded one if it received
        // any. OUT then holds just those faces, along with the loaded document and materials.
        run.mesh.mirror_faces(made, faces, point, normal, fresh);
        if (!made.empty()) run.mesh = std::move(fresh);
    } else {
        // Source and target are the same mesh here, so the mirrored faces are added to the model
        // being read.
        run.mesh.mirror_faces(made, faces, point, normal, run.mesh);
    }
    if (made.empty()) {
        return refuse("Error: no faces mirrored (invalid ids or degenerate normal)\n");
    }
    return run.save_then_print(out, "Mirrored " + std::to_string(made.size()) + " face(s)" +
                                        (into_new ? " into a new mesh" : ""));
}

int cmd_faces_duplicate(const std::filesystem::path& in, const std::filesystem::path& out,
                        const FaceIdList& faces, const Mat4& transform) {
    ModelRun run;
    if (!run.load(in)) return 1;
    Mesh scratch;
    // The copies are made in a separate mesh and merged back under TRANSFORM, so the transform
    // applies to them and not to the originals. An empty ADDED means that nothing came back, and
    // the command refuses before saving.
    run.mesh.duplicate_faces(faces, scratch);
    FaceIdList added;
    run.mesh.merge_mesh(added, scratch, transform, false);
    if (added.empty()) return refuse("No faces to duplicate\n");
    return run.save_then_print(out, "Duplicated " + counted(added.size(), " face", " faces"));
}

int cmd_faces_erase(const std::filesystem::path& in, const std::filesystem::path& out,
                    const FaceIdList& faces) {
    ModelRun run;
    if (!run.load(in)) return 1;
    std::uint64_t erased = 0;
    // Only calls that report success are counted. A repeat finds its face already erased, so the
    // list 5,5 gives 1 erased face out of 2 input faces.
    for (std::uint32_t f : faces) erased += run.mesh.erase_face(f) ? 1 : 0;
    return run.save_then_print(out,
                               "Erased " + counted(erased, " face", " faces") + input_faces(faces));
}

int cmd_faces_extrude(const std::filesystem::path& in, const std::filesystem::path& out,
                      const FaceIdList& faces, Vec3 vector) {
    ModelRun run;
    if (!run.load(in)) return 1;
    // The count is the size of the list the mesh returns, taken on its own and not derived from
    // the number of faces listed.
    const std::uint64_t made = run.mesh.extrude_faces_along_vector(faces, vector).size();
    return run.save_then_print(out,
                               "Extruded " + counted(made, " face", " faces") + input_faces(faces));
}

int cmd_faces_hide(const std::filesystem::path& in, const std::filesystem::path& out,
                   const FaceIdList& faces) {
    ModelRun run;
    if (!run.load(in)) return 1;
    std::uint64_t hidden = 0;
    // The count follows what hide_face reports for each id, so it can be lower than the number of
    // input faces printed beside it.
    for (std::uint32_t f : faces) hidden += run.mesh.hide_face(f) ? 1 : 0;
    return run.save_then_print(out,
                               "Hid " + counted(hidden, " face", " faces") + input_faces(faces));
}

int cmd_faces_show(const std::filesystem::path& in, const std::filesystem::path& out,
                   const FaceIdList& faces) {
    ModelRun run;
    if (!run.load(in)) return 1;
    std::uint64_t shown = 0;
    for (std::uint32_t f : faces) shown += run.mesh.show_face(f) ? 1 : 0;
    return run.save_then_print(out,
                               "Shown " + counted(shown, " face", " faces") + input_faces(faces));
}

int cmd_faces_paint(const std::filesystem::path& in, const std::filesystem::path& out,
                    const FaceIdList& faces, std::uint32_t material) {
    ModelRun run;
    if (!run.load(in)) return 1;
    // The library is filled by the load, so the check cannot come earlier, and it stands before
    // the loop so that an unknown material changes no face.
    if (const std::string why = material_unknown_reason(run.materials, material); !why.empty()) {
        return refuse("faces-paint: --mat " + why + "; nothing was written\n");
    }
    std::uint64_t painted = 0;
    for (std::uint32_t f : faces) {
        // The setter's result is not used, so the test has to be made here. Repeats are painted
        // and counted again: 4,4,9, all alive, prints 3 painted faces, where an erase would count
        // 2.
        if (!listed_face_alive(run.mesh, f)) continue;
        run.mesh.set_face_material(f, static_cast<std::int32_t>(material));
        ++painted;
    }
    return run.save_then_print(out, "Painted " + counted(painted, " face", " faces") +
                                        input_faces(faces) + " with material " +
                                        std::to_string(material));
}

int cmd_faces_set_layer(const std::filesystem::path& in, const std::filesystem::path& out,
                        const FaceIdList& faces, std::uint32_t layer) {
    ModelRun run;
    if (!run.load(in)) return 1;
    // The count stays 0 when the id stands for no layer, and the model is still saved, with a line
    // that says 0 faces were set. As in faces-paint, a repeated alive id is counted each time.
    std::uint64_t set = 0;
    // 4294967295 stands for no layer: the mesh stores nothing for it.
    if (layer != 0xFFFFFFFFu) {
        for (std::uint32_t f : faces) {
            if (!listed_face_alive(run.mesh, f)) continue;
            run.mesh.set_face_layer(f, static_cast<std::int32_t>(layer));
            ++set;
        }
    }
    return run.save_then_print(out, "Set layer of " + counted(set, " face", " faces") +
                                        input_faces(faces) + " to layer " + std::to_string(layer));
}

int cmd_faces_reverse(const std::filesystem::path& in, const std::filesystem::path& out,
                      const FaceIdList& faces) {
    ModelRun run;
    if (!run.load(in)) return 1;
    // The list is passed as given, repeats and dead ids included, unlike in faces-scale, which
    // reduces it first.
    const std::uint64_t reversed = run.mesh.reverse_faces(faces);
    return run.save_then_print(
        out, "Reversed " + counted(reversed, " face", " faces") + input_faces(faces));
}

int cmd_faces_array(const std::filesystem::path& in, const std::filesystem::path& out,
                    std::uint32_t face, std::int32_t count, Vec3 step) {
    ModelRun run;
    if (!run.load(in)) return 1;
    // Run once, with no history: nothing of it can be undone.
    ArrayCommand command(&run.mesh, face, count, step);
    // The constructor call alone is not relied on for the edit: redo runs it on RUN's mesh through
    // the pointer, and the executed flag is meaningful from here on.
    command.redo();
    if (!command.executed) {
        return refuse("faces-array: face " + std::to_string(face) +
                      " could not be arrayed (invalid/dead face, or fewer than 3 ring "
                      "vertices)\n");
    }
    // The total is taken after the edit and so includes the new faces, while the "+" number is the
    // requested count. A model of 6 alive faces arrayed 3 times reads +3 faces, 9 total alive.
    const std::uint64_t total = run.mesh.count_alive_faces();
    const std::uint64_t k = static_cast<std::uint64_t>(count);
    return run.save_then_print(out, "Arrayed face " + std::to_string(face) + ": +" +
                                        counted(k, " face", " faces") + ", " +
                                        std::to_string(total) + " total alive " +
                                        std::string(count_word(total, "face", "faces")));
}

int cmd_reverse_faces(const std::filesystem::path& in, const std::filesystem::path& out,
                      bool out_given) {
    ModelRun run;
    if (!run.load(in)) return 1;
    // The count is printed before any save, so it appears even if the write then fails. Without
    // OUT the reversal happens in memory alone and the command acts as a trial run.
    std::cout << "reversed=" << run.mesh.reverse_all_faces() << "\n";
    if (!out_given) return 0;
    return write_model_reported(out, run.doc, run.materials, run.mesh) ? 0 : 1;
}

int cmd_unhide_all(const std::filesystem::path& in, const std::filesystem::path& out) {
    ModelRun run;
    if (!run.load(in)) return 1;
    UnhideAllCommand command(&run.mesh);
    command.redo();
    // The list of shown faces is read after redo, which does the work. When it is empty the model
    // is written all the same, and just the message differs.
    const std::uint64_t shown = command.faces_shown.size();
    if (shown == 0) return run.save_then_print(out, "Unhidden 0 faces (nothing was hidden)");
    return run.save_then_print(out, "Unhidden " + counted(shown, " face", " faces"));
}

}  // namespace zelkor
