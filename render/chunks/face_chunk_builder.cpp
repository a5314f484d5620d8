/*
 * Turns a range of mesh faces into flat vertex lists, three vertices a triangle and no indices,
 * with optional uvs and a vertex range per face. build_face_chunk clears the block, runs
 * build_chunk_faces over its faces and then takes the bounds of what came out. A face passes
 * through ring, material, uvs, corner normals and triangulation before its front triangles and any
 * back copy are appended. The uv list runs in step with the vertices at two floats each, and the
 * back copy relies on that. Working lists sit in one scratch per thread, which
 * smooth_corner_normals shares with its caller.
 */
#include "render/chunks/face_chunk_builder.h"

#include <algorithm>

#include "core/document/material.h"
#include "core/geometry/polygon2d.h"
#include "core/mesh/mesh.h"
#include "core/uv.h"

namespace zelkor::gpu {

namespace {

// Per-thread scratch, so chunk builds on the pool allocate only while the lists grow.
struct FaceScratch {
    std::vector<std::uint32_t> ring;
    std::vector<std::uint32_t> ring_half_edges;
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<float> uvs;
    std::vector<TriangleIndices> triangles;
    std::vector<VertexCorner> surface;  // the corners gathered by smoothing
    // Kept apart from ring because smooth_corner_normals runs on the same scratch in the middle of
    // a face of build_chunk_faces.
    std::vector<std::uint32_t> smooth_ring;
    std::vector<std::uint32_t> first_positions;
};

// The lists belong to the calling thread and keep their capacity between faces; their contents
// last only until the next face overwrites them.
FaceScratch& face_scratch() {
    thread_local FaceScratch scratch;
    return scratch;
}

void add_used_material(std::vector<std::int32_t>& used, std::int32_t id) {
    if (std::find(used.begin(), used.end(), id) == used.end()) used.push_back(id);
}

// Null stands for a missing table, a negative id and an id past the end alike; callers then keep
// the default surface or emit no back copy.
const Material* material_at(const MeshBuildOptions& options, std::int32_t id) {
    if (options.materials == nullptr || id < 0) return nullptr;
    if (static_cast<std::uint64_t>(id) >= options.materials->size()) return nullptr;
    return &(*options.materials)[static_cast<std::size_t>(id)];
}

// Smoothing needs both the soft keys and the corner map, so lacking either turns it off for the
// whole range, before any ring is walked a second time.
bool soft_set_empty(const SmoothingContext* smoothing) {
    return smoothing == nullptr || smoothing->soft_keys == nullptr ||
           smoothing->soft_keys->empty() || smoothing->vertex_corners == nullptr;
}

}  // namespace

// The smaller id goes in the high half, so both directions of an edge give one key: (7, 3) and (3,
// 7) both become 3 * 2^32 + 7.
std::uint64_t soft_edge_key(std::uint32_t a, std::uint32_t b) {
    const std::uint32_t lo = std::min(a, b);
    const std::uint32_t hi = std::max(a, b);
    return (static_cast<std::uint64_t>(lo) << 32) | hi;
}

// Maps each ring position to the first position holding the same vertex: ring 5, 8, 5, 9 gives 0,
// 1, 0, 3. Short rings are searched directly, which avoids building a map for ordinary faces.
void first_ring_positions(const std::vector<std::uint32_t>& ring, std::vector<std::uint32_t>& out) {
    const std::size_t n = ring.size();
    out.resize(n);
    if (n <= 64) {
        for (std::size_t i = 0; i < n; ++i) {
            std::size_t j = 0;
            while (ring[j] != ring[i]) ++j;
            out[i] = static_cast<std::uint32_t>(j);
        }
        return;
    }
    std::unordered_map<std::uint32_t, std::uint32_t> first;
    first.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        // try_emplace leaves an existing entry alone, so a repeated vertex reads back its first
        // position.
        out[i] = first.try_emplace(ring[i], static_cast<std::uint32_t>(i)).first->second;
    }
}

