// The glTF writers' buffer builder: triangle corners of the shown faces, shared into unique
// vertices by their exact (x, y, z, u, v) values, then grouped by material.
#include <array>
#include <unordered_map>

#include "core/foundation/parallel.h"
#include "core/foundation/reserve_large.h"
#include "exchange/exact_float_keys.h"
#include "exchange/gltf_export.h"

namespace zelkor {

namespace {

// The corners the triangle arrays will hold: n - 2 triangles for each shown face of n sides.
// Only sizes room: a damaged ring that gives other counts just grows the arrays further.
std::uint64_t shown_triangle_corners(const Mesh& mesh) {
    std::uint64_t corners = 0;
    for (std::uint64_t f = 0; f < mesh.faces().size(); ++f) {
        const auto id = static_cast<std::uint32_t>(f);
        if (!mesh.is_face_visible(id)) continue;
        const std::uint32_t sides = mesh.face_side_count(id);
        if (sides >= 3) corners += 3 * std::uint64_t(sides - 2);
    }
    return corners;
}

}  // namespace

bool build_gltf_buffers(const Mesh& mesh, GltfBuffers& out, bool materials) {
    out = GltfBuffers{};
    std::vector<Vec3> corners;
    std::vector<Vec3> normals;  // not written
    std::vector<std::uint32_t> corner_materials;
    std::vector<Uv> corner_uvs;
    const bool with_uvs = mesh.valid_uv_count() != 0;
    // Every large array gets its room up front, advised onto huge pages: committing hundreds
    // of megabytes a 4 KiB page at a time costs more than filling them.
    const std::uint64_t expected = shown_triangle_corners(mesh);
    reserve_large(corners, expected);
    reserve_large(normals, expected);
    reserve_large(corner_materials, expected);
    if (with_uvs) reserve_large(corner_uvs, expected);
    mesh.build_triangle_arrays(corners, normals, corner_materials, with_uvs ? &corner_uvs : nullptr);
    std::vector<Vec3>().swap(normals);
    if (corners.empty()) return false;

    // Vertex sharing: a key equal in all five floats to an earlier one reuses its index.
    std::vector<std::uint32_t> firsts;
    number_by_first_appearance<5>(
        corners.size(),
        [&](std::uint64_t k) {
            const Vec3 p = corners[k];
            const Uv uv = with_uvs ? corner_uvs[k] : Uv{};
            return std::array<float, 5>{p.x, p.y, p.z, uv.u, uv.v};
        },
        out.indices, firsts);
    reserve_large(out.positions, firsts.size());
    out.positions.resize(firsts.size());
    if (with_uvs) {
        reserve_large(out.texture_coordinates, firsts.size());
        out.texture_coordinates.resize(firsts.size());
    }
    parallel_chunks(firsts.size(), std::uint64_t{1} << 16, [&](std::uint64_t first, std::uint64_t last, std::uint64_t) {
        for (std::uint64_t i = first; i < last; ++i) {
            out.positions[i] = corners[firsts[i]];
            if (with_uvs) out.texture_coordinates[i] = corner_uvs[firsts[i]];
        }
    });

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
