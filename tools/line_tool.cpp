// Line tool: the seven ways a segment end turns into an edit, tried in order.
#include "tools/line_tool.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/commands/curve_commands.h"
#include "core/commands/cut_commands.h"
#include "core/commands/history.h"
#include "core/commands/shape_commands.h"
#include "core/edit/close_run.h"
#include "core/edit/curve_crossings.h"
#include "core/edit/polyline_split.h"
#include "core/edit/stroke_graph.h"
#include "core/mesh/mesh.h"
#include "tools/drawn_run.h"
#include "tools/inference.h"
#include "tools/snap_cursor.h"

namespace zelkor {

namespace {

// Turns clicks and typed lengths into a chain of line segments and closes the chain into faces or
// cuts where the geometry allows. on_click and apply_typed_length both feed commit_point, which
// handles segments along edges and chords across a face itself and passes the rest to add_segment.
// start, chain_points and chain_curves hold the chain: a completed face or cut ends in reset,
// while an open chain moves on through continue_from. The tool's own edits go through the history
// when the context has one, else straight to the mesh.
const char* const kLineLabel = "Line";

// The first alive face around `a` that holds the whole segment a-b (ends and quarters).
std::int32_t face_spanned_by(Mesh& mesh, Vec3 a, Vec3 b) {
    // A box around a alone is enough, since a face that holds the segment also holds a. The result
    // is -1 if no face passes the five probes.
    Aabb box;
    box.include_point(a);
    const Vec3 probes[5] = {a, b, a + (b - a) * 0.25f, a + (b - a) * 0.5f, a + (b - a) * 0.75f};
    for (std::uint32_t f : mesh.faces_touching_aabb(box)) {
        if (!mesh.face_alive(f)) continue;
        const bool holds = std::all_of(std::begin(probes), std::end(probes), [&](Vec3 p) {
            return mesh.face_contains_point(f, p, kRunPointTolerance);
        });
        if (holds) return std::int32_t(f);
    }
    return -1;
}

}  // namespace

// Measures p against the nearest point of each ring edge; the modulo joins the last vertex to the
// first. On an edge from x = 0 to 4, p at x = 5 gives t = 20 / 16 = 1.25, clamped to 1, so the
// distance is 1. An edge of almost no length counts as its first vertex.
bool point_on_face_boundary(const ToolContext& context, std::uint32_t face, Vec3 p) {
    if (context.mesh == nullptr) return false;
    const Mesh& mesh = *context.mesh;
    const std::vector<std::uint32_t> ring = mesh.face_vertices(face);
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const Vec3 a = mesh.vertices()[ring[i]].position();
        const Vec3 b = mesh.vertices()[ring[(i + 1) % ring.size()]].position();
        const Vec3 d = b - a;
        const float len2 = length_squared(d);
        float t = 0.0f;
        if (len2 > 1e-12f) t = std::clamp(dot(p - a, d) / len2, 0.0f, 1.0f);
        if (distance(p, a + d * t) <= kRunPointTolerance) return true;
    }
    return false;
}

void LineTool::on_click(ToolContext& context, const Vec3& point) {
    if (context.mesh == nullptr || context.inference == nullptr) return;
    const Vec3 p = snap_cursor(context, point, true);
    if (drawing) {
        commit_point(context, p);
        return;
    }
    start = p;
    drawing = true;
    chain_points.assign(1, p);
    chain_curves.clear();
    context.inference->anchor = p;
}

void LineTool::reset() {
    drawing = false;
    chain_points.clear();
    chain_curves.clear();
}

std::string LineTool::prompt() const {
    return drawing ? "Click the end point \xe2\x80\x94 or type a length and press Enter"
                   : "Click the start point";
}

ToolPreview LineTool::preview(const ToolContext&, const Vec3& cursor) const {
    ToolPreview out;
    if (!drawing) return out;
    out.segments.push_back({start, cursor});
    out.add_marker(start, 1);
    out.add_marker(cursor, 0);
    if (distance(start, cursor) <= kRunPointTolerance) {
        out.set_failed("Line: start and end are the same point");
    }
    return out;
}

bool LineTool::apply_typed_length(ToolContext& context, float length, Vec3 direction) {
    if (context.mesh == nullptr || context.inference == nullptr || !drawing) return false;
    // The direction need not be unit length, and a negative length goes backwards. Length 5 along
    // (0, 0, 2) gives a factor of 5 / 2 = 2.5 and an end 5 up Z. The negated comparisons reject
    // NaN as well as values too small.
    const float dir_len = zelkor::length(direction);
    if (!(dir_len >= 1e-8f) || !std::isfinite(dir_len)) return false;
    if (!(std::fabs(length) > kRunPointTolerance) || !std::isfinite(length)) return false;
    const Vec3 end = start + direction * (length / dir_len);
    if (!std::isfinite(end.x) || !std::isfinite(end.y) || !std::isfinite(end.z)) return false;
    const std::size_t before = chain_points.size();
    commit_point(context, end);
    // commit_point returns nothing, so success is read from its effect: the chain grew, or an edit
    // finished and reset emptied it, in which case only drawing tells.
    return chain_points.size() > before || !drawing;
}

// Called after p has joined chain_points. The rebuild lets the next point snap to what was just
// drawn, and the anchor moves with start. Neither pointer is checked here; commit_point has done
// so.
void LineTool::continue_from(ToolContext& context, Vec3 p) {
    rebuild_inference_with_index(*context.inference, *context.mesh);
    start = p;
    context.inference->anchor = p;
}

