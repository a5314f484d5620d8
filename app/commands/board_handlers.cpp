// The Panel menu's commands: a new board, the joints cut into the board made of the selected
// faces (groove, rabbet, rabbet pair, tenon and mortise, dowel row) and Push Face, which turns
// faces into board groups. The cuts measure their board in the root mesh, so they refuse
// while a group is open (the selected ids belong to its mesh); Push Face builds in the open
// mesh itself.
#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/selection/edit_selection.h"
#include "app/actions/board_reports.h"
#include "app/app_state.h"
#include "app/chrome/chrome_mouse.h"
#include "app/commands/site_board_commands.h"
#include "app/commands/site_board_internal.h"
#include "app/commands/site_factory.h"
#include "app/commands/edit_commands.h"
#include "app/input/input_internal.h"
#include "app/actions/interactive_ops.h"
#include "app/document/run_command.h"
#include "app/selection/window_selection.h"
#include "app/dialogs/shell_messages.h"
#include "app/document/wide_texts.h"
#include "app/input/window_input.h"
#include "core/commands/thicken_commands.h"
#include "core/mesh/mesh.h"
#include "generators/joinery_commands.h"
#include "tools/inference.h"

namespace zelkor {

namespace {

// Each joint command runs in the same stages: it measures the board into a PanelBox, fills a spec
// in metres from that box and the menu's value, and hands both to run_site_factory with the root
// mesh. The run that comes back carries a result, whose ok chooses between a refusal and a report,
// and a changed flag, which decides whether selection and view are refreshed. Single-board cuts
// get their box from board_for, while the rabbet pair sorts the selected faces into two boards
// itself. Push Face takes another path: it runs its command directly and reads the counts back
// from it. Every outcome ends up in status_text of the shared AppState.
constexpr std::size_t kBoardStatus = 512;

double mm(float metres) {
    return static_cast<double>(metres) * 1000.0;
}
double d(float v) {
    return static_cast<double>(v);
}

// The reports join their own text and board_cut_report before calling this, so the one bound
// covers the joined line.
void set_status(AppState& s, const std::string& text) {
    s.status_text = bounded_status(text, kBoardStatus);
}

// After a recorded cut the old face ids are gone: the element selection is emptied first.
void refresh_after_cut(AppState& s, bool changed) {
    // A run that changed nothing leaves the face ids valid, so the user's selection is kept.
    if (!changed) return;
    select_after_edit(s);
    refresh_edited_view(s);
}

// The board the cut goes into; false with the no-board refusal written.
bool board_for(AppState& s, const char* command, PanelBox& box, std::size_t& measured) {
    if (refused_while_group_open(s, command)) return false;
    // measured is filled even when no board is found, since the refusal below takes it; the
    // callers print it as the number of faces measured.
    if (selected_board(s, box, measured)) return true;
    refuse_no_board(s, command, measured);
    return false;
}

}  // namespace

// Builds from a default PanelBox with only the thickness replaced. No existing faces are read, so
// unlike the cuts this neither calls board_for nor checks here for an open group.
void apply_new_board(float thickness) {
    AppState& s = app();
    // Written as a negated comparison so that NaN is refused together with zero and negative
    // values; thickness <= 0 would let NaN through.
    if (!(thickness > 0.0f)) {
        s.status_text = "New board: the thickness has to be positive";
        return;
    }
    PanelBox box;
    box.thickness = thickness;
    const auto run = run_site_factory<EmitPanelCommand>(s, *s.root_mesh, box, PanelOptions{});
    const PanelResult& r = run.result;
    if (!r.ok) {
        // The message is a string_view, which need not end in a null character, so it is printed
        // with %.*s and its size cast to int, the type printf expects for a precision. The 600 and
        // 400 are written out here and in the report below, not read from box, so a change of
        // board size has to be made in both texts.
        set_status(s, printf_text("New board refused: %.*s (%.0f \xc3\x97 %.0f \xc3\x97 %.1f mm)",
                                  static_cast<int>(r.message.size()), r.message.data(), 600.0,
                                  400.0, mm(thickness)));
        return;
    }
    const SolidCheck& solid = r.solid;
    // The V - E + F figure is a quick check on the mesh: a lone closed box gives 8 - 12 + 6 = 2.
    set_status(
        s,
        printf_text(
            "New board %.0f \xc3\x97 %.0f \xc3\x97 %.1f mm \xc2\xb7 6 face(s), %zu seam(s) linked "
            "(mesh-wide) | solid %s: V %zu - E %zu + F %zu = %d, %zu open, %zu reversed | %.6f "
            "m\xc2\xb3%s",
            600.0, 400.0, mm(thickness), static_cast<std::size_t>(r.linked_pairs),
            solid.is_solid ? "OK" : "BROKEN", static_cast<std::size_t>(solid.vertices),
            static_cast<std::size_t>(solid.edges), static_cast<std::size_t>(solid.faces),
            solid.euler, static_cast<std::size_t>(solid.open_edges),
            static_cast<std::size_t>(solid.reversed_pairs), d(solid.volume),
            run.changed ? " \xc2\xb7 Ctrl+Z undoes" : ""));
    // The selection is not reset as after a cut, because a new board replaces none of the faces it
    // names.
    if (run.changed) refresh_edited_view(s);
}

// The hardware kind and the offset in metres are the caller's only choices; the side and the
// running direction are fixed in the spec below.
void apply_groove(std::int32_t kind, float offset) {
    AppState& s = app();
    PanelBox box;
    std::size_t measured = 0;
    if (!board_for(s, "Groove", box, measured)) return;
    // The clamp keeps the cast within the three kinds: -1 becomes 0 and 7 becomes 2.
    const PanelHardwareKind hardware = static_cast<PanelHardwareKind>(std::clamp(kind, 0, 2));
    const std::string_view name = panel_hardware_kind_name(hardware);
    const GrooveSpec spec = groove_for_hardware(hardware, kThicknessMax, kPanelLength, offset);
    const auto run = run_site_factory<CutGrooveCommand>(s, *s.root_mesh, box, spec, PanelOptions{});
    const GrooveResult& r = run.result;
    if (!r.ok) {
        set_status(s, printf_text("Groove refused: %.*s | %.*s %.1f \xc3\x97 %.1f mm at %.1f mm on "
                                  "a %.1f \xc3\x97 %.1f "
                                  "\xc3\x97 %.1f mm board (%zu face(s) measured)",
                                  static_cast<int>(r.message.size()), r.message.data(),
                                  static_cast<int>(name.size()), name.data(), mm(spec.width),
                                  mm(spec.depth), mm(offset), mm(box.length), mm(box.width),
                                  mm(box.thickness), measured));
        return;
    }
    // through is tested before the count of open ends, so a through cut is never named by its
    // ends. Whatever is neither through nor open at exactly one end reads as blind.
    const char* form = r.through          ? "through dado"
                       : r.open_ends == 1 ? "stopped one end"
                                          : "blind dado";
    set_status(
        s,
        printf_text("Groove %.*s %.1f \xc3\x97 %.1f mm at %.1f mm \xc2\xb7 %s, %d open end(s) | "
                    "%.3f m long, "
                    "floor %.4f m\xc2\xb2, removed %.6f m\xc2\xb3, %.1f mm of board left under it",
                    static_cast<int>(name.size()), name.data(), mm(spec.width), mm(spec.depth),
                    mm(offset), form, r.open_ends, d(r.cut_length), d(r.floor_area),
                    d(r.removed_volume), mm(r.remaining_thickness)) +
            board_cut_report(r.stats, run.changed));
    refresh_after_cut(s, run.changed);
}

void apply_rabbet(float width) {
    AppState& s = app();
    PanelBox box;
    std::size_t measured = 0;
    if (!board_for(s, "Rabbet", box, measured)) return;
    RabbetSpec spec;
    spec.side = kThicknessMax;
    spec.edge = kLengthMax;
    spec.width = width;
    // The depth follows the measured board, not the caller: an 18 mm board gets a 9 mm deep
    // rabbet, which leaves a 9 mm tongue.
    spec.depth = box.thickness * 0.5f;
    const auto run = run_site_factory<CutRabbetCommand>(s, *s.root_mesh, box, spec, PanelOptions{});
    const RabbetResult& r = run.result;
    if (!r.ok) {
        set_status(s,
                   printf_text("Rabbet refused: %.*s | %.1f wide \xc3\x97 %.1f deep mm along the "
                               "+length edge of a "
                               "%.1f \xc3\x97 %.1f \xc3\x97 %.1f mm board (%zu face(s) measured)",
                               static_cast<int>(r.message.size()), r.message.data(), mm(width),
                               mm(spec.depth), mm(box.length), mm(box.width), mm(box.thickness),
                               measured));
        return;
    }
    set_status(
        s,
        printf_text(
            "Rabbet %.1f \xc3\x97 %.1f mm \xc2\xb7 %.3f m long | tongue %.1f mm, %.1f mm of board "
            "behind it | shoulder %.4f m\xc2\xb2, removed %.6f m\xc2\xb3",
            mm(width), mm(spec.depth), d(r.cut_length), mm(r.remaining_thickness),
            mm(r.remaining_width), d(r.shoulder_area), d(r.removed_volume)) +
            board_cut_report(r.stats, run.changed));
    refresh_after_cut(s, run.changed);
}

// One path serves both joints. They differ in the word shown and in the sign of the length passed
// to centered_tenon, so length is expected to be positive for either.
void apply_tenon_or_mortise(std::int32_t axis, bool tenon, float length) {
    AppState& s = app();
    const char* word = tenon ? "Tenon" : "Mortise";
    PanelBox box;
    std::size_t measured = 0;
    if (!board_for(s, word, box, measured)) return;
    const PanelAxis end = static_cast<PanelAxis>(std::clamp(axis, 0, 2));
    const std::string_view axis_text = panel_axis_name(end);
    // The footprint lies on the two axes other than end, found by stepping round modulo 3: end 2
    // gives axes 0 and 1, end 1 gives 2 and 0. Each side is half the board's extent there, capped
    // at 30 mm for u and 12 mm for v. An extent of 400 mm halves to 200 and is cut to 30, while 18
    // mm halves to 9 and stays.
    const float u_size = std::min(box.extent((end + 1) % 3) * 0.5f, 0.030f);
    const float v_size = std::min(box.extent((end + 2) % 3) * 0.5f, 0.012f);
    // The sign selects the joint: 0.03 stands for a 30 mm tenon and -0.03 for a 30 mm deep
    // mortise.
    const TenonSpec spec = centered_tenon(box, end, true, u_size, v_size, tenon ? length : -length);
    const auto run = run_site_factory<CutTenonCommand>(s, *s.root_mesh, box, spec, PanelOptions{});
    const TenonResult& r = run.result;
    if (!r.ok) {
        set_status(
            s, printf_text("%s refused: %.*s | mong cho %.*s, %.1f \xc3\x97 %.1f mm footprint, "
                           "%.1f mm long, on a "
                           "%.1f \xc3\x97 %.1f \xc3\x97 %.1f mm board (%zu face(s) measured)",
                           word, static_cast<int>(r.message.size()), r.message.data(),
                           static_cast<int>(axis_text.size()), axis_text.data(), mm(u_size),
                           mm(v_size), mm(length), mm(box.length), mm(box.width), mm(box.thickness),
                           measured));
        return;
    }
    // The report takes its word from the result, so it names what was built, while the refusal
    // above can only name what was asked for. The volume is printed with %+ because a tenon and a
    // mortise change it in opposite directions.
    set_status(
        s,
        printf_text("%s mong cho %.*s \xc2\xb7 %.1f \xc3\x97 %.1f mm, %.1f mm projection | end "
                    "%.4f m\xc2\xb2, "
                    "cheeks %.4f m\xc2\xb2, %+.6f m\xc2\xb3, %.1f mm of board left under it",
                    r.is_tenon ? "Tenon" : "Mortise", static_cast<int>(axis_text.size()),
                    axis_text.data(), mm(u_size), mm(v_size), mm(r.projection), d(r.footprint_area),
                    d(r.cheek_area), d(r.volume_change), mm(r.remaining_thickness)) +
            board_cut_report(r.stats, run.changed));
    refresh_after_cut(s, run.changed);
}

void apply_dowel_row(float pitch) {
    AppState& s = app();
    PanelBox box;
    std::size_t measured = 0;
    if (!board_for(s, "Drill", box, measured)) return;
    DowelSpec spec;
    spec.side = kLengthMax;
    spec.row = kPanelWidth;
    // Half the thickness puts the row on the middle plane of the board, 9 mm in on an 18 mm board.
    spec.row_offset = box.thickness * 0.5f;
    // Centres the two bores across the width. With a 400 mm board and a 32 mm pitch the first sits
    // at 184 mm and the second at 216 mm, each 184 mm from its nearer edge. The formula holds for
    // a count of 2 only; more holes would need (count - 1) * pitch here.
    spec.first = (box.width - pitch) * 0.5f;
    spec.pitch = pitch;
    spec.count = 2;
    spec.diameter = 0.008f;
    spec.depth = 0.0115f;
    // The bore is a 12-sided prism. A regular 12-gon inscribed in an 8 mm circle covers about
    // 95.5% of its area, and its flats lie 4 * (1 - cos 15°), about 0.136 mm, inside the circle;
    // the report's bore and wall figures express these two losses.
    spec.segments = 12;
    const auto run =
        run_site_factory<DrillDowelsCommand>(s, *s.root_mesh, box, spec, PanelOptions{});
    const DowelResult& r = run.result;
    if (!r.ok) {
        // The 2, 8.0 and 11.5 repeat spec.count, diameter and depth as literals, and 8.0 appears
        // again in the report below, so they have to change together with the spec.
        set_status(s, printf_text("Drill refused: %.*s | %d \xc3\x97 \xc3\xb8%.1f mm at %.1f mm "
                                  "pitch, %.1f deep, %.1f mm "
                                  "in from the face, into the end of a %.1f \xc3\x97 %.1f \xc3\x97 "
                                  "%.1f mm board (%zu "
                                  "face(s) measured)",
                                  static_cast<int>(r.message.size()), r.message.data(), 2, 8.0,
                                  mm(pitch), 11.5, mm(spec.row_offset), mm(box.length),
                                  mm(box.width), mm(box.thickness), measured));
        return;
    }
    set_status(
        s,
        printf_text(
            "Drill %d \xc3\x97 \xc3\xb8%.1f mm \xc2\xb7 %.1f mm pitch, row %.3f m long | bore "
            "%.1f%% of a "
            "true circle, wall %.3f mm inside it | removed %.6f m\xc2\xb3, %.1f mm left under the "
            "deepest bore | %zu mouth face(s)",
            r.holes, 8.0, mm(pitch), d(r.row_length), d(r.bore_area_ratio) * 100.0,
            mm(r.chord_sagitta), d(r.removed_volume), mm(r.remaining_thickness),
            static_cast<std::size_t>(r.mouth_faces)) +
            board_cut_report(r.stats, run.changed));
    refresh_after_cut(s, run.changed);
}

void apply_rabbet_pair(float lap) {
    AppState& s = app();
    // The check is made here because board_for, which does it for the other cuts, measures one
    // board and this joint needs two.
    if (refused_while_group_open(s, "Rabbet Pair")) return;
    const Mesh& mesh = *s.root_mesh;
    std::vector<std::uint32_t> faces;
    // Ids beyond the face array and faces no longer alive are dropped, so the grouping and
    // measuring below work on live faces only.
    for (std::uint32_t f : selected_or_all_faces(s))
        if (f < mesh.faces().size() && mesh.faces()[f].alive) faces.push_back(f);
    if (faces.empty()) {
        s.status_text = "Rabbet Pair: select faces on BOTH boards first";
        return;
    }
    // Each face goes to the connected piece of the mesh (the board) that holds it.
    std::unordered_map<std::uint32_t, std::size_t> board_of;  // face -> board index
    std::vector<std::vector<std::uint32_t>> selected;         // per board, its selected faces
    // Boards are numbered in the order their first face turns up, which also decides which one
    // becomes A. Faces 3, 9, 4, with 3 and 4 on one piece, give {3, 4} as board 0 and {9} as board
    // 1.
    for (std::uint32_t f : faces) {
        auto it = board_of.find(f);
        if (it == board_of.end()) {
            const std::size_t index = selected.size();
            selected.emplace_back();
            // The whole piece is entered at once, so later faces of the same board are found by
            // lookup without walking the mesh again.
            for (std::uint32_t g : mesh.connected_faces(f)) board_of.emplace(g, index);
            // The insertions above may rehash the map, so the iterator is fetched anew.
            // try_emplace returns the existing entry, or adds f if the walk did not list it.
            it = board_of.try_emplace(f, index).first;
        }
        selected[it->second].push_back(f);
    }
    if (selected.size() != 2) {
        s.status_text = bounded_status(
            printf_text("Rabbet Pair needs exactly two boards \xe2\x80\x94 the selection spans "
                        "%zu. Select some faces on each of the two boards.",
                        selected.size()),
            256);
        return;
    }
    PanelBox a, b;
    if (!measure_board(mesh, selected[0], a) || !measure_board(mesh, selected[1], b)) {
        s.status_text =
            "Rabbet Pair: one of the two selections is flat \xe2\x80\x94 a board needs three "
            "extents";
        return;
    }
    RabbetPairSpec spec;
    // The two cuts lie on opposite thickness sides and opposite length ends, so that with A's
    // +length end against B's -length end the remaining tongues overlap.
    spec.a_side = kThicknessMax;
    spec.a_edge = kLengthMax;
    spec.b_side = kThicknessMin;
    spec.b_edge = kLengthMin;
    spec.lap = lap;
    // Each depth is half of its own board's thickness, so boards of unequal thickness get
    // different tongues. The clearance below is 0.2 mm.
    spec.a_depth = a.thickness * 0.5f;
    spec.b_depth = b.thickness * 0.5f;
    spec.clearance = 0.0002f;
    spec.b_female = true;
    const auto run =
        run_site_factory<CutRabbetPairCommand>(s, *s.root_mesh, a, b, spec, PanelOptions{});
    const RabbetPairResult& r = run.result;
    if (!r.ok) {
        // A is cut before B, so when the pair fails, r.a.ok means that B was the one that refused
        // and A's cut had to be rolled back.
        set_status(
            s,
            printf_text(
                "Rabbet Pair refused: %.*s | A %s, B %s%s", static_cast<int>(r.message.size()),
                r.message.data(), r.a.ok ? "ok" : "refused", r.b.ok ? "ok" : "refused",
                r.a.ok ? " \xe2\x80\x94 A was cut before B refused; the snapshot took it back out, "
                         "nothing was left in the model"
                       : " \xe2\x80\x94 neither board was touched"));
        return;
    }
    set_status(
        s,
        printf_text("Rabbet Pair \xc2\xb7 lap %.1f mm | tongues %.1f / %.1f mm \xc2\xb7 assembled "
                    "%.1f mm, proud "
                    "%.2f mm%s",
                    mm(lap), mm(r.tongue_a), mm(r.tongue_b), mm(r.assembled_thickness), mm(r.proud),
                    run.changed ? " \xc2\xb7 Ctrl+Z undoes" : " \xc2\xb7 nothing changed"));
    // The stale ids go before the inference refresh. That refresh runs even when nothing changed,
    // which is why refresh_after_cut is not used here.
    if (run.changed) select_after_edit(s);
    input_detail::refresh_inference();
    if (run.changed) s.scene_dirty = true;
}

void apply_push_face_boards(float thickness) {
    AppState& s = app();
    std::vector<std::uint32_t> faces = target_faces();
    if (faces.empty()) {
        s.status_text = "Push Face: chọn mặt trước, rồi bấm Push Face";
        return;
    }
    Mesh& target = active_mesh(s);
    // The parent has to match the active mesh: the open group's node, or the document root when no
    // group is open.
    SceneNode* parent = s.open_node ? s.open_node : s.document.root();
    // Has to come before current_tag is read, so that the boards receive a tag that exists.
    ensure_current_tag();
    const std::int32_t tag = chrome_input().current_tag;
    // run_command takes ownership of the command, and faces is empty after the move, so everything
    // below reads from the returned pointer, which may be null.
    auto* c = static_cast<PushFacesCommand*>(run_command(
        s, std::make_unique<PushFacesCommand>(&s.document, parent, &target, std::move(faces),
                                              thickness, "Board", tag)));
    if (!c || c->boards_made == 0) {
        s.status_text =
            "Push Face: không tạo được tấm nào — độ dày bằng 0 hoặc mặt không dùng được";
        return;
    }
    const int boards = static_cast<int>(c->boards_made);
    const int unused = static_cast<int>(c->faces_unusable);
    // The command's groups may hold null or repeated nodes; each node is kept once, in order of
    // first appearance, so that none is selected twice.
    std::vector<SceneNode*> made;
    for (SceneNode* n : c->groups)
        if (n && std::find(made.begin(), made.end(), n) == made.end()) made.push_back(n);
    // Stored only after boards were made, so a failed attempt does not replace the remembered
    // thickness.
    s.typing.prompt.push_face_thickness = thickness;
    select_after_edit(s, EditSelection::of_nodes(std::move(made)));
    rebuild_inference_with_index(s.inference, target);
    s.scene_dirty = true;
    const std::string text = format_millimetres(thickness);
    s.status_text = bounded_status(
        unused == 0
            ? printf_text("Push Face: %d tấm dày %s • Ctrl+Z để hoàn tác", boards, text.c_str())
            : printf_text("Push Face: %d tấm dày %s, %d mặt không dùng được • Ctrl+Z để hoàn tác",
                          boards, text.c_str(), unused),
        192);
}

}  // namespace zelkor
