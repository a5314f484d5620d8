// MeshSnapshot: a lazy copy of a whole Mesh for one background reader. Taking it costs the
// writer one zero-filled state byte and one empty slot per 64-record block and no record
// copy; the worker completes the copy while the writer preserves (or seals) blocks it changes.
#pragma once
#include <cstdint>

#include "core/mesh/mesh.h"

namespace zelkor {

class MeshSnapshot {
  public:
    // Attaches lazy copies of the live mesh's five element arrays and copies its small
    // parts at once. In sealing mode the first write to the live mesh makes the copy stale
    // instead of preserving blocks for it. Runs on the live mesh's writer thread.
    MeshSnapshot(Mesh& live, bool sealing);
    ~MeshSnapshot();
    MeshSnapshot(const MeshSnapshot&) = delete;
    MeshSnapshot& operator=(const MeshSnapshot&) = delete;

    // Writer, before handing over: the copy pre-faults `budget` bytes of spare capacity, and
    // the vertex, half-edge, edge and face copies reserve twice their count.
    void reserve_headroom(std::uint64_t budget);

    // Worker: completes the five copies and, unless one was sealed, moves them into the
    // snapshot's mesh (new revision). May throw background::Cancelled at its safe points
    // (every 256 chunks per array, every 1 MiB while pre-faulting).
    void complete();

    // True once a write reached a sealing snapshot: its mesh must not be used. Any thread.
    bool was_sealed() const;

    // Writer: unlinks the five lazy copies from the live arrays; a second call does nothing.
    void detach();

    // Chunks that writers saved for this snapshot, summed over the five arrays.
    std::uint64_t preserved_chunk_count() const;

    // The copy: empty element arrays until complete() ran unsealed.
    Mesh& mesh() { return mesh_; }
    const Mesh& mesh() const { return mesh_; }

    // The lazy copies of the five arrays (chunk states, preserved slots), for inspection.
    const ArraySnapshot<Vertex>& vertex_copy() const { return vertices_; }
    const ArraySnapshot<HalfEdge>& half_edge_copy() const { return half_edges_; }
    const ArraySnapshot<Edge>& edge_copy() const { return edges_; }
    const ArraySnapshot<Face>& face_copy() const { return faces_; }
    const ArraySnapshot<CornerUv>& corner_uv_copy() const { return corner_uvs_; }

  private:
    // Destroyed in reverse: corner UVs first, vertices last, then the mesh.
    Mesh mesh_;
    ArraySnapshot<Vertex> vertices_;
    ArraySnapshot<HalfEdge> half_edges_;
    ArraySnapshot<Edge> edges_;
    ArraySnapshot<Face> faces_;
    ArraySnapshot<CornerUv> corner_uvs_;
    std::uint8_t detached_ = 0;
    std::uint64_t prefault_budget_ = 0;
};

}  // namespace zelkor