void LineTool::commit_point(ToolContext& context, Vec3 p) {
    if (context.mesh == nullptr || context.inference == nullptr || !drawing) return;
    Mesh& mesh = *context.mesh;
    const float length = distance(start, p);
    // Along existing edges: nothing is drawn again; the stroke may still close a face.
    if (length > kRunPointTolerance && segment_covered_by_edges(mesh, start, p)) {
        if (heal_stroke_into_face(context, {start, p}, kLineLabel)) {
            reset();
            return;
        }
        // The point joins the chain but no curve does, so a later closing has nothing to retire
        // for this stretch.
        chain_points.push_back(p);
        continue_from(context, p);
        return;
    }
    // A chord from boundary to boundary across one face cuts it.
    const std::int32_t face = face_spanned_by(mesh, start, p);
    if (face >= 0 && point_on_face_boundary(context, std::uint32_t(face), start) &&
        point_on_face_boundary(context, std::uint32_t(face), p)) {
        if (context.history != nullptr) {
            context.history->execute(std::make_unique<KnifePathCommand>(
                &mesh, std::vector<Vec3>{start, p}, std::string(kLineLabel)));
        } else {
            mesh.knife_path({start, p});
        }
        finish_tool_edit(context);
        reset();
        return;
    }
    if (length > kRunPointTolerance) add_segment(context, p);
}

void LineTool::add_segment(ToolContext& context, Vec3 p) {
    Mesh& mesh = *context.mesh;
    std::vector<std::uint64_t> pieces;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> splits;
    if (context.history != nullptr) {
        auto command = std::make_unique<AddCurveCommand>(&mesh, std::vector<Vec3>{start, p},
                                                         false, std::string(kLineLabel));
        // Must be set before execute. raw is taken first as well, because the move leaves command
        // empty and the ids are read after the run.
        command->split_at_crossings = true;
        AddCurveCommand* raw = command.get();
        context.history->execute(std::move(command));
        pieces = raw->curve_ids;
        splits = raw->crossings;
    } else {
        const std::uint64_t id = mesh.add_curve({start, p}, false);
        const CurveCrossings split = mesh.split_curves_at_crossings(id, kRunPointTolerance);
        pieces = split.curves;
        splits = split.pieces;
    }
    if (pieces.empty()) return;
    // Pieces split off curves this chain drew are the chain's too, so a closing retires them.
    for (const auto& [source, piece] : splits) {
        // Pieces of the new segment are in pieces already, so only splits of older chain curves
        // are added here. As the chain grows inside the loop, a piece added earlier can match as a
        // source later.
        if (source != pieces.front() &&
            std::find(chain_curves.begin(), chain_curves.end(), source) != chain_curves.end()) {
            chain_curves.push_back(piece);
        }
    }
    chain_curves.insert(chain_curves.end(), pieces.begin(), pieces.end());
    chain_points.push_back(p);

    // More than three points means at least a triangle: A, B, C, A has four, and dropping the
    // repeated last one leaves a loop of three. Going out and back, A, B, A, has three and doesn't
    // count.
    if (chain_points.size() > 3 && distance(p, chain_points.front()) <= kRunPointTolerance) {
        std::vector<Vec3> loop(chain_points.begin(), chain_points.end() - 1);
        orient_loop_to_face(mesh, loop);
        if (context.history != nullptr) {
            context.history->execute(
                make_loop_face_command(mesh, std::move(loop), chain_curves, kLineLabel));
        } else if (mesh.add_face_from_points(loop, kRunPointTolerance, kRunPointTolerance)) {
            // The same edit as the command's: the curves the loop was drawn as retire.
            for (std::uint64_t id : chain_curves) mesh.set_curves_alive(id, id + 1, false);
        }
        finish_tool_edit(context);
        reset();
        return;
    }

    // Gets just the newest segment and its pieces, unlike the tests below, which take the whole
    // chain.
    if (try_close_drawn_run(context, {start, p}, pieces, kLineLabel)) {
        reset();
        return;
    }

    bool splits_face = false;
    bool closes_ring = false;
    if (chain_points.size() >= 2) {
        {
            // Each trial runs in its own DryRunScope and only ok is kept; the braces end the scope
            // before the real edit. The ring is tried only if the split fails, so at most one flag
            // is set.
            DryRunScope dry(mesh);
            splits_face = face_new_edges(mesh, chain_points).ok;
        }
        if (!splits_face) {
            DryRunScope dry(mesh);
            closes_ring = close_run_into_face(mesh, chain_points).ok;
        }
    }
    if (closes_ring || splits_face) {
        if (context.history != nullptr) {
            if (closes_ring) {
                context.history->execute(std::make_unique<CloseRingThroughEdgesCommand>(
                    &mesh, std::vector<Vec3>(chain_points)));
            } else {
                context.history->execute(std::make_unique<SplitFacesAlongPolylineCommand>(
                    &mesh, std::vector<Vec3>(chain_points)));
            }
        } else if (closes_ring) {
            close_run_into_face(mesh, chain_points);
        } else {
            face_new_edges(mesh, chain_points);
        }
        finish_tool_edit(context);
        reset();
        return;
    }
    continue_from(context, p);
}

}  // namespace zelkor
