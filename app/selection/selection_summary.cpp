/*
 * Turns the current selection into the status line's sentence, at once or in a later message when
 * the lists are long. For a small selection update_selection_summary calls selection_summary_text,
 * which takes its numbers from selection_counts and adds an area, a length or a node name. A large
 * one shows only kCountingSelection and sets summary_pending; post_owed_selection_summary then
 * posts a message, and finish_owed_selection_summary does the counting. The flags summary_pending
 * and summary_posted carry the state between these calls.
 */
#include "app/selection/selection_summary.h"

#include <algorithm>
#include <string_view>

#include "app/app_state.h"
#include "app/services/status_texts.h"
#include "app/document/run_command.h"
#include "app/selection/node_names.h"
#include "app/services/perf_trace.h"
#include "app/selection/selection_caches.h"
#include "app/selection/window_selection.h"
#include "app/services/shell_state.h"
#include "core/foundation/units.h"
#include "core/mesh/caches.h"
#include "core/solid/document_inspection.h"
#include "tools/select_tool.h"

namespace zelkor {

namespace {

SelectionResultCache<std::uint64_t>& surface_counts() {
    static SelectionResultCache<std::uint64_t> cache;
    return cache;
}

SelectionResultCache<float>& selection_areas() {
    static SelectionResultCache<float> cache;
    return cache;
}

// Shared by the edge count and the length sum, so the mask built for one serves the other.
EdgeMaskCache& summary_edge_masks() {
    static EdgeMaskCache cache;
    return cache;
}

}  // namespace

std::uint64_t cached_surface_count(const Mesh& mesh, const std::vector<std::uint32_t>& faces) {
    // An empty list also goes through the cache: it takes the short-list slot, and a miss counts
    // as a computation.
    return surface_counts().get(mesh, faces, [&] { return faces.empty() ? 0 : mesh.count_surfaces(faces); });
}

float cached_selection_area(const Mesh& mesh, const std::vector<std::uint32_t>& faces) {
    return selection_areas().get(mesh, faces, [&] { return faces.empty() ? 0.0f : mesh.area_of_faces(faces); });
}

std::uint64_t selection_measure_computations() {
    return surface_counts().computations() + selection_areas().computations();
}

SelectionCounts selection_counts(AppState& s, const std::vector<std::uint32_t>& targets,
                                 float* curve_length) {
    Mesh& mesh = active_mesh(s);
    SelectionCounts c;
    {
        const PhaseTimer step("lfaces");
        c.faces = cached_surface_count(mesh, targets);
    }
    {
        const PhaseTimer step("dedges");
        c.edges = s.selected_edges.empty()
                      ? 0
                      : cached_selection_flag_count(summary_edge_masks(), mesh, s.selected_edges);
    }
    c.vertices = s.selected_vertices.size();
    for (const SceneNode* n : s.node_selection)
        if (n) ++(n->kind == SceneNode::ComponentInstance ? c.components : c.groups);
    c.guides = s.selected_guide >= 0 ? 1 : 0;
    std::uint64_t two_point = 0;
    const float length = selected_curves_length(s, &two_point);
    if (curve_length) *curve_length = length;
    const std::uint64_t curve_count = selected_curves(s).size();
    // Open two-point curves are reported as edges and taken out of the curves: 5 curves with 2
    // such add 2 edges and leave 3 curves. The min keeps the unsigned subtraction from wrapping
    // below zero.
    c.edges += two_point;
    c.curves = curve_count - std::min(two_point, curve_count);
    return c;
}

std::string selection_summary_text(AppState& s) {
    Mesh& mesh = active_mesh(s);
    const LengthUnit unit = s.document.length_unit;
    const std::vector<std::uint32_t> targets = target_faces();
    float curve_length = 0.0f;
    const SelectionCounts counts = selection_counts(s, targets, &curve_length);
    const std::uint64_t faces = counts.faces, edges = counts.edges, vertices = counts.vertices,
                        groups = counts.groups, components = counts.components,
                        guides = counts.guides, curves = counts.curves;
    std::string area_text;
    if (!targets.empty()) {
        const PhaseTimer step("area");
        area_text = format_area(cached_selection_area(mesh, targets), unit);
    }
    std::string length_text;
    // A length is given only when nothing but edges and curves is selected; one face, vertex, node
    // or guide leaves it out.
    if (edges + curves != 0 && faces == 0 && vertices == 0 && groups == 0 && components == 0 && guides == 0) {
        double length = curve_length;
        if (!s.selected_edges.empty()) {
            const SharedBytes mask = cached_unique_edge_mask(summary_edge_masks(), mesh, s.selected_edges);
            // Adds only edges whose mask byte is set, so edges sharing both endpoints count once:
            // curves of 2 and two such edges of 3 give 5, not 8.
            for (std::size_t i = 0; i < s.selected_edges.size() && i < mask->size(); ++i)
                if ((*mask)[i]) length += mesh.edge_length(s.selected_edges[i]);
        }
        length_text = format_length_approx(static_cast<float>(length), unit);
    }
    if (guides == 1) {
        const auto& list = mesh.guides();
        // The index is checked against the list before use, and an infinite guide leaves the
        // length text empty.
        if (static_cast<std::size_t>(s.selected_guide) < list.size() && list[s.selected_guide].infinite == 0) {
            const Guide& g = list[static_cast<std::size_t>(s.selected_guide)];
            length_text = format_length_approx(distance(g.a, g.b), unit);
        }
    }
    std::string text = describe_selection(counts, area_text, length_text);
    // The name comes from the first entry, so a null entry ahead of the only node leaves the name
    // out.
    if (groups + components == 1 && faces == 0 && edges == 0 && vertices == 0 && !s.node_selection.empty() &&
        s.node_selection.front())
        text += ": " + node_display_name(s.document, *s.node_selection.front());
    if (s.developer_info && !targets.empty()) text += " · face " + std::to_string(targets.front());
    return text;
}

bool defer_selection_counts_if_large(AppState& s) {
    // Recomputed on each call, so a smaller selection cancels a summary still owed. 12,000 edges
    // and 8,000 faces reach the limit; vertices and curves do not count towards it.
    s.summary_pending =
        s.main_window != 0 && s.selected_edges.size() + s.selected_faces.size() >= kDeferredSummary;
    return s.summary_pending;
}

void update_selection_summary(AppState& s) {
    s.status_text = defer_selection_counts_if_large(s) ? kCountingSelection : selection_summary_text(s);
}

void post_owed_selection_summary(AppState& s) {
    if (!s.summary_pending || s.summary_posted || s.main_window == 0) return;
    // The flag is set only when posting succeeds, so a failed post is tried again on the next
    // call.
    if (backend().post_message(s.main_window, kMsgSelectionCounts, 0, 0)) s.summary_posted = true;
}

void finish_owed_selection_summary(AppState& s) {
    // Cleared even when nothing is owed any more, otherwise a later large selection could not post
    // its message.
    s.summary_posted = false;
    if (!s.summary_pending) return;
    s.summary_pending = false;
    std::string text;
    {
        const PhaseTimer step("counts");
        text = selection_summary_text(s);
    }
    // A newer status written meanwhile stays.
    if (s.status_text == kCountingSelection) s.status_text = std::move(text);
    if (s.main_window != 0) backend().invalidate(s.main_window);
}

}  // namespace zelkor
