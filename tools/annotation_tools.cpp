/*
 * Drives three click tools that share one pattern: a started flag marks a gesture in progress,
 * each click passes through snap_cursor before it changes the stored points, and the previews and
 * prompts read that same state without altering it. Axes needs three clicks and leaves its result
 * in its own fields rather than in the mesh. Text collects up to two points, then waits for
 * commit_text to supply the words. Dimension Run finishes on its second click. The last two go
 * through the history when the context has one, and otherwise write straight to the mesh.
 */
#include "tools/annotation_tools.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "core/commands/annotation_commands.h"
#include "core/commands/history.h"
#include "core/mesh/mesh.h"
#include "core/mesh/ray_queries.h"
#include "tools/inference.h"
#include "tools/snap_cursor.h"

namespace zelkor {

// ------------------------------------------------------------------ Axes

bool axes_frame_from_points(Vec3 o, Vec3 r, Vec3 g, AxesFrame& out) {
    Vec3 x = r - o;
    if (length(x) < 1e-6f) return false;
    x = x * (1.0f / length(x));
    Vec3 y = g - o;
    // Removing the part of y that runs along x makes the axes perpendicular, so g only has to lean
    // the right way. With o (0,0,0), r (2,0,0) and g (1,3,0), x is (1,0,0), y becomes (0,3,0) and
    // then (0,1,0), and z is (0,0,1). A g on the red line leaves nothing here, hence the length
    // test before dividing.
    y = y - x * dot(y, x);
    if (length(y) < 1e-6f) return false;
    y = y * (1.0f / length(y));
    const Vec3 z = cross(x, y);
    // Written only after both checks pass, so a failed call leaves the caller's frame as it was.
    out = {{{x.x, x.y, x.z, 0.0f}, {y.x, y.y, y.z, 0.0f}, {z.x, z.y, z.z, 0.0f}, {o.x, o.y, o.z, 1.0f}}};
    return true;
}

void AxesTool::on_click(ToolContext& context, const Vec3& point) {
    const Vec3 p = snap_cursor(context, point, true);
    if (!started) {
        origin = p;
        started = true;
        if (context.inference != nullptr) context.inference->anchor = p;
        return;
    }
    if (has_red) {
        AxesFrame frame;
        // A refused third point changes no state, so the origin and red point stay and the next
        // click can try another direction.
        if (!axes_frame_from_points(origin, red_point, p, frame)) return;
        axes = frame;
        has_red = false;
        axes_done = true;
        started = false;
        if (context.inference != nullptr) context.inference->anchor.reset();
        return;
    }
    // A second click on the origin gives no direction; the tool keeps waiting for the red point.
    if (distance(p, origin) <= 1e-6f) return;
    red_point = p;
    has_red = true;
}

ToolPreview AxesTool::preview(const ToolContext&, const Vec3& cursor) const {
    ToolPreview out;
    if (!started) return out;
    out.add_marker(origin, 1);
    if (!has_red) {
        out.segments.push_back({origin, cursor});
        out.add_marker(cursor, 0);
        return out;
    }
    AxesFrame frame;
    // The same test as the third click, so a direction that cannot make a frame is reported before
    // the user commits to it.
    if (!axes_frame_from_points(origin, red_point, cursor, frame)) {
        out.set_failed("Axes: that direction is parallel to the red axis \xe2\x80\x94 no frame from those two");
        out.add_marker(origin, 1);
        out.add_marker(cursor, 3);
        return out;
    }
    // All three arms take the red arm's length: a red point 2 away draws arms 2 long. The floor
    // keeps them from collapsing when the red point is barely off the origin.
    const float l = std::max(0.001f, distance(origin, red_point));
    const int kinds[3] = {1, 0, 0};
    for (int i = 0; i < 3; ++i) {
        const Vec3 axis{frame[i][0], frame[i][1], frame[i][2]};
        out.segments.push_back({origin, origin + axis * l});
    }
    for (int i = 0; i < 3; ++i) {
        const Vec3 axis{frame[i][0], frame[i][1], frame[i][2]};
        out.add_marker(origin + axis * l, kinds[i]);
    }
    out.segments.push_back({origin, cursor});
    out.add_marker(cursor, 0);
    return out;
}

std::string AxesTool::prompt() const {
    // Tested before started, which is still true at this stage.
    if (has_red) return "Click to set the green axis";
    if (started) return "Click to set the red axis";
    return "Pick a point for the origin of the axes";
}

// ------------------------------------------------------------------ Text

void TextTool::on_click(ToolContext& context, const Vec3& point) {
    const Vec3 p = snap_cursor(context, point, true);
    // With both points placed, further clicks are ignored until commit_text or reset clears them.
    if (started && has_label_point) return;
    if (started) {
        label_point = p;
        has_label_point = true;
        return;
    }
    anchor = p;
    label_point = p;
    started = true;
    if (context.inference != nullptr) context.inference->anchor = p;
}

bool TextTool::commit_text(ToolContext& context, const std::string& text) {
    if (context.mesh == nullptr || !started || text.empty()) return false;
    // Typing straight after the first click puts the label on the anchor itself, which gives a
    // note without a leader.
    const Vec3 position = has_label_point ? label_point : anchor;
    if (context.history != nullptr) {
        auto command = std::make_unique<AddTextNoteCommand>(context.mesh, anchor, position, text);
        command->screen_text = screen_text;
        command->screen_x = screen_x;
        command->screen_y = screen_y;
        context.history->execute(std::move(command));
    } else {
        TextNote note;
        note.anchor = anchor;
        note.position = position;
        note.text = text;
        note.screen_text = screen_text ? 1 : 0;
        note.screen_x = screen_x;
        note.screen_y = screen_y;
        context.mesh->notes().push_back(std::move(note));
    }
    // Must come after the note is filled in, because reset clears screen_text and has_label_point.
    reset();
    if (context.inference != nullptr) context.inference->anchor.reset();
    return true;
}

ToolPreview TextTool::preview(const ToolContext&, const Vec3& cursor) const {
    ToolPreview out;
    if (!started) return out;
    out.add_marker(anchor, 1);
    // The leader's end follows the cursor until the label point is fixed.
    const Vec3 end = has_label_point ? label_point : cursor;
    if (distance(end, anchor) > 1e-6f) {
        out.segments.push_back({anchor, end});
        out.add_marker(end, 0);
    }
    return out;
}

std::string TextTool::prompt() const {
    if (has_label_point) return "Type the text, then Enter \xc2\xb7 Esc cancels";
    if (started) return "Click where the label sits \xc2\xb7 or type straight away for no leader";
    return "Click what to attach the text to, or a point on screen";
}

// ------------------------------------------------------------------ Dimension Run

void DimRayTool::on_click(ToolContext& context, const Vec3& point) {
    if (context.mesh == nullptr) return;
    const Vec3 p = snap_cursor(context, point, true);
    if (!started) {
        start = p;
        started = true;
        return;
    }
    // Cleared before the length check, so a second click too close to the start also ends the run
    // and the next click begins a new one.
    started = false;
    const Vec3 d = p - start;
    const float l = length(d);
    if (l < 1e-4f) return;
    // The length check above keeps this division away from zero. From (0,0,0) to (3,4,0), l is 5
    // and u is (0.6, 0.8, 0).
    const Vec3 u = d * (1.0f / l);
    if (context.history != nullptr) {
        chain_dimensions_along_ray(*context.mesh, *context.history, start, u, l, options);
        return;
    }
    // Without a history the same steps are done by hand: collect the ray's hit points, chain them
    // into dimensions and add those to the mesh, with no undo entry.
    std::vector<Vec3> points;
    for (const RayHit& hit : context.mesh->ray_hits(start, u, l, 1e-4f)) points.push_back({hit.x, hit.y, hit.z});
    for (Dimension& dimension : chain_dimensions(points, u, options)) {
        context.mesh->dimensions().push(std::move(dimension));
    }
}

ToolPreview DimRayTool::preview(const ToolContext&, const Vec3& cursor) const {
    ToolPreview out;
    if (!started) return out;
    out.segments.push_back({start, cursor});
    out.add_marker(start, 1);
    out.add_marker(cursor, 0);
    return out;
}

std::string DimRayTool::prompt() const {
    if (started) {
        return "Click where the drag ends \xe2\x80\x94 every wall in between gets a dimension, in one undo step";
    }
    return "Click where the dimension run starts";
}

}  // namespace zelkor
