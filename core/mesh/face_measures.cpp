// Area sums over faces: a face list (parallel chunks of 32,768 faces with one
// double partial sum each, so the result does not depend on the thread count),
// and all alive faces, those of one layer or those of one material (one ordered pass
// summed in double, so a million small faces add up to what they cover).
#include <vector>

#include "core/mesh/mesh.h"
#include "core/mesh/parallel_ranges.h"

namespace zelkor {
namespace {

constexpr std::uint64_t kAreaChunk = 32768;

// The sum of Mesh::face_area over the alive faces that ACCEPT takes, in id order.
template <typename Accept>
float area_where(const Mesh& mesh, Accept accept) {
    double sum = 0.0;
    const auto& faces = mesh.faces();
    for (std::uint64_t f = 0; f < faces.size(); ++f) {
        if (faces[f].alive && accept(faces[f]))
            sum += mesh.face_area(static_cast<std::uint32_t>(f));
    }
    return static_cast<float>(sum);
}

}  // namespace

float Mesh::total_area() const {
    return area_where(*this, [](const Face&) { return true; });
}

float Mesh::area_of_faces(const std::vector<std::uint32_t>& faces) const {
    const std::uint64_t n = faces_.size();
    // One flag per face, so a face listed twice counts once.
    std::vector<std::uint8_t> listed(n, 0);
    bool any = false;
    for (const std::uint32_t f : faces) {
        if (f < n && faces_[f].alive) {
            listed[f] = 1;
            any = true;
        }
    }
    if (!any) return 0.0f;
    const std::uint64_t chunks = (n + kAreaChunk - 1) / kAreaChunk;
    std::vector<double> partial(chunks, 0.0);
    parallel_chunks_yielding(n, kAreaChunk,
                             [&](std::uint64_t first, std::uint64_t last, std::uint64_t k) {
                                 std::vector<std::uint32_t> ring;
                                 double sum = 0.0;
                                 for (std::uint64_t f = first; f < last; ++f) {
                                     if (listed[f] == 0) continue;
                                     // The ring once per face, reusing the chunk's buffer.
                                     face_vertices_into(static_cast<std::uint32_t>(f), ring);
                                     bool whole = ring.size() >= 3;
                                     for (const std::uint32_t v : ring) {
                                         whole = whole && v < vertices_.size();
                                     }
                                     if (whole) sum += ring_area(ring);
                                 }
                                 partial[k] = sum;
                             });
    double total = 0.0;
    for (const double s : partial) total += s;
    return static_cast<float>(total);
}

float Mesh::layer_area(std::int32_t layer) const {
    return area_where(*this, [layer](const Face& face) { return face.layer == layer; });
}

float Mesh::material_area(std::int32_t material) const {
    return area_where(*this, [material](const Face& face) { return face.material == material; });
}

}  // namespace zelkor
