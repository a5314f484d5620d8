// The chrome's small queries: snap hint style, direction line, texts, swatch colours,
// material users, the curve marquee test and the outliner's select-and-focus.
#include "app/actions/chrome_queries.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "app/app_state.h"
#include "app/services/status_texts.h"
#include "app/actions/interactive_ops.h"
#include "app/view/view_camera.h"
#include "app/document/run_command.h"
#include "core/document/catalogs.h"
#include "core/document/document.h"
#include "core/mesh/curve_measure.h"
#include "core/mesh/mesh.h"
#include "tools/tool.h"

namespace zelkor {

namespace {

constexpr ColorRef kRed = color_rgb(222, 0, 0);
constexpr ColorRef kGreen = color_rgb(0, 160, 0);
constexpr ColorRef kBlue = color_rgb(0, 40, 235);
constexpr ColorRef kMagenta = color_rgb(230, 0, 230);
constexpr ColorRef kGrey = color_rgb(90, 90, 90);
constexpr ColorRef kNearBlack = color_rgb(20, 20, 20);
// Indexed by axis number, so the order must stay x, y, z to match dominant_axis and unit.
constexpr ColorRef kAxisColours[3] = {kRed, kGreen, kBlue};

ColorRef axis_colour_or(Vec3 direction, ColorRef off_axis) {
    const int axis = dominant_axis(direction);
    return axis < 0 ? off_axis : kAxisColours[axis];
}

Vec3 unit(int axis) { return {axis == 0 ? 1.0f : 0.0f, axis == 1 ? 1.0f : 0.0f, axis == 2 ? 1.0f : 0.0f}; }

// Rounds x in 0..1 (after clamping) to 0..255, halves up.
std::uint32_t channel(float x) {
    // clamp would let a NaN through, and converting that to an integer is undefined, so NaN counts
    // as 0.
    const float c = std::isnan(x) ? 0.0f : std::clamp(x, 0.0f, 1.0f);
    // For 0.5 this is floor(127.5 + 0.5) = 128; for 1.0 it is floor(255.5) = 255, so the result
    // stays within a byte.
    return static_cast<std::uint32_t>(std::floor(static_cast<double>(c) * 255.0 + 0.5));
}

}  // namespace

int dominant_axis(Vec3 v) {
    const float len = length(v);
    // Written as a negated comparison so that a NaN length is turned away here too.
    if (!(len > 1e-6f)) return -1;  // too short to point anywhere
    const float c[3] = {v.x / len, v.y / len, v.z / len};
    // The threshold accepts directions within about 1.8 degrees of an axis, and at most one
    // component of a unit vector can pass it. The sign is ignored: (0, -2, 0) gives 1.
    for (int i = 0; i < 3; ++i)
        if (std::fabs(c[i]) > 0.9995f) return i;
    return -1;
}

const std::u16string* snap_label_wide(const SnapResult& snap) {
    const char* label = snap_label(snap);
    if (!label) return nullptr;
    // The key is the address of the label, not its characters, so equal texts at two addresses
    // would get an entry each. The conversion to wide text runs only on the first request for an
    // address.
    static std::unordered_map<const char*, std::u16string> labels;  // nodes never move
    auto it = labels.find(label);
    if (it == labels.end()) it = labels.emplace(label, utf8_to_wide(label)).first;
    return &it->second;
}

ColorRef snap_hint_color(const SnapResult& snap) {
    switch (snap.kind) {
        // Kind 1 covers two cases that only the snap's text tells apart, so the comparison with
        // "Guide" must follow that text if it changes.
        case 1: return snap.text == "Guide" ? kNearBlack : color_rgb(0, 168, 0);
        case 2: return color_rgb(0, 190, 215);
        case 3: return kRed;
        case 4: return kBlue;
        case 5:
        case 6:
        // A direction of (0, 0, 1) gives blue, while (1, 1, 0) has components of about 0.707 and
        // falls back to magenta.
        case 11: return axis_colour_or(snap.direction, kMagenta);
        case 7: return kRed;
        case 8: return kGreen;
        case 9: return kBlue;
        case 10: return axis_colour_or(snap.direction, kGrey);
        case 12: return color_rgb(0, 168, 0);
        case 13: return kNearBlack;
        case 14: return color_rgb(230, 170, 0);
        default: return kGrey;
    }
}

// The snap's own direction comes first and the locked direction only fills in when the snap has
// none. The lock still decides the width in both cases.
InferenceDirectionStyle inference_direction_style() {
    const AppState& s = app();
    InferenceDirectionStyle style;
    // A stored lock direction counts only while the active tool makes use of it; otherwise the
    // line is styled as if nothing were locked.
    const bool lock = s.inference.locked_dir.has_value() && tool_uses_inference_lock(s.active_tool_kind);
    const SnapResult& snap = s.hover_snap;
    Vec3 d;
    bool axis_kind = false;
    // Kinds 7, 8 and 9 stand for axes 0, 1 and 2: kind 8 gives (0, 1, 0) and the green of
    // kAxisColours[1].
    if (snap.kind >= 7 && snap.kind <= 9) {
        d = unit(snap.kind - 7);
        axis_kind = true;
    } else if (snap.kind == 5 || snap.kind == 6 || snap.kind == 11) {
        d = snap.direction;
    }
    // This compares a squared length, so 1e-12 matches the 1e-6 limit in dominant_axis. With
    // neither a usable snap direction nor a lock, the style goes back unshown with its defaults.
    if (length_squared(d) < 1e-12f) {
        if (!lock) return style;
        d = *s.inference.locked_dir;
    }
    if (axis_kind) {
        style.colour = kAxisColours[snap.kind - 7];
        style.direction = d;
    } else if (const int axis = dominant_axis(d); axis >= 0) {
        style.colour = kAxisColours[axis];
        // A direction close to an axis is replaced by the exact positive axis, so (0, 0, -1) comes
        // back as (0, 0, 1).
        style.direction = unit(axis);
    } else {
        style.colour = kMagenta;
        const float len = length(d);
        // The locked direction has not been checked for length, so a near-zero one yields a zero
        // vector instead of a division by zero.
        style.direction = len < 1e-12f ? Vec3{} : d * (1.0f / len);
    }
    style.shown = true;
    style.width = lock ? 3.0f : 2.0f;
    return style;
}

std::u16string tag_label(std::uint32_t index) {
    const Document& doc = app().document;
    if (index < doc.tags.size()) return utf8_to_wide(tag_display_name(index, doc.tags[index].name));
    return utf8_to_wide(layer_display_name(index));
}

std::string time_of_day_text(std::int32_t minutes) {
    // 754 gives "12:34", 1440 is clamped to "23:59" and a negative value to "00:00". The clamp
    // also keeps the text at five characters, within the buffer.
    const std::int32_t m = std::clamp(minutes, 0, 1439);
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d:%02d", static_cast<int>(m / 60), static_cast<int>(m % 60));
    return buf;
}

bool is_library_definition(const ComponentDefinition& definition) {
    const std::vector<ComponentDefinition>* library = component_library();
    if (!library) return false;
    return std::any_of(library->begin(), library->end(),
                       [&](const ComponentDefinition& d) { return d.id == definition.id; });
}

MaterialUsers collect_material_users(Document& document, const Mesh& mesh, std::int32_t material) {
    MaterialUsers users;
    // Pre-order, children in list order, without recursion (files decide the depth).
    std::vector<SceneNode*> stack;
    SceneNode* root = document.root();
    // Children are pushed in reverse so that the first one is popped first, which keeps the
    // pre-order. Starting from the children leaves the root itself out of the result.
    for (auto it = root->children.rbegin(); it != root->children.rend(); ++it) stack.push_back(it->get());
    while (!stack.empty()) {
        SceneNode* node = stack.back();
        stack.pop_back();
        // The sign test keeps nodes without a material out of the list when MATERIAL is negative.
        if (node->material >= 0 && node->material == material) users.nodes.push_back(node);
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) stack.push_back(it->get());
    }
    const auto& faces = mesh.faces();
    for (std::uint64_t f = 0; f < faces.size(); ++f)
        if (faces[f].alive && faces[f].material == material) users.faces.push_back(static_cast<std::uint32_t>(f));
    return users;
}

