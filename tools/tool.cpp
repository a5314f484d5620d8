// The kind table of the tools and the shared operations of the Tool interface: the face a
// click acts on, the drawing plane under the cursor and its following rule.
#include "tools/tool.h"

#include <cmath>

#include "core/mesh/mesh.h"

namespace zelkor {

namespace {

// Indexed by the ToolKind value, so the entries must stay in the order of the kinds. An entry left
// out shifts the later names and leaves a null at the end.
constexpr const char* kToolNames[kToolKindCount] = {
    "Select",          "Line",        "Rectangle",     "Push/Pull",
    "Move",            "Rotate",      "Offset",        "Erase",
    "Tape",            "Dimensions",  "Paint",         "Array",
    "Circle",          "Polygon",     "Opening",       "Pie",
    "Arc",             "2 Point Arc", "Protractor",    "Axes",
    "Tag",             "Text",        "Interact",      "Scale",
    "Place component", "Follow Me",   "Mirror",        "Split Edge",
    "Wall",            "Dimension Run", "Slice",       "Knife",
    "Rotated Rectangle", "3 Point Arc", "Freehand",    "Section Plane",
};

// Tooltips; null where the tooltip is the display name.
constexpr const char* kToolTooltips[kToolKindCount] = {
    "Select (Space / V)", "Line (L)", "Rectangle (R)", "Push/Pull (P)", "Move (M)", "Rotate (Q)", "Offset (F)",
    "Erase (E)", "Tape (T)", "Dimensions", "Paint (B)", "Array (Shift+A)", "Circle (C)", "Polygon (Shift+C)",
    "Opening (Shift+K)", "Pie (`)", "Arc", "2 Point Arc (A)", nullptr, nullptr, nullptr, nullptr, nullptr,
    "Scale (S)", "Place component (Y)", "Follow Me (U)", "Mirror", "Split Edge (F2)", nullptr,
    "Dimension Run (Tools menu)", "Slice \u2014 cut the model, keep one half", "Knife \u2014 cut a path across faces",
    nullptr, nullptr, nullptr, "Section Plane \u2014 cut the VIEW on a face's plane, not the model",
};

// Shares the index order of kToolNames but not its spelling: "Dimensions" there is "Measure" here.
constexpr const char* kToolIconNames[kToolKindCount] = {
    "Select", "Line", "Rectangle", "PushPull", "Move", "Rotate", "Offset", "Erase", "Tape", "Measure",
    "Paint", "Array", "Circle", "Polygon", "Opening", "Pie", "ArcCenter", "Arc2Point", "Protractor", "Axes",
    "Tag", "Text", "Interact", "Scale", "PlaceComponent", "FollowMe", "Mirror", "SplitEdge", "Wall", "DimRay",
    "Slice", "Knife", "RotatedRectangle", "Arc3Point", "Freehand", "SectionPlane",
};

template <std::size_t N>
bool kind_in(ToolKind kind, const ToolKind (&kinds)[N]) {
    for (ToolKind k : kinds) {
        if (k == kind) return true;
    }
    return false;
}

// The range tests come before the array access, so -1 or an id past the end is simply not alive.
bool face_is_alive(const Mesh& mesh, std::int32_t face) {
    return face >= 0 && std::uint64_t(face) < mesh.faces().size() && mesh.faces()[face].alive;
}

}  // namespace

const char* tool_display_name(ToolKind kind) {
    if (kind < 0 || kind >= kToolKindCount) return "Tool";
    return kToolNames[kind];
}

const char* tool_name_with_shortcut(ToolKind kind) {
    if (kind < 0 || kind >= kToolKindCount) return "Tool";
    return kToolTooltips[kind] ? kToolTooltips[kind] : kToolNames[kind];
}

// Unlike the two name functions, which answer "Tool", a kind out of range gives null here, so
// callers must test the result.
const char* tool_icon_name(ToolKind kind) {
    return kind >= 0 && kind < kToolKindCount ? kToolIconNames[kind] : nullptr;
}

bool tool_draws_on_plane(ToolKind kind) {
    static constexpr ToolKind kinds[] = {kToolRectangle, kToolCircle,      kToolPolygon,
                                         kToolPie,       kToolCenterArc,   kToolTwoPointArc,
                                         kToolProtractor};
    return kind_in(kind, kinds);
}

bool tool_takes_direction_lock(ToolKind kind) {
    static constexpr ToolKind kinds[] = {kToolLine,   kToolRectangle, kToolMove,
                                         kToolTape,   kToolMeasure,   kToolCircle,
                                         kToolPie,    kToolCenterArc, kToolTwoPointArc,
                                         kToolMirror, kToolWall};
    return kind_in(kind, kinds);
}

// The same kinds as tool_takes_direction_lock except the rectangle; a new tool has to be entered
// in each list it belongs to.
bool tool_uses_inference_lock(ToolKind kind) {
    static constexpr ToolKind kinds[] = {kToolLine,      kToolMove,        kToolTape,
                                         kToolMeasure,   kToolCircle,      kToolPie,
                                         kToolCenterArc, kToolTwoPointArc, kToolMirror,
                                         kToolWall};
    return kind_in(kind, kinds);
}

// The kinds of tool_takes_direction_lock plus rotate and offset.
bool tool_dwells_on_snaps(ToolKind kind) {
    static constexpr ToolKind kinds[] = {kToolLine,    kToolRectangle, kToolMove,
                                         kToolRotate,  kToolOffset,    kToolTape,
                                         kToolMeasure, kToolCircle,    kToolPie,
                                         kToolCenterArc, kToolTwoPointArc, kToolMirror,
                                         kToolWall};
    return kind_in(kind, kinds);
}

std::int32_t ToolContext::face_at(const Mesh& on, Vec3 point) const {
    // Hover information is final, even when it is -1 for no face. Only without it does the search
    // below pick the visible face whose centre is nearest to the point.
    if (has_hover) return hover_face;
    std::int32_t best = -1;
    float best_distance = 1e30f;
    const std::uint64_t count = on.faces().size();
    for (std::uint64_t f = 0; f < count; ++f) {
        if (!on.is_face_visible(std::uint32_t(f))) continue;
        const Vec3 centre = on.face_center(std::uint32_t(f));
        if (cut && cut->cuts_away(centre)) continue;
        const float d = distance(centre, point);
        // The strict comparison lets the lowest id win a tie. With no candidate left, best stays
        // -1.
        if (d < best_distance) {
            best_distance = d;
            best = std::int32_t(f);
        }
    }
    return best;
}

// Resets what belongs to a single event. The mesh, the history and the plane lock are not touched
// here and carry over to the next one.
void ToolContext::clear_event_fields() {
    shift = false;
    ctrl = false;
    alt = false;
    has_hover = false;
    hover_face = -1;
    hover_edge = -1;
    exact_point = false;
    first_selected_node = nullptr;
    selected_nodes.clear();
    selected_curves.clear();
    has_hover_plane = false;
    cut.reset();
}

DrawingPlane drawing_plane_from_context(const ToolContext& context) {
    DrawingPlane plane;
    Vec3 source;
    // The order sets the priority: a locked plane, then a live hovered face, then the hover plane.
    // A hovered face that is no longer alive falls through to the hover plane.
    if (context.plane_locked()) {
        source = context.plane_lock;
    } else if (context.mesh != nullptr && context.has_hover &&
               face_is_alive(*context.mesh, context.hover_face)) {
        source = context.mesh->faces()[context.hover_face].normal;
    } else if (context.has_hover_plane) {
        source = context.hover_plane_normal;
    } else {
        return plane;
    }
    const float len = length(source);
    // A zero or NaN normal has no direction to scale, so the default plane is returned.
    if (!(len > 1e-6f)) return plane;
    const Vec3 n = source * (1.0f / len);
    // Within about 2.6 degrees of level the default plane serves. This also keeps u below from
    // being built out of a near-zero vector.
    if (std::fabs(n.z) > 0.999f) return plane;
    plane.normal = n;
    // u is horizontal and square to n, and v completes the frame. For n = (1, 0, 0), u is (0, 1,
    // 0) and v is (0, 0, 1), so v points up a wall.
    plane.u = normalize(Vec3{-n.y, n.x, 0.0f});
    plane.v = cross(n, plane.u);
    plane.custom = true;
    plane.follow = false;
    return plane;
}

bool DrawingPlane::follow_context(const ToolContext& context, const std::vector<Vec3>& placed) {
    const bool lock = context.plane_locked();
    // A custom plane that is not following was fixed on purpose by its flags and stays put; only a
    // lock may replace it.
    if (custom && !follow && !lock) return false;
    const DrawingPlane p = drawing_plane_from_context(context);
    auto to_default = [&]() {
        // Without a lock, a plane that is not following gets this far only when it is not custom,
        // so there is nothing to undo.
        if (!follow) return false;
        *this = DrawingPlane{};
        return true;
    };
    if (lock) {
        // Normals count as different from about 0.8 degrees apart. The copied plane has follow off
        // if it is custom, so it stays in place after the lock is released.
        const bool changed = p.custom != custom || dot(p.normal, normal) < 0.9999f;
        *this = p;
        return changed;
    }
    if (!p.custom) return to_default();
    Vec3 anchor;
    if (context.mesh != nullptr && context.has_hover &&
        face_is_alive(*context.mesh, context.hover_face)) {
        const std::vector<std::uint32_t> ring =
            context.mesh->face_vertices(std::uint32_t(context.hover_face));
        if (ring.empty() || ring[0] >= context.mesh->vertices().size()) return to_default();
        // One corner of the face is enough to fix where its plane lies along the normal.
        anchor = context.mesh->vertices()[ring[0]].position();
    } else if (context.has_hover_plane) {
        anchor = context.hover_plane_point;
    } else {
        return to_default();
    }
    for (const Vec3& q : placed) {
        // Points already placed must lie in the new plane, or the shape would leave it halfway.
        // With normal (1, 0, 0) and an anchor at x = 2, a point at x = 0 is 2 away and sends the
        // plane back to default. With no points placed, every plane passes.
        if (std::fabs(dot(q - anchor, p.normal)) > 0.001f) return to_default();
    }
    const bool changed = !custom || dot(normal, p.normal) < 0.9999f;
    *this = p;
    // Must follow the copy, which brings follow = false from drawing_plane_from_context; without
    // it the next call would stop at the first test.
    follow = true;
    return changed;
}

}  // namespace zelkor
