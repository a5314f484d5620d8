// The whole-mesh repair commands: fill holes, weld, stitch, retire coincident
// face pairs, the combined repair and triangulation. A pass that finds nothing
// to do still writes the file and says so. Cost: one load, one save, and the
// pass itself (near linear in the mesh's size).
#include <string>

#include "cli/commands/modelling_handlers.h"
#include "cli/commands/modelling_run.h"
#include "core/edit/collapsed_rings.h"
#include "core/edit/repair_topology.h"

namespace zelkor {

// Each handler loads the model into its own ModelRun, runs one pass over run.mesh and turns the
// count or counts it returns into a sentence for save_then_print, whose result becomes the exit
// code. A failed load returns 1 before the mesh is touched. Tolerances are handed to the passes
// exactly as the caller gave them. The one outcome that skips the save after a good load is a
// single-face triangulation that is refused.
int cmd_mesh_fill_holes(const std::filesystem::path& in, const std::filesystem::path& out) {
    ModelRun run;
    if (!run.load(in)) return 1;
    const std::uint64_t filled = run.mesh.fill_holes();
    if (filled == 0) return run.save_then_print(out, "Filled 0 holes (mesh already watertight)");
    return run.save_then_print(out, "Filled " + counted(filled, " hole", " holes"));
}

int cmd_weld_vertices(const std::filesystem::path& in, const std::filesystem::path& out,
                      float tolerance) {
    ModelRun run;
    if (!run.load(in)) return 1;
    const SettledWeld weld = weld_vertices_settled(run.mesh, tolerance);
    return run.save_then_print(out, weld_summary(weld));
}

int cmd_mesh_stitch_edges(const std::filesystem::path& in, const std::filesystem::path& out,
                          float tolerance) {
    ModelRun run;
    if (!run.load(in)) return 1;
    const std::uint64_t stitched = run.mesh.stitch_naked_edges(tolerance);
    if (stitched == 0) {
        return run.save_then_print(out,
                                   "Stitched 0 edge pairs (no matching naked-edge pairs found)");
    }
    return run.save_then_print(out, "Stitched " + counted(stitched, " edge pair", " edge pairs"));
}

int cmd_mesh_union_pairs(const std::filesystem::path& in, const std::filesystem::path& out,
                         float tolerance) {
    ModelRun run;
    if (!run.load(in)) return 1;
    // Taken ahead of the weld, so the printed change in volume covers the weld and the link as
    // well as the faces retired.
    const float before = run.mesh.signed_volume();
    // Corners of abutting solids only make pairs once they share vertex ids.
    run.mesh.weld_vertices(tolerance);
    // The count is of faces, not pairs, so the report halves it: 6 retired faces are reported as 3
    // coincident pairs.
    const std::uint64_t retired = run.mesh.remove_coincident_face_pairs();
    run.mesh.link_shared_edges();
    const float after = run.mesh.signed_volume();
    return run.save_then_print(
        out, "Retired " + counted(retired, " face", " faces") + " in " +
                 counted(retired / 2, " coincident pair", " coincident pairs") + ", volume " +
                 format_g(before) + " -> " + format_g(after));
}

int cmd_mesh_repair(const std::filesystem::path& in, const std::filesystem::path& out,
                    float tolerance) {
    ModelRun run;
    if (!run.load(in)) return 1;
    const TopologyRepairCounts c = repair_topology(run.mesh, tolerance);
    // The collapsed part is appended with no separator here, so whatever punctuation it needs has
    // to come from collapsed_summary itself.
    return run.save_then_print(
        out, "Repaired mesh: welded " + counted(c.welded, " vertex", " vertices") + ", stitched " +
                 counted(c.stitched, " edge pair", " edge pairs") + ", filled " +
                 counted(c.filled, " hole", " holes") + collapsed_summary(c.collapsed));
}

int cmd_mesh_triangulate(const std::filesystem::path& in, const std::filesystem::path& out,
                         bool all, std::uint32_t face) {
    ModelRun run;
    if (!run.load(in)) return 1;
    if (!all) {
        // A false result ends the command before save_then_print, so no output is written. A face
        // that is already a triangle is therefore a refusal here, while the whole-mesh branch
        // below treats having nothing to replace as a success and still saves.
        if (!run.mesh.triangulate_face(face)) {
            return refuse("mesh-triangulate: face " + std::to_string(face) +
                          " could not be triangulated (invalid, dead, or already <=3 sides)\n");
        }
        return run.save_then_print(out, "Triangulated face " + std::to_string(face));
    }
    const std::uint64_t replaced = run.mesh.triangulate_all();
    if (replaced == 0) {
        return run.save_then_print(out,
                                   "Triangulated 0 faces (mesh already all-triangles or empty)");
    }
    return run.save_then_print(out, "Triangulated " + counted(replaced, " face", " faces"));
}

}  // namespace zelkor