float segment_length(Vec3 a, Vec3 b) { return length(b - a); }

std::int64_t valid_picked_arc() {
    AppState& s = app();
    const std::int64_t arc = s.picked_arc;
    const std::vector<Curve>& curves = active_mesh(s).curves();
    // The negative test has to come first, because the cast would turn -1 into a very large index.
    if (arc < 0 || static_cast<std::uint64_t>(arc) >= curves.size()) return -1;
    const Curve& c = curves[static_cast<std::size_t>(arc)];
    return c.alive && (c.arc || c.is_closed_bound()) ? arc : -1;
}

std::string node_attribute_value(const SceneNode& node, const std::string& key) {
    std::string value;
    for (const auto& [k, v] : node.attributes)
        if (k == key) value = v;
    return value;
}

MeasuredCurve measure_current_curve() {
    MeasuredCurve c;
    // The index is validated again on each call, since the picked number may outlive its curve.
    // With -1 the remaining fields keep their defaults and the mesh is not read.
    c.index = valid_picked_arc();
    if (c.index < 0) return c;
    const Curve& curve = active_mesh(app()).curves()[static_cast<std::size_t>(c.index)];
    c.measure = measure_curve(curve);
    c.closed = curve.is_closed_bound();
    // A closed ring of 6 segments is a "Polygon" and one of 24 a "Circle". A closed curve whose
    // measuring failed is also called "Circle", as its segment count can't be used.
    c.polygon = c.closed && c.measure.ok && c.measure.segments < 12;
    c.name = c.polygon ? "Polygon" : c.closed ? "Circle" : "Arc";
    return c;
}

ColorRef material_colorref(std::int32_t index) {
    const std::vector<Material>& list = app().materials.materials();
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return color_rgb(128, 128, 128);
    const auto& a = list[static_cast<std::size_t>(index)].albedo;
    return color_rgb(channel(a[0]), channel(a[1]), channel(a[2]));
}

void select_node_and_focus(SceneNode* node, Vec3 point, const std::string& label) {
    AppState& s = app();
    // Cleared even for a null node, so such a click leaves an empty selection while the view still
    // moves to POINT.
    s.node_selection.clear();
    if (node) s.node_selection.push_back(node);
    s.orbit_target = point;
    // Must follow the assignment of the new target, from which the camera is worked out.
    update_camera_from_orbit();
    s.status_text = "Selected " + (label.empty() ? std::string("group") : label);
    s.scene_dirty = true;
}

}  // namespace zelkor