void emit_chunk_triangle(const FaceChunkOutputs& outputs, const GpuVertex& tmpl,
                         const FaceCorners& corners, std::uint32_t i, std::uint32_t j,
                         std::uint32_t k) {
    for (const std::uint32_t c : {i, j, k}) {
        GpuVertex v = tmpl;
        if (corners.normals != nullptr) {
            const Vec3 n = (*corners.normals)[c];
            v.nx = n.x;
            v.ny = n.y;
            v.nz = n.z;
        }
        // build_chunk_faces passes uvs exactly when there is a uv list to fill, so either every
        // vertex it emits gets a pair or none does, and the lists stay in step.
        if (corners.uvs != nullptr && outputs.uvs != nullptr) {
            append_vertex(*outputs.vertices, (*corners.positions)[c], v, outputs.uvs,
                          (*corners.uvs)[2 * c], (*corners.uvs)[2 * c + 1]);
        } else {
            append_vertex(*outputs.vertices, (*corners.positions)[c], v);
        }
    }
}

// Gives each ring corner the normalized sum of the face normals reachable around its vertex across
// soft edges. False means no corner was changed and the caller can use the flat face normal. The
// result goes to scratch.normals when called from build_chunk_faces, so that list must not serve
// as working space here.
bool smooth_corner_normals(std::uint32_t face, const SmoothingContext& context,
                           std::vector<Vec3>& out) {
    out.clear();
    if (context.mesh == nullptr) return false;
    const Mesh& mesh = *context.mesh;
    FaceScratch& scratch = face_scratch();
    std::vector<std::uint32_t>& ring = scratch.smooth_ring;
    if (!face_ring_vertices(mesh, face, ring) || ring.size() < 3) return false;
    const auto& faces = mesh.faces();
    const Vec3 n = faces[face].normal;
    out.assign(ring.size(), n);
    if (context.soft_keys == nullptr || context.vertex_corners == nullptr) return false;
    bool changed = false;
    const std::size_t count = ring.size();
    first_ring_positions(ring, scratch.first_positions);
    std::vector<VertexCorner>& surface = scratch.surface;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t v = ring[i];
        const auto found = context.vertex_corners->find(v);
        // A vertex absent from the map keeps the face normal already assigned to it.
        if (found == context.vertex_corners->end()) continue;
        const std::vector<VertexCorner>& around = found->second;
        // A ring may pass through one vertex twice; starting from its first occurrence gives both
        // corners the same neighbours and so the same normal.
        const std::size_t j = scratch.first_positions[i];
        surface.clear();
        // Adding count before the subtraction keeps the unsigned index from wrapping: at j = 0 in
        // a ring of 4, the neighbours are positions 3 and 1.
        surface.push_back({face, ring[(j + count - 1) % count], ring[(j + 1) % count]});
        // The list is also the queue: corners appended below are visited in turn, so the walk
        // spreads from face to face and stops at hard edges.
        for (std::size_t s = 0; s < surface.size(); ++s) {
            // Copied, not referenced, because the push_back below may move the list's storage.
            const VertexCorner here = surface[s];
            for (const VertexCorner& other : around) {
                // Each face joins once, which ends the walk when it comes full circle and keeps a
                // face from being summed twice.
                const bool taken =
                    std::any_of(surface.begin(), surface.end(),
                                [&](const VertexCorner& c) { return c.face == other.face; });
                if (taken) continue;
                std::uint32_t shared = kNoId;
                // Two corners at v are neighbours when they share the vertex at the far end of an
                // edge from v; that edge must then be in the soft set.
                if (other.prev == here.prev || other.prev == here.next) {
                    shared = other.prev;
                } else if (other.next == here.prev || other.next == here.next) {
                    shared = other.next;
                }
                if (shared == kNoId) continue;
                if (context.soft_keys->count(soft_edge_key(v, shared)) != 0) surface.push_back(other);
            }
        }
        if (surface.size() < 2) continue;
        // The sum already holds this face's normal, so the loop starts at 1, past the face's own
        // corner.
        Vec3 sum = n;
        for (std::size_t s = 1; s < surface.size(); ++s) {
            const std::uint32_t f = surface[s].face;
            if (f >= faces.size()) continue;
            const Vec3 other = faces[f].normal;
            // Faces turned 90 degrees or more away add nothing, though the walk may still pass
            // through them. With n = (0, 0, 1), a normal (0.6, 0, 0.8) is added and gives about
            // (0.32, 0, 0.95), while (1, 0, 0) is left out.
            if (dot(other, n) > 0.0f) sum += other;
        }
        // A zero face normal accepts no neighbour, since no dot product exceeds 0; the sum stays
        // zero and must not be normalized.
        if (length_squared(sum) >= 1e-12f) {
            out[i] = normalize(sum);
            changed = true;
        }
    }
    return changed;
}

