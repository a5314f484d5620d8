/*
 * Renames or repositions one section plane through undoable commands. Both commands refuse an
 * empty list first, then ask the same helper which plane is meant, and mark the scene dirty only
 * after their command reports that it was applied.
 */
#include "app/actions/section_collection.h"

#include <memory>
#include <string>

#include "app/actions/section_planes.h"
#include "app/app_state.h"
#include "app/document/run_command.h"
#include "core/commands/scene_commands.h"

namespace zelkor {

// Falls back to index 0 when the cut is off or no plane is active, so the result is a valid index
// only if the list is not empty; callers check that first.
std::int32_t section_action_target() {
    const AppState& s = app();
    if (!s.section_cut_on) return 0;
    const SectionPlane* active = s.document.active_section();
    // The active plane is found by address, so planes with equal names or positions are not
    // confused.
    for (std::size_t i = 0; active && i < s.document.sections.size(); ++i)
        if (&s.document.sections[i] == active) return static_cast<std::int32_t>(i);
    return 0;
}

void do_rename_section() {
    AppState& s = app();
    const auto& planes = s.document.sections;
    if (planes.empty()) {
        s.status_text = "Sections empty \xe2\x80\x94 nothing to rename";
        return;
    }
    const std::int32_t target = section_action_target();
    const std::string base = "Section " + std::to_string(target + 1);
    std::string candidate = base;
    // The target itself is skipped, so a section already called by its base name keeps it.
    auto taken = [&](const std::string& name) {
        for (std::size_t i = 0; i < planes.size(); ++i)
            if (static_cast<std::int32_t>(i) != target && planes[i].name == name) return true;
        return false;
    };
    // For target 2 the tries run "Section 3", "Section 3_2", "Section 3_3". The list is finite, so
    // a free name is reached.
    for (std::uint64_t counter = 2; taken(candidate); ++counter) candidate = base + "_" + std::to_string(counter);
    auto* cmd = static_cast<RenameSectionCommand*>(
        run_command(s, std::make_unique<RenameSectionCommand>(&s.document, target, candidate)));
    if (!cmd || !cmd->applied) {
        s.status_text = "Rename section failed";
        return;
    }
    s.scene_dirty = true;
    s.status_text = "Section renamed to " + candidate + ".";
}

void do_update_section() {
    AppState& s = app();
    if (s.document.sections.empty()) {
        s.status_text = "Sections empty \xe2\x80\x94 nothing to update";
        return;
    }
    const std::int32_t target = section_action_target();
    const float y = model_mid_y();
    auto* cmd = static_cast<UpdateSectionCommand*>(run_command(
        s, std::make_unique<UpdateSectionCommand>(&s.document, target, Vec3{0.0f, y, 0.0f}, Vec3{0.0f, 1.0f, 0.0f})));
    if (!cmd || !cmd->applied) {
        s.status_text = "Update section plane failed";
        return;
    }
    s.scene_dirty = true;
    s.status_text = s.document.sections[static_cast<std::size_t>(target)].name + " updated.";
}

}  // namespace zelkor
