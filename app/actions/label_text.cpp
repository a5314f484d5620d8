/*
 * Decides what a click of the Text tool starts and prepares the text that is typed next.
 * do_screen_text claims a click that meets nothing and marks the tool accordingly;
 * suggest_label_text steps aside for such a text and otherwise describes what lies at the new
 * anchor. Both write into the shared typing state, and the suggestion reads the tool's anchor, so
 * it has to run after the tool has handled the click.
 */
#include "app/actions/label_text.h"

#include <array>
#include <optional>

#include "app/app_state.h"
#include "app/actions/interactive_ops.h"
#include "app/selection/screen_picking.h"
#include "app/document/wide_texts.h"
#include "core/foundation/units.h"
#include "core/view/scene_pick.h"
#include "tools/annotation_tools.h"

namespace zelkor {

namespace {

TextTool* active_text_tool(AppState& s) {
    return s.active_tool_kind == kToolText ? dynamic_cast<TextTool*>(s.active_tool.get()) : nullptr;
}

constexpr std::uint32_t kNone = 0xFFFFFFFFu;

}  // namespace

bool do_screen_text(std::int32_t face) {
    AppState& s = app();
    TextTool* tool = active_text_tool(s);
    // A text already begun keeps its place, and the size test also protects the two divisions
    // below from a zero divisor.
    if (!tool || tool->started || face != -1 || s.view_width <= 0 || s.view_height <= 0) return false;
    const std::int32_t x = s.press_point[0], y = s.press_point[1];
    const ScreenPick pick = pick_at_screen(x, y);
    const float radius = pick_radius_at(pick.point);
    const Mesh& mesh = active_mesh(s);
    // Geometry shown within reach makes the click a leader label's, a face under the cursor
    // too; what the section cuts away is none.
    const std::optional<CutAwayPlane> cut = section_cut_in_edited_mesh(s);
    const CutAwayPlane* away = cut ? &*cut : nullptr;
    if (mesh.nearest_vertex(pick.point, radius, away) != kNone ||
        mesh.find_edge_at(pick.point, radius, away) != kNone)
        return false;
    // The two searches above look only at the edited mesh; the ray's own hit also catches other
    // shown geometry.
    if (s.root_mesh && pick.hit) return false;
    // A press at x 480 in a view 1920 wide is stored as 0.25, so the place survives a resize.
    tool->screen_x = static_cast<float>(x) / static_cast<float>(s.view_width);
    tool->screen_y = static_cast<float>(y) / static_cast<float>(s.view_height);
    tool->started = true;
    tool->has_label_point = true;
    tool->screen_text = true;
    s.typing.text.clear();
    s.typing.text_suggested = false;
    s.status_text = "Type the screen text and press Enter; it stays put when the view moves. Esc cancels.";
    return true;
}

void suggest_label_text(bool had_anchor, std::int32_t face) {
    AppState& s = app();
    TextTool* tool = active_text_tool(s);
    if (!tool || had_anchor || !tool->started || tool->screen_text || !s.typing.text.empty()) return;
    const Vec3 p = tool->anchor;
    // Half the usual reach makes a click inside a face less likely to name a nearby corner. The
    // vertex is tried before the edge, since a click at an edge's end is within reach of both.
    const float r = pick_radius_at(p) * 0.5f;
    const Mesh& mesh = active_mesh(s);
    const LengthUnit unit = s.document.length_unit;
    std::string suggestion;
    if (const std::uint32_t v = mesh.nearest_vertex(p, r); v != kNone) {
        const Vec3 q = mesh.vertices()[v].position();
        const std::array<float, 3> xyz{q.x, q.y, q.z};
        suggestion = format_length_list(xyz, unit);
    } else if (const std::uint32_t e = mesh.find_edge_at(p, r); e != kNone) {
        suggestion = wide_length_text(mesh.edge_length(e));
    } else if (face == -1) {
        // No face of the edited mesh was clicked, so the pick is repeated to find a node to name.
        const ScreenPick pick = pick_at_screen(s.press_point[0], s.press_point[1]);
        if (const SceneNode* node = pick.node) {
            if (node->kind == SceneNode::ComponentInstance) {
                const ComponentDefinition* def = s.document.find_definition(node->definition_id);
                suggestion = def && !def->name.empty() ? def->name : node->name;
            } else {
                suggestion = node->name.empty() ? "Group" : node->name;
            }
        }
    } else if (static_cast<std::size_t>(face) < mesh.faces().size() && mesh.face_alive(static_cast<std::uint32_t>(face))) {
        // Any negative face other than -1 becomes a huge size_t and fails the bounds test before
        // face_alive is asked.
        suggestion = format_area_m2(mesh.area_of_faces({static_cast<std::uint32_t>(face)}));
    }
    if (suggestion.empty()) return;
    s.typing.text = suggestion;
    s.typing.text_suggested = true;
    s.status_text = "Press Enter to keep \xe2\x80\x9c" + suggestion +
                    "\xe2\x80\x9d, or type to replace it. Click to move the label.";
}

}  // namespace zelkor