// Appends to the outputs without clearing them. A face that is dead, on a hidden layer or without
// a usable ring adds no vertices and no range.
void build_chunk_faces(const Mesh& mesh, const MeshBuildOptions& options, std::uint32_t first,
                       std::uint32_t end, const FaceChunkOutputs& outputs,
                       const FaceBuildParams& params, const SmoothingContext* smoothing,
                       std::vector<std::int32_t>& used_materials) {
    const auto& faces = mesh.faces();
    const auto& vertices = mesh.vertices();
    const auto& uv_store = mesh.corner_uvs();
    const bool smoothing_on = !soft_set_empty(smoothing);
    FaceScratch& scratch = face_scratch();
    end = static_cast<std::uint32_t>(std::min<std::uint64_t>(end, faces.size()));
    for (std::uint32_t f = first; f < end; ++f) {
        const Face& face = faces[f];
        if (!face.alive || !mesh.is_layer_visible(face.layer)) continue;
        const bool shown = face.visible != 0;
        // Faces with the visible flag cleared are still emitted when hidden geometry is shown; the
        // alpha byte set below tells them apart.
        if (!shown && !options.show_hidden) continue;
        if (!face_ring_corners(mesh, f, scratch.ring, scratch.ring_half_edges)) continue;
        const std::size_t count = scratch.ring.size();
        if (count < 3) continue;
        // A ring naming a vertex that does not exist (a damaged file) is not drawn.
        bool ring_ok = true;
        scratch.positions.clear();
        for (const std::uint32_t v : scratch.ring) {
            if (v >= vertices.size()) {
                ring_ok = false;
                break;
            }
            scratch.positions.push_back(vertices[v].position());
        }
        if (!ring_ok) continue;

        // Surface of the face's material (material 0: white, untextured, no atlas cell).
        float albedo[3] = {1.0f, 1.0f, 1.0f};
        float roughness = 0.6f;
        float metallic = 0.0f;
        float opacity = 1.0f;
        std::int32_t cell = -1;
        bool textured = false;
        const Material* material = nullptr;
        if (options.materials != nullptr) {
            std::int32_t m = face.material;
            // Material 0 takes the inherited material if there is one, and the id recorded as used
            // is the one after this replacement.
            if (m == 0 && params.inherited_material >= 0) m = params.inherited_material;
            add_used_material(used_materials, m);
            if (options.atlas_slots != nullptr && m >= 0 &&
                static_cast<std::uint64_t>(m) < options.atlas_slots->size()) {
                cell = (*options.atlas_slots)[static_cast<std::size_t>(m)];
            }
            material = material_at(options, m);
            if (material != nullptr) {
                albedo[0] = material->albedo[0];
                albedo[1] = material->albedo[1];
                albedo[2] = material->albedo[2];
                roughness = material->roughness;
                metallic = material->metallic;
                opacity = material->opacity;
                textured = !material->albedo_map.empty();
            }
            // If the id is still 0, colour, texture and cell are reset, but roughness, metallic
            // and opacity stay as read from entry 0 when the table has one.
            if (m == 0) {
                albedo[0] = albedo[1] = albedo[2] = 1.0f;
                textured = false;
                cell = -1;
            }
        }
        GpuVertex tmpl = make_gpu_vertex(face.normal, albedo[0], albedo[1], albedo[2], roughness,
                                         metallic, opacity);

        const Material* back = nullptr;
        if (face.extras.back_material >= 0 && options.materials != nullptr) {
            // Recorded even when the id has no entry in the table; in that case back stays null
            // and no back copy is made.
            add_used_material(used_materials, face.extras.back_material);
            back = material_at(options, face.extras.back_material);
        }
        std::uint8_t bits = 0;
        if (back != nullptr) bits |= kFaceBitBackMaterial;
        // The face and the build parameters must both allow shadows; either one refusing sets the
        // bit.
        if (!(face.extras.receives_shadows && params.receives_shadows)) bits |= kFaceBitNoReceive;
        if (!(face.extras.casts_shadows && params.casts_shadows)) bits |= kFaceBitNoCast;
        // Hidden faces store the bits as they are and shown faces store them subtracted from 255:
        // with no bits set, a shown face has 255 and a hidden one 0.
        tmpl.a = shown ? static_cast<std::uint8_t>(255 - bits) : bits;
        // 255 marks a textured face without an atlas cell; a valid cell below replaces it with 1
        // to 64, cell 0 becoming 1, which leaves 0 for untextured.
        tmpl.pad = textured ? 255 : 0;

        const std::vector<float>* corner_uvs = nullptr;
        if (outputs.uvs != nullptr) {
            scratch.uvs.assign(2 * count, 0.0f);
            bool stored = true;
            for (std::size_t c = 0; c < count; ++c) {
                const std::uint32_t h = scratch.ring_half_edges[c];
                if (h >= uv_store.size() || !uv_store[h].valid) {
                    stored = false;
                    break;
                }
                scratch.uvs[2 * c] = uv_store[h].u;
                scratch.uvs[2 * c + 1] = uv_store[h].v;
            }
            // One corner without a stored uv discards those of the whole face, so stored and
            // projected values are never mixed in a face.
            if (!stored) std::fill(scratch.uvs.begin(), scratch.uvs.end(), 0.0f);
            // "No cell" is -1: only the 64 cells of the 8 x 8 atlas select one.
            if (cell >= 0 && cell <= 63 && material != nullptr) {
                tmpl.pad = static_cast<std::uint8_t>(cell + 1);
                if (!stored) {
                    for (std::size_t c = 0; c < count; ++c) {
                        const ProjectedUv uv =
                            projected_uv(scratch.positions[c], face.normal, *material);
                        scratch.uvs[2 * c] = uv.u;
                        scratch.uvs[2 * c + 1] = uv.v;
                    }
                }
            }
            // Set even when all the uvs are zero, because each vertex must add its pair to keep
            // the uv list in step.
            corner_uvs = &scratch.uvs;
        }

        const std::vector<Vec3>* corner_normals = nullptr;
        if (smoothing_on && smooth_corner_normals(f, *smoothing, scratch.normals)) {
            corner_normals = &scratch.normals;
        }

        scratch.triangles.clear();
        if (count == 3) {
            scratch.triangles.push_back({0, 1, 2});
        } else {
            triangulate_ring(scratch.positions, scratch.triangles);
            // When triangulation yields nothing, a fan from corner 0 keeps the face drawn: 5
            // corners give (0,1,2), (0,2,3) and (0,3,4).
            if (scratch.triangles.empty()) {
                for (std::uint32_t i = 2; i < count; ++i) scratch.triangles.push_back({0, i - 1, i});
            }
        }

        const std::size_t first_vertex = outputs.vertices->size();
        const FaceCorners corners{&scratch.positions, corner_normals, corner_uvs};
        for (const TriangleIndices& t : scratch.triangles) {
            emit_chunk_triangle(outputs, tmpl, corners, t.a, t.b, t.c);
        }
        if (back != nullptr) {
            // The back copy: every front triangle again, wound the other way.
            const std::size_t front_end = outputs.vertices->size();
            // front_end is fixed before the loop because the copies go into the same list; testing
            // the growing size would copy the copies without end.
            for (std::size_t v = first_vertex; v < front_end; v += 3) {
                // Swapping the last two corners reverses the winding, and the negated normals,
                // smoothed ones included, follow it. Position and the alpha byte carry over from
                // the front vertex.
                for (const std::size_t src : {v, v + 2, v + 1}) {
                    GpuVertex copy = (*outputs.vertices)[src];
                    copy.nx = -copy.nx;
                    copy.ny = -copy.ny;
                    copy.nz = -copy.nz;
                    copy.r = pack_unit_byte(back->albedo[0]);
                    copy.g = pack_unit_byte(back->albedo[1]);
                    copy.b = pack_unit_byte(back->albedo[2]);
                    copy.roughness = pack_unit_byte(back->roughness);
                    copy.metallic = pack_unit_byte(back->metallic);
                    copy.opacity = pack_unit_byte(back->opacity);
                    // The back copy takes only the plain surface values of its material, with no
                    // texture mark or atlas cell, though it still repeats the uvs.
                    copy.pad = 0;
                    outputs.vertices->push_back(copy);
                    if (outputs.uvs != nullptr) {
                        const float u = (*outputs.uvs)[2 * src];
                        const float w = (*outputs.uvs)[2 * src + 1];
                        outputs.uvs->push_back(u);
                        outputs.uvs->push_back(w);
                    }
                }
            }
        }
        // The range covers front and back together: a triangle with a back material has 6 vertices
        // in one range.
        const std::size_t added = outputs.vertices->size() - first_vertex;
        if (added > 0 && outputs.ranges != nullptr) {
            FaceRange range;
            range.face = f;
            range.first_vertex = static_cast<std::uint32_t>(first_vertex);
            range.vertex_count = static_cast<std::uint32_t>(added);
            range.flag_a = params.range_flag_a;
            range.flag_b = params.range_flag_b;
            outputs.ranges->push_back(range);
        }
    }
}

