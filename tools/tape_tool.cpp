/*
 * Measures between two clicks and leaves a guide in the mesh unless Ctrl is held. The first click
 * stores the snapped start and looks for an edge or curve segment under it, in the edited mesh and
 * then in the document's other visible meshes. The second click, or a typed length scaled along
 * the last hover position, goes through commit_point, which measures, lays the guide and makes the
 * tool ready for a new start. The started and parallel flags choose the branch taken by the
 * commit, the preview and the prompt. The measured distance outlives the commit so that the prompt
 * can refer to it.
 */
#include "tools/tape_tool.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/commands/annotation_commands.h"
#include "core/commands/history.h"
#include "core/document/document.h"
#include "core/mesh/mesh.h"
#include "core/spatial/spatial_index.h"
#include "tools/inference.h"
#include "tools/snap_cursor.h"

namespace zelkor {

namespace {

// The direction of a segment the point lies on, away from its ends and midpoint.
bool segment_direction(Vec3 a, Vec3 b, Vec3 p, Vec3& direction) {
    const Vec3 ab = b - a;
    const float l = length(ab);
    // Keeps the divisions by l below away from zero.
    if (l < 1e-5f) return false;
    const float t = dot(p - a, ab) / (l * l);
    if (t < 0.0f || t > 1.0f) return false;
    if (zelkor::distance(p, a + ab * t) > 0.001f) return false;
    // At an end or the midpoint the click counts as a point, so the tool measures from it freely
    // instead of offsetting from the edge.
    if (zelkor::distance(p, a) <= 0.001f || zelkor::distance(p, b) <= 0.001f ||
        zelkor::distance(p, (a + b) * 0.5f) <= 0.001f) {
        return false;
    }
    direction = ab * (1.0f / l);
    return true;
}

// The mesh's index when it is current; a read of a const mesh never builds one.
const MeshSpatialIndex* current_index(const Mesh& mesh) {
    const Mesh::CacheSlots& c = mesh.caches();
    if (c.spatial_index == nullptr || c.spatial_index_revision != mesh.revision()) return nullptr;
    const std::uint32_t s = c.hash_stamp;
    // A matching revision is not enough: an array stamped at or after the hash stamp also rules
    // the index out. The null result makes candidate_edges fall back to the full list.
    if (mesh.vertices().array_stamp() >= s || mesh.half_edges().array_stamp() >= s ||
        mesh.edges().array_stamp() >= s || mesh.faces().array_stamp() >= s) {
        return nullptr;
    }
    return c.spatial_index.get();
}

// Edge ids to test around the point: from the index (ascending, unique) or every edge.
std::vector<std::uint32_t> candidate_edges(const Mesh& mesh, const MeshSpatialIndex* index, Vec3 p,
                                           float reach) {
    std::vector<std::uint32_t> ids;
    if (index != nullptr) {
        Aabb box;
        box.include_point(p - Vec3{reach, reach, reach});
        box.include_point(p + Vec3{reach, reach, reach});
        index->edges_in_box(box, ids);
        // unique drops only neighbouring repeats, so the sort must come first. It also makes the
        // lowest id win, just as in the full list.
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    } else {
        ids.resize(mesh.edges().size());
        for (std::uint32_t e = 0; e < ids.size(); ++e) ids[e] = e;
    }
    return ids;
}

// The first qualifying edge, then curve segment, of a mesh whose points map by m.
bool mesh_direction(const Mesh& mesh, const MeshSpatialIndex* index, const Mat4& m, Vec3 local,
                    float reach, Vec3 p, Vec3& direction) {
    for (std::uint32_t e : candidate_edges(mesh, index, local, reach)) {
        if (e >= mesh.edges().size() || !mesh.edges()[e].alive) continue;
        std::uint32_t a = kNoId;
        std::uint32_t b = kNoId;
        if (!mesh.edge_endpoints(e, a, b) || a >= mesh.vertices().size() || b >= mesh.vertices().size()) {
            continue;
        }
        if (segment_direction(m.transform_point(mesh.vertices()[a].position()),
                              m.transform_point(mesh.vertices()[b].position()), p, direction)) {
            return true;
        }
    }
    // Curves are walked in full, without the index, and after the edges, so an edge wins where
    // both pass through the point.
    for (const Curve& curve : mesh.curves()) {
        if (!curve.alive) continue;
        for (std::size_t i = 1; i < curve.points.size(); ++i) {
            if (segment_direction(m.transform_point(curve.points[i - 1]), m.transform_point(curve.points[i]),
                                  p, direction)) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

bool edge_direction_at_point(Mesh& mesh, Vec3 point, Vec3& direction) {
    const std::shared_ptr<MeshSpatialIndex> index = mesh.spatial_index();
    // The mesh is searched in its own coordinates, hence the identity matrix. The box reach of
    // 0.002 leaves room around the 0.001 hit tolerance.
    return mesh_direction(mesh, index.get(), Mat4{}, point, 0.002f, point, direction);
}

bool scene_edge_direction_at_point(const ToolContext& context, Vec3 point, Vec3& direction) {
    if (context.document == nullptr) return false;
    const Vec3 world = context.frame.point_to_world(point);
    std::vector<VisibleMesh> entries;
    context.document->collect_visible_meshes(entries);
    for (const VisibleMesh& entry : entries) {
        if (entry.mesh == nullptr || entry.mesh == context.mesh) continue;
        const Mat4& m = entry.world;
        const Vec3 local = m.inverse().transform_point(world);
        float s = 1e9f;
        for (int c = 0; c < 3; ++c) {
            // Takes the smallest of the three axis scales. The hit test is in world units but the
            // index box is local, so a mesh shrunk to 0.5 needs a reach of 0.004 / 0.5 = 0.008.
            // The floor of 0.001 keeps the reach at 4 or less.
            s = std::min(s, length(Vec3{m.m[c * 4], m.m[c * 4 + 1], m.m[c * 4 + 2]}));
        }
        const float reach = 0.004f / std::max(0.001f, s);
        Vec3 found;
        if (mesh_direction(*entry.mesh, current_index(*entry.mesh), m, local, reach, world, found)) {
            direction = context.frame.direction_to_local(found);
            return true;
        }
    }
    return false;
}

void TapeTool::on_move(ToolContext&, const Vec3& point) {
    hover = point;
    has_hover = true;
}

// The hover point is kept, as it follows the cursor and not the measurement.
void TapeTool::reset() {
    started = false;
    parallel = false;
    measured = false;
    distance = 0.0f;
}

void TapeTool::on_click(ToolContext& context, const Vec3& point) {
    if (context.mesh == nullptr) return;
    const Vec3 p = snap_cursor(context, point, true);
    if (started) {
        commit_point(context, p);
        return;
    }
    start = p;
    started = true;
    distance = 0.0f;
    measured = false;
    parallel = edge_direction_at_point(*context.mesh, start, edge_dir);
    // The search of the other meshes runs only when the edited mesh has no hit, so its own edges
    // come first.
    if (!parallel) parallel = scene_edge_direction_at_point(context, start, edge_dir);
    if (context.inference != nullptr) context.inference->anchor = start;
}

// Callers must have checked context.mesh and set start; parallel also needs edge_dir.
void TapeTool::commit_point(ToolContext& context, Vec3 p) {
    auto lay = [&](Vec3 a, Vec3 b, bool infinite) {
        if (context.history != nullptr) {
            context.history->execute(std::make_unique<AddGuideCommand>(context.mesh, a, b, infinite ? 1 : 0));
        } else {
            context.mesh->add_guide(a, b, infinite ? 1 : 0);
        }
    };
    if (parallel) {
        const Vec3 v = p - start;
        // Removing the part along the edge leaves the square offset. From start (0, 0, 0) with
        // edge_dir (1, 0, 0), p = (3, 2, 0) gives o = (0, 2, 0), a distance of 2 and a guide
        // through (0, 2, 0) and (1, 2, 0).
        const Vec3 o = v - edge_dir * dot(v, edge_dir);
        distance = length(o);
        if (!context.ctrl && distance > 1e-5f) lay(start + o, start + o + edge_dir, true);
    } else {
        distance = zelkor::distance(p, start);
        // Set only for point-to-point measuring; after an offset from an edge the prompt makes no
        // offer to resize.
        measured = true;
        if (!context.ctrl) lay(start, p, false);
    }
    started = false;
    parallel = false;
    if (context.inference != nullptr) {
        // Comes after lay, so the rebuild reads the mesh once the guide has been handed over.
        rebuild_inference_with_index(*context.inference, *context.mesh);
        context.inference->anchor.reset();
    }
}

bool TapeTool::apply_typed_length(ToolContext& context, float typed) {
    if (context.mesh == nullptr || !started || !has_hover || !(typed > 1e-6f)) return false;
    Vec3 d = hover - start;
    // Only the offset from the edge is scaled, so the typed number is the gap to the guide and not
    // the length of a slanted line.
    if (parallel) d = d - edge_dir * dot(d, edge_dir);
    const float l = length(d);
    if (l < 1e-6f) return false;
    // With start at the origin, hover (3, 4, 0) and 10 typed, l is 5 and the point becomes (6, 8,
    // 0).
    commit_point(context, start + d * (typed / l));
    return true;
}

ToolPreview TapeTool::preview(const ToolContext&, const Vec3& c) const {
    ToolPreview out;
    if (!started) return out;
    out.add_marker(start, 1);
    if (parallel) {
        // The same foot point that commit_point computes as start + o, so the preview line lies
        // where the guide will go.
        const Vec3 f = c - edge_dir * dot(c - start, edge_dir);
        out.segments.push_back({start, f});
        out.segments.push_back({f - edge_dir * 5.0f, f + edge_dir * 5.0f});
        out.add_marker(f, 0);
    } else {
        out.segments.push_back({start, c});
        out.add_marker(c, 0);
    }
    return out;
}

std::string TapeTool::prompt() const {
    if (started && parallel) {
        return "Move off the edge and click \xe2\x80\x94 or type the distance \xe2\x80\x94 to lay a guide "
               "parallel to it (Ctrl: measure only)";
    }
    if (started) {
        return "Click the point to measure to \xe2\x80\x94 or type a length \xe2\x80\x94 that drops a guide "
               "(Ctrl: measure only)";
    }
    if (measured && distance > 1e-6f) {
        return "Click the point or edge to measure from \xe2\x80\x94 or type a new length for the distance "
               "just measured to resize the model";
    }
    return "Click the point or edge to measure from";
}

}  // namespace zelkor
