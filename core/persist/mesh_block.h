// The MESH block of the native format: a mesh's vertices, faces and their
// attribute sections as text. Writing costs one pass over each element array
// (vertex and face lines formatted in parallel blocks); reading costs one pass
// over the block's lines, vertex and face lines parsed in place from an
// io::MemoryIStream, plus one edge-pair index built when an edge section needs it.
#pragma once
#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/mesh/mesh.h"
#include "core/persist/number_text.h"

namespace zelkor {

// Appends "MESH" ... "ENDMESH" for MESH to the writer's output.
void write_mesh_block(NumberWriter& writer, const Mesh& mesh);

// Reads a MESH block into MESH (as a rule empty). STREAM is positioned after
// LINE, which holds the line that followed "MESH". True when the block was
// read to "ENDMESH", to a document end line or to the end of the input; LINE
// then holds that last line (empty at the end of the input). False on a
// refusal, with the reason in read_failure_message(). Edge anchors of
// dimensions keep their point until resolve_dimension_edge_anchors runs.
bool read_mesh_block(std::istream& stream, std::string& line, Mesh& mesh);

// Where the time of block reads goes, for the load benchmarks: while a record is attached
// on a thread, every block read on that thread adds the wall time of its steps, in
// seconds. Nothing is measured while none is attached.
struct MeshBlockReadTimes {
    double vertices = 0;    // reserving the arrays and reading the vertex lines
    double face_lines = 0;  // cutting and parsing the face lines into rings
    double build = 0;       // building the faces and their islands' link candidates
    double link = 0;        // linking the shared edges
    double sections = 0;    // the attribute sections up to the block's end
};

// Attaches TIMES (nullptr detaches) on the calling thread.
void attach_mesh_block_read_times(MeshBlockReadTimes* times);

// Whether MESH holds an alive edge that no face runs along (a loose edge), which the block
// writes in its LOOSE_EDGES section.
bool has_loose_edge(const Mesh& mesh);

// Adds an edge with no face from vertex A to vertex B; nullopt (nothing added) when A and B
// are one vertex or either is not a vertex of MESH.
std::optional<std::uint32_t> add_loose_edge(Mesh& mesh, std::uint32_t a, std::uint32_t b);

// An edge as the block indices of its two vertices, the smaller first.
using EdgePair = std::pair<std::uint32_t, std::uint32_t>;

// Alive edges that are soft, hidden (visible clear) or seams, as sorted
// vertex pairs without repeats; an edge whose ends are one vertex is left out.
std::vector<EdgePair> collect_soft_edge_pairs(const Mesh& mesh);
std::vector<EdgePair> collect_hidden_edge_pairs(const Mesh& mesh);
std::vector<EdgePair> collect_seam_edge_pairs(const Mesh& mesh);

// Re-fastens a dimension anchor read from a file to the rebuilt mesh: a vertex
// through the block's vertex map, a face through its face map; an anchor that
// finds nothing is cleared. Edge anchors are left for the next function.
void resolve_dimension_anchor(const Mesh& mesh, DimensionAnchor& anchor,
                              const std::vector<std::uint32_t>& vertex_map,
                              const std::vector<std::uint32_t>& face_map);

// Re-fastens every edge anchor of MESH's dimensions to the edge found again at
// the anchor's point (cleared where none is). Called once all MESH blocks of
// the mesh have been read: a later block can hold a coincident edge, and the
// anchor must find the edge a load of the saved mesh would find.
void resolve_dimension_edge_anchors(Mesh& mesh);

}  // namespace zelkor
