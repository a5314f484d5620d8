// The faces a weld collapses: a weld leaves a face whose corners it joined with the same vertex
// twice in its ring (a side drawn down to no length, a face folded to a line or a point, or
// pinched where two of its corners met). Settling them gives each the simple rings it still
// holds: a corner repeated next to itself is taken once, a ring that meets itself at a vertex is
// split there into its simple rings, and what is left of no area (a ring of two corners or
// fewer) is removed. Rings that the file reader, the tools and the exporters take as they
// are. Cost: the rings of the faces settled, which the weld lists as it walks them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zelkor {

class Mesh;

struct CollapsedRings {
    std::uint64_t settled = 0;  // faces whose rings repeated a vertex
    std::uint64_t removed = 0;  // of those, faces left with no ring of three corners
    std::uint64_t pinched = 0;  // of those, faces whose ring gave two simple rings or more
    std::uint64_t split = 0;    // faces made of the further simple rings of the pinched ones
    bool changed() const { return settled != 0; }
};

// True when the ring of vertex ids holds one vertex more than once.
bool ring_repeats_a_vertex(const std::vector<std::uint32_t>& ring);

// The simple rings of a ring of vertex ids, each as the positions of its corners in RING, in
// ring order: a run of one id is taken at its first place, the ring is cut where it comes
// back to an id it passed, and the pieces of fewer than three corners are left out. Rings
// are listed by their first position.
std::vector<std::vector<std::uint32_t>> simple_rings_of(const std::vector<std::uint32_t>& ring);

// Settles the listed faces (Mesh::weld_vertices gives those it collapsed): each keeps its id with
// its first simple ring, its other simple rings become faces of its own kind (material,
// layer, visibility, extras and the texture coordinates of the corners they keep), and a face
// with none is erased. Edge flags along the rings are kept by their two end vertices, the
// naked sides round the settled faces are linked as a load links a file's, and sides of no
// face left behind are removed.
CollapsedRings settle_collapsed_rings(Mesh& mesh, const std::vector<std::uint32_t>& faces);

struct SettledWeld {
    std::uint64_t welded = 0;  // vertices merged away (Mesh::weld_vertices)
    CollapsedRings rings;
};

// Mesh::weld_vertices(TOLERANCE), then the faces it collapsed settled. A weld that joins
// nothing changes nothing.
SettledWeld weld_vertices_settled(Mesh& mesh, float tolerance);

// What settling did, as the weld's reports end: ", removed 50 faces the weld collapsed" and
// ", split 1 face the weld pinched into 2", each when it counts any; empty otherwise.
std::string collapsed_summary(const CollapsedRings& rings);

// What a weld did, as the console and the window say it: "Welded 0 vertices (nothing within
// tolerance)", "Welded 1 vertex" or "Welded 52 vertices", followed by collapsed_summary.
std::string weld_summary(const SettledWeld& weld);

}  // namespace zelkor
