// The glTF writers' buffer builder: triangle corners of the shown faces, shared into unique
// vertices by their exact (x, y, z, u, v) values, then grouped by material. Without UVs the
// corners of one mesh vertex share by construction, so only the distinct vertices are hashed.
#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

#include "core/edit/triangle_corners.h"
#include "core/foundation/exact_float_keys.h"
#include "core/foundation/parallel.h"
#include "core/foundation/reserve_large.h"
#include "exchange/gltf_export.h"

namespace zelkor {

namespace {

// Vertex sharing when the keys are positions alone: corners of one mesh vertex always share,
// so only the distinct vertices (in the order their first corner comes) are looked up by their
// exact position, and each corner takes its vertex's number. The numbers are those a lookup
// per corner would give. False (nothing written) when a position holds NaN, which shares with
// nothing, not even another corner of its own vertex.
bool share_by_vertex(const Mesh& mesh, const TriangleCorners& corners, GltfBuffers& out) {
    constexpr std::uint64_t kChunk = std::uint64_t{1} << 16;
    const auto& vertices = mesh.vertices();
    const std::vector<std::uint32_t>& ids = corners.vertices;
    // The distinct vertices by first corner: a corner is its vertex's first when it holds the
    // vertex's first position; counted per chunk, then placed by a running sum.
    std::vector<std::uint32_t> first;
    first_positions(ids, vertices.size(), first);
    const std::uint64_t chunks = (ids.size() + kChunk - 1) / kChunk;
    std::vector<std::uint64_t> base(chunks + 1, 0);
    std::vector<std::uint8_t> has_nan(chunks, 0);
    parallel_chunks(ids.size(), kChunk, [&](std::uint64_t a, std::uint64_t b, std::uint64_t c) {
        std::uint64_t count = 0;
        for (std::uint64_t k = a; k < b; ++k) {
            if (first[ids[k]] != k) continue;
            const Vec3 p = vertices[ids[k]].position();
            if (std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z)) has_nan[c] = 1;
            ++count;
        }
        base[c + 1] = count;
    });
    if (std::find(has_nan.begin(), has_nan.end(), 1) != has_nan.end()) return false;
    for (std::uint64_t c = 0; c < chunks; ++c) base[c + 1] += base[c];
    std::vector<std::uint32_t> distinct(base[chunks]);  // vertex ids by first corner
    parallel_chunks(ids.size(), kChunk, [&](std::uint64_t a, std::uint64_t b, std::uint64_t c) {
        std::uint64_t slot = base[c];
        for (std::uint64_t k = a; k < b; ++k) {
            if (first[ids[k]] == k) distinct[slot++] = ids[k];
        }
    });
    std::vector<std::uint32_t> number_of_slot;
    std::vector<std::uint32_t> firsts;
    number_by_first_appearance<3>(
        distinct.size(),
        [&](std::uint64_t i) {
            const Vec3 p = vertices[distinct[i]].position();
            return std::array<float, 3>{p.x, p.y, p.z};
        },
        number_of_slot, firsts);
    // FIRST now gives each used vertex its number.
    parallel_chunks(distinct.size(), kChunk, [&](std::uint64_t a, std::uint64_t b, std::uint64_t) {
        for (std::uint64_t i = a; i < b; ++i) first[distinct[i]] = number_of_slot[i];
    });
    reserve_large(out.indices, ids.size());
    out.indices.resize(ids.size());
    parallel_chunks(ids.size(), kChunk, [&](std::uint64_t a, std::uint64_t b, std::uint64_t) {
        for (std::uint64_t k = a; k < b; ++k) out.indices[k] = first[ids[k]];
    });
    reserve_large(out.positions, firsts.size());
    out.positions.resize(firsts.size());
    parallel_chunks(firsts.size(), kChunk, [&](std::uint64_t a, std::uint64_t b, std::uint64_t) {
        for (std::uint64_t i = a; i < b; ++i)
            out.positions[i] = vertices[distinct[firsts[i]]].position();
    });
    return true;
}

}  // namespace

bool build_gltf_buffers(const Mesh& mesh, GltfBuffers& out, bool materials) {
    out = GltfBuffers{};
    std::vector<std::uint32_t> corner_materials;
    const bool with_uvs = mesh.valid_uv_count() != 0;
    TriangleCorners corners;
    build_triangle_corners(mesh, corners, with_uvs, materials);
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
