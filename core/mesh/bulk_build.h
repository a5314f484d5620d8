// Building faces from rings gathered in parts: readers that parse their input in parallel
// chunks hand over one part per chunk, and the faces are built with one growth of each
// element array, filled in parallel, with no copy of the rings into one list. The result
// (faces, ids, records) is that of Mesh::add_faces_from_rings over the parts' rings in
// part order.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "core/mesh/mesh.h"
#include "core/mesh/record_storage.h"

namespace zelkor {

// The rings of one part: sizes[i] vertex ids each, packed in ids; attributes empty (the
// defaults) or one per ring, read as add_faces_from_rings reads them. The lists are record
// vectors: a reader that grows them by resize writes every id itself (nothing is cleared
// first), and a list of a megabyte or more reuses a block an earlier import released
// instead of fresh pages the system must fault in and zero.
struct RingPart {
    RecordVector<std::uint32_t> ids;
    RecordVector<std::uint32_t> sizes;
    std::vector<FaceAttributes> attributes;
    // Nonzero when the reader that filled the part made every ring a triangle of three
    // distinct ids, each below this vertex count (every size three, the ids three a ring): the
    // builder then takes the rings as buildable on a mesh of at least that many vertices
    // instead of reading them again. Zero, the default, has every ring checked.
    std::uint64_t triangles_below = 0;
};

// Writes a new vertex record at P (alive, zero padding) in place, field by field: a record
// put together on the stack and copied whole makes the copy's wide load wait on the narrow
// stores just made, which was a large part of filling millions of records.
inline void put_vertex_record(Vertex& d, Vec3 p) {
    constexpr Vertex kNew{};
    d.x = p.x;
    d.y = p.y;
    d.z = p.z;
    d.alive = kNew.alive;
    d.pad[0] = kNew.pad[0];
    d.pad[1] = kNew.pad[1];
    d.pad[2] = kNew.pad[2];
}

// Appends N vertex records with one growth of the array, left unconstructed; returns the id
// of the first. The caller writes every record whole through vertices().raw_data() before
// the mesh is used again (as the bulk builders write theirs).
std::uint32_t append_fresh_vertices(Mesh& mesh, std::uint64_t n);

// Adds N vertices at POINTS, as add_vertex one by one would, with one growth of the array
// and the positions written in parallel; returns the id of the first.
std::uint32_t add_vertices(Mesh& mesh, const Vec3* points, std::uint64_t n);

// Builds every ring of every part as an island face; FIRST_FACE receives the id of the
// first one (the rest follow in order). False, with nothing changed, when a ring is not
// buildable, the sizes do not add up to the ids or the ids would pass the id range.
// VERTEX_OF, when given, maps every id of the rings to the vertex the face takes there (a
// weld planned before the faces exist): the rings are checked as read, and the caller sees
// that no mapped ring names a vertex twice.
bool add_faces_from_ring_parts(Mesh& mesh, const std::vector<RingPart>& parts,
                               std::uint32_t& first_face,
                               const std::uint32_t* vertex_of = nullptr);

// True when ring R of N ids names one vertex twice (SCRATCH: room the check may use).
bool ring_names_a_vertex_twice(const std::uint32_t* r, std::uint64_t n,
                               std::vector<std::uint32_t>& scratch);

// How add_linked_faces_from_ring_parts ended.
enum class LinkedBuild {
    linked,      // built and linked
    not_linked,  // nothing changed: build and link the plain way
    refused,     // nothing changed: a ring is not buildable (add_faces_from_ring_parts refuses)
    collapsed,   // nothing changed: a ring read through VERTEX_OF names one vertex twice
};

// add_faces_from_ring_parts followed by Mesh::link_shared_edges, with the same records, in
// one pass that links each ring's records as it writes them. Only on a mesh with no half-edge,
// edge or face yet, none of them logged or snapshotted, whose rings run each direction between
// two vertices at most once (anything else: not_linked), and, with VERTEX_OF, none of whose
// rings names one vertex twice once mapped (else collapsed; not_linked leaves that unchecked).
// Finding the pairs costs one table of the corners, linear in them.
LinkedBuild add_linked_faces_from_ring_parts(Mesh& mesh, const std::vector<RingPart>& parts,
                                             std::uint32_t& first_face,
                                             const std::uint32_t* vertex_of = nullptr);

// add_linked_faces_from_ring_parts through the weld's map WELD_MAP gives (null when the weld
// joins nothing), worked out beside the pairing of the rings: WELD_MAP runs as one task while
// another checks the rings and pairs them as they are (the loops of each spread over the
// threads the other leaves), and only when it gives a map are they paired again through it.
// The result and the records are those of the weld's map handed to
// add_linked_faces_from_ring_parts; VERTEX_OF receives the map. The weld and the pairing then
// share the threads instead of the pairing waiting for the weld's last pass. WELD_MAP only
// reads the mesh.
LinkedBuild add_linked_faces_beside_weld(Mesh& mesh, const std::vector<RingPart>& parts,
                                         std::uint32_t& first_face,
                                         const std::function<const std::uint32_t*()>& weld_map,
                                         const std::uint32_t*& vertex_of);

// Appends N corner-UV records with one growth of the array (large growths commit their
// pages from several threads), left unconstructed; returns the index of the first. The
// caller writes every record of the grown range whole through corner_uvs().raw_data()
// (a corner without coordinates as CornerUv{}) before the mesh is used again, and adds the
// corners it marks valid to the mesh's valid_uv_count.
std::uint64_t grow_corner_uvs_fresh(Mesh& mesh, std::uint64_t n);

}  // namespace zelkor
