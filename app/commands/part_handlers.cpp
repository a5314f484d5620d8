// The commands of the model's top-level parts: the align axis, aligning or distributing the
// parts along it, and numbering them "Part 01", "Part 02"... Both work on the direct
// children of the document root, also while a group is open. Linear in the parts (the
// bounds of each part walk its subtree).
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/actions/board_reports.h"
#include "app/app_state.h"
#include "app/services/gui_services.h"
#include "app/commands/site_board_commands.h"
#include "app/commands/site_board_internal.h"
#include "app/commands/site_factory.h"
#include "app/commands/handler_groups.h"
#include "app/input/input_internal.h"
#include "app/input/typed_prompt_appliers.h"
#include "core/commands/align_rename.h"
#include "core/document/align_names.h"

namespace zelkor {

namespace {

// The status texts print counts with %zu, which needs exactly a size_t argument, so the result's
// counters pass through here first.
std::size_t as_zu(std::uint64_t v) {
    return static_cast<std::size_t>(v);
}
// Widening a float to double is exact, so the metres shown by %.3f are the command's own value,
// rounded just once by the format.
double as_f64(float v) {
    return static_cast<double>(v);
}
// An axis outside 0 to 2 becomes the nearest valid one instead of a refusal: -1 gives 0 and 7
// gives 2.
std::int32_t clamp_axis(std::int32_t axis) {
    return std::clamp(axis, 0, 2);
}

}  // namespace

// True means refused, with the reason already in the status line, so the caller must return at
// once and leave the text alone. With no open group it returns false and does not touch the
// status. The railing and roof commands call it before they read the selection.
bool refused_while_group_open(AppState& s, std::string_view command) {
    if (!s.open_node) return false;
    s.status_text = std::string(command) +
                    ": a group or component is open, and this command works on the model's own "
                    "geometry \xe2\x80\x94 close the group first, then select again";
    return true;
}

// Rebuilds the inference before marking the scene for redraw. It sets no status text itself, so a
// caller may write its report first and call this last.
void refresh_edited_view(AppState& s) {
    input_detail::refresh_inference();
    s.scene_dirty = true;
}

// The axis is stored already clamped, and the name in the status is read back from the stored
// value, so the text agrees with what the next align will use.
void set_align_axis(std::int32_t axis) {
    AppState& s = app();
    s.align_axis = clamp_axis(axis);
    s.status_text = "Align axis: " + std::string(axis_name(s.align_axis)) +
                    " \xe2\x80\x94 Min / Center / Max / Distribute on the same submenu act on it";
    s.scene_dirty = true;
}

void do_align_parts(std::int32_t mode) {
    AppState& s = app();
    // Clamped again on reading, so the command gets an axis from 0 to 2 whatever wrote the field.
    const std::int32_t axis = clamp_axis(s.align_axis);
    std::vector<SceneNode*> parts;
    std::size_t skipped = 0;
    // A child without world bounds is counted but not handed to the command. Of five children with
    // two hidden, three go on as parts and skipped is 2; the "part x of n" wording of a refusal
    // therefore refers to the filtered list, not to the root's children.
    for (SceneNode* node : root_children(s.document)) {
        Aabb bounds;
        if (s.document.node_world_bounds(node, bounds))
            parts.push_back(node);
        else
            ++skipped;
    }
    const std::string label =
        std::string(align_mode_name(mode)) + " " + std::string(axis_name(axis));
    // Taken before the vector is moved into the command, because the messages below still need the
    // count.
    const std::size_t n = parts.size();
    if (n < 2) {
        s.status_text = printf_text(
            "Align %s: needs two or more top-level parts with visible geometry \xe2\x80\x94 this "
            "model offers %zu (%zu skipped as hidden or empty). Ctrl+G makes a part out of a "
            "selection",
            label.c_str(), n, skipped);
        return;
    }
    // The mode is clamped to 0 to 3 before it is narrowed to a byte; narrowed first, a value such
    // as 256 would wrap to 0 and pass as valid.
    const auto run = run_site_factory<AlignNodesCommand>(
        s, &s.document, std::move(parts), static_cast<std::uint8_t>(axis),
        static_cast<std::uint8_t>(std::clamp(mode, 0, 3)));
    // A reference into run, which must stay in scope until the status text has been built.
    const AlignResult& r = run.result;
    if (r.ok) {
        s.status_text = printf_text(
            "Align %s \xc2\xb7 %zu of %zu part(s) moved | %zu considered, %zu duplicate(s), %zu "
            "skipped (hidden or empty) | target %.3f m, step %.3f m | span %.3f \xe2\x86\x92 %.3f "
            "m, largest move %.3f m%s",
            label.c_str(), as_zu(r.moved), n, as_zu(r.considered), as_zu(r.duplicates_dropped),
            skipped, as_f64(r.target), as_f64(r.step), as_f64(r.span_before), as_f64(r.span_after),
            as_f64(r.max_move),
            run.changed ? " \xc2\xb7 Ctrl+Z undoes" : " \xc2\xb7 nothing moved");
        // An align that succeeds but moves nothing asks for no redraw and offers no Ctrl+Z.
        if (run.changed) s.scene_dirty = true;
    } else if (r.blame_node < 0) {
        // A negative blame_node means that the refusal is not tied to one part, so the message
        // gives the totals instead.
        s.status_text = printf_text("Align %s refused: %s (%zu part(s) offered, %zu skipped)",
                                    label.c_str(), r.message, n, skipped);
    } else {
        // The branch above has taken the negative values, which the unsigned conversion would
        // print as a huge number.
        s.status_text = printf_text("Align %s refused: %s \xe2\x80\x94 part %zu of %zu",
                                    label.c_str(), r.message, as_zu(r.blame_node), n);
    }
}

// Preview and real run build the same rule and the same command and differ in dry_run alone, so
// the preview's counts come from the code that would do the renaming.
void do_number_parts(bool preview) {
    AppState& s = app();
    std::vector<SceneNode*> nodes = root_children(s.document);
    if (nodes.empty()) {
        s.status_text =
            "Number parts: this model has no top-level group or component to number (Ctrl+G makes "
            "one out of a "
            "selection)";
        return;
    }
    // Counted before the list is moved into the command; the refusal messages need it afterwards.
    const std::size_t count = nodes.size();
    RenameRule rule;
    // {n} is replaced by a number that starts at 1, rises by 1 and is padded to two digits, so the
    // third part is "Part 03".
    rule.pattern = "Part {n}";
    rule.start = 1;
    rule.step = 1;
    rule.pad = 2;
    rule.strict = true;
    rule.dry_run = preview;
    const auto run = run_site_factory<BatchRenameCommand>(s, &s.document, std::move(nodes), rule);
    const RenameResult& r = run.result;
    const char* title = preview ? "Number parts PREVIEW" : "Number parts";
    // The first and last names stand for the whole list. The empty check comes first because
    // front() and back() on an empty vector are undefined.
    const std::string range = r.names.empty() ? std::string()
                                              : " | \xe2\x80\x9c" + r.names.front() +
                                                    "\xe2\x80\x9d \xe2\x80\xa6 \xe2\x80\x9c" +
                                                    r.names.back() + "\xe2\x80\x9d";
    if (r.ok) {
        // The order of the tests matters: a change that reached the history is reported as
        // undoable first, and what remains is told apart as a preview or as a run with nothing to
        // do.
        const char* tail = run.changed ? " \xc2\xb7 Ctrl+Z undoes"
                           : preview   ? " \xc2\xb7 nothing renamed"
                                       : " \xc2\xb7 nothing to change";
        // The text carries names of varying length, so it goes through the 640 limit, as both
        // refusals below do.
        s.status_text = bounded_status(
            printf_text(
                "%s \xc2\xb7 %zu of %zu part(s) %s, %zu already named that, %zu collision(s)%s%s",
                title, as_zu(r.renamed), as_zu(r.considered), preview ? "would change" : "renamed",
                as_zu(r.unchanged), as_zu(r.collisions), range.c_str(), tail),
            640);
        if (run.changed) s.scene_dirty = true;
    } else if (r.blame_node < 0) {
        s.status_text =
            bounded_status(printf_text("%s refused: %s | %zu part(s), %zu collision(s)%s", title,
                                       r.message, count, as_zu(r.collisions), range.c_str()),
                           640);
    } else {
        s.status_text = bounded_status(
            printf_text("%s refused: %s \xe2\x80\x94 part %zu of %zu | %zu collision(s)%s", title,
                        r.message, as_zu(r.blame_node), count, as_zu(r.collisions), range.c_str()),
            640);
    }
}

// Sends a typed value to the command its prompt kind stands for. The result tells whether the kind
// was known, not whether the command succeeded; an unknown kind does nothing and gives false.
bool apply_site_board_prompt(std::int32_t kind, std::int32_t joinery, float value) {
    // Clamped once for the three kinds that use it: 10, 12 and 13. The other kinds ignore the
    // joinery value.
    const std::int32_t choice = std::clamp(joinery, 0, 2);
    switch (kind) {
        case 4:
            apply_move_to_z(value);
            return true;
        case 5:
            apply_flatten_to_z(value);
            return true;
        case 6:
            apply_generate_buildings(value);
            return true;
        case 7:
            apply_road_profile(value);
            return true;
        case 9:
            apply_new_board(value);
            return true;
        case 10:
            apply_groove(choice, value);
            return true;
        case 11:
            apply_rabbet(value);
            return true;
        // Kinds 12 and 13 share one function and differ in the flag alone.
        case 12:
            apply_tenon_or_mortise(choice, true, value);
            return true;
        case 13:
            apply_tenon_or_mortise(choice, false, value);
            return true;
        case 14:
            apply_dowel_row(value);
            return true;
        case 20:
            apply_rabbet_pair(value);
            return true;
        case 24:
            apply_push_face_boards(value);
            return true;
        default:
            return false;
    }
}

void add_site_board_prompt_appliers() {
    // This list and the switch above must hold the same kinds. The lambda drops the false of an
    // unknown kind, so a number added here alone would accept the value and do nothing, and one
    // added to the switch alone would not be registered here.
    for (const std::int32_t kind : {4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 20, 24})
        set_typed_prompt_applier(kind,
                                 [](const TypedPromptEntry& e) { apply_site_board_prompt(e.kind, e.joinery, e.value); });
}

void add_site_board_handlers(HandlerTable& table) {
    // The stored handler copies the function pointer, so it holds no reference to this function's
    // locals; the table reference is used just while the entries are being added.
    const auto plain = [&table](const char* name, void (*run)()) {
        table.emplace(name, [run](gui::WindowId, const std::string&) { run(); });
    };
    plain("do_check_contours", do_check_contours);
    plain("do_join_contours", do_join_contours);
    plain("do_extrude_up_to_contours", do_extrude_up_to_contours);
    plain("do_move_to_plane", do_move_to_plane);
    plain("do_crop_to_boundary", do_crop_to_boundary);
    plain("do_merge_buildings", do_merge_buildings);
    // The table's arguments are small whole numbers and true/false, written by this program.
    const auto number = [](const std::string& a) { return a.empty() ? 0 : std::atoi(a.c_str()); };
    table.emplace("do_drape",
                  [number](gui::WindowId, const std::string& a) { do_drape(number(a)); });
    table.emplace("set_align_axis",
                  [number](gui::WindowId, const std::string& a) { set_align_axis(number(a)); });
    table.emplace("do_align_parts",
                  [number](gui::WindowId, const std::string& a) { do_align_parts(number(a)); });
    // Just the exact text "true" asks for a preview; anything else, "1" or an empty argument
    // included, renames the parts.
    table.emplace("do_number_parts",
                  [](gui::WindowId, const std::string& a) { do_number_parts(a == "true"); });
}

}  // namespace zelkor
