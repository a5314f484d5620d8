// The row pieces of the board, tidy, clean-up and quick node commands: required-flag checks
// and the entries that turn the option record into each handler's arguments (board B's
// defaults, the groove purpose, the centred tenon, the default push thickness and turn).
#include "cli/commands/joinery_tidy_rows.h"

#include "cli/commands/document_rows.h"
#include "cli/commands/panel_joinery_commands.h"
#include "cli/commands/tidy_commands.h"
#include "cli/commands/wex_console_commands.h"

namespace zelkor {
namespace {

// Used only when --thickness was not given. The value is in metres, so 0.0175 stands for 17.5 mm.
constexpr float kBoardThickness = 0.0175f;  // a 17.5 mm sheet
constexpr float kQuickTurnDegrees = 90.0f;

// Builds one required-flag check from a test and its refusal text. The lambda captures nothing, so
// test_expr can read only its parameter o and names of namespace scope. It must therefore be
// written in terms of o, as in o.out_given. The helper macros are undefined again after the
// tables.
#define ZELKOR_REQUIRE(test_expr, text)                                                  \
    CommandCheck {                                                                       \
        CommandCheck::Kind::kRequire, [](const CliOptions& o) { return test_expr; }, text \
    }
// WORD has to be a string literal, because the refusal text is made by joining adjacent literals:
// "deform" gives "deform requires --out".
#define ZELKOR_REQUIRE_OUT(word) ZELKOR_REQUIRE(o.out_given, word " requires --out")
// Name and output are tested together, so a command lacking either one gets the same full line,
// for example "remove-lines requires --name A[,B...] and --out". An empty --name counts as
// missing.
#define ZELKOR_REQUIRE_NAME_OUT(word, names)                   \
    ZELKOR_REQUIRE(!o.name.empty() && o.out_given,             \
                   word " requires --name " names " and --out")

// The checks are made in this order, so a deform with neither --kind nor --amount is refused for
// the kind. Axis, up, origin and extent have no check here because deform_request treats them as
// optional.
constexpr CommandCheck kDeformChecks[] = {ZELKOR_REQUIRE(o.kind_given, "deform requires --kind"),
                                          ZELKOR_REQUIRE(o.amount_given,
                                                         "deform requires --amount"),
                                          ZELKOR_REQUIRE_OUT("deform")};
constexpr CommandCheck kDeepUnhideChecks[] = {ZELKOR_REQUIRE_OUT("deep-unhide")};
// Neither --faces nor --thickness is demanded: the face list is handed on as scanned and the
// thickness has a default.
constexpr CommandCheck kPushFaceChecks[] = {ZELKOR_REQUIRE_OUT("push-face")};
constexpr CommandCheck kRemoveLinesChecks[] = {ZELKOR_REQUIRE_NAME_OUT("remove-lines", "A[,B...]")};
constexpr CommandCheck kReplaceComponentChecks[] = {
    ZELKOR_REQUIRE_NAME_OUT("replace-component", "OLD,TARGET")};
constexpr CommandCheck kReplaceMaterialChecks[] = {
    ZELKOR_REQUIRE_NAME_OUT("replace-material", "FROM,TO")};
constexpr CommandCheck kResetAxisChecks[] = {ZELKOR_REQUIRE_NAME_OUT("reset-axis", "A[,B...]")};
// Only --out is required, although run_wex_delete_tagged also passes the name on. An empty name is
// therefore a possible input of cmd_wex_delete_tagged.
constexpr CommandCheck kWexDeleteTaggedChecks[] = {ZELKOR_REQUIRE_OUT("wex-delete-tagged")};
constexpr CommandCheck kWexExplodeChecks[] = {ZELKOR_REQUIRE_NAME_OUT("wex-explode", "A[,B...]")};
constexpr CommandCheck kWexIsolateChecks[] = {ZELKOR_REQUIRE_NAME_OUT("wex-isolate", "A[,B...]")};
constexpr CommandCheck kWexPurgeChecks[] = {ZELKOR_REQUIRE_OUT("wex-purge")};
// The check asks only for a non-empty name. Whether it is one of the listed words is not tested at
// this point.
constexpr CommandCheck kWexRenameChecks[] = {ZELKOR_REQUIRE_NAME_OUT("wex-rename", "lv0|abf|oc")};
constexpr CommandCheck kExplodeAllChecks[] = {ZELKOR_REQUIRE_NAME_OUT("explode-all", "A[,B...]")};
constexpr CommandCheck kLooseToGroupsChecks[] = {ZELKOR_REQUIRE_OUT("loose-to-groups")};
constexpr CommandCheck kQuickRotateChecks[] = {ZELKOR_REQUIRE_NAME_OUT("quick-rotate", "A[,B...]")};
constexpr CommandCheck kQuickTagsChecks[] = {ZELKOR_REQUIRE_OUT("quick-tags")};
constexpr CommandCheck kToggleTagsChecks[] = {ZELKOR_REQUIRE_OUT("toggle-tags")};

#undef ZELKOR_REQUIRE_NAME_OUT
#undef ZELKOR_REQUIRE_OUT
#undef ZELKOR_REQUIRE

// A row marked kSaved has a check on --out in its list, and its entry then reads o.out directly.
// Rows marked kMaybeSaved have no checks and their entries go through optional_out instead. Moving
// a row from one form to the other means changing its check list and its entry as well.
constexpr OutForm kSaved = OutForm::kPath;
constexpr OutForm kMaybeSaved = OutForm::kOptionalPath;

// Each checks field is a span over one of the arrays above; they have static storage, so the spans
// stay valid for the whole run. An empty {} means no required flags. "panel-tenon|panel-mortise"
// is one row for two command words, and its entry tells them apart by o.command.
constexpr RowBinding kBindings[] = {
    {"reset-axis", kSaved, kResetAxisChecks, run_reset_axis},
    {"wex-rename", kSaved, kWexRenameChecks, run_wex_rename},
    {"wex-purge", kSaved, kWexPurgeChecks, run_wex_purge},
    {"wex-delete-tagged", kSaved, kWexDeleteTaggedChecks, run_wex_delete_tagged},
    {"quick-tags", kSaved, kQuickTagsChecks, run_quick_tags},
    {"replace-component", kSaved, kReplaceComponentChecks, run_replace_component},
    {"replace-material", kSaved, kReplaceMaterialChecks, run_replace_material},
    {"wex-isolate", kSaved, kWexIsolateChecks, run_wex_isolate},
    {"toggle-tags", kSaved, kToggleTagsChecks, run_toggle_tags},
    {"deep-unhide", kSaved, kDeepUnhideChecks, run_deep_unhide},
    {"explode-all", kSaved, kExplodeAllChecks, run_explode_all},
    {"wex-explode", kSaved, kWexExplodeChecks, run_wex_explode},
    {"remove-lines", kSaved, kRemoveLinesChecks, run_remove_lines},
    {"loose-to-groups", kSaved, kLooseToGroupsChecks, run_loose_to_groups},
    {"quick-rotate", kSaved, kQuickRotateChecks, run_quick_rotate},
    {"push-face", kSaved, kPushFaceChecks, run_push_face},
    {"deform", kSaved, kDeformChecks, run_deform},
    {"panel-emit", kMaybeSaved, {}, run_panel_emit},
    {"panel-groove", kMaybeSaved, {}, run_panel_groove},
    {"panel-rabbet", kMaybeSaved, {}, run_panel_rabbet},
    {"panel-rabbet-pair", kMaybeSaved, {}, run_panel_rabbet_pair},
    {"panel-tenon|panel-mortise", kMaybeSaved, {}, run_panel_tenon},
    {"panel-dowels", kMaybeSaved, {}, run_panel_dowels},
};

// Board A is the one board that all the panel entries share; only the rabbet pair asks for a
// second one, through panel_b_box.
PanelBox box_a(const CliOptions& o) {
    return o.panel_a.to_panel_box();
}

PanelOptions cut_options(const CliOptions& o) {
    return panel_options(o.panel_cut);
}

}  // namespace

// The returned span views the static table, so callers own nothing and may keep it.
std::span<const RowBinding> joinery_tidy_row_bindings() {
    return kBindings;
}

// Kind and amount are copied without a look at their given flags, since kDeformChecks has already
// refused a command that lacks them. A caller that skips those checks gets whatever the option
// record holds.
DeformRequest deform_request(const CliOptions& o) {
    DeformRequest request;
    request.kind = o.kind;
    request.amount = o.amount;
    request.clamp = !o.no_clamp;
    request.faces = o.faces;
    // The four optional fields are decided by their given flags and not by their values, so a
    // typed origin of 0,0,0 is still passed on as given. A field that was not typed keeps the
    // state DeformRequest starts with.
    if (o.deform_axis_given) request.axis = o.deform_axis;
    if (o.up_given) request.up = o.up;
    if (o.origin_given) request.origin = o.origin;
    if (o.extent_given) request.extent = o.extent;
    return request;
}
float push_face_thickness(const CliOptions& o) {
    // The flag decides, not the number: --thickness 0 yields 0 and not 0.0175, and a negative
    // thickness passes through unchanged.
    return o.thickness_given ? o.thickness : kBoardThickness;
}
float quick_rotate_degrees(const CliOptions& o) {
    // As with the thickness, a typed --angle 0 stays 0; only a missing --angle becomes 90.
    return o.angle_given ? o.turn_angle : kQuickTurnDegrees;
}
int run_deform(const CliOptions& o) {
    return cmd_deform(in_path(o), o.out, deform_request(o));
}
int run_deep_unhide(const CliOptions& o) {
    return cmd_deep_unhide(in_path(o), o.out);
}
int run_push_face(const CliOptions& o) {
    return cmd_push_face(in_path(o), o.out, o.faces, push_face_thickness(o));
}
int run_remove_lines(const CliOptions& o) {
    // The comma-separated list travels as one string; splitting "A,B" into names is left to the
    // command.
    return cmd_remove_lines(in_path(o), o.out, o.name);
}
int run_replace_component(const CliOptions& o) {
    // The "OLD,TARGET" pair is likewise passed unsplit, so the order of the two names matters to
    // the command and is not looked at here.
    return cmd_replace_component(in_path(o), o.out, o.name);
}
int run_replace_material(const CliOptions& o) {
    return cmd_replace_material(in_path(o), o.out, o.name);
}
int run_reset_axis(const CliOptions& o) {
    return cmd_reset_axis(in_path(o), o.out, o.name);
}
int run_panel_emit(const CliOptions& o) {
    return cmd_panel_emit(in_path(o), optional_out(o), box_a(o), cut_options(o));
}
int run_panel_groove(const CliOptions& o) {
    return cmd_panel_groove(in_path(o), optional_out(o), box_a(o), groove_request(o),
                            cut_options(o));
}
int run_panel_rabbet(const CliOptions& o) {
    return cmd_panel_rabbet(in_path(o), optional_out(o), box_a(o), o.rabbet, cut_options(o));
}
int run_panel_rabbet_pair(const CliOptions& o) {
    // The second board is built by panel_b_box from the whole option record, not from a field of
    // its own as board A is, because its defaults are filled in there.
    return cmd_panel_rabbet_pair(in_path(o), optional_out(o), box_a(o), panel_b_box(o),
                                 o.rabbet_pair, cut_options(o));
}
int run_panel_tenon(const CliOptions& o) {
    // Both words share this entry. The comparison is true for panel-mortise and false for
    // panel-tenon, and that flag is the only difference between the two requests made here, so
    // renaming the command word in the table means renaming it here too.
    return cmd_panel_tenon(in_path(o), optional_out(o), box_a(o),
                           tenon_request(o, o.command == "panel-mortise"), cut_options(o));
}
int run_panel_dowels(const CliOptions& o) {
    return cmd_panel_dowels(in_path(o), optional_out(o), box_a(o), o.dowel, cut_options(o));
}
int run_wex_delete_tagged(const CliOptions& o) {
    return cmd_wex_delete_tagged(in_path(o), o.out, o.name);
}
int run_wex_explode(const CliOptions& o) {
    return cmd_wex_explode(in_path(o), o.out, o.name);
}
int run_wex_isolate(const CliOptions& o) {
    return cmd_wex_isolate(in_path(o), o.out, o.name);
}
int run_wex_purge(const CliOptions& o) {
    return cmd_wex_purge(in_path(o), o.out);
}
int run_wex_rename(const CliOptions& o) {
    return cmd_wex_rename(in_path(o), o.out, o.name);
}
int run_explode_all(const CliOptions& o) {
    return cmd_explode_all(in_path(o), o.out, o.name);
}
int run_loose_to_groups(const CliOptions& o) {
    return cmd_loose_to_groups(in_path(o), o.out);
}
int run_quick_rotate(const CliOptions& o) {
    // The angle goes through quick_rotate_degrees so that the default turn applies, while the axis
    // and the copy flag are taken as scanned.
    return cmd_quick_rotate(in_path(o), o.out, o.name, o.align_axis, quick_rotate_degrees(o), o.copy);
}
int run_quick_tags(const CliOptions& o) {
    return cmd_quick_tags(in_path(o), o.out);
}
int run_toggle_tags(const CliOptions& o) {
    return cmd_toggle_tags(in_path(o), o.out);
}

}  // namespace zelkor
