// What the registry rows of the board, tidy, clean-up and quick node commands need: the
// checks each branch makes before its handler (in order, each with its refusal text), how
// --out reaches it, and the entry that hands the typed options to cmd_<name>. The bindings
// list them per command word, so a row takes its three fields from one place.
#pragma once

#include <span>
#include <string_view>

#include "cli/command_registry.h"
#include "cli/commands/tidy_commands.h"

namespace zelkor {

struct RowBinding {
    std::string_view words;  // as the row spells them
    OutForm out = OutForm::kPath;
    std::span<const CommandCheck> checks;
    CommandHandler handler = nullptr;
};

// One binding per command word of these commands, in usage order.
std::span<const RowBinding> joinery_tidy_row_bindings();

// What the entries hand their handlers, as pure functions of the scanned options.
// deform: kind, amount, clamp (off with --no-clamp) and faces; axis, up, origin and extent
// only when given.
DeformRequest deform_request(const CliOptions& o);
// push-face: --thickness when given, else a 17.5 mm board (0.0175 m).
float push_face_thickness(const CliOptions& o);
// quick-rotate: --angle when given, else 90 degrees.
float quick_rotate_degrees(const CliOptions& o);

int run_deform(const CliOptions& o);
int run_deep_unhide(const CliOptions& o);
int run_push_face(const CliOptions& o);
int run_remove_lines(const CliOptions& o);
int run_replace_component(const CliOptions& o);
int run_replace_material(const CliOptions& o);
int run_reset_axis(const CliOptions& o);
int run_panel_emit(const CliOptions& o);
int run_panel_groove(const CliOptions& o);
int run_panel_rabbet(const CliOptions& o);
int run_panel_rabbet_pair(const CliOptions& o);
int run_panel_tenon(const CliOptions& o);  // panel-tenon and panel-mortise
int run_panel_dowels(const CliOptions& o);
int run_wex_delete_tagged(const CliOptions& o);
int run_wex_explode(const CliOptions& o);
int run_wex_isolate(const CliOptions& o);
int run_wex_purge(const CliOptions& o);
int run_wex_rename(const CliOptions& o);
int run_explode_all(const CliOptions& o);
int run_loose_to_groups(const CliOptions& o);
int run_quick_rotate(const CliOptions& o);
int run_quick_tags(const CliOptions& o);
int run_toggle_tags(const CliOptions& o);

}  // namespace zelkor