// Rebuilds chunk k from nothing; with 1024 faces a chunk, k = 2 covers faces 2048 to 3071. All
// lists are cleared first, so a chunk past the mesh's end becomes empty.
void build_face_chunk(const Mesh& mesh, const MeshBuildOptions& options, std::uint32_t k,
                      ChunkBlock& block, std::vector<std::int32_t>& used_materials,
                      const FaceBuildParams& params, const SmoothingContext* smoothing) {
    block.vertices.clear();
    block.uvs.clear();
    block.face_ranges.clear();
    used_materials.clear();
    // Decided from the whole mesh and the options, not from this chunk's faces, so the mesh's
    // chunks agree on having uvs when built from the same state.
    const bool want_uvs = mesh.valid_uv_count() > 0 || options.atlas_slots != nullptr;
    const std::uint64_t first = static_cast<std::uint64_t>(k) * kFacesPerChunk;
    const std::uint64_t end = std::min<std::uint64_t>(first + kFacesPerChunk, mesh.faces().size());
    if (first < end) {
        // Room for two triangles a face: a sync rebuilds into the same lists, so this only
        // matters for a chunk's first build.
        block.vertices.reserve(6 * (end - first));
        if (want_uvs) block.uvs.reserve(12 * (end - first));
        block.face_ranges.reserve(end - first);
        const FaceChunkOutputs outputs{&block.vertices, want_uvs ? &block.uvs : nullptr,
                                       &block.face_ranges};
        build_chunk_faces(mesh, options, static_cast<std::uint32_t>(first),
                          static_cast<std::uint32_t>(end), outputs, params, smoothing,
                          used_materials);
    }
    // Cleared before the early return: a block without vertices keeps its old bounds values, and
    // this flag is what tells that they do not count.
    block.bounds_valid = 0;
    if (block.vertices.empty()) return;
    // Starting from the first vertex instead of zero keeps the origin out of the box when the
    // chunk lies away from it.
    float lo[3] = {block.vertices[0].px, block.vertices[0].py, block.vertices[0].pz};
    float hi[3] = {lo[0], lo[1], lo[2]};
    for (const GpuVertex& v : block.vertices) {
        lo[0] = std::min(lo[0], v.px);
        lo[1] = std::min(lo[1], v.py);
        lo[2] = std::min(lo[2], v.pz);
        hi[0] = std::max(hi[0], v.px);
        hi[1] = std::max(hi[1], v.py);
        hi[2] = std::max(hi[2], v.pz);
    }
    block.bounds = {lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]};
    block.bounds_valid = 1;
}

}  // namespace zelkor::gpu
