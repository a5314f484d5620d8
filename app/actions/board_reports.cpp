/*
 * Measures the board a cutting command works on and words the status texts around the cut.
 * selected_board reduces the selection to live faces and hands them to measure_board; when that
 * fails, the face count it has already stored can go to refuse_no_board. After a cut,
 * board_cut_report turns the mesh statistics into the tail of the status line. Both texts are
 * first formatted at full length by printf_text and then shortened by bounded_status, so
 * formatting itself never truncates them.
 */
#include "app/actions/board_reports.h"

#include <cstdarg>
#include <cstdio>

#include "app/app_state.h"
#include "app/selection/window_selection.h"
#include "core/geometry/polygon2d.h"
#include "core/mesh/mesh.h"
#include "platform/gui/dialog_template.h"

namespace zelkor {

bool measure_board(const Mesh& mesh, const std::vector<std::uint32_t>& faces, PanelBox& box) {
    if (faces.empty()) return false;
    OrientedBox obb;
    if (!mesh.compute_obb_of_faces(faces, obb)) return false;
    const PanelBox measured = panel_box_from_obb(obb);
    // The check runs on a local box and BOX is assigned only after it passes, so on every false
    // return the caller's box keeps the value it had.
    if (!measured.is_valid(1e-4f)) return false;
    box = measured;
    return true;
}

bool selected_board(AppState& state, PanelBox& box, std::size_t& measured) {
    const Mesh& root = *state.root_mesh;
    std::vector<std::uint32_t> alive;
    // The range test comes before the element is read, so an index past the root mesh's face list
    // is skipped just like a dead face.
    for (std::uint32_t f : selected_or_all_faces(state))
        if (f < root.faces().size() && root.faces()[f].alive) alive.push_back(f);
    // Stored before the measuring, so the count is right for the refusal text even when no box
    // comes out; it is 0 when nothing was alive.
    measured = alive.size();
    return measure_board(root, alive, box);
}

void refuse_no_board(AppState& state, std::string_view command, std::size_t measured) {
    state.status_text =
        bounded_status(printf_text("%.*s: no board to cut \xe2\x80\x94 select one rectangular "
                                   "board first (Edit \xe2\x96\xb8 Select All, "
                                   "Ctrl+Alt+A, takes the whole model, which is the same board on "
                                   "a one-board document). %zu alive "
                                   "face(s) measured; a board needs three strictly positive "
                                   "extents, so a single flat face is not one",
                                   static_cast<int>(command.size()), command.data(), measured),
                       512);
}

std::string board_cut_report(const ReringStats& stats, bool changed) {
    const SolidCheck& solid = stats.solid;
    // The casts make each argument exactly the type its %zu expects, since a variadic call
    // converts nothing to match the format. A new counter needs its cast and its specifier in the
    // same position.
    const std::string text = printf_text(
        " | %zu face(s) erased, %zu added, %zu vertex/vertices minted | %zu seam(s) linked, %zu "
        "stray edge(s) retired, "
        "%zu edge record(s) re-homed | solid %s: V %zu - E %zu + F %zu = %d, %zu open, %zu "
        "non-manifold, %zu reversed, "
        "%zu naked | %.6f m\xc2\xb3%s",
        static_cast<std::size_t>(stats.faces_erased), static_cast<std::size_t>(stats.faces_added),
        static_cast<std::size_t>(stats.vertices_added),
        static_cast<std::size_t>(stats.linked_pairs),
        static_cast<std::size_t>(stats.stray_edges_retired),
        static_cast<std::size_t>(stats.edge_records_rehomed), solid.is_solid ? "OK" : "BROKEN",
        static_cast<std::size_t>(solid.vertices), static_cast<std::size_t>(solid.edges),
        static_cast<std::size_t>(solid.faces), solid.euler,
        static_cast<std::size_t>(solid.open_edges), static_cast<std::size_t>(solid.nonmanifold),
        static_cast<std::size_t>(solid.reversed_pairs),
        static_cast<std::size_t>(stats.half_edge_naked_edges), static_cast<double>(solid.volume),
        changed ? " \xc2\xb7 Ctrl+Z undoes" : " \xc2\xb7 nothing cut");
    return bounded_status(text, 512);
}

std::string printf_text(const char* format, ...) {
    char small[512];
    std::va_list args;
    va_start(args, format);
    std::va_list again;
    // The first vsnprintf uses up its argument list, so the copy for a possible second pass has to
    // be taken before it.
    va_copy(again, args);
    const int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    std::string out;
    // A negative length is a formatting error and gives an empty string; the copied list still has
    // to be ended on this path.
    if (n < 0) {
        va_end(again);
        return out;
    }
    // The length excludes the terminator: 511 characters fit the 512-byte buffer, 512 need the
    // second pass.
    if (static_cast<std::size_t>(n) < sizeof small) {
        out.assign(small, static_cast<std::size_t>(n));
    } else {
        // For a length of 600 the string grows to 601 so that vsnprintf has room for its
        // terminator, then shrinks to 600 to drop it.
        out.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(out.data(), out.size(), format, again);
        out.resize(static_cast<std::size_t>(n));
    }
    va_end(again);
    return out;
}

std::string bounded_status(const std::string& text, std::size_t capacity) {
    // One unit is kept back for the terminator, so 512 allows 511 units of text. Zero is handled
    // apart because subtracting one from it would wrap to a huge limit.
    return capacity == 0 ? std::string() : gui::limit_utf16_units(text, capacity - 1);
}

}  // namespace zelkor
