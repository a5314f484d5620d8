// Linking twins: joins naked half-edges that run opposite ways between the same two vertex
// ids on different faces, so faces built as islands become one surface. The Mesh members
// (link_shared_edges, link_naked_edges, link_face_boundary_edges) are declared in mesh.h;
// this header adds the strategy switch through which tests compare the strategies.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "core/mesh/chunk_steps.h"
#include "core/mesh/mesh.h"

namespace zelkor {

// How link_naked_edges pairs candidates. All give the same pairs; they differ in memory and
// speed. automatic picks as Mesh::link_naked_edges does: from 65536 listed edges dense in
// parallel (its fast path needs no per-vertex arrays; when that path is refused and the mesh
// has more than 16 vertices per candidate, the sparse strategy's serial pass runs instead of
// the buckets'); below, sparse when the mesh has more than 16 vertices per listed edge, else
// dense serial.
enum class TwinLinkStrategy {
    automatic,
    dense_serial,    // per-vertex buckets, one serial pass
    dense_parallel,  // parallel filter; the fast path (pair table, else buckets) or the
                     // serial pass over the buckets
    sparse,          // one sorted key list instead of per-vertex buckets
};

// What one linking call did, for tests and benchmarks.
struct TwinLinkReport {
    std::uint64_t candidates = 0;
    bool fast_path = false;   // the parallel direct-write pass linked the pairs
    bool pair_table = false;  // ... with the partners the pair table found
};

// Makes half-edges E and H twins through the write access: their old twins die, H takes E's
// edge record, and the other record (when distinct) dies after lending its soft and seam
// flags. Every linking and stitching pass joins its pairs through this one step.
void link_twin_pair(Mesh& mesh, std::uint32_t e, std::uint32_t h);

// Mesh::link_naked_edges with the strategy chosen by the caller.
std::uint64_t link_naked_edges_with(Mesh& mesh, const std::vector<std::uint32_t>& edges,
                                    TwinLinkStrategy strategy, TwinLinkReport* report = nullptr);

// Links CANDIDATES as Mesh::link_naked_edges links a list of LISTED edges whose candidates
// they are: the edges that pass the candidate filter, in list order, each as the filter
// gives it (the face half-edge, its from and to vertex). For builders that know them
// without reading the records back.
std::uint64_t link_known_candidates(Mesh& mesh, std::span<const TwinCandidate> cands,
                                    std::uint64_t listed);

}  // namespace zelkor
