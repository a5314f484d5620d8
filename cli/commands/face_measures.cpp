// Area sums over face lists, layers and materials.
#include "cli/commands/face_measures.h"

#include <unordered_set>

namespace zelkor {
namespace {

template <typename Accept>
float area_where(const Mesh& mesh, Accept accept) {
    float sum = 0.0f;
    const auto& faces = mesh.faces();
    for (std::uint64_t f = 0; f < faces.size(); ++f) {
        if (faces[f].alive && accept(faces[f]))
            sum += mesh.face_area(static_cast<std::uint32_t>(f));
    }
    return sum;
}

}  // namespace

float area_of_faces(const Mesh& mesh, const std::vector<std::uint32_t>& faces) {
    // Summed in the given order, each id at its first place.
    std::unordered_set<std::uint32_t> seen;
    float sum = 0.0f;
    for (const std::uint32_t f : faces) {
        if (f >= mesh.faces().size() || !mesh.faces()[f].alive || !seen.insert(f).second) continue;
        sum += mesh.face_area(f);
    }
    return sum;
}

float layer_area(const Mesh& mesh, std::int32_t layer) {
    return area_where(mesh, [layer](const Face& face) { return face.layer == layer; });
}

float material_area(const Mesh& mesh, std::int32_t material) {
    return area_where(mesh, [material](const Face& face) { return face.material == material; });
}

}  // namespace zelkor
