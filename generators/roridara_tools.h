// The quad-face tools: a mesh read as quads (four-sided faces, and triangle pairs joined
// across their one soft edge), the loop, ring and strip walks over it, the selection verbs
// that grow, shrink, loop and ring an element selection by whole quads, the verb table and
// menu list, the polygon count and the undoable Make Planar. Each verb builds one topology
// over its mesh, answers every adjacency question through its caches (one mesh query per id)
// and drops it on return, so a verb costs about the elements it visits.
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/commands/command.h"
#include "core/document/element_selection.h"
#include "core/math/vec.h"
#include "core/mesh/mesh.h"

namespace zelkor {

class Document;
struct SceneNode;

using QftIds = std::span<const std::uint32_t>;
using QftIdSet = std::unordered_set<std::uint32_t>;

// One quad: a four-sided face, or two triangles (ascending) that share the soft DIAGONAL.
// Sides i and (i + 2) mod 4 are opposite.
struct QftQuad {
    std::vector<std::uint32_t> faces;
    std::array<std::uint32_t, 4> sides{kNoId, kNoId, kNoId, kNoId};
    std::uint32_t diagonal = kNoId;  // kNoId for a four-sided face
};

// Kinds of QftEntity.
inline constexpr std::uint32_t kQftEntityEdge = 0;
inline constexpr std::uint32_t kQftEntityQuad = 1;
inline constexpr std::uint32_t kQftEntityLoneFace = 2;

// One unit of a selection as the verbs see it: an edge, a quad, or a face in no quad.
struct QftEntity {
    std::uint32_t kind = kQftEntityEdge;
    std::uint32_t edge = kNoId;     // edge entries only
    const QftQuad* quad = nullptr;  // quad entries only
    std::uint32_t face = kNoId;     // the lone face, or the selected face that found the quad
};

// The quad reading of one mesh with every answer remembered. The mesh must outlive the
// topology and stay unchanged while it is used; lists and quads handed out live as long as
// the topology. Ids that are kNoId, out of range or dead give empty lists, 0, null or false.
class QftTopology {
  public:
    explicit QftTopology(const Mesh& mesh);
    QftTopology(const QftTopology&) = delete;
    QftTopology& operator=(const QftTopology&) = delete;

    const Mesh& mesh() const { return mesh_; }

    // The face's edges in ring order (Mesh::face_edges).
    QftIds face_edges(std::uint32_t face);
    // The number of vertices of the face's ring.
    std::uint64_t face_vertex_count(std::uint32_t face);
    // The faces on the edge's two sides, ascending, each once (Mesh::edge_faces).
    QftIds edge_faces(std::uint32_t edge);
    // The alive edges ending at the vertex, ascending; the whole index is built on first use.
    QftIds vertex_edges(std::uint32_t vertex);

    // Detects the face's quad and stores a new record on every call; use quad_of_face.
    const QftQuad* find_quad(std::uint32_t face);
    // The face's quad, detected once per quad and remembered for each of its faces.
    const QftQuad* quad_of_face(std::uint32_t face);
    // Keeps the record for the topology's life and returns its address.
    const QftQuad* store_quad(QftQuad quad);

    // The first usable edge of LIST joining A and B (either order); kNoId when none.
    std::uint32_t edge_between(QftIds list, std::uint32_t a, std::uint32_t b) const;
    // True for the soft edge between the two triangles of a triangulated quad.
    bool is_triangulation_diagonal(std::uint32_t edge);
    bool is_face_alive(std::uint32_t face) const;
    // The quad on the far side of EDGE from QUAD; null on a border, on QUAD's own diagonal,
    // or when the face across is in no quad.
    const QftQuad* quad_across(const QftQuad& quad, std::uint32_t edge);

    // One set of face ids for one walk at a time, cleared in O(1): the strip walks keep the
    // faces they have taken here instead of in a hash set of their own.
    void clear_taken_faces();
    // Marks FACE (an id below the face count) and says whether it was not marked yet.
    bool take_face(std::uint32_t face);
    bool is_face_taken(std::uint32_t face) const;

  private:
    // Id lists remembered per element id: a slot per id into a list of views, the ids packed
    // into blocks that never move, so a view stays valid for the topology's life.
    class IdLists {
      public:
        // The stored list of ID; false when none is stored yet.
        bool find(std::uint32_t id, QftIds& out) const;
        // Stores LIST for ID (COUNT ids in all) and returns its view.
        QftIds store(std::uint64_t count, std::uint32_t id, const std::vector<std::uint32_t>& list);

