/*
 * Projects a mesh's vertices to viewport pixels and keeps the latest result in one process-wide
 * cache. project_mesh_vertices compares the mesh, camera, viewport size and section cut with the
 * stored key and returns the kept arrays on a match. Otherwise it resizes the arrays, runs
 * project_vertex_chunk over them in parallel and then rewrites the key. The returned reference
 * points into the cache, so the next miss overwrites what it shows.
 */
#include "app/selection/vertex_projection.h"

#include "app/app_state.h"
#include "app/selection/screen_picking.h"
#include "app/view/view_frame.h"
#include "core/foundation/parallel.h"
#include "core/mesh/mesh.h"
#include "core/mesh/stamped_array.h"

namespace zelkor {

namespace {

constexpr std::uint64_t kProjectionChunk = 32768;

struct ProjectionCache {
    VertexProjectionKey key;
    VertexScreenProjection arrays;
    std::uint64_t builds = 0;
};

ProjectionCache& projection_cache() {
    static ProjectionCache cache;
    return cache;
}

bool same_vec(Vec3 a, Vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

bool same_cut(const std::optional<CutAwayPlane>& a, const std::optional<CutAwayPlane>& b) {
    // With either cut absent, the two match only when both are absent, so switching the section on
    // or off forces a new projection.
    if (!a || !b) return a.has_value() == b.has_value();
    return same_vec(a->point, b->point) && same_vec(a->normal, b->normal);
}

bool same_camera(const Camera& a, const Camera& b) {
    return same_vec(a.eye, b.eye) && same_vec(a.target, b.target) && same_vec(a.up, b.up) && a.fov == b.fov &&
           a.ortho == b.ortho && a.ortho_height == b.ortho_height;
}

}  // namespace

void project_vertex_chunk(const ViewFrame& frame, const Mesh& mesh, std::uint64_t begin, std::uint64_t end,
                          VertexScreenProjection& out) {
    const auto& vertices = mesh.vertices();
    for (std::uint64_t i = begin; i < end; ++i) {
        int column = 0, row = 0;
        if (frame.project(vertices[i].position(), column, row)) {
            out.x[i] = column;
            out.y[i] = row;
            out.visible[i] = 1;
        } else {
            // The x and y entries may still hold pixels from an earlier build, since resize does
            // not reset existing elements.
            out.visible[i] = 0;
        }
    }
    // What the section cuts away is marked in a pass of its own, so that the view without a
    // cut projects as it did.
    if (!out.cut) return;
    for (std::uint64_t i = begin; i < end; ++i)
        if (out.visible[i] == 1 && out.cut->cuts_away(vertices[i].position()))
            out.visible[i] = kVertexCutAway;
}

const VertexScreenProjection& project_mesh_vertices(const Mesh& mesh) {
    ProjectionCache& c = projection_cache();
    AppState& s = app();
    const std::optional<CutAwayPlane> cut = section_cut_in_edited_mesh(s);
    const Camera& camera = active_camera ? *active_camera : s.view_camera;
    const std::uint64_t count = mesh.vertices().size();
    VertexProjectionKey& k = c.key;
    // The stamp test is strict: with a key stamp of 8, an array stamp of 7 matches and 8 does not.
    if (k.valid && k.mesh == &mesh && k.serial == mesh.serial() &&
        mesh.vertices().array_stamp() < k.stamp && k.vertex_count == count &&
        same_camera(k.camera, camera) && k.width == s.view_width && k.height == s.view_height &&
        same_cut(k.cut, cut))
        return c.arrays;
    // Set before the loop because each chunk reads the cut from the output arrays.
    c.arrays.cut = cut;
    const ViewFrame frame;
    c.arrays.x.resize(count);
    c.arrays.y.resize(count);
    c.arrays.visible.resize(count);
    parallel_chunks(count, kProjectionChunk, [&](std::uint64_t first, std::uint64_t last, std::uint64_t) {
        project_vertex_chunk(frame, mesh, first, last, c.arrays);
    });
    // Every later write of the vertex array stamps it at least this high.
    k.stamp = open_block_epoch();
    k.valid = true;
    k.mesh = &mesh;
    k.serial = mesh.serial();
    k.vertex_count = count;
    k.camera = camera;
    k.width = s.view_width;
    k.height = s.view_height;
    k.cut = cut;
    ++c.builds;
    return c.arrays;
}

std::uint64_t vertex_projection_builds() { return projection_cache().builds; }

}  // namespace zelkor
