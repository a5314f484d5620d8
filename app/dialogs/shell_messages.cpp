// The area message box, and the area and volume texts of the document's unit.
#include "app/dialogs/shell_messages.h"

#include "app/app_state.h"
#include "app/services/shell_state.h"
#include "core/foundation/units.h"
#include "tools/select_tool.h"

namespace zelkor {

// Measures the faces that the Area command targets and reports the sum in a message box and on the
// status line. show_selection_area gets the faces, picks the mesh they belong to and formats the
// total through wide_area_text, which follows the document's unit.
std::string selection_area_text(std::size_t faces, const std::string& area) {
    return std::to_string(faces) + " face" + (faces == 1 ? "" : "s") + "\n\nArea = " + area;
}

std::string wide_area_text(double square_metres) {
    return format_area_shown(square_metres, app().document.length_unit);
}

std::string wide_volume_text(double cubic_metres) {
    return format_volume_shown(cubic_metres, app().document.length_unit);
}

void show_selection_area(gui::WindowId window) {
    AppState& s = app();
    const std::vector<std::uint32_t> faces = target_faces();
    if (faces.empty()) return;
    const Mesh* mesh = s.root_mesh;
    // While a node is open, the face numbers refer to its mesh; looking them up in the root mesh
    // would measure unrelated faces.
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