      private:
        std::vector<std::uint32_t> slot_;  // 1 + the view's place; 0 until stored
        std::vector<QftIds> views_;
        std::deque<std::vector<std::uint32_t>> blocks_;
    };

    const Mesh& mesh_;
    bool vertex_edges_built_ = false;
    // The vertex index: the edges of vertex v are vertex_edge_ids_[offsets[v] .. offsets[v+1]).
    std::vector<std::uint64_t> vertex_edge_offsets_;
    std::vector<std::uint32_t> vertex_edge_ids_;
    // Direct-addressed caches of the lookups below.
    IdLists edge_faces_;
    IdLists face_edges_;
    std::vector<std::uint64_t> face_vertex_counts_;  // count + 1; 0 until looked up
    std::vector<const QftQuad*> face_quads_;         // unknown_quad() until looked up
    std::deque<QftQuad> quads_;
    std::vector<std::uint32_t> ring_;         // scratch ring of find_quad
    std::vector<std::uint32_t> taken_marks_;  // == taken_generation_: taken in this walk
    std::uint32_t taken_generation_ = 1;
};

// The position of EDGE among QUAD's sides; -1 when it is not one.
int qft_side_index(const QftQuad& quad, std::uint32_t edge);
bool qft_quad_has_face(const QftQuad& quad, std::uint32_t face);
// True for an edge id in range whose edge is alive and soft.
bool qft_alive_soft_edge(const Mesh& mesh, std::uint32_t edge);

// The first side of A, in ring order, that is also a side of B; kNoId when none.
std::uint32_t qft_shared_side(const QftQuad& a, const QftQuad& b);
// The side after / opposite EDGE in QUAD's ring; kNoId when EDGE is not a side.
std::uint32_t qft_next_side(const QftQuad& quad, std::uint32_t edge);
std::uint32_t qft_opposite_side(const QftQuad& quad, std::uint32_t edge);
// The quads across QUAD's sides, in side order (a quad met along two sides is listed twice);
// with FACES given, only quads whose faces are all in it.
std::vector<const QftQuad*> qft_neighbour_quads(QftTopology& topology, const QftQuad& quad,
                                                const QftIdSet* faces);
// The faces of an entity: the quad's faces, the lone face, or none for an edge.
std::vector<std::uint32_t> qft_entity_faces(const QftEntity& entity);

// ---------------- walks ----------------
// The edge loop through EDGE (start edge first, then breadth first in both directions);
// with GROW only the start edge and the loop edges right next to it.
std::vector<std::uint32_t> qft_edge_loop(QftTopology& topology, std::uint32_t edge, bool grow);
// The edge ring through EDGE across quads; with GROW one ring edge on each side.
std::vector<std::uint32_t> qft_edge_ring(QftTopology& topology, std::uint32_t edge, bool grow);
// The faces of the strip of quads through the neighbouring quads A and B; with GROW the two
// quads and one more beyond each.
std::vector<std::uint32_t> qft_face_loop(QftTopology& topology, const QftQuad& a, const QftQuad& b,
                                         bool grow);
// Adds the sides of the quads beside EDGE (the edges of a face in no quad) to SET.
void mark_ring_sides(QftTopology& topology, std::uint32_t edge, QftIdSet& set);

// ---------------- the selection frame and verbs ----------------
// The selection's alive edges (in list order, repeats kept), then its alive faces as quads
// (each quad once) and lone faces.
std::vector<QftEntity> qft_entities(QftTopology& topology, const ElementSelection& selection);
// A copy of SELECTION without the listed edges and faces, the order of the rest kept.
ElementSelection qft_subtract_selection(const ElementSelection& selection,
                                        const QftIdSet& removed_edges,
                                        const QftIdSet& removed_faces);

// Each verb reads the selection's faces and edges and returns a new selection; the mesh and
// the input are not changed. Growing verbs return normalised selections, shrinking verbs the
// surviving ids in the input's order.
ElementSelection qft_grow_selection(const Mesh& mesh, const ElementSelection& selection);
ElementSelection qft_shrink_selection(const Mesh& mesh, const ElementSelection& selection);
// The edges bordering the selected region, and nothing else.
ElementSelection qft_region_to_loop(const Mesh& mesh, const ElementSelection& selection);
ElementSelection qft_select_bounding_edges(const Mesh& mesh, const ElementSelection& selection);
ElementSelection qft_select_quads_from_edges(const Mesh& mesh, const ElementSelection& selection);
ElementSelection qft_select_loop(const Mesh& mesh, const ElementSelection& selection,
                                 bool grow = false);
ElementSelection qft_shrink_loop(const Mesh& mesh, const ElementSelection& selection);
ElementSelection qft_select_ring(const Mesh& mesh, const ElementSelection& selection,
                                 bool grow = false);
ElementSelection qft_shrink_ring(const Mesh& mesh, const ElementSelection& selection);
// The selection without the diagonals of triangulated quads among its edges.
ElementSelection qft_deselect_triangulation(const Mesh& mesh, const ElementSelection& selection);

// ---------------- verb table and menu list ----------------
struct QftVerb {
    std::int32_t id = 0;
    const char* label = "";
    const char* title = "";
    const char* description = "";
    const char* operation = "";  // empty when the verb has none
    std::uint8_t implemented = 0;
};
inline constexpr std::int32_t kQftVerbCount = 45;
// The verb of ids 0 to 44; any other id gives verb 0.
const QftVerb& qft_verb(std::int64_t id);

// Kinds of QftMenuItem.
inline constexpr std::int32_t kQftMenuVerb = 0;
inline constexpr std::int32_t kQftMenuSeparator = 1;
inline constexpr std::int32_t kQftMenuSubmenu = 2;
inline constexpr std::int32_t kQftMenuEnd = 3;

struct QftMenuItem {
    std::int32_t kind = kQftMenuVerb;
    std::int32_t verb = kQftVerbCount;  // kQftVerbCount unless a verb item
    std::string text;                   // the submenu's title; empty otherwise
};
// The quad-face tools menu, built once and shared.
const std::vector<QftMenuItem>& quad_tools_menu_items();

// ---------------- polygon counts ----------------
struct QftPolygonCounts {
    std::uint64_t triangles = 0;
    std::uint64_t quads = 0;
    std::uint64_t ngons = 0;
};
// A triangulated quad counts once, as a quad; faces under three vertices not at all.
QftPolygonCounts qft_count_polygons(const Mesh& mesh);
// Adds the counts of the groups' and component instances' meshes below NODE (an instance once
// per placement); a node of any other kind is skipped with its subtree. Iterative.
void qft_count_polygons_below(const Document& document, const SceneNode* node,
                              QftPolygonCounts& counts);
// The counts of MESH plus those below NODE.
QftPolygonCounts qft_count_polygons_in_context(const Document& document, const SceneNode* node,
                                               const Mesh& mesh);
// The five-line count text (labels padded to eleven characters, each line ending in LF).
std::string qft_analyze(const QftPolygonCounts& counts);

// ---------------- Make Planar ----------------
struct QftPlanarResult {
    bool changed = false;
    std::uint64_t considered = 0;  // distinct vertices of the alive listed faces
    std::uint64_t moved = 0;
    float longest = 0.0f;
    Vec3 plane_point{0.0f, 0.0f, 0.0f};
    Vec3 plane_normal{0.0f, 0.0f, 1.0f};
};
// Projects the distinct vertices of the alive listed faces onto their one least-squares
// plane; a vertex within TOLERANCE of it stays. The faces touching a moved vertex get fresh
// normals.
QftPlanarResult qft_make_planar(Mesh& mesh, const std::vector<std::uint32_t>& faces,
                                float tolerance);

// Make Planar as an undoable step: the first run projects and records the positions before
// and after; undo and later runs write the recorded positions back.
class QftMakePlanarCommand : public Command {
  public:
    QftMakePlanarCommand(Mesh* mesh, std::vector<std::uint32_t> faces, float tolerance);

    std::string label() const override { return "Make Planar"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !result.changed; }

    Mesh* mesh = nullptr;
    std::vector<std::uint32_t> faces;
    float tolerance = 0.0f;
    QftPlanarResult result;
    std::vector<std::uint32_t> vertices;
    std::vector<Vec3> old_positions;
    std::vector<Vec3> new_positions;
    bool applied = false;
};

}  // namespace zelkor
