// Per-key face counts and areas in one pass.
#include "core/mesh/face_tallies.h"

#include <vector>

namespace zelkor {
namespace {

template <typename KeyOf>
FaceTally tally_faces(const Mesh& mesh, std::uint64_t count, KeyOf key_of) {
    FaceTally tally;
    tally.faces.assign(count, 0);
    // Sums in double, so a key's many small faces add up to what they cover.
    std::vector<double> area(count, 0.0);
    const auto& faces = mesh.faces();
    for (std::uint64_t f = 0; f < faces.size(); ++f) {
        if (!faces[f].alive) continue;
        const std::int32_t key = key_of(faces[f]);
        if (key < 0 || static_cast<std::uint64_t>(key) >= count) continue;
        ++tally.faces[key];
        area[key] += mesh.face_area(static_cast<std::uint32_t>(f));
    }
    tally.area.assign(area.begin(), area.end());
    return tally;
}

}  // namespace

FaceTally tally_faces_by_layer(const Mesh& mesh, std::uint64_t count) {
    return tally_faces(mesh, count, [](const Face& face) { return face.layer; });
}

FaceTally tally_faces_by_material(const Mesh& mesh, std::uint64_t count) {
    return tally_faces(mesh, count, [](const Face& face) { return face.material; });
}

}  // namespace zelkor
