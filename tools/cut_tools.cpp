// Slice, Knife and Split Edge.
#include "tools/cut_tools.h"

#include <memory>
#include <sstream>

#include "core/commands/cut_commands.h"
#include "core/commands/face_transform_commands.h"
#include "core/commands/history.h"
#include "core/commands/local_topology_commands.h"
#include "core/mesh/mesh.h"
#include "tools/inference.h"
#include "tools/snap_cursor.h"

namespace zelkor {

namespace {

// Adds a plain "s" for every count but one: 1 gives "1 face", 0 gives "0 faces". It suits only
// words with a regular plural.
std::string counted(std::uint64_t n, const char* word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

}  // namespace

// ---------------------------------------------------------------- slice

void SliceTool::on_click(ToolContext& context, const Vec3& point) {
    const Vec3 p = snap_cursor(context, point, true);
    // The first click only stores the start and anchors inference there. The second click cuts and
    // ends the run even when slice() refuses, so the next click begins a new line.
    if (!started) {
        start = p;
        started = true;
        if (context.inference != nullptr) context.inference->anchor = p;
        return;
    }
    slice(context, p);
    started = false;
}

// Cuts by the plane through `start` that holds both the view direction and the dragged line; their
// cross product is its normal. With view (0, -1, 0) and a drag from the origin to (2, 0, 0) the
// normal is (0, 0, 2), so the plane is z = 0. Dragging the other way flips the normal and with it
// the side that `keep_side` selects.
bool SliceTool::slice(ToolContext& context, Vec3 end) {
    // Cleared before the guards, so a refused slice can't leave the counts of an earlier one in
    // the prompt.
    last_ok = false;
    last_result = SliceResult{};
    // The limit is on the squared length, so a drag shorter than 1e-6 counts as no line.
    if (context.mesh == nullptr || length_squared(end - start) < 1e-12f) return false;
    const Vec3 v = normalize(view_dir);
    if (length_squared(v) < 0.5f) return false;
    const Vec3 n = cross(v, end - start);
    // Rejects a line that runs along the view direction, where no single plane is defined. Written
    // as a negated >= so that a NaN normal is refused too.
    if (!(length_squared(n) >= 1e-12f)) return false;
    const bool side = context.ctrl ? !keep_side : keep_side;
    if (context.history != nullptr) {
        auto command = std::make_unique<SliceByPlaneCommand>(context.mesh, start, n, side, cap);
        // The history takes ownership in execute(), so the result is read through this pointer
        // afterwards; that relies on the history still holding the command then.
        auto* raw = command.get();
        context.history->execute(std::move(command));
        last_result = raw->result;
    } else {
        last_result = context.mesh->slice_by_plane(start, n, side, cap);
    }
    last_ok = last_result.ok != 0;
    return last_ok;
}

// Empty until the first click. The line ends at the cursor as passed in, without the snapping that
// on_click() applies.
ToolPreview SliceTool::preview(const ToolContext&, const Vec3& cursor) const {
    ToolPreview out;
    if (!started) return out;
    out.add_marker(start, 2);
    out.segments.push_back({start, cursor});
    out.add_marker(cursor, 0);
    return out;
}

std::string SliceTool::prompt() const {
    std::string text = "Slice: ";
    text += started ? "drag to the far side of the model (Ctrl keeps the other half)"
                    : "click one end of the cut line";
    if (last_ok) {
        text += " \xe2\x80\x94 removed " + counted(last_result.faces_removed, "face");
        if (last_result.closed) {
            text += ", capped with " + counted(last_result.cap_triangles, "triangle");
        } else {
            text += ", NOT capped (open shell)";
        }
    }
    return text;
}

// ---------------------------------------------------------------- knife

void KnifeTool::on_click(ToolContext& context, const Vec3& point) {
    const Vec3 p = snap_cursor(context, point, true);
    points.push_back(p);
    if (context.inference != nullptr) context.inference->anchor = p;
    // Ctrl always extends the path, and a lone point always waits. A click on A, a Ctrl+click on B
    // and a plain click on C make one cut along A-B-C.
    if (context.ctrl || points.size() < 2) return;
    cut(context);
    points.clear();
}

// Leaves `points` as they are; on_click() and finish() clear them afterwards, whether or not the
// cut worked. A direct caller has to do the same to start a new path.
bool KnifeTool::cut(ToolContext& context) {
    last_result = KnifeResult{};
    if (context.mesh == nullptr || points.size() < 2) return false;
    if (context.history != nullptr) {
        // The command gets its own copy of the path, because `points` is emptied as soon as cut()
        // returns.
        auto command = std::make_unique<KnifePathCommand>(context.mesh, std::vector<Vec3>(points),
                                                          std::string("Knife"));
        auto* raw = command.get();
        context.history->execute(std::move(command));
        last_result = raw->result;
    } else {
        last_result = context.mesh->knife_path(points);
    }
    return last_result.ok != 0;
}

bool KnifeTool::finish(ToolContext& context) {
    // A single point is kept, so pressing Enter too early doesn't lose the start of the path.
    if (points.size() < 2) return false;
    const bool ok = cut(context);
    points.clear();
    return ok;
}

std::string KnifeTool::prompt() const {
    std::string text = "Knife: ";
    if (points.empty()) {
        text += "click the first point of the cut";
    } else {
        text += counted(points.size(), "point") +
                " \xe2\x80\x94 Ctrl+click to keep drawing, click or Enter to cut";
    }
    // `last_result` outlives the cleared points, so the counts stay on show until the next cut()
    // or reset().
    if (last_result.ok) {
        text += " \xe2\x80\x94 cut " + counted(last_result.faces_split, "face") + ", " +
                std::to_string(last_result.t_vertices) + " T-vertices";
    }
    return text;
}

// ---------------------------------------------------------------- split edge

void SplitEdgeTool::on_click(ToolContext& context, const Vec3& point) {
    if (context.mesh == nullptr) return;
    Mesh& mesh = *context.mesh;
    const std::uint32_t e = mesh.find_edge_at(point, context.pick_radius, context.cut_away());
    // Reset before the lookup result is tested, so a miss or a refused split also removes the last
    // edge from the prompt.
    last_edge = -1;
    if (e == kNoId) return;
    if (context.history != nullptr) {
        auto command = std::make_unique<SplitEdgeCommand>(&mesh, e, t);
        auto* raw = command.get();
        context.history->execute(std::move(command));
        // A split that wasn't applied skips the inference rebuild below, which is needed only once
        // the edges have changed.
        if (!raw->applied) return;
    } else if (!mesh.split_edge(e, t).ok) {
        return;
    }
    last_edge = std::int32_t(e);
    if (context.inference != nullptr) rebuild_inference_with_index(*context.inference, mesh);
}

std::string SplitEdgeTool::prompt() const {
    std::ostringstream text;
    text << "Split Edge: click an edge (t=" << t << ")";
    if (last_edge != -1) text << " \xe2\x80\x94 last split edge " << last_edge;
    return text.str();
}

}  // namespace zelkor
