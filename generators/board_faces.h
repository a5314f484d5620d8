// The mesh side of every woodworking joint: finding the face that stands for one side of a
// measured board, checking that the board is as deep as its box, replacing the faces a joint
// touches by its rings (re-ringing), retiring the edge records that leaves behind, and
// measuring the resulting shell. Each operation is one pass over the mesh (faces, vertices or
// edges) plus work in the size of the rings; no spatial index is kept.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "generators/panel_box.h"

namespace zelkor {

class Mesh;

// The shell of one face: its counts, its Euler characteristic, its defects and its volume.
struct SolidCheck {
    bool is_solid = false;  // no open, non-manifold or reversed pair, and euler 2
    std::uint64_t faces = 0;
    std::uint64_t edges = 0;
    std::uint64_t vertices = 0;
    std::int32_t euler = 0;
    std::uint64_t open_edges = 0;      // vertex pairs used once
    std::uint64_t nonmanifold = 0;     // vertex pairs used three or more times
    std::uint64_t reversed_pairs = 0;  // vertex pairs used twice in the same direction
    float volume = 0.0f;               // positive for an outward-wound closed shell
};

// What one re-ringing did.
struct ReringStats {
    std::uint64_t faces_erased = 0;
    std::uint64_t faces_added = 0;
    std::uint64_t vertices_added = 0;
    std::uint64_t linked_pairs = 0;  // mesh-wide
    std::uint64_t stray_edges_retired = 0;
    std::uint64_t edge_records_rehomed = 0;
    std::uint64_t half_edge_naked_edges = 0;
    std::vector<std::uint32_t> new_faces;  // in ring order
    SolidCheck solid;                      // of the shell holding the first new face
};

// Unordered vertex pairs (smaller id, larger id) with the faces whose rings hold them as
// consecutive corners, ordered by smaller then larger id; each pair's faces in face id order.
class EdgeFaceMap {
  public:
    struct Entry {
        std::uint32_t low = 0;
        std::uint32_t high = 0;
        std::uint32_t face = 0;
    };
    // The faces listed under the pair, in face id order (a face that uses the pair twice is
    // listed twice); empty when none.
    std::vector<std::uint32_t> faces_of(std::uint32_t a, std::uint32_t b) const;
    bool contains(std::uint32_t a, std::uint32_t b) const;
    // The number of distinct pairs.
    std::uint64_t pair_count() const;
    // All entries, sorted by pair, then face id.
    const std::vector<Entry>& entries() const { return entries_; }

  private:
    friend EdgeFaceMap edge_face_map_of(const Mesh& mesh, const std::vector<std::uint32_t>* faces,
                                        const std::vector<std::uint8_t>* only);
    std::vector<Entry> entries_;
};

// The map over every alive face of three or more corners. With `only` (a flag per vertex id),
// pairs whose two vertices are not both flagged are left out.
EdgeFaceMap edge_face_map(const Mesh& mesh, const std::vector<std::uint8_t>* only = nullptr);
// The same over the listed faces only (ascending ids, each alive or not), or over every face
// when the list is null.
EdgeFaceMap edge_face_map_of(const Mesh& mesh, const std::vector<std::uint32_t>* faces,
                             const std::vector<std::uint8_t>* only);

// The one alive four-corner face whose corners take the side's four box corners (each corner
// vertex the first free box corner within the tolerance); kNoId when none or several qualify.
std::uint32_t find_side_face(const Mesh& mesh, const PanelBox& box, BoardSide side,
                             float tolerance);
// True when every corner of the side opposite `side` lies within the tolerance of some alive
// vertex.
bool far_side_present(const Mesh& mesh, const PanelBox& box, BoardSide side, float tolerance);

// Refusal text of rering_faces.
inline constexpr std::string_view kAddNgonRefused = "internal: add_ngon refused a validated ring";

// Erases the listed faces, adds one face per ring (points welded to existing vertices within
// the options' weld tolerance, reversed where they disagree with the ring's normal), links
// shared edges mesh-wide, retires edges no face uses any more and measures the shell of the
// first new face. New faces take the layer of the first face erased (the default layer when
// none was). Returns an empty view, or the refusal text when the mesh declined a ring (the
// mesh then keeps the faces erased and added so far).
std::string_view rering_faces(Mesh& mesh, const PanelBox& box,
                              const std::vector<std::uint32_t>& erase,
                              const std::vector<JointRing>& rings, const PanelOptions& options,
                              ReringStats& stats);

// Visits every alive edge, in id order, whose two endpoints are flagged in `touched` (a flag per
// vertex id): an edge whose pair no alive face uses is retired, and an edge whose half-edge is
// dead while its twin lives is moved onto the twin. Both go through the journaled edge writes.
void retire_stray_edges(Mesh& mesh, const std::vector<std::uint8_t>& touched,
                        std::uint64_t& retired, std::uint64_t& rehomed);

// The shell reached from the face over shared vertex pairs, measured. All zero for a dead or
// unknown face.
SolidCheck check_solid(const Mesh& mesh, std::uint32_t face);

}  // namespace zelkor
