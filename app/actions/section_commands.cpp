/*
 * Changes the document's section planes and cuts the root mesh with the active one. Each change
 * goes through run_command, and the command it hands back tells whether the edit took place and
 * supplies the numbers for the status text. Deleting and cutting both ask active_section_if_cut
 * for their plane, so they depend on the section cut switch as well as on the plane's active flag.
 * The cuts compare the history stamp before and after the command to decide what becomes of the
 * selection.
 */
#include "app/selection/edit_selection.h"
#include "app/actions/section_commands.h"

#include <cstdio>
#include <memory>
#include <string>

#include "app/actions/section_planes.h"
#include "app/app_state.h"
#include "app/selection/inference_refresh.h"
#include "app/document/run_command.h"
#include "app/selection/window_selection.h"
#include "app/services/gui_services.h"
#include "core/commands/face_transform_commands.h"
#include "core/commands/scene_commands.h"
#include "core/edit/plane_cuts.h"

namespace zelkor {

void do_activate_section() {
    AppState& s = app();
    const std::int32_t index = s.selected_section;
    // The sign test comes first, so the cast to size_t does not see a negative number. With two
    // planes an index of 2 is already stale.
    if (index < 0 || static_cast<std::size_t>(index) >= s.document.sections.size()) {
        s.selected_section = -1;
        return;
    }
    run_command(s, std::make_unique<SetSectionActiveCommand>(&s.document, index, true));
    // Set before the text below is built, because section_cut_state_text answers OFF while this
    // flag is false.
    s.section_cut_on = true;
    // do_toggle_section_cut reads this index to bring the same plane back when the cut is switched
    // on again.
    s.last_active_section = index;
    s.status_text = "Section " + section_cut_state_text();
    s.scene_dirty = true;
}

// The result points into the document's own plane list, so it should not be kept across a change
// to that list.
const SectionPlane* active_section_if_cut() {
    const AppState& s = app();
    return s.section_cut_on ? s.document.active_section() : nullptr;
}

void do_delete_section() {
    AppState& s = app();
    auto& planes = s.document.sections;
    if (planes.empty()) {
        s.status_text = "Sections empty \xe2\x80\x94 nothing to delete";
        return;
    }
    std::int32_t index = 0;
    if (const SectionPlane* active = active_section_if_cut())
        index = static_cast<std::int32_t>(active - planes.data());
    auto* cmd =
        static_cast<DeleteSectionCommand*>(run_command(s, std::make_unique<DeleteSectionCommand>(&s.document, index)));
    // A null command and one that did not execute count alike as failure, and the cut switch and
    // scene are left as they were.
    if (!cmd || !cmd->executed) {
        s.status_text = "Delete section failed";
        return;
    }
    // With the last plane gone the cut is switched off too, which also keeps the sentence about
    // the next cutting plane out of the text below.
    if (planes.empty()) s.section_cut_on = false;
    s.scene_dirty = true;
    s.status_text = "Section plane deleted.";
    if (s.section_cut_on)
        s.status_text = end_sentence(s.status_text) + " Now cutting: " + section_cut_state_text() + ".";
}

void cut_at_active_section(bool cap) {
    AppState& s = app();
    const SectionPlane* plane = active_section_if_cut();
    if (!plane) {
        s.status_text = s.section_cut_on
                            ? "No active section plane \xe2\x80\x94 place one first (Tools \xe2\x96\xb8 Section Plane)"
                            : "Sections are off \xe2\x80\x94 turn them on, then place or activate a plane";
        return;
    }
    // Without a root mesh the call ends silently, with the old status text still showing.
    if (!s.root_mesh) return;
    Mesh& mesh = *s.root_mesh;
    // Counted before the command runs, since the messages compare the model before and after the
    // edit.
    const std::uint64_t faces_before = mesh.count_alive_faces();
    const std::uint64_t naked_before = mesh.naked_edge_count();
    const std::uint64_t stamp = s.history.stamp();
    char buf[300];
    if (cap) {
        auto* cmd = static_cast<SliceCapCommand*>(
            run_command(s, std::make_unique<SliceCapCommand>(&mesh, plane->point, plane->normal, plane->normal)));
        if (cmd && cmd->capped > 0) {
            // The casts match the counts to %zu whatever integer types they have, and the size
            // argument cuts a text too long for the buffer instead of overrunning it.
            std::snprintf(buf, sizeof buf,
                          "Cap at section \xc2\xb7 %zu cap face(s) over %zu loop(s)%s | naked edges %zu \xe2\x86\x92 %zu",
                          static_cast<std::size_t>(cmd->capped), static_cast<std::size_t>(cmd->loops),
                          cmd->reversed ? " \xc2\xb7 winding flipped to face outward" : "",
                          static_cast<std::size_t>(naked_before), static_cast<std::size_t>(mesh.naked_edge_count()));
            s.status_text = buf;
        } else {
            s.status_text = "Cap at section: nothing to cap \xe2\x80\x94 no boundary loop lies in that plane";
        }
    } else {
        auto* cmd = static_cast<SplitMeshByPlaneCommand*>(
            run_command(s, std::make_unique<SplitMeshByPlaneCommand>(&mesh, plane->point, plane->normal)));
        // A successful result may still have split no face, so the count is tested too before a
        // cut is reported.
        if (cmd && cmd->result.ok && cmd->result.faces_split > 0) {
            std::snprintf(buf, sizeof buf,
                          "Split at section \xc2\xb7 %zu face(s) cut \xc2\xb7 %zu seam vertex/vertices, %zu shared | faces "
                          "%zu \xe2\x86\x92 %zu \xc2\xb7 both halves kept \xc2\xb7 Ctrl+Z undoes",
                          static_cast<std::size_t>(cmd->result.faces_split),
                          static_cast<std::size_t>(cmd->result.seam_vertices_created),
                          static_cast<std::size_t>(cmd->result.seam_vertices_reused),
                          static_cast<std::size_t>(faces_before), static_cast<std::size_t>(mesh.count_alive_faces()));
            s.status_text = buf;
        } else {
            s.status_text = "Split at section: the plane misses the model \xe2\x80\x94 nothing cut";
        }
    }
    // The faces cut or capped are new ones: nothing of the old selection is left selected.
    if (s.history.stamp() != stamp)
        select_after_edit(s);
    else
        s.selected_faces.clear();
    refresh_active_inference(s);
    s.scene_dirty = true;
}

}  // namespace zelkor
