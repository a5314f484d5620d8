// The glTF writers' buffer builder: triangle corners of the shown faces, shared into unique
// vertices by their exact (x, y, z, u, v) values, then grouped by material. Without UVs the
// corners of one mesh vertex share by construction, so only the distinct vertices are hashed.
#include <array>
#include <cmath>
#include <unordered_map>

#include "core/edit/triangle_corners.h"
#include "core/foundation/parallel.h"
#include "core/foundation/reserve_large.h"
#include "exchange/exact_float_keys.h"
#include "exchange/gltf_export.h"

namespace zelkor {

namespace {

// Vertex sharing when the keys are positions alone: corners of one mesh vertex always share,
// so only the distinct vertices (in the order their first corner comes) are looked up by their
// exact position, and each corner takes its vertex's number. The numbers are those a lookup
// per corner would give. False (nothing written) when a position holds NaN, which shares with
// nothing, not even another corner of its own vertex.
bool share_by_vertex(const Mesh& mesh, const TriangleCorners& corners, GltfBuffers& out) {
    constexpr std::uint32_t kUnseen = 0xFFFFFFFFu;
    const auto& vertices = mesh.vertices();
    std::vector<std::uint32_t> vertex_slot(vertices.size(), kUnseen);
    std::vector<std::uint32_t> distinct;  // vertex ids by first corner
    for (const std::uint32_t v : corners.vertices) {
        if (vertex_slot[v] != kUnseen) continue;
        const Vec3 p = vertices[v].position();
        if (std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z)) return false;
        vertex_slot[v] = static_cast<std::uint32_t>(distinct.size());
        distinct.push_back(v);
    }
    std::vector<std::uint32_t> number_of_slot;
    std::vector<std::uint32_t> firsts;
    number_by_first_appearance<3>(
        distinct.size(),
        [&](std::uint64_t i) {
            const Vec3 p = vertices[distinct[i]].position();
            return std::array<float, 3>{p.x, p.y, p.z};
        },
        number_of_slot, firsts);
    reserve_large(out.indices, corners.vertices.size());
    out.indices.resize(corners.vertices.size());
    parallel_chunks(corners.vertices.size(), std::uint64_t{1} << 16,
                    [&](std::uint64_t first, std::uint64_t last, std::uint64_t) {
                        for (std::uint64_t k = first; k < last; ++k)
                            out.indices[k] = number_of_slot[vertex_slot[corners.vertices[k]]];
                    });
    reserve_large(out.positions, firsts.size());
    out.positions.resize(firsts.size());
    for (std::size_t i = 0; i < firsts.size(); ++i) out.positions[i] = vertices[distinct[firsts[i]]].position();
    return true;
}

}  // namespace

bool build_gltf_buffers(const Mesh& mesh, GltfBuffers& out, bool materials) {
    out = GltfBuffers{};
    std::vector<std::uint32_t> corner_materials;
    const bool with_uvs = mesh.valid_uv_count() != 0;
    TriangleCorners corners;
    build_triangle_corners(mesh, corners, with_uvs);
    if (corners.vertices.empty()) return false;
    if (with_uvs || !share_by_vertex(mesh, corners, out)) {
        // Vertex sharing: a key equal in all five floats to an earlier one reuses its index.
        std::vector<std::uint32_t> firsts;
        number_by_first_appearance<5>(
            corners.vertices.size(),
            [&](std::uint64_t k) {
                const Vec3 p = mesh.vertices()[corners.vertices[k]].position();
                const Uv uv = with_uvs ? corners.uvs[k] : Uv{};
                return std::array<float, 5>{p.x, p.y, p.z, uv.u, uv.v};
            },
            out.indices, firsts);
        reserve_large(out.positions, firsts.size());
        out.positions.resize(firsts.size());
        if (with_uvs) {
            reserve_large(out.texture_coordinates, firsts.size());
            out.texture_coordinates.resize(firsts.size());
        }
        parallel_chunks(firsts.size(), std::uint64_t{1} << 16,
                        [&](std::uint64_t first, std::uint64_t last, std::uint64_t) {
                            for (std::uint64_t i = first; i < last; ++i) {
                                out.positions[i] = mesh.vertices()[corners.vertices[firsts[i]]].position();
                                if (with_uvs) out.texture_coordinates[i] = corners.uvs[firsts[i]];
                            }
                        });
    }
    corner_materials.swap(corners.materials);
    std::vector<std::uint32_t>().swap(corners.vertices);

    out.min = out.positions[0];
    out.max = out.positions[0];
    for (const Vec3& p : out.positions) {
        out.min = {std::min(out.min.x, p.x), std::min(out.min.y, p.y), std::min(out.min.z, p.z)};
        out.max = {std::max(out.max.x, p.x), std::max(out.max.y, p.y), std::max(out.max.z, p.z)};
    }
    if (!materials) return true;

    // One run of triangles per material id, runs in order of first appearance.
    std::unordered_map<std::uint32_t, std::size_t> group_of;
    std::vector<std::uint64_t> group_size;
    std::vector<std::size_t> triangle_group(out.indices.size() / 3);
    // Faces of one material mostly follow each other: the last lookup is kept.
    std::uint32_t last_material = 0;
    std::size_t last_group = 0;
    bool have_last = false;
    for (std::size_t t = 0; t < triangle_group.size(); ++t) {
        const std::uint32_t material = corner_materials[3 * t];
        if (!have_last || material != last_material) {
            auto [it, fresh] = group_of.emplace(material, out.primitives.size());
            if (fresh) {
                out.primitives.push_back({material, 0, 0});
                group_size.push_back(0);
            }
            last_material = material;
            last_group = it->second;
            have_last = true;
        }
        triangle_group[t] = last_group;
        group_size[last_group] += 3;
    }
    std::vector<std::uint64_t> cursor(out.primitives.size());
    std::uint64_t at = 0;
    for (std::size_t g = 0; g < out.primitives.size(); ++g) {
        out.primitives[g].first_index = at;
        out.primitives[g].index_count = group_size[g];
        cursor[g] = at;
        at += group_size[g];
    }
    std::vector<std::uint32_t> grouped(out.indices.size());
    for (std::size_t t = 0; t < triangle_group.size(); ++t) {
        std::uint64_t& c = cursor[triangle_group[t]];
        grouped[c] = out.indices[3 * t];
        grouped[c + 1] = out.indices[3 * t + 1];
        grouped[c + 2] = out.indices[3 * t + 2];
        c += 3;
    }
    out.indices.swap(grouped);
    return true;
}

}  // namespace zelkor
