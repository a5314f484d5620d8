// The console's face edits by layer or material: paint a layer's faces, move a material's
// faces onto a layer, renumber a layer or material id, and hide or show the faces of a layer
// or material one by one. Plain load, one sweep over the working mesh's faces, one count
// line, and a write only when --out was given. Cost: one load, one pass, at most one save.
#include <iostream>
#include <string>

#include "cli/commands/edge_vertex_handlers.h"
#include "cli/commands/model_files.h"
#include "cli/model_io.h"

namespace zelkor {
namespace {

// The material an edit paints faces with, and the start of its refusal ("paint-layer: --mat").
struct PaintedMaterial {
    const char* flag = nullptr;  // null: the edit paints with no material
    std::uint32_t id = 0;
};

// Loads the model, runs EDIT on the working mesh (it prints the count line) and writes the
// model when OUT was given. A painted material the model does not have is refused first.
template <class Edit>
int edit_faces(const std::filesystem::path& in, const std::filesystem::path& out, bool out_given,
               Edit edit, PaintedMaterial painted = {}) {
    Document doc;
    MaterialLibrary materials;
    Mesh mesh;
    if (!load_model_unlinked(in, doc, materials, mesh)) return 1;
    if (painted.flag != nullptr) {
        const std::string why = material_unknown_reason(materials, painted.id);
        if (!why.empty()) {
            std::cerr << painted.flag << " " << why << "; nothing was written\n";
            return 1;
        }
    }
    edit(mesh);
    if (!out_given) return 0;
    return write_model_reported(out, doc, materials, mesh) ? 0 : 1;
}

// The mesh takes ids as signed 32-bit numbers: the same bits.
std::int32_t as_id(std::uint32_t id) {
    return static_cast<std::int32_t>(id);
}

}  // namespace

int cmd_paint_layer(const std::filesystem::path& in, const std::filesystem::path& out,
                    bool out_given, std::uint32_t layer, std::uint32_t mat) {
    return edit_faces(
        in, out, out_given,
        [&](Mesh& mesh) {
            std::cout << "painted=" << mesh.set_layer_material(as_id(layer), as_id(mat))
                      << " layer=" << layer << " mat=" << mat << "\n";
        },
        PaintedMaterial{"paint-layer: --mat", mat});
}

int cmd_assign_mat_layer(const std::filesystem::path& in, const std::filesystem::path& out,
                         bool out_given, std::uint32_t mat, std::uint32_t layer) {
    return edit_faces(in, out, out_given, [&](Mesh& mesh) {
        std::cout << "assigned=" << mesh.set_material_layer(as_id(mat), as_id(layer))
                  << " mat=" << mat << " layer=" << layer << "\n";
    });
}

int cmd_reassign_layer(const std::filesystem::path& in, const std::filesystem::path& out,
                       bool out_given, std::uint32_t from, std::uint32_t to) {
    return edit_faces(in, out, out_given, [&](Mesh& mesh) {
        std::cout << "reassigned=" << mesh.replace_layer_id(as_id(from), as_id(to))
                  << " from=" << from << " to=" << to << "\n";
    });
}

int cmd_reassign_mat(const std::filesystem::path& in, const std::filesystem::path& out,
                     bool out_given, std::uint32_t from, std::uint32_t to) {
    return edit_faces(
        in, out, out_given,
        [&](Mesh& mesh) {
            std::cout << "reassigned=" << mesh.replace_material_id(as_id(from), as_id(to))
                      << " from=" << from << " to=" << to << "\n";
        },
        PaintedMaterial{"reassign-mat: --to", to});
}

int cmd_layer_faces_visible(const std::filesystem::path& in, const std::filesystem::path& out,
                            bool out_given, std::uint32_t layer, bool visible) {
    return edit_faces(in, out, out_given, [&](Mesh& mesh) {
        std::cout << "changed=" << mesh.set_faces_visible_by_layer(as_id(layer), visible ? 1 : 0)
                  << " layer=" << layer << " visible=" << (visible ? 1 : 0) << "\n";
    });
}

int cmd_mat_faces_visible(const std::filesystem::path& in, const std::filesystem::path& out,
                          bool out_given, std::uint32_t mat, bool visible) {
    return edit_faces(in, out, out_given, [&](Mesh& mesh) {
        std::cout << "changed=" << mesh.set_faces_visible_by_material(as_id(mat), visible ? 1 : 0)
                  << " mat=" << mat << " visible=" << (visible ? 1 : 0) << "\n";
    });
}

}  // namespace zelkor
