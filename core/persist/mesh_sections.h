// Internal interface of the MESH block: the write and read contexts and the
// attribute sections that stand between the face list and "ENDMESH"
// (annotations in mesh_annotations.cpp, face and edge attributes in
// mesh_attributes.cpp). Not for use outside core/persist.
#pragma once
#include <cstdint>
#include <functional>
#include <istream>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/mesh/mesh.h"
#include "core/mesh/parallel_ranges.h"
#include "core/persist/line_fields.h"
#include "core/persist/number_text.h"

namespace zelkor::native {

// The records MAKE(id, record) accepts for the ids 0..n-1, ascending by id: one pass of
// parallel chunks, each into its own list, then the lists in chunk order. The tests read
// records all over the mesh, so each id is tested once.
template <class Record, class Make>
std::vector<Record> gather_records_parallel(std::uint64_t n, Make&& make) {
    constexpr std::uint64_t kChunk = 65536;
    std::vector<std::vector<Record>> parts((n + kChunk - 1) / kChunk);
    parallel_chunks_yielding(n, kChunk, [&](std::uint64_t first, std::uint64_t last,
                                            std::uint64_t chunk) {
        Record r{};
        for (std::uint64_t i = first; i < last; ++i) {
            if (make(static_cast<std::uint32_t>(i), r)) parts[chunk].push_back(r);
        }
    });
    std::size_t total = 0;
    for (const std::vector<Record>& part : parts) total += part.size();
    std::vector<Record> out;
    out.reserve(total);
    for (std::vector<Record>& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
        std::vector<Record>().swap(part);
    }
    return out;
}

struct MeshWriteContext {
    NumberWriter& writer;
    const Mesh& mesh;
    const std::vector<std::int32_t>& face_map;  // -1 for a dead face, else its block index
    bool faces_all_alive = false;               // no face of the mesh is dead
};

// Alive edges from FIRST_EDGE on (one block's edges) that a face runs along, by the vertex
// ids of their two ends, built on first use. Loose edges carry their own flags in their
// section, so the pair lines of the face edges never reach them.
class EdgePairIndex {
  public:
    // The edges joining vertices A and B (either order), in ascending id order.
    std::span<const std::uint32_t> edges_between(const Mesh& mesh, std::uint32_t first_edge,
                                                 std::uint32_t a, std::uint32_t b);

  private:
    void build(const Mesh& mesh, std::uint32_t first_edge);
    bool built_ = false;
    std::vector<std::uint64_t> keys_;      // sorted
    std::vector<std::uint32_t> edge_ids_;  // parallel to keys_
};

struct MeshReadContext {
    Mesh& mesh;
    std::vector<std::uint32_t> vertex_map;  // mesh vertex id per block index
    std::vector<std::uint32_t> face_map;    // first face id per face line, or kNoId
    std::uint32_t first_edge = 0;           // the first edge id made by this block
    EdgePairIndex edge_index;
    LineFields fields;
};

// Key of an unordered vertex pair: smaller id high, larger id low.
inline std::uint64_t vertex_pair_key(std::uint32_t a, std::uint32_t b) {
    if (a > b) std::swap(a, b);
    return (std::uint64_t{a} << 32) | b;
}

// True when the face line of FACE is read back as that one face (not as the triangles of a
// fan, or as nothing, as a ring that repeats a vertex is).
bool face_comes_back_whole(const Mesh& mesh, std::uint32_t face);

void write_loose_edges(MeshWriteContext& c);          // LOOSE_EDGES
void write_annotation_sections(MeshWriteContext& c);  // GUIDES CURVES NOTES DIMENSIONS
void write_attribute_sections(MeshWriteContext& c);   // FACE_UV ... LAYER_VIS

// read_counted_section for entries that may be read on any thread: a long list in a memory
// text is cut into chunks of lines read in parallel, PREPARE(chunks) called first and then
// ENTRY(chunk, index, line) for each line (INDEX from 0 in the list), a chunk's lines in order
// on one thread; any other list is read line by line as one chunk. The stream is left after
// the last entry.
bool read_counted_section_chunked(
    std::istream& in, std::string_view header, std::string_view name,
    const std::function<void(std::uint64_t)>& prepare,
    const std::function<void(std::uint64_t, std::uint64_t, std::string_view)>& entry);

// Section readers, entered with the header line.
bool read_loose_edges(std::istream& in, const std::string& header, MeshReadContext& c);
bool read_guides(std::istream& in, const std::string& header, MeshReadContext& c);
bool read_curves(std::istream& in, const std::string& header, MeshReadContext& c);
bool read_notes(std::istream& in, const std::string& header, MeshReadContext& c);
bool read_dimensions(std::istream& in, const std::string& header, MeshReadContext& c);
bool read_face_uvs(std::istream& in, const std::string& header, MeshReadContext& c);
bool read_face_extras(std::istream& in, const std::string& header, MeshReadContext& c);
bool read_soft_edges(std::istream& in, const std::string& header, MeshReadContext& c);
bool read_hidden_edges(std::istream& in, const std::string& header, MeshReadContext& c);
bool read_seam_edges(std::istream& in, const std::string& header, MeshReadContext& c);
bool read_shared_pair_edges(std::istream& in, const std::string& header, MeshReadContext& c);
bool read_layer_visibility(std::istream& in, const std::string& header, MeshReadContext& c);

}  // namespace zelkor::native
