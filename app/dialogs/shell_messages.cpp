// The import results and area message boxes.
#include "app/dialogs/shell_messages.h"

#include <filesystem>

#include "app/app_state.h"
#include "app/services/shell_state.h"
#include "core/foundation/units.h"
#include "tools/select_tool.h"

namespace zelkor {

std::string import_results_text(const std::string& path, std::uint64_t faces, std::uint64_t lines,
                                std::uint64_t curves, bool locked, const std::string& details) {
    std::string text = "File:\t" + path + "\n\n";
    text += "Faces:\t" + std::to_string(faces) + "\n";
    text += "Lines:\t" + std::to_string(lines) + "\n";
    text += "Curves:\t" + std::to_string(curves) + "\n\n";
    text += "Placed in the group “" + std::filesystem::path(path).stem().string() + "”";
    text += locked ? " (locked, to trace over; right-click > Unlock to move it)." : ".";
    std::string bullets;
    const std::string sep = " · ";
    std::size_t start = 0;
    while (start <= details.size()) {
        std::size_t end = details.find(sep, start);
        if (end == std::string::npos) end = details.size();
        std::string piece = details.substr(start, end - start);
        // Leading spaces and middle dots go.
        std::size_t i = 0;
        for (;;) {
            if (i < piece.size() && piece[i] == ' ') {
                ++i;
            } else if (piece.compare(i, 2, "·") == 0) {
                i += 2;
            } else {
                break;
            }
        }
        piece.erase(0, i);
        if (!piece.empty()) bullets += "• " + piece + "\n";
        start = end + sep.size();
    }
    if (!bullets.empty()) text += "\n\nDetails and warnings:\n" + bullets;
    text += "\nCtrl+Z undoes the whole import.";
    return text;
}

void show_import_results(gui::WindowId window, const std::string& path, std::uint64_t faces, std::uint64_t lines,
                         std::uint64_t curves, bool locked, const std::string& details) {
    backend().message_box(window, import_results_text(path, faces, lines, curves, locked, details), "Import Results",
                          gui::MB_OK | gui::MB_ICONINFORMATION);
}

std::string selection_area_text(std::size_t faces, const std::string& area) {
    return std::to_string(faces) + " face" + (faces == 1 ? "" : "s") + "\n\nArea = " + area;
}

std::string wide_area_text(double square_metres) { return format_area(square_metres, app().document.length_unit); }

void show_selection_area(gui::WindowId window) {
    AppState& s = app();
    const std::vector<std::uint32_t> faces = target_faces();
    if (faces.empty()) return;
    const Mesh* mesh = s.root_mesh;
    if (s.open_node) {
        const Mesh& open = s.document.node_mesh(s.open_node);
        mesh = &open;
    }
    if (!mesh) return;
    const std::string area = wide_area_text(mesh->area_of_faces(faces));
    backend().message_box(window, selection_area_text(faces.size(), area), "Area", gui::MB_OK | gui::MB_ICONINFORMATION);
    s.status_text = "Area " + area;
}

}  // namespace zelkor
