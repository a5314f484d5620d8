/*
 * Turns three clicks, or two clicks and a typed angle, into a measured angle and a guide. on_click
 * fills the center, then the base direction, and hands the third point to commit_direction, where
 * the typed path also ends after turning base_dir about the plane normal. has_center and has_base
 * carry the progress between calls, and commit_direction clears both when it succeeds. preview and
 * rotation_frame read the same state without changing it.
 */
#include "tools/protractor_tool.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/commands/annotation_commands.h"
#include "core/commands/history.h"
#include "core/mesh/mesh.h"
#include "tools/inference.h"
#include "tools/snap_cursor.h"

namespace zelkor {

namespace {

constexpr float kPiF = 3.1415927f;

}  // namespace

void ProtractorTool::on_click(ToolContext& context, const Vec3& point) {
    if (context.mesh == nullptr) return;
    const Vec3 p = snap_cursor(context, point, true);
    if (!has_center) {
        plane = drawing_plane_from_context(context);
        center = p;
        has_center = true;
        if (context.inference != nullptr) context.inference->anchor = center;
        return;
    }
    if (!has_base) {
        const Vec3 v = p - center;
        const float l = length(v);
        // A second click on the center gives no direction, so it is ignored and the tool keeps
        // waiting.
        if (l < 1e-6f) return;
        base_dir = v * (1.0f / l);
        base_length = l;
        has_base = true;
        return;
    }
    commit_direction(context, p - center);
}

bool ProtractorTool::commit_direction(ToolContext& context, Vec3 v) {
    const float l = length(v);
    if (!has_center || !has_base || l < 1e-6f) return false;
    // The clamp matters because rounding can push the dot product of two unit vectors just past 1,
    // where acos returns NaN. A base along x and v = (0,2,0) give a dot of 0 and thus 90 degrees.
    last_angle = std::acos(std::clamp(dot(v * (1.0f / l), base_dir), -1.0f, 1.0f)) * 180.0f / kPiF;
    if (!context.ctrl && context.mesh != nullptr) {
        if (context.history != nullptr) {
            context.history->execute(std::make_unique<AddGuideCommand>(context.mesh, center, center + v, 1));
        } else {
            context.mesh->add_guide(center, center + v, 1);
        }
        // The inference data is rebuilt after the guide is in the mesh, so that it takes the new
        // guide into account.
        if (context.inference != nullptr) rebuild_inference_with_index(*context.inference, *context.mesh);
    }
    has_center = false;
    has_base = false;
    if (context.inference != nullptr) context.inference->anchor.reset();
    return true;
}

bool ProtractorTool::apply_typed_angle(ToolContext& context, float degrees) {
    if (!has_center || !has_base || !(std::fabs(degrees) > 1e-4f)) return false;
    const float theta = degrees * kPiF / 180.0f;
    const Vec3 n = plane.normal;
    const Vec3 d = base_dir;
    // Rodrigues' rotation of the base ray about the plane normal; a negative angle turns the other
    // way. Typing 270 lays the guide at -90, and last_angle then reads 90.
    const Vec3 r = d * std::cos(theta) + cross(n, d) * std::sin(theta) +
                   n * (dot(n, d) * (1.0f - std::cos(theta)));
    return commit_direction(context, r);
}

bool ProtractorTool::rotation_frame(Vec3 cursor, RotationFrame& out) const {
    if (!has_center) return false;
    out = RotationFrame{};
    out.pivot = center;
    out.axis = length_squared(plane.normal) > 1e-12f ? normalize(plane.normal) : Vec3{0, 0, 1};
    if (!has_base) return true;
    const Vec3 s = across_axis(base_dir, out.axis);
    if (length_squared(s) < 1e-12f) return true;
    out.start = normalize(s);
    out.has_start = true;
    const Vec3 w = across_axis(cursor - center, out.axis);
    // With the cursor on the axis there is no direction to measure, so the angle keeps its initial
    // value.
    if (length_squared(w) > 1e-10f) {
        out.angle = std::atan2(dot(cross(out.start, w), out.axis), dot(out.start, w));
    }
    return true;
}

ToolPreview ProtractorTool::preview(const ToolContext&, const Vec3& c) const {
    ToolPreview out;
    if (!has_center) return out;
    const Vec3 n = plane.normal;
    out.add_marker(center, 2);
    if (!has_base) {
        out.segments.push_back({center, c});
        out.add_marker(c, 0);
        return out;
    }
    const Vec3 r = across_axis(base_dir, n);
    if (length(r) <= 1e-6f) {
        out.set_failed("Protractor: the base ray points straight up the rotation axis");
        return out;
    }
    const float l = base_length > 1e-6f ? base_length : 1.0f;
    const Vec3 t = normalize(r);
    out.segments.push_back({center, center + t * l});
    out.add_marker(center + t * l, 1);
    const Vec3 q = across_axis(c - center, n);
    if (length_squared(q) < 1e-10f) return out;
    const float alpha = std::atan2(dot(n, cross(r, q)), dot(r, q));
    // The second ray is drawn as long as the base ray, wherever the cursor is.
    const Vec3 qe = center + q * (l / length(q));
    out.segments.push_back({center, qe});
    out.add_marker(qe, 0);
    if (std::fabs(alpha) < 1e-5f) return out;
    // 48 pieces to a full turn and at least two: 100 degrees give 13.33, so 14 pieces and 15
    // points.
    const int pieces = std::max(2, int(std::ceil(std::fabs(alpha) / (2.0f * kPiF) * 48.0f)));
    std::vector<Vec3> arc;
    const Vec3 side = cross(n, t);
    for (int i = 0; i <= pieces; ++i) {
        const float a = alpha * float(i) / float(pieces);
        arc.push_back(center + (t * std::cos(a) + side * std::sin(a)) * (0.6f * l));
    }
    out.add_polyline(arc, false);
    return out;
}

std::string ProtractorTool::prompt() const {
    if (has_base) {
        return "Click to measure the angle \xe2\x80\x94 or type one and press Enter \xc2\xb7 leaves a guide "
               "(Ctrl: measure only)";
    }
    if (has_center) return "Click where the angle starts from";
    return "Click to set the center of the protractor";
}

}  // namespace zelkor
