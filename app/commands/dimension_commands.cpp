// The Tools menu's automatic dimensions: the target faces' extents along X or Y in packed
// rows, added as one undo step, and the re-anchoring of every associative dimension. With
// nothing selected every face is measured, and a whole model of more than 200 spans is
// refused after a count, before any dimension is made.
#include <cstdio>

#include "app/app_state.h"
#include "app/view/view_camera.h"
#include "app/commands/building_commands.h"
#include "app/commands/building_internal.h"
#include "app/commands/site_board_internal.h"
#include "app/document/run_command.h"
#include "app/dialogs/shell_messages.h"
#include "core/document/dimension_builders.h"

namespace zelkor {

using namespace command_detail;

namespace {

constexpr std::size_t kWholeModelSpanLimit = 200;

}  // namespace

void do_auto_dimension(Vec3 measure_dir) {
    AppState& s = app();
    if (refused_while_group_open(app(), "Auto-dimension")) return;
    Mesh& mesh = *s.root_mesh;
    std::vector<std::uint32_t> faces = target_faces();
    const bool nothing_selected = faces.empty();
    if (nothing_selected) faces = mesh.alive_faces();

    update_camera_from_orbit();
    DimensionGenerator options;
    options.measure_dir = measure_dir;
    options.view_dir = normalize(s.view_camera.target - s.view_camera.eye);
    options.offset = 1.0f;
    options.pitch = 0.6f;
    options.row_gap = 0.1f;
    options.min_extent = 0.01f;
    options.extension_gap = 0.05f;
    options.extension_overshoot = 0.15f;
    options.end_mark = 0;
    options.overall = true;

    const auto nothing_to_measure = [&](const std::string& error) {
        s.status_text =
            "Auto-dimension: " + (error.empty() ? std::string("nothing to measure") : error);
    };
    if (nothing_selected) {
        // Counted first: the whole model's spans are only made when there are few enough.
        const AutoDimensionCount count = count_auto_dimensions(mesh, faces, options);
        if (count.dimensions == 0) {
            nothing_to_measure(count.error);
            return;
        }
        if (count.dimensions > kWholeModelSpanLimit) {
            char buf[320];
            std::snprintf(
                buf, sizeof buf,
                "Auto-dimension: %zu spans over the whole model \u2014 too many to read. Select "
                "the faces to "
                "dimension first (nothing selected = every face, and this model has %zu).",
                count.dimensions, faces.size());
            set_status_bounded(buf, 224);
            return;
        }
    }
    const AutoDimensionResult result = generate_auto_dimensions(mesh, faces, options);
    if (result.dimensions.empty()) {
        nothing_to_measure(result.error);
        return;
    }
    const std::uint64_t stamp = s.history.stamp();
    // One group, closed by a scope guard inside, so one Undo takes every span away.
    record_dimensions(mesh, s.history, result.dimensions, "Auto Dimension");
    note_history_change(s, stamp);
    refresh_edited_view(app());
    char buf[128];
    std::snprintf(buf, sizeof buf, "Auto-dimensioned %zu span(s) on %d row(s) (Ctrl+Z undoes)",
                  result.dimensions.size(), result.rows);
    s.status_text = buf;
}

void do_update_dimensions() {
    AppState& s = app();
    const std::uint64_t moved = reanchor_dimensions(*s.root_mesh);
    if (moved == 0) {
        s.status_text = "Every dimension already matches the model.";
        return;
    }
    s.scene_dirty = true;
    char buf[96];
    std::snprintf(buf, sizeof buf, "Updated %zu dimension(s) to the model.",
                  static_cast<std::size_t>(moved));
    s.status_text = buf;
}

}  // namespace zelkor
