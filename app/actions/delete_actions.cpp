/*
 * Turns the window's selection into erase commands, in a fixed order: a section plane first, then
 * a lone guide, then faces, edges, groups or instances, and curves inside one command group.
 * do_delete_selection copies the selection before the first edit, because the steps clear the live
 * lists as they go. Its result tells delete_key whether the key press is used up. Faces go through
 * one helper that reports its own status line, and erase_selected_faces offers that helper by
 * itself under the caller's verb.
 */
#include "app/actions/delete_actions.h"

#include <algorithm>
#include <memory>

#include "app/actions/clear_annotations.h"
#include "app/app_state.h"
#include "app/document/recorded_command.h"
#include "app/selection/inference_refresh.h"
#include "app/selection/selection_summary.h"
#include "app/selection/window_selection.h"
#include "core/commands/annotation_commands.h"
#include "core/commands/curve_commands.h"
#include "core/commands/erase_commands.h"
#include "core/commands/history.h"
#include "core/commands/scene_commands.h"
#include "core/commands/tree_edits.h"

namespace zelkor {

namespace {

// Erases FACES from the edited mesh with the soft and seam edges inside them (the joins of a
// surface, which no face is left on): the command, or null when it could not run.
EraseFacesCommand* erase_faces_and_joins(AppState& s, const std::vector<std::uint32_t>& faces) {
    return run_recorded<EraseFacesCommand, &EraseFacesCommand::applied>(
        s, &active_mesh(s), std::vector<std::uint32_t>(faces), true);
}

// The erase of faces with its status line; the command when it erased something.
EraseFacesCommand* erase_faces_reported(const std::vector<std::uint32_t>& faces,
                                        const std::string& verb) {
    AppState& s = app();
    auto* c = erase_faces_and_joins(s, faces);
    // A command that ran but applied nothing counts as a refusal, so callers need only test for
    // null. The selection is kept in that case.
    if (!c || !c->applied) {
        s.status_text = printed("%s: no face selected (Select tool, then %s)", verb.c_str(),
                                verb == "Cut" ? "Ctrl+X" : "Delete");
        return nullptr;
    }
    // The selection still names the erased faces by index, so it is cleared before anything can
    // use it, and inference is rebuilt on the changed mesh.
    clear_face_selection(s);
    refresh_active_inference(s);
    s.status_text = printed("%s %zu face(s) (Ctrl+Z undoes)", verb.c_str(), c->faces.size());
    return c;
}

}  // namespace

bool erase_selected_faces(const std::vector<std::uint32_t>& faces, const std::string& verb) {
    return erase_faces_reported(faces, verb) != nullptr;
}

bool do_delete_selection() {
    AppState& s = app();
    Document& doc = s.document;
    // An index past the end of the list is dropped here, so the key press goes on to the rest of
    // the selection.
    if (s.selected_section < 0 || static_cast<std::size_t>(s.selected_section) >= doc.sections.size())
        s.selected_section = -1;
    // A selected section plane wins over everything else.
    if (s.selected_section >= 0) {
        const std::int32_t index = s.selected_section;
        // Read before the command runs, since afterwards the index may name another plane or none.
        const bool was_active = doc.sections[static_cast<std::size_t>(index)].active;
        run_recorded<DeleteSectionCommand, &DeleteSectionCommand::executed>(s, &doc, index);
        s.selected_section = -1;
        // Erasing an inactive plane leaves the cut switch alone while other planes remain.
        // Otherwise the cut stays on only if a remaining plane is active; an empty list gives
        // false and turns it off.
        if (was_active || doc.sections.empty())
            s.section_cut_on = std::any_of(doc.sections.begin(), doc.sections.end(),
                                              [](const SectionPlane& p) { return p.active; });
        s.status_text = "Section plane erased.";
        s.scene_dirty = true;
        return true;
    }
    Mesh& mesh = active_mesh(s);
    const std::vector<std::uint32_t> faces = target_faces();
    const std::vector<std::uint32_t> edges = s.selected_edges;
    const std::vector<std::uint64_t> curves = selected_curves(s);
    const std::vector<SceneNode*> nodes = selected_nodes(s);
    // The lone guide: only when nothing else is selected.
    if (s.selected_guide >= 0 && static_cast<std::size_t>(s.selected_guide) < mesh.guides().size() &&
        faces.empty() && edges.empty() && nodes.empty() && curves.empty()) {
        run_recorded<EraseGuideCommand, &EraseGuideCommand::erased>(s, &mesh,
                                                                    static_cast<std::uint64_t>(s.selected_guide));
        s.selected_guide = -1;
        refresh_active_inference(s);
        s.scene_dirty = true;
        s.status_text = "Erased 1 guide. Ctrl+Z undoes.";
        return true;
    }
    std::vector<SceneNode*> parts;
    std::size_t locked = 0;
    for (SceneNode* n : nodes) {
        // Nodes of other kinds are passed over without being counted, so a selection of only those
        // ends as nothing selected.
        if (n->kind != SceneNode::Group && n->kind != SceneNode::ComponentInstance) continue;
        if (n->locked)
            ++locked;
        else
            parts.push_back(n);
    }
    if (faces.empty() && edges.empty() && parts.empty() && curves.empty()) {
        // False lets delete_key go on to its fallbacks. A locked group returns true instead, so
        // that pressing Delete on it does not clear the guides or dimensions.
        if (locked == 0) return false;
        s.status_text = "Delete — the selected group is locked; unlock it first (right-click ▸ Unlock)";
        return true;
    }
    // The counts are of what the steps erase, faces as the user sees them (a surface once):
    // the selection's own lists may name an edge twice, or one the faces took with them.
    std::size_t erased_faces = 0, erased_edges = 0, erased_parts = 0, erased_curves = 0;
    {
        // The scope spans all the erases below, which makes them one undo step; it closes before
        // the selection is cleared and the status written.
        CommandGroupScope group(s.history, "Delete");
        if (!faces.empty()) {
            std::vector<std::uint32_t> alive = faces;
            // Surfaces are counted while the faces still exist, and dead indices are left out
            // first. The count is used only if the erase succeeds.
            std::erase_if(alive, [&](std::uint32_t f) { return !mesh.face_alive(f); });
            const std::size_t surfaces =
                static_cast<std::size_t>(cached_surface_count(mesh, alive));
            if (const EraseFacesCommand* c = erase_faces_reported(faces, "Deleted")) {
                erased_faces = surfaces;
                // A selected soft edge inside the erased surface went with its faces.
                std::vector<std::uint32_t> joined = c->joined_edges, selected = edges;
                // Sorted for the binary search, with duplicates removed so that an edge counts
                // once. With joined edges 4 and 7 and selected edges 7, 7 and 9, this adds 1 for
                // edge 7; edge 9 is left to the edge command.
                std::sort(joined.begin(), joined.end());
                std::sort(selected.begin(), selected.end());
                selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
                for (std::uint32_t e : selected)
                    erased_edges += std::binary_search(joined.begin(), joined.end(), e) ? 1 : 0;
            }
        }
        // Runs after the faces, so edges that went with them were already counted above and the
        // command's own removals are added to that number.
        if (!edges.empty()) {
            auto* c = static_cast<DeleteEdgesCommand*>(run_command(
                s, std::make_unique<DeleteEdgesCommand>(&mesh, std::vector<std::uint32_t>(edges),
                                                        !faces.empty(), "Delete Edges")));
            if (c) erased_edges += static_cast<std::size_t>(c->removed);
            clear_element_selection(s);
        }
        // A part may have left the document with a group deleted earlier in this loop, so
        // membership is checked before each command and a missing part is not counted.
        for (SceneNode* part : parts)
            if (doc.contains_node(part)) {
                const auto* c =
                    run_recorded<DeleteNodeCommand, &DeleteNodeCommand::executed>(s, &doc, part);
                erased_parts += c && c->executed ? 1 : 0;
            }
        for (std::uint64_t curve : curves) {
            const auto* c =
                run_recorded<EraseCurveCommand, &EraseCurveCommand::erased>(s, &mesh, curve);
            erased_curves += c && c->erased ? 1 : 0;
        }
    }
    clear_selection();
    refresh_active_inference(s);
    s.scene_dirty = true;
    // Replaces the line the face helper wrote. The wording follows what was selected, while the
    // numbers are what was erased, so a count can be 0.
    if (faces.empty() && edges.empty() && parts.empty())
        s.status_text = printed("Erased %zu line(s) or curve(s). Ctrl+Z undoes.", erased_curves);
    else if (curves.empty())
        s.status_text = printed("Erased %zu face(s), %zu edge(s) and %zu group(s) or component(s).",
                                erased_faces, erased_edges, erased_parts);
    else
        s.status_text = printed(
            "Erased %zu face(s), %zu edge(s), %zu line(s) or curve(s) and %zu group(s) or "
            "component(s).",
            erased_faces, erased_edges, erased_curves, erased_parts);
    if (locked != 0) s.status_text += " Locked groups were kept.";
    return true;
}

void delete_key() {
    AppState& s = app();
    // Later steps run only when nothing was deleted or refused. Selected points stop the key with
    // a message, so guides and dimensions are not cleared by a failed attempt to erase a point.
    if (do_delete_selection()) return;
    if (!s.selected_vertices.empty()) {
        s.status_text = "A point cannot be erased on its own. Select an edge or a face.";
        return;
    }
    // Looks at the root mesh, not the edited one. Dimensions are reached only when it holds no
    // guides.
    if (s.root_mesh && !s.root_mesh->guides().empty())
        do_clear_guides();
    else
        do_clear_dimensions();
}

}  // namespace zelkor
