// The cutting and combining commands: merging a second model's mesh in, and
// splitting, slicing, capping and knifing the model mesh. The --src file is
// only read. Cost: the loads, one save and the core operation.
#include <array>
#include <bit>
#include <exception>
#include <set>
#include <string>
#include <utility>

#include "cli/commands/modelling_handlers.h"
#include "cli/commands/modelling_run.h"
#include "cli/model_io.h"
#include "core/edit/knife.h"
#include "core/edit/plane_cuts.h"
#include "core/persist/native_file.h"

namespace zelkor {
namespace {

std::string naked_edges_text(const Mesh& mesh) {
    return std::to_string(mesh.naked_edge_count()) + " naked edges";
}

// The source's materials that the target lacks (by name) are appended to it,
// and the merged faces take the target's index of their material, so they
// keep showing the material they were painted with.
void carry_materials(const MaterialLibrary& source, MaterialLibrary& target, Mesh& mesh,
                     const FaceIdList& merged) {
    std::vector<std::int32_t> index_in_target(source.size());
    for (std::size_t i = 0; i < source.size(); ++i) {
        const Material& m = source.materials()[i];
        const int found = target.find_by_name(m.name);
        index_in_target[i] = found >= 0 ? found : static_cast<std::int32_t>(target.add(m));
    }
    for (std::uint32_t f : merged) {
        const std::int32_t material = mesh.faces()[f].material;
        if (material < 0 || static_cast<std::size_t>(material) >= source.size()) continue;
        const std::int32_t mapped = index_in_target[static_cast<std::size_t>(material)];
        if (mapped != material) mesh.set_face_material(f, mapped);
    }
}

// The bits of a point, as a key: merged vertices sit exactly where the transform put the
// source's, so their positions match bit for bit.
using PointKey = std::array<std::uint32_t, 3>;
PointKey point_key(Vec3 p) {
    return {std::bit_cast<std::uint32_t>(p.x), std::bit_cast<std::uint32_t>(p.y),
            std::bit_cast<std::uint32_t>(p.z)};
}
using EndsKey = std::pair<PointKey, PointKey>;
EndsKey ends_key(Vec3 a, Vec3 b) {
    PointKey ka = point_key(a), kb = point_key(b);
    if (kb < ka) std::swap(ka, kb);
    return {ka, kb};
}

// The merged faces' edges take the soft flag of the source edge between the same two
// (transformed) points, so a merged model keeps its smooth look. Linear in both meshes
// (plus a log for the lookup).
void carry_soft_edges(const Mesh& source, const Mat4& transform, Mesh& mesh,
                      const FaceIdList& merged) {
    std::set<EndsKey> soft;
    for (std::uint32_t e = 0; e < source.edges().size(); ++e) {
        const Edge& edge = source.edges()[e];
        std::uint32_t a = 0, b = 0;
        if (!edge.alive || !edge.soft || !source.edge_endpoints(e, a, b)) continue;
        soft.insert(ends_key(transform.transform_point(source.vertices()[a].position()),
                             transform.transform_point(source.vertices()[b].position())));
    }
    if (soft.empty()) return;
    for (std::uint32_t f : merged) {
        for (std::uint32_t h : mesh.face_half_edges(f)) {
            const std::uint32_t e = mesh.half_edges()[h].edge;
            std::uint32_t a = 0, b = 0;
            if (e >= mesh.edges().size() || mesh.edges()[e].soft || !mesh.edge_endpoints(e, a, b)) {
                continue;
            }
            if (soft.count(ends_key(mesh.vertices()[a].position(), mesh.vertices()[b].position()))) {
                mesh.set_edge_soft(e, 1);
            }
        }
    }
}

}  // namespace

int cmd_mesh_merge(const std::filesystem::path& in, const std::filesystem::path& src,
                   const std::filesystem::path& out, const Mat4& transform) {
    ModelRun run;
    if (!run.load(in)) return 1;
    ModelRun source;
    if (!read_model_file_or_say(src, source.doc, source.materials, source.mesh)) return 1;
    // Polygons are kept as they are: a merged model must not come back as
    // triangles.
    FaceIdList merged;
    run.mesh.merge_mesh(merged, source.mesh, transform, true);
    carry_materials(source.materials, run.materials, run.mesh, merged);
    carry_soft_edges(source.mesh, transform, run.mesh, merged);
    if (merged.empty()) {
        return run.save_then_print(
            out, "Merged 0 faces from " + quoted_path(src) + " (source has no alive faces)");
    }
    return run.save_then_print(
        out, "Merged " + counted(merged.size(), " face", " faces") + " from " + quoted_path(src));
}

int cmd_mesh_split_plane(const std::filesystem::path& in, const std::filesystem::path& out,
                         Vec3 point, Vec3 normal) {
    ModelRun run;
    if (!run.load(in)) return 1;
    const SplitPlaneResult r = run.mesh.split_by_plane(point, normal);
    if (!r.ok) return refuse("Error: no face crosses that plane (or the normal is degenerate)\n");
    return run.save_then_print(
        out, "Split " + counted(r.faces_split, " face", " faces") + " (" +
                 std::to_string(r.faces_before) + " -> " + std::to_string(r.faces_after) + "), " +
                 std::to_string(r.seam_vertices_created) + " seam vertices shared " +
                 std::to_string(r.seam_vertices_reused) + " times, " + naked_edges_text(run.mesh));
}

int cmd_mesh_slice(const std::filesystem::path& in, const std::filesystem::path& out, Vec3 point,
                   Vec3 normal, bool keep_positive, bool cap) {
    ModelRun run;
    if (!run.load(in)) return 1;
    const SliceResult r = run.mesh.slice_by_plane(point, normal, keep_positive, cap);
    if (!r.ok) {
        return refuse(
            "Error: that plane neither cuts nor discards anything (or the normal is "
            "degenerate)\n");
    }
    return run.save_then_print(
        out, "Sliced: split " + std::to_string(r.faces_split) + ", removed " +
                 std::to_string(r.faces_removed) + ", capped " +
                 counted(r.cap_loops, " loop", " loops") + " with " +
                 counted(r.cap_triangles, " triangle", " triangles") + "; volume " +
                 format_g(r.volume_before) + " -> " + format_g(r.volume_after) + "; " +
                 (r.closed ? "closed solid" : "OPEN SHELL") + " (" + naked_edges_text(run.mesh) +
                 ")");
}

int cmd_mesh_slice_cap(const std::filesystem::path& in, const std::filesystem::path& out,
                       Vec3 point, Vec3 normal, Vec3 outward) {
    ModelRun run;
    if (!run.load(in)) return 1;
    std::uint64_t loops = 0;
    bool reversed = false;
    const std::uint64_t triangles =
        run.mesh.cap_boundary_on_plane(point, normal, outward, &loops, &reversed);
    if (triangles == 0) {
        return refuse(
            "Error: no boundary loop lies on that plane, or no winding produced a "
            "closed, correctly-signed result (mesh left unchanged)\n");
    }
    return run.save_then_print(
        out, "Capped " + counted(loops, " loop", " loops") + " with " +
                 counted(triangles, " triangle", " triangles") +
                 (reversed ? " (winding reversed by the volume check)" : "") + ", " +
                 naked_edges_text(run.mesh));
}

int cmd_mesh_knife(const std::filesystem::path& in, const std::filesystem::path& out,
                   const std::vector<Vec3>& path) {
    ModelRun run;
    if (!run.load(in)) return 1;
    const KnifeResult r = run.mesh.knife_path(path);
    if (!r.ok) return refuse("Error: the path cut nothing (no face contains it)\n");
    return run.save_then_print(out, "Knifed " + counted(r.faces_split, " face", " faces") + ", " +
                                        std::to_string(r.t_vertices) + " T-vertices (" +
                                        std::to_string(r.t_vertices_reused) + " reused)");
}

}  // namespace zelkor
