/*
 * Erases all guides of the edited mesh or all dimensions of the root mesh through one shared
 * template, which differs only in the command type and texts. An empty mesh gets a message and no
 * command, so no empty undo step is made.
 */
#include "app/actions/clear_annotations.h"

#include <cstdio>
#include <memory>

#include "app/app_state.h"
#include "app/actions/interactive_ops.h"
#include "app/document/run_command.h"
#include "core/commands/annotation_commands.h"

namespace zelkor {

namespace {

template <typename ClearCommand>
void clear_annotations(Mesh& mesh, std::size_t present, const char* none_text, const char* done_format) {
    AppState& s = app();
    if (present == 0) {
        s.status_text = none_text;
        return;
    }
    // The cast holds because the command passed in is of this very type. The count is read from
    // what the command saved while running; a null return is reported as 0.
    auto* c = static_cast<ClearCommand*>(run_command(std::make_unique<ClearCommand>(&mesh)));
    // Rebuilt after the command so that the snapping index matches the mesh without the erased
    // items.
    rebuild_inference_with_index(s.inference, active_mesh(s));
    s.scene_dirty = true;
    char buf[96];
    std::snprintf(buf, sizeof buf, done_format, c ? static_cast<int>(c->saved.size()) : 0);
    s.status_text = buf;
}

}  // namespace

void do_clear_guides() {
    Mesh& mesh = active_mesh(app());
    clear_annotations<ClearGuidesCommand>(mesh, mesh.guides().size(), "There are no guides to erase.",
                                          "Cleared %d guide(s) (Ctrl+Z undoes)");
}

void do_clear_dimensions() {
    Mesh& mesh = *app().root_mesh;
    clear_annotations<ClearDimensionsCommand>(mesh, mesh.dimensions().size(), "Nothing selected to erase.",
                                              "Cleared %d dimension(s) (Ctrl+Z undoes)");
}

}  // namespace zelkor
