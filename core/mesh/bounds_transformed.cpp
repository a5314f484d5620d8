#include "core/mesh/bounds_transformed.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/foundation/parallel.h"

namespace zelkor {

namespace {

// Faces per part of the pass: a million-face model is read in some sixty parts on the pool.
constexpr std::uint64_t kFacesPerPart = 16384;

struct PartBox {
    Aabb box;
    bool any = false;
};

}  // namespace

bool extend_bounds_transformed(const Mesh& mesh, const Mat4& m, Aabb& out) {
    const auto& faces = mesh.faces();
    const auto& vertices = mesh.vertices();
    const float* a = m.m;
    // Each part of the faces grows a box of its own, and the boxes join OUT in face order.
    // std::min and std::max keep the earlier of two equal values (the two zeros), so the
    // joined box has the bits of one pass over the faces in order; a vertex met again in
    // another part adds nothing new.
    const std::uint64_t parts = (faces.size() + kFacesPerPart - 1) / kFacesPerPart;
    std::vector<PartBox> boxes(parts);
    parallel_chunks(faces.size(), kFacesPerPart, [&](std::uint64_t first, std::uint64_t end, std::uint64_t k) {
        PartBox& part = boxes[k];
        std::vector<std::uint32_t> ring;
        for (std::uint64_t f = first; f < end; ++f) {
            if (!faces[f].alive) continue;
            mesh.face_vertices_into(static_cast<std::uint32_t>(f), ring);
            for (const std::uint32_t v : ring) {
                if (v >= vertices.size() || !vertices[v].alive) continue;
                const Vec3 p = vertices[v].position();
                part.box.include_point({a[0] * p.x + a[4] * p.y + a[8] * p.z + a[12],
                                        a[1] * p.x + a[5] * p.y + a[9] * p.z + a[13],
                                        a[2] * p.x + a[6] * p.y + a[10] * p.z + a[14]});
                part.any = true;
            }
        }
    });
    bool any = false;
    for (const PartBox& part : boxes) {
        if (!part.any) continue;
        out.min = {std::min(out.min.x, part.box.min.x), std::min(out.min.y, part.box.min.y),
                   std::min(out.min.z, part.box.min.z)};
        out.max = {std::max(out.max.x, part.box.max.x), std::max(out.max.y, part.box.max.y),
                   std::max(out.max.z, part.box.max.z)};
        any = true;
    }
    return any;
}

}  // namespace zelkor
