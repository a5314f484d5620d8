// The Select tool's double and triple clicks: a double click selects the surface under the
// cursor (or opens the group there) and arms the third click, which selects everything
// attached. UI thread only; the triple click walks the connected faces once.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/app_state.h"
#include "app/chrome/chrome_mouse.h"
#include "app/document/open_container.h"
#include "app/document/run_command.h"
#include "app/input/input_internal.h"
#include "app/input/session_routing.h"
#include "app/selection/selection_caches.h"
#include "app/selection/selection_summary.h"
#include "app/selection/window_selection.h"
#include "app/services/perf_trace.h"
#include "app/view/viewport_presentation.h"

namespace zelkor::input_detail {

using namespace gui;

// A double click on a face armed the third click: everything attached to the face.
bool third_click(WindowId window, std::array<std::int32_t, 2> p) {
    AppState& s = app();
    g_input.second_click_armed = false;
    const Point size = backend().double_click_size();
    const std::uint64_t now = shell_tick_ms();
    if (now - g_input.armed_time > backend().double_click_time_ms()) return false;
    if (std::abs(p[0] - g_input.armed_point[0]) > size.x || std::abs(p[1] - g_input.armed_point[1]) > size.y)
        return false;
    const ScreenPick pick = pick_at_screen(p[0], p[1]);
    Mesh& m = active_mesh_of(s);
    if (pick.face < 0 || !m.face_alive(static_cast<std::uint32_t>(pick.face))) return false;
    std::vector<std::uint32_t> faces;
    {
        PhaseTimer t("connected");
        faces = m.connected_faces_by_position(static_cast<std::uint32_t>(pick.face), 1e-5f);
    }
    std::vector<std::uint32_t> edges;
    {
        PhaseTimer t("edges");
        edges = cached_selection_elements_copy(m, faces, true);
        // The edges a click can take, as Select All takes them: a seam (the join of two
        // pieces of one face) or a hidden edge is no edge the user sees.
        std::erase_if(edges, [&](std::uint32_t e) { return !m.is_edge_shown(e); });
    }
    {
        PhaseTimer t("bind");
        set_selection(std::move(faces), std::move(edges));
    }
    g_input.marquee_active = false;
    // Counted as the status line and Entity Info count every selection: faces as the user
    // sees them (a surface once), each distinct edge once.
    const SelectionCounts counts = selection_counts(s, target_faces());
    const std::size_t nf = static_cast<std::size_t>(counts.faces);
    const std::size_t ne = static_cast<std::size_t>(counts.edges);
    char buf[160];
    std::snprintf(buf, sizeof buf, "Selected everything attached: %zu faces, %zu edges", nf, ne);
    s.status_text = buf;
    release();
    backend().invalidate(window);
    return true;
}

void left_double(WindowId window, WPARAM, LPARAM lparam) {
    AppState& s = app();
    const auto client = lparam_point(lparam);
    const auto p = client_to_viewport(client[0], client[1]);
    if (session_double_click(window, p)) return;
    if (chrome_double_click(window, client[0], client[1])) return;
    if (!inside_viewport(p) || s.active_tool_kind != kToolSelect) return;
    const ScreenPick pick = pick_at_screen(p[0], p[1]);
    if (pick.node) {
        if (pick.node != s.open_node) open_container_node(s, const_cast<SceneNode*>(pick.node));
        backend().invalidate(window);
        return;
    }
    Mesh& m = active_mesh_of(s);
    if (pick.face < 0 || !m.face_alive(static_cast<std::uint32_t>(pick.face))) return;
    const std::uint32_t face = static_cast<std::uint32_t>(pick.face);
    std::vector<std::uint32_t> faces = m.surface_faces(face, false, 0.999f);
    if (faces.empty()) faces.push_back(face);
    std::vector<std::uint32_t> edges;
    const auto& records = m.edges();
    for (std::uint32_t f : faces)
        for (std::uint32_t e : m.face_edges(f))
            if (e < records.size() && !records[e].soft && !records[e].seam) edges.push_back(e);
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    set_selection(std::move(faces), std::move(edges));
    const std::size_t ne = static_cast<std::size_t>(selection_counts(s, target_faces()).edges);
    g_input.second_click_armed = true;
    g_input.armed_time = shell_tick_ms();
    g_input.armed_point = p;
    char buf[160];
    std::snprintf(buf, sizeof buf, "Face and %zu edges selected. Click again to select everything attached.", ne);
    s.status_text = buf;
    backend().invalidate(window);
}

}  // namespace zelkor::input_detail
