// The toolset commands of the Tools menu (see toolset_commands.h). The element ids they read
// and write belong to the edited mesh (the open group's, else the root model's). Cost: the
// engines' own; the handlers add one pass over the selection lists.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "app/selection/edit_selection.h"
#include "app/actions/board_reports.h"
#include "app/actions/tool_values.h"
#include "app/app_state.h"
#include "app/chrome/chrome_mouse.h"
#include "app/services/gui_services.h"
#include "app/commands/toolset_commands.h"
#include "app/dialogs/dialogs.h"
#include "app/commands/handler_groups.h"
#include "app/input/input_internal.h"
#include "app/actions/interactive_ops.h"
#include "app/document/run_command.h"
#include "app/selection/window_selection.h"
#include "app/services/shell_state.h"
#include "app/dialogs/shell_messages.h"
#include "app/toolsets/toolset_tables.h"
#include "core/commands/history.h"
#include "core/commands/wex_commands.h"
#include "core/document/node_mesh.h"
#include "generators/face_maker.h"
#include "generators/fixit_command.h"
#include "generators/nesting.h"
#include "generators/panel_box.h"
#include "generators/roridara_tools.h"
#include "generators/selection_kit.h"

namespace zelkor {

namespace {

void report_selection_change(AppState& s) {
    s.scene_dirty = true;
    request_repaint(s);
}

// ---------------------------------------------------------------- Selection Kit

constexpr const char* kInstanceRefusal = "Select Instances: select a component instance first";

// Ids 3990 to 3992 share one search and differ only in its flags: 3990 passes true, false, false;
// 3991 passes true three times; 3992 passes false, true, true. Id 3960 takes the other search,
// which is not given the open node.
void select_instances(AppState& s, std::int32_t id) {
    const std::vector<SceneNode*> nodes = selected_nodes(s);
    std::vector<SceneNode*> found;
    if (id == 3960) {
        found = st_instances_of(s.document, nodes);
    } else {
        const bool match = id != 3990;
        found = st_instances_where(s.document, s.open_node, nodes, id != 3992, match, match);
    }
    // An empty result returns before the selection is cleared, so the user keeps what was
    // selected.
    if (found.empty()) {
        s.status_text = kInstanceRefusal;
        return;
    }
    // Clearing has to wait until here, because the search above takes the current selection as its
    // input.
    clear_selection();
    for (SceneNode* node : found) add_node_unique(s.node_selection, node);
    s.status_text = printf_text("Select Instances: %zu selected", found.size());
    report_selection_change(s);
}

// Applies one face rule to the targeted faces and replaces the selection with the result. The
// early returns (no target, prompt cancelled, angle refused) all come before the clearing, so they
// leave the selection as it was. If faces were targeted but none is alive, no rule runs and the
// selection ends empty, reported as 0 faces.
void select_faces_by_toy(AppState& s, std::int32_t id) {
    const Mesh& mesh = active_mesh(s);
    const std::vector<std::uint32_t> targeted = target_faces();
    if (targeted.empty()) {
        s.status_text = "Selection Kit: select a face first";
        return;
    }
    // Only the targeted faces that are alive ids of this mesh are used.
    std::vector<std::uint32_t> targets;
    for (std::uint32_t f : targeted)
        if (f < mesh.faces().size() && mesh.faces()[f].alive) targets.push_back(f);
    std::string title;
    std::vector<std::uint32_t> result;
    if (id == 3959) {
        title = "Select Opposite Face";
        // The targeted faces stay in the result and their opposites are added to them.
        result = targets;
        for (std::uint32_t f : targets)
            if (const auto opposite = st_opposite_face(mesh, f)) result.push_back(*opposite);
        // Two targeted faces may be each other's opposite: targets 4 and 9 give 4, 9, 9, 4, which
        // sorting and removing repeats turns into 4, 9. Without this the count in the status line
        // would be too high.
        std::sort(result.begin(), result.end());
        result.erase(std::unique(result.begin(), result.end()), result.end());
    } else {
        // The two id ranges join into one run of rule numbers: 3950 to 3958 become 0 to 8, and
        // 3980 to 3982 become 9 to 11. The number is cast straight to StRule and also picks the
        // title, so the enum's values and the name table must keep this order.
        const std::int32_t kind = id <= 3958 ? id - 3950 : id - 3971;
        title = selection_toy_name(kind);
        float angle = 15.0f;
        // Only kind 9 (id 3980) asks for an angle; the other kinds pass the preset 15 along.
        // Cancelling the prompt returns without touching the status line.
        if (kind == 9) {
            std::string text = "15";
            if (!prompt_text(title, "Largest angle between neighbouring faces (degrees):", text,
                             "Select"))
                return;
            if (!read_toy_angle(text, angle)) {
                s.status_text =
                    "Connected Faces by Angle: the angle must be between 0 and 180 degrees";
                return;
            }
        }
        if (!targets.empty())
            result = st_select_faces(mesh, targets, static_cast<StRule>(kind), angle);
    }
    clear_selection();
    s.selected_faces.insert(s.selected_faces.end(), result.begin(), result.end());
    // The first face of the result becomes the primary one; -1 stands for no primary face.
    s.primary_face = result.empty() ? -1 : static_cast<std::int32_t>(result.front());
    s.status_text = printf_text("%s: %zu face(s) selected", title.c_str(), result.size());
    report_selection_change(s);
}

// ---------------------------------------------------------------- Face Maker

// Face Maker's one undo step: it counts as having changed nothing when none of its children
// made a face, so a run that finds no loop leaves no empty step in the history.
class FaceMakerStep : public CompoundCommand {
  public:
    FaceMakerStep() : CompoundCommand("Face Maker") {}
    // With no children at all this is also true, as all_of holds for an empty range.
    bool is_noop() const override {
        return std::all_of(children.begin(), children.end(),
                           [](const std::unique_ptr<Command>& c) { return c->is_noop(); });
    }
};

// ---------------------------------------------------------------- quad-face tools

using QftSelectionVerb = ElementSelection (*)(const Mesh&, const ElementSelection&);

// The selection function of entry K; null for an entry without one.
QftSelectionVerb qft_selection_verb(std::int32_t k) {
    // The ring pair (3, 4) and the loop pair (6, 7) each share one engine function and differ in
    // its last flag. The lambdas capture nothing, which is what lets them convert to the plain
    // function pointer type; a capture would not compile here.
    switch (k) {
        case 1:
            return qft_grow_selection;
        case 2:
            return qft_shrink_selection;
        case 3:
            return [](const Mesh& m, const ElementSelection& e) {
                return qft_select_ring(m, e, false);
            };
        case 4:
            return [](const Mesh& m, const ElementSelection& e) {
                return qft_select_ring(m, e, true);
            };
        case 5:
            return qft_shrink_ring;
        case 6:
            return [](const Mesh& m, const ElementSelection& e) {
                return qft_select_loop(m, e, false);
            };
        case 7:
            return [](const Mesh& m, const ElementSelection& e) {
                return qft_select_loop(m, e, true);
            };
        case 8:
            return qft_shrink_loop;
        case 11:
            return qft_region_to_loop;
        case 13:
            return qft_select_quads_from_edges;
        case 14:
            return qft_select_bounding_edges;
        case 15:
            return qft_deselect_triangulation;
        default:
            return nullptr;
    }
}

void count_polygons(AppState& s) {
    // The count covers the open group when there is one, otherwise the whole model from its root.
    const SceneNode* context = s.open_node ? s.open_node : s.document.root();
    show_info_message(
        qft_analyze(qft_count_polygons_in_context(s.document, context, active_mesh(s))));
}

void make_planar(AppState& s) {
    std::vector<std::uint32_t> faces = target_faces();
    if (faces.empty()) {
        s.status_text = "Make Planar: no faces selected.";
        return;
    }
    // The cast relies on run_command handing back the very command it was given, or null. The face
    // list is moved into the command, so it must not be read afterwards.
    auto* c = static_cast<QftMakePlanarCommand*>(run_command(
        std::make_unique<QftMakePlanarCommand>(&active_mesh(s), std::move(faces), 1e-6f)));
    if (c && c->result.changed)
        s.status_text = printf_text("Make Planar \xc2\xb7 %zu of %zu vertices moved",
                                    static_cast<std::size_t>(c->result.moved),
                                    static_cast<std::size_t>(c->result.considered));
    else
        s.status_text = "Make Planar \xc2\xb7 nothing to project (already planar, or in a line)";
    // Vertices may have moved, so the snaps are taken anew from the changed geometry.
    input_detail::refresh_inference();
    s.scene_dirty = true;
}

}  // namespace

// ---------------------------------------------------------------- ZodOd 101

void do_fixit101() {
    // Order matters here: the targets are collected first, then the repair runs and its results
    // are read, then the selection and snaps are refreshed, and only then do the message boxes
    // open.
    AppState& s = app();
    FixItRequest request;
    request.nodes = selected_nodes(s);
    request.faces = target_faces();
    request.edges = s.selected_edges;
    request.curves = selected_curves(s);
    const bool elements =
        !request.faces.empty() || !request.edges.empty() || !request.curves.empty();
    // One selected node, face, edge or curve is enough to limit the repair to the selection and to
    // skip the purge further down.
    request.whole_model = request.nodes.empty() && !elements;
    // Face, edge and curve ids mean something only together with their mesh, so the mesh is named
    // just when such ids are in the request.
    if (elements) request.selection_mesh = &active_mesh(s);
    const bool whole_model = request.whole_model;
    s.status_text = "Solidify and clean-up the model.";
    // The scope stays open until the function returns, by whichever path, so a purge run further
    // down falls into the same undo step as the repair. Closing it earlier would split them in
    // two.
    CommandGroupScope group(s.history, "ZodOd 101");
    auto* repair = static_cast<FixIt101Command*>(
        run_command(std::make_unique<FixIt101Command>(&s.document, s.root_mesh, request)));
    // The command may be dropped by a later no-op of the group: read it now.
    const FixItCounts counts = repair ? repair->counts : FixItCounts{};
    // Read here for the same reason as the counts: the pointer is not to be followed after the
    // purge has run.
    const bool repaired = repair && !repair->records.empty();
    // The selection is only redone when elements were selected and the repair recorded a change;
    // otherwise it is left alone.
    if (repaired && elements) {
        select_after_edit(s);
    }
    ensure_current_tag();
    // The snaps follow the repaired geometry, not the faces and edges the repair removed.
    input_detail::refresh_inference();
    request_repaint(s);
    show_info_message(fixit101_results_text(counts));
    // A repair limited to a selection ends here; the purge is offered only after a whole-model
    // run.
    if (!whole_model) return;
    // Any answer other than Yes, closing the box included, keeps the unused items, while the
    // repair stays done.
    if (backend().message_box(s.main_window, fixit_purge_question(), "Zelkor",
                              gui::MB_YESNO | gui::MB_ICONQUESTION) != gui::IDYES)
        return;
    auto* purge = static_cast<WexPurgeUnusedCommand*>(run_command(
        std::make_unique<WexPurgeUnusedCommand>(&s.document, s.root_mesh, &s.materials)));
    ensure_current_tag();
    input_detail::refresh_inference();
    request_repaint(s);
    // A purge that returned no command is reported with zeros.
    show_info_message(purge ? format_purge_report(purge->definitions_removed,
                                                  purge->materials_removed, purge->tags_removed, 0)
                            : format_purge_report(0, 0, 0, 0));
}

// ---------------------------------------------------------------- Selection Kit

bool read_toy_angle(std::string_view text, float& degrees) {
    // Text after the number is ignored, so "45 deg" reads as 45. DEGREES is written only on
    // success; on false the caller's value is unchanged.
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    // from_chars does not accept a leading plus sign, so it is skipped by hand; "+30" would
    // otherwise count as no number and read as 0. A minus sign is parsed, and the range check then
    // refuses values such as -5.
    if (at < text.size() && text[at] == '+') ++at;
    const char* first = text.data() + at;
    const char* last = text.data() + text.size();
    double value = 0.0;
    const auto parsed = std::from_chars(first, last, value, std::chars_format::general);
    // This has to come before the next test, which turns the remaining errors into 0: "1e999" is
    // refused, while "abc" or an empty text gives 0.
    if (parsed.ec == std::errc::result_out_of_range) return false;
    if (parsed.ec != std::errc()) value = 0.0;  // no number in front: 0
    // from_chars also reads "inf" and "nan". NaN would slip past both comparisons, since each is
    // false for it, so the finite test is needed. Both 0 and 180 are accepted.
    if (!std::isfinite(value) || value < 0.0 || value > 180.0) return false;
    degrees = static_cast<float>(value);
    return true;
}

// These ranges are the only guard on the id: the functions called here derive flags and rule
// numbers from it without checking again.
void do_selection_toy(std::int32_t id) {
    AppState& s = app();
    if (id == 3960 || (id >= 3990 && id <= 3992)) return select_instances(s, id);
    if ((id >= 3950 && id <= 3959) || (id >= 3980 && id <= 3982)) select_faces_by_toy(s, id);
}

// ---------------------------------------------------------------- Face Maker

void do_face_maker() {
    AppState& s = app();
    auto step = std::make_unique<FaceMakerStep>();
    Mesh& edited = active_mesh(s);
    // Plain pointers to commands that the step owns; they serve to read each maker's result after
    // the run.
    std::vector<FaceMakerCommand*> makers;
    bool context_child = false;
    if (std::vector<std::uint64_t> curves = selected_curves(s); !curves.empty()) {
        auto maker = std::make_unique<FaceMakerCommand>(&edited, std::move(curves));
        makers.push_back(maker.get());
        step->add(std::move(maker));
        // Remembers that the edited mesh's own curves take part, because only then is the
        // selection replaced at the end.
        context_child = true;
    }
    for (SceneNode* node : selected_nodes(s)) {
        if (node->kind != SceneNode::Group) continue;  // instances are not searched
        Mesh& mesh = s.document.mutable_node_mesh(node);
        // Groups without a living curve add no child, so selecting only such groups leads to the
        // refusal below.
        if (mesh.count_alive_curves() == 0) continue;
        // The list holds every curve index of the group's mesh, dead curves included: a mesh with
        // 4 curve slots gives 0, 1, 2, 3.
        std::vector<std::uint64_t> every(mesh.curves().size());
        for (std::size_t i = 0; i < every.size(); ++i) every[i] = i;
        auto maker = std::make_unique<FaceMakerCommand>(&mesh, std::move(every));
        makers.push_back(maker.get());
        step->add(std::move(maker));
    }
    if (makers.empty()) {
        s.status_text = "Face Maker: chọn các cạnh (đường rời) hoặc group chứa chúng";
        return;
    }
    // Must be taken before the run: faces at or past this index are treated as the new ones. With
    // 6 faces before and 2 made, the loop below selects 6 and 7.
    const std::size_t first_new = edited.faces().size();
    // The children live as long as the step; the step lives in the history only when it made
    // something, so the counts are read before anything else runs.
    if (!run_command(std::move(step))) return;  // the status line names the failure
    std::size_t made = 0;
    // The sum covers the edited mesh and the groups alike, so it can exceed the number of faces
    // selected afterwards.
    for (const FaceMakerCommand* maker : makers) made += maker->created_faces.size();
    if (made == 0) {
        s.status_text = "Face Maker: không có vòng cạnh kín và phẳng nào để tạo mặt";
        return;
    }
    // Faces made inside selected groups belong to other meshes and are not selected. If the edited
    // mesh gained none, the face selection ends empty and primary_face is -1.
    if (context_child) {
        s.selected_curve_ids.clear();
        s.selected_faces.clear();
        for (std::size_t f = first_new; f < edited.faces().size(); ++f)
            if (edited.faces()[f].alive) s.selected_faces.push_back(static_cast<std::uint32_t>(f));
        s.primary_face =
            s.selected_faces.empty() ? -1 : static_cast<std::int32_t>(s.selected_faces.front());
    }
    input_detail::refresh_inference();
    s.status_text = printf_text("Face Maker: tạo %zu mặt • Ctrl+Z để hoàn tác", made);
    s.scene_dirty = true;
}

// ---------------------------------------------------------------- quad-face tools

void run_roridara_tool(std::int32_t k) {
    AppState& s = app();
    const QftVerb& entry = qft_verb(k);
    if (!entry.implemented) {
        s.status_text = std::string(entry.label) + ": not available in Zelkor yet.";
        return;
    }
    // From here on the table entry's own id decides, not K, so a value outside the table acts as
    // the entry it was mapped to. Entries 42 and 33 are taken out first because they are not
    // selection functions.
    if (entry.id == 42) return count_polygons(s);
    if (entry.id == 33) return make_planar(s);
    const QftSelectionVerb verb = qft_selection_verb(entry.id);
    // An entry without a selection function ends here with selection and status unchanged.
    if (!verb) return;
    ElementSelection result = verb(active_mesh(s), current_element_selection());
    // The counts are taken before the lists are moved into set_selection; afterwards the moved
    // vectors could no longer be relied on for the message.
    const std::size_t faces = result.faces.size();
    const std::size_t edges = result.edges.size();
    set_selection(s, std::move(result.faces), std::move(result.edges));
    request_repaint(s);
    s.status_text =
        printf_text("%s \xc2\xb7 %zu face(s), %zu edge(s) selected", entry.label, faces, edges);
}

// ---------------------------------------------------------------- cut-list nesting

void do_nest_cut_list() {
    AppState& s = app();
    std::vector<CutListPart> rows;
    std::size_t empty = 0;
    const std::vector<SceneNode*> parts = root_children(s.document);
    // The meshes come in the order of PARTS, and the loop pairs them by index.
    const std::vector<Mesh> worlds =
        node_world_meshes(s.document, std::vector<const SceneNode*>(parts.begin(), parts.end()));
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const SceneNode* node = parts[i];
        const Mesh& world = worlds[i];
        const std::vector<std::uint32_t> faces = world.alive_faces();
        OrientedBox obb;
        // The box is computed only when there are faces, and OBB is used only when that succeeded.
        // A part failing either test is counted and left out.
        if (faces.empty() || !world.compute_obb_of_faces(faces, obb)) {
            ++empty;
            continue;
        }
        const PanelBox box = panel_box_from_obb(obb);
        // Skipped parts leave no gap: with A, an empty B and C, row 0 is A and row 1 is C. Row
        // numbers therefore index ROWS and not PARTS.
        rows.push_back(
            {node->name, box.length, box.width, box.thickness, "", kNestGrainNone, 0, 1});
    }
    // A count above zero means there were parts but none with geometry; zero means the model has
    // no top-level parts.
    if (rows.empty()) {
        s.status_text = bounded_status(
            empty > 0
                ? printf_text(
                      "Nothing to nest: none of the model's %zu groups and components has any "
                      "visible geometry. Select a part and press Ctrl+G to make it a group.",
                      empty)
                : std::string(
                      "Nothing to nest: the cut list is made of the model's groups and "
                      "components, and it has none. Select a part and press Ctrl+G to make it a "
                      "group."),
            900);
        return;
    }
    const BoardGrouping grouping = group_parts_by_board(rows);
    if (!grouping.ok || grouping.piles.empty()) {
        s.status_text = printf_text("Nest refused: %s (%zu part row(s), %zu with a bad thickness)",
                                    grouping.error.c_str(), rows.size(),
                                    static_cast<std::size_t>(grouping.bad_thickness));
        return;
    }
    // The pile with the most copies; the first of equals.
    const BoardPile* pile = &grouping.piles.front();
    // The strict comparison keeps the earlier pile on a tie: with 4, 7 and 7 copies the second
    // pile wins.
    for (const BoardPile& p : grouping.piles)
        if (p.instances > pile->instances) pile = &p;
    std::vector<CutListPart> board;
    for (std::uint64_t row : pile->rows) board.push_back(rows[static_cast<std::size_t>(row)]);
    // Lengths are in metres: 2.44 by 1.22 is the 2440 x 1220 mm sheet named in the messages, the
    // edge trim is 5 mm and the saw kerf 3.2 mm. A change of sheet size must be repeated in the
    // status text below.
    NestSheet sheet;
    sheet.width = 2.44f;
    sheet.height = 1.22f;
    sheet.thickness = pile->thickness;
    sheet.material = pile->material;
    sheet.edge_trim = 0.005f;
    sheet.saw_kerf = 0.0032f;
    sheet.grained = true;
    sheet.finished_faces = 1;
    const NestResult r = nest_parts(board, sheet);
    // Points into the pile's key, which GROUPING owns until the function returns.
    const char* name = pile->key.c_str();
    if (!r.ok) {
        s.status_text = printf_text(
            "Nest refused: %s | board \xe2\x80\x9c%s\xe2\x80\x9d, %zu row(s), %zu copy/copies",
            r.error.c_str(), name, board.size(), static_cast<std::size_t>(pile->instances));
        return;
    }
    double headroom = 0, tails = 0, offcuts = 0, slivers = 0;
    for (const NestSheetLayout& layout : r.sheets) {
        headroom += layout.headroom;
        tails += layout.tail;
        offcuts += layout.offcut;
        slivers += layout.sliver;
    }
    // The text brings its own leading space, so the messages append it directly; with nothing
    // refused it is empty and adds nothing.
    const std::string first_refused =
        r.refused.empty() ? std::string()
                          : " (first: \xe2\x80\x9c" + r.refused.front().name +
                                "\xe2\x80\x9d \xe2\x80\x94 " + r.refused.front().reason + ")";
    // The test for more than one pile also keeps the unsigned subtraction from being shown as 0
    // other boards.
    const std::string other_boards =
        grouping.piles.size() > 1
            ? printf_text(" | %zu other board group(s) in this model, not nested",
                          grouping.piles.size() - 1)
            : std::string();
    // Variadic arguments are not converted to match the format, so the 64-bit counts are cast to
    // the size_t that %zu expects.
    const auto z = [](std::uint64_t v) { return static_cast<std::size_t>(v); };
    // The developer report comes first and is shown even when no part was placed. Utilisation is a
    // fraction: 0.734 prints as 73.4% here and as 73% in the short message.
    if (s.developer_info) {
        s.status_text = printf_text(
            "Nest \xe2\x80\x9c%s\xe2\x80\x9d \xc2\xb7 %zu sheet(s), %zu strip(s), %zu of %zu "
            "part(s) placed | %.1f%% of "
            "the usable sheet, %.1f%% of the board paid for | %zu turned, %zu grain-locked, %zu "
            "grain ignored | "
            "cut %.2f m, kerf %.4f m\xc2\xb2 | waste: head room %.4f, strip tails %.4f, sheet "
            "offcuts %.4f, slivers "
            "%.4f m\xc2\xb2 | %zu row(s) refused%s%s",
            name, r.sheets.size(), z(r.strip_count()), z(r.placed), z(r.instances),
            static_cast<double>(r.utilisation) * 100.0,
            static_cast<double>(r.gross_utilisation) * 100.0, z(r.rotated), z(r.grain_locked),
            z(r.grain_ignored), static_cast<double>(r.cut_length), static_cast<double>(r.kerf_area),
            headroom, tails, offcuts, slivers, r.refused.size(), first_refused.c_str(),
            other_boards.c_str());
    } else if (r.placed > 0) {
        s.status_text = printf_text(
            "Nested %zu of %zu parts on %zu sheet(s), %.0f%% of the sheet used.%s", z(r.placed),
            z(r.instances), r.sheets.size(), static_cast<double>(r.utilisation) * 100.0,
            r.refused.empty() ? "" : " Some parts did not fit.");
    } else {
        s.status_text = printf_text("Nothing was nested: no part fits a 2440 x 1220 mm sheet%s.",
                                    first_refused.c_str());
    }
}

void add_toolset_handlers(HandlerTable& table) {
    // An empty or non-numeric argument becomes 0, which do_selection_toy ignores but
    // run_roridara_tool takes as entry 0. The lambdas capture this helper by value, as they
    // outlive this call.
    const auto number = [](const std::string& a) { return a.empty() ? 0 : std::atoi(a.c_str()); };
    table.emplace("do_fixit101", [](gui::WindowId, const std::string&) { do_fixit101(); });
    table.emplace("do_selection_toy",
                  [number](gui::WindowId, const std::string& a) { do_selection_toy(number(a)); });
    table.emplace("do_face_maker", [](gui::WindowId, const std::string&) { do_face_maker(); });
    table.emplace("run_roridara_tool",
                  [number](gui::WindowId, const std::string& a) { run_roridara_tool(number(a)); });
    table.emplace("do_nest_cut_list",
                  [](gui::WindowId, const std::string&) { do_nest_cut_list(); });
}

}  // namespace zelkor
