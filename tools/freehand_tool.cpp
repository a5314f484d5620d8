// Freehand: thinning at input, closing and end pulling at the finish.
#include "tools/freehand_tool.h"

#include <cmath>
#include <memory>

#include "core/commands/curve_commands.h"
#include "core/commands/history.h"
#include "core/mesh/mesh.h"
#include "tools/drawn_run.h"

namespace zelkor {

// The thresholds below are fractions of this value. With 0.2 a move must cover 0.05 to be stored,
// a final click within 0.025 replaces the last sample, and ends close or snap within 0.1.
float freehand_spacing(const ToolContext& context) {
    return context.pick_radius > 1e-6f ? context.pick_radius : 0.2f;
}

// Slides p along the normal onto the plane through the first sample. The normal must have unit
// length, and with no samples yet p comes back unchanged.
Vec3 FreehandTool::project(Vec3 p) const {
    if (samples.empty()) return p;
    const Vec3 f = samples.front();
    return p - plane.normal * dot(p - f, plane.normal);
}

void FreehandTool::on_click(ToolContext& context, const Vec3& point) {
    if (context.mesh == nullptr) return;
    if (!drawing) {
        drawing = true;
        // The plane is taken once, at the first click, so later changes of the context cannot tilt
        // a stroke halfway.
        plane = drawing_plane_from_context(context);
        samples.assign(1, point);
        return;
    }
    const Vec3 q = project(point);
    const float t = freehand_spacing(context);
    // A closing click this near the last sample moves it instead of adding a tiny segment. The
    // size test keeps the start point from being replaced.
    if (samples.size() > 1 && distance(q, samples.back()) < t * 0.125f) {
        samples.back() = q;
    } else if (samples.empty() || !(distance(q, samples.back()) <= 1e-9f)) {
        samples.push_back(q);
    }
    finish(context);
}

void FreehandTool::on_move(ToolContext& context, const Vec3& point) {
    if (!drawing || samples.empty()) return;
    const Vec3 q = project(point);
    // Measured from the last stored sample, not the last move, so slow motion still adds up to a
    // new sample.
    if (distance(q, samples.back()) < freehand_spacing(context) * 0.25f) return;
    samples.push_back(q);
}

bool FreehandTool::finish(ToolContext& context) {
    if (context.mesh == nullptr) return false;
    if (samples.size() <= 1) {
        reset();
        return false;
    }
    Mesh& mesh = *context.mesh;
    const float t = freehand_spacing(context);
    const float reach = t * 0.5f;
    // A closed stroke gets an exact copy of its start as its last point. The loop then drops the
    // samples crowding the start, stopping at four points.
    if (samples.size() > 3 && distance(samples.back(), samples.front()) <= reach) {
        samples.back() = samples.front();
        while (samples.size() > 4 && distance(samples[samples.size() - 2], samples.front()) < t * 0.1875f) {
            // Erasing the last but one leaves the closing point in place.
            samples.erase(samples.end() - 2);
        }
    } else {
        // Open ends snap onto the free ends of drawn curves they stop near.
        for (Vec3* end : {&samples.front(), &samples.back()}) {
            for (const Curve& c : mesh.curves()) {
                if (!c.alive || c.closed || c.points.size() < 2) continue;
                for (const Vec3 p : {c.points.front(), c.points.back()}) {
                    // The last match wins, and each later distance is measured from the end as
                    // already moved.
                    if (distance(p, *end) <= reach) *end = p;
                }
            }
        }
    }
    std::uint64_t id = 0;
    if (context.history != nullptr) {
        auto command = std::make_unique<AddCurveCommand>(&mesh, std::vector<Vec3>(samples), false,
                                                         std::string("Freehand"));
        // The pointer is taken before the move empties the unique_ptr, and the index is read only
        // after execute has run.
        auto* raw = command.get();
        context.history->execute(std::move(command));
        id = raw->curve_index;
    } else {
        id = mesh.add_curve(samples, false);
    }
    const std::vector<Vec3> stroke = samples;
    // Runs after the curve is added because it needs the curve's id, and before the reset clears
    // the stroke.
    try_close_drawn_run(context, stroke, {id}, "Freehand");
    reset();
    finish_tool_edit(context);
    return true;
}

std::optional<Vec3> FreehandTool::plane_point() const {
    if (drawing && !samples.empty()) return samples.front();
    return std::nullopt;
}

std::optional<Vec3> FreehandTool::plane_normal() const {
    if (drawing) return plane.normal;
    return std::nullopt;
}

ToolPreview FreehandTool::preview(const ToolContext&, const Vec3& cursor) const {
    ToolPreview out;
    if (!drawing || samples.empty()) return out;
    std::vector<Vec3> points = samples;
    // A cursor resting on the last sample would only add a segment of no length.
    if (distance(cursor, samples.back()) > 1e-9f) points.push_back(cursor);
    out.add_polyline(points, false);
    out.add_marker(samples.front(), 1);
    out.add_marker(points.back(), 0);
    return out;
}

std::string FreehandTool::prompt() const {
    if (drawing) return "Drawing \xe2\x80\x94 let go, or click again, to finish the stroke";
    return "Hold the button and draw \xe2\x80\x94 or click once, trace, and click again";
}

}  // namespace zelkor
