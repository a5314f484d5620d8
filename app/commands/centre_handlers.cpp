// The two centre finders of the Panel menu: a guide point at the centre of the circle
// through two selected chords, and guide points at the centres of the selected faces,
// segments and groups. Each run is one undo step and turns the guides on. Cost: linear in
// the selection.
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/commands/handler_groups.h"
#include "app/actions/interactive_ops.h"
#include "app/document/run_command.h"
#include "app/selection/window_selection.h"
#include "app/dialogs/shell_messages.h"
#include "app/input/window_input.h"
#include "core/commands/annotation_commands.h"
#include "core/commands/command.h"
#include "core/geometry/circle_from_chords.h"

namespace zelkor {

namespace {

// One guide point (a guide whose two ends coincide) per centre, in one labelled step.
void place_guide_points(AppState& s, Mesh& mesh, const std::vector<Vec3>& centres,
                        const char* label) {
    auto compound = std::make_unique<CompoundCommand>(label);
    for (Vec3 c : centres) compound->add(std::make_unique<AddGuideCommand>(&mesh, c, c, 0));
    run_command(std::move(compound));
    s.guides_visible = true;
    s.scene_dirty = true;
}

void find_circle_centre() {
    AppState& s = app();
    Mesh& mesh = active_mesh(s);
    const std::vector<std::array<Vec3, 2>> segments = selected_segments(s, mesh);
    if (segments.size() != 2) {
        s.status_text =
            "T\xc3\xacm t\xc3\xa2m \xc4\x91\xc6\xb0\xe1\xbb\x9dng tr\xc3\xb2n: ch\xe1\xbb\x8dn "
            "\xc4\x91\xc3\xbang 2 \xc4\x91o\xe1\xba\xa1n "
            "th\xe1\xba\xb3ng tr\xc3\xaan cung tr\xc3\xb2n";
        return;
    }
    Vec3 centre;
    if (!circle_center_from_chords(segments[0][0], segments[0][1], segments[1][0], segments[1][1],
                                   1e-4f, centre)) {
        s.status_text =
            "T\xc3\xacm t\xc3\xa2m \xc4\x91\xc6\xb0\xe1\xbb\x9dng tr\xc3\xb2n: 2 "
            "\xc4\x91o\xe1\xba\xa1n th\xe1\xba\xb3ng song song "
            "ho\xe1\xba\xb7\x63 kh\xc3\xb4ng c\xc3\xb9ng m\xe1\xba\xb7t ph\xe1\xba\xb3ng";
        return;
    }
    place_guide_points(s, mesh, {centre}, "Centerpoint Finder");
    s.status_text =
        "T\xc3\xacm t\xc3\xa2m \xc4\x91\xc6\xb0\xe1\xbb\x9dng tr\xc3\xb2n: \xc4\x91\xc3\xa3 "
        "\xc4\x91\xe1\xba\xb7t \xc4\x91i\xe1\xbb\x83m t\xc3\xa2m "
        "\xe2\x80\xa2 Ctrl+Z \xc4\x91\xe1\xbb\x83 ho\xc3\xa0n t\xc3\xa1\x63";
}

void find_centres() {
    AppState& s = app();
    Mesh& mesh = active_mesh(s);
    std::vector<Vec3> centres;
    for (std::uint32_t f : target_faces()) {
        const std::vector<std::uint32_t> ring = mesh.face_vertices(f);
        if (ring.empty()) continue;
        Aabb box;
        for (std::uint32_t v : ring) box.include_point(mesh.vertices()[v].position());
        centres.push_back((box.min + box.max) * 0.5f);
    }
    for (const auto& segment : selected_segments(s, mesh))
        centres.push_back((segment[0] + segment[1]) * 0.5f);
    // Node centres are world points; they are brought into the open group's frame. A frame
    // with no inverse (scaled flat) or no open group leaves them as they are.
    Mat4 into_context;
    if (s.open_node) {
        Mat4 open_world;
        if (s.document.node_world_transform(s.open_node, open_world) &&
            std::fabs(open_world.det3()) >= 1e-12f)
            into_context = open_world.inverse();
    }
    for (SceneNode* node : s.node_selection) {
        if (!node || node == s.open_node) continue;
        Aabb box;
        if (!s.document.node_world_bounds(node, box) || box.is_empty()) continue;
        centres.push_back(into_context.transform_point((box.min + box.max) * 0.5f));
    }
    if (centres.empty()) {
        s.status_text =
            "T\xc3\xacm t\xc3\xa2m: ch\xe1\xbb\x8dn m\xe1\xba\xb7t, c\xe1\xba\xa1nh "
            "ho\xe1\xba\xb7\x63 group/component tr\xc6\xb0\xe1\xbb\x9b\x63";
        return;
    }
    place_guide_points(s, mesh, centres, "T\xc3\xacm t\xc3\xa2m");
    char buf[160];
    std::snprintf(buf, sizeof buf,
                  "T\xc3\xacm t\xc3\xa2m: \xc4\x91\xe1\xba\xb7t %zu \xc4\x91i\xe1\xbb\x83m "
                  "t\xc3\xa2m \xe2\x80\xa2 Ctrl+Z \xc4\x91\xe1\xbb\x83 ho\xc3\xa0n t\xc3\xa1\x63",
                  centres.size());
    s.status_text = buf;
}

}  // namespace

void add_centre_handlers(HandlerTable& table) {
    table.emplace("do_find_centres", [](gui::WindowId, const std::string&) { find_centres(); });
    table.emplace("do_find_circle_centre",
                  [](gui::WindowId, const std::string&) { find_circle_centre(); });
}

}  // namespace zelkor
