// Mesh: the half-edge geometry store of a model, node or definition. Five stamped element
// arrays addressed by stable 32-bit ids, annotations (guides, curves, notes, dimensions),
// layer visibility, serial and revision, dirty bits and the shared cache slots. Member
// bodies are split by operation family over the core/mesh/*.cpp files.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/math/vec.h"
#include "core/mesh/dimension.h"
#include "core/mesh/records.h"
#include "core/mesh/stamped_array.h"

namespace zelkor {

struct MeshBlockHashes;
struct MeshCacheSet;
class MeshSpatialIndex;
struct MeshAuxState;
struct OrientedBox;
struct OpeningFrame;
struct RayHit;
struct FaceEdgeSegment;
struct SegmentSplice;
struct PlanarRegionResult;
struct FaceRecord;
struct SplitPlaneResult;
struct SliceResult;
struct CropResult;
struct Vec2;
struct CutAwayPlane;
struct KnifeResult;
struct IntersectResult;
struct CurveCrossings;
struct EdgeFacePair;
struct DissolvePlan;
struct CollapseResult;
struct TurnEdgePlan;
enum class DissolveFailure : std::uint32_t;
enum class CollapseFailure : std::uint32_t;
enum class TurnEdgeFailure : std::uint32_t;

// A vertex and the position it moves to.
struct VertexMove {
    std::uint32_t vertex = 0;
    Vec3 position;
};

// Dirty bits of Mesh::touch.
inline constexpr std::uint8_t kDirtyVertices = 1;
inline constexpr std::uint8_t kDirtyHalfEdges = 2;
inline constexpr std::uint8_t kDirtyEdges = 4;
inline constexpr std::uint8_t kDirtyFaces = 8;
inline constexpr std::uint8_t kDirtyAll = 15;

// A growable list of bits: bit i set = layer i visible. It only grows; new bits are set.
class LayerBits {
  public:
    std::uint64_t size() const { return count_; }
    bool test(std::uint64_t i) const { return (words_[i / 64] >> (i % 64)) & 1u; }
    void set(std::uint64_t i, bool on) {
        const std::uint64_t mask = std::uint64_t(1) << (i % 64);
        if (on) {
            words_[i / 64] |= mask;
        } else {
            words_[i / 64] &= ~mask;
        }
    }
    // Extends to n bits, each new bit set.
    void grow_to(std::uint64_t n) {
        if (n <= count_) return;
        words_.resize((n + 63) / 64, 0);
        for (std::uint64_t i = count_; i < n; ++i) set(i, true);
        count_ = n;
    }
    void clear() {
        words_.clear();
        count_ = 0;
    }
    const std::vector<std::uint64_t>& words() const { return words_; }
    bool operator==(const LayerBits&) const = default;

  private:
    std::vector<std::uint64_t> words_;
    std::uint64_t count_ = 0;
};

class Mesh {
  public:
    // Cache objects (built and refreshed by the cache code).
    struct PositionSets;
    struct FaceRings;

    // The five cache slots with their keys, the dirty bits and the block-hash keys.
    struct CacheSlots {
        std::shared_ptr<MeshBlockHashes> block_hashes;
        std::uint64_t block_hashes_revision = 0;
        std::shared_ptr<MeshSpatialIndex> spatial_index;
        std::uint64_t spatial_index_revision = 0;
        std::shared_ptr<PositionSets> position_sets;
        std::shared_ptr<std::vector<std::uint64_t>> edge_vertex_pairs;
        std::uint32_t edge_vertex_pairs_stamp = 0;
        std::uint64_t edge_vertex_pairs_vertex_count = 0;
        std::shared_ptr<FaceRings> face_rings;
        std::uint32_t face_rings_stamp = 0;
        std::uint8_t dirty_bits = kDirtyAll;
        std::uint32_t hash_stamp = 0;
        const Mesh* hash_owner = nullptr;
        // Counts kept between edits (kept_naked_edge_count, kept_alive_face_count): each holds
        // while the arrays it reads carry stamps below its own and keep their sizes (in the
        // order edges, half-edges, faces of those it reads).
        struct KeptCount {
            std::uint64_t value = 0;
            std::uint32_t stamp = 0;  // 0: none kept
            std::uint64_t sizes[3] = {0, 0, 0};
        };
        KeptCount naked_edges;
        KeptCount alive_faces;
    };

    // ---------------- lifecycle, revision, marks (mesh.cpp) ----------------
    Mesh();
    Mesh(const Mesh& other);
    Mesh(Mesh&& other) noexcept;
    Mesh& operator=(const Mesh& other);
    Mesh& operator=(Mesh&& other) noexcept;
    ~Mesh();

    // Next value of the process-wide revision counter (old + 1).
    static std::uint64_t next_revision();
    // Starts a new revision and ORs `bits` into the dirty bits; returns the revision.
    std::uint64_t touch(std::uint8_t bits);

    std::uint64_t serial() const { return serial_; }
    std::uint64_t revision() const { return revision_; }
    std::uint8_t dirty_bits() const { return caches_.dirty_bits; }

    std::uint32_t max_face_layer() const;
    void clear();
    std::uint64_t clear_dimensions();
    std::uint64_t clear_guides();
    bool clear_corner_uv(std::uint32_t half_edge);
    void take_marks(AppendedRanges& ranges) const;
    // Closes the ranges and records which appended ids are already dead.
    void close_marks(AppendedRanges& ranges) const;
    void reserve_like(const Mesh& other);
    // Exchanges the storage (data, size, capacity) of the vertex, half-edge, edge and face
    // arrays with OTHER, each only when both hold the same number of records; snapshots
    // attached to either array first copy their blocks. No record is copied, and stamps
    // and logs stay: the caller hands a mesh whose arrays hold the same records (copies
    // with more room). O(1) per array without snapshots.
    void swap_array_storage(Mesh& other);
    void reserve_more(std::uint64_t vertices, std::uint64_t half_edges, std::uint64_t edges,
                      std::uint64_t faces);
    std::uint64_t prefault_capacity(std::uint64_t byte_budget);

    // ---------------- arrays and annotations ----------------
    const StampedArray<Vertex>& vertices() const { return vertices_; }
    StampedArray<Vertex>& vertices() { return vertices_; }
    const StampedArray<HalfEdge>& half_edges() const { return half_edges_; }
    StampedArray<HalfEdge>& half_edges() { return half_edges_; }
    const StampedArray<Edge>& edges() const { return edges_; }
    StampedArray<Edge>& edges() { return edges_; }
    const StampedArray<Face>& faces() const { return faces_; }
    StampedArray<Face>& faces() { return faces_; }
    const StampedArray<CornerUv>& corner_uvs() const { return corner_uvs_; }
    StampedArray<CornerUv>& corner_uvs() { return corner_uvs_; }

    const std::vector<Guide>& guides() const { return guides_; }
    std::vector<Guide>& guides() { return guides_; }
    const std::vector<Curve>& curves() const { return curves_; }
    std::vector<Curve>& curves() { return curves_; }
    const std::vector<TextNote>& notes() const { return notes_; }
    std::vector<TextNote>& notes() { return notes_; }
    const DimensionSet& dimensions() const { return dimensions_; }
    DimensionSet& dimensions() { return dimensions_; }
    const LayerBits& layer_bits() const { return layer_bits_; }
    LayerBits& layer_bits() { return layer_bits_; }
    std::uint64_t valid_uv_count() const { return valid_uv_count_; }
    void set_valid_uv_count(std::uint64_t n) { valid_uv_count_ = n; }

    const CacheSlots& caches() const { return caches_; }
    CacheSlots& caches() { return caches_; }

    // ---------------- append primitives (build.cpp) ----------------
    std::uint32_t append_half_edge();
    std::uint32_t make_edge(std::uint32_t a, std::uint32_t b);
    std::uint32_t make_face(std::uint32_t first_half_edge);

    // ---------------- building geometry (build.cpp) ----------------
    std::uint32_t add_vertex(Vec3 position);
    std::optional<std::uint32_t> add_triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c);
    std::optional<std::uint32_t> add_quad(std::uint32_t a, std::uint32_t b, std::uint32_t c,
                                          std::uint32_t d);
    std::optional<std::uint32_t> add_ngon(const std::vector<std::uint32_t>& ring);
    // Bulk island faces from packed rings. False (nothing changed, output untouched) when
    // an offset, a vertex id or a ring is invalid. Attribute ids are stored as given, except
    // that layer -1 keeps the default layer 0.
    bool add_faces_from_rings(const std::vector<std::uint32_t>& vertex_ids,
                              const std::vector<std::uint32_t>& offsets,
                              std::vector<std::uint32_t>& out_faces,
                              const std::vector<FaceAttributes>* attributes = nullptr,
                              const std::vector<EdgeFlagTriple>* edge_flags = nullptr);
    std::uint32_t add_curve(std::vector<Vec3> points, bool closed);
    std::uint32_t add_guide(Vec3 a, Vec3 b, std::uint8_t infinite);
    std::uint64_t count_alive_vertices() const;
    std::uint64_t count_alive_edges() const;
    std::uint64_t count_alive_faces() const;
    std::uint64_t count_alive_curves() const;
    // Copies of the curves whose alive flag is set, in list order.
    std::vector<Curve> alive_curves() const;
    std::vector<std::uint32_t> alive_faces() const;
    std::vector<std::uint32_t> adjacent_faces(std::uint32_t face) const;
    bool get_corner_uv(std::uint32_t half_edge, float& u, float& v) const;
    void copy_face_extras(std::uint32_t source_face, std::uint32_t target_face);
    std::uint64_t dimension_count() const { return dimensions_.size(); }
    // The current position of a dimension anchor's element (defined with the dimension
    // builders); false when the element is gone. A free anchor gives its stored point.
    bool resolve_dimension_anchor(const DimensionAnchor& anchor, Vec3& out) const;

    // ---------------- shape builders (shape_builders.cpp) ----------------
    // Each adds fresh vertices and one island face and returns its id, or kNoId (nothing
    // added) when a size is not above 1e-4. Horizontal shapes face +Z.
    std::uint32_t create_circle_xy(Vec3 centre, float radius, std::int32_t segments);
    // Sweep in radians, counter-clockwise positive; without `exact` the segment count is
    // per full turn. A sweep short of a full turn gives a pie slice with the centre.
    std::uint32_t create_arc_xy(Vec3 centre, Vec3 start, float sweep, std::int32_t segments,
                                bool exact);
    // Only the corner's x and y are used; the face lies at height z.
    std::uint32_t create_rectangle(Vec3 corner, float width, float depth, float z);
    std::uint32_t create_line_ribbon(Vec3 a, Vec3 b, float width);

    // ---------------- topology and geometry queries (queries.cpp) ----------------
    std::vector<std::uint32_t> face_half_edges(std::uint32_t face) const;
    void face_half_edges_into(std::uint32_t face, std::vector<std::uint32_t>& out) const;
    void face_vertices_into(std::uint32_t face, std::vector<std::uint32_t>& out) const;
    std::vector<std::uint32_t> face_vertices(std::uint32_t face) const;
    std::uint32_t face_side_count(std::uint32_t face) const;
    // The length of the ring face_vertices_into gives (0 when it gives none), read in place.
    std::size_t face_ring_length(std::uint32_t face) const;
    // Whether the walk face_vertices_into takes meets a vertex v with hit(v), read in place
    // and left at the first: every ring the copy gives is seen whole, so a face this says no
    // to has no such vertex in its ring (a ring the copy refuses may still be said yes to).
    template <class Hit>
    bool face_ring_may_hold(std::uint32_t face, Hit hit) const {
        if (face >= faces_.size() || !faces_[face].alive) return false;
        const std::uint32_t first = faces_[face].first_half_edge;
        const std::uint64_t hc = half_edges_.size();
        if (first >= hc || !half_edges_[first].alive) return false;
        std::uint32_t h = first;
        for (std::uint64_t taken = 0; taken <= hc; ++taken) {
            if (hit(half_edges_[h].vertex)) return true;
            h = half_edges_[h].next;
            if (h == first || h >= hc) return false;
        }
        return false;
    }
    bool face_corner_uvs(std::uint32_t face, std::vector<Uv>& out) const;
    float face_area(std::uint32_t face) const;
    Vec3 face_center(std::uint32_t face) const;
    Plane face_normal(std::uint32_t face) const;
    void update_face_normal(std::uint32_t face);
    // update_face_normal of every alive face, in id order.
    void update_all_face_normals();
    bool is_face_planar(std::uint32_t face, float tolerance) const;
    bool edge_endpoints(std::uint32_t edge, std::uint32_t& a, std::uint32_t& b) const;
    std::vector<std::uint32_t> edge_faces(std::uint32_t edge) const;
    // Alive and used by no alive face (edge_faces would list none), asked without the list.
    bool alive_edge_without_face(std::uint32_t edge) const;
    float edge_length(std::uint32_t edge) const;
    bool edge_midpoint(std::uint32_t edge, Vec3& out) const;
    bool half_edge_has_face(std::uint32_t half_edge) const;
    bool live_half_edge_has_face(std::uint32_t half_edge) const;
    std::uint64_t naked_edge_count() const;
    // The naked-edge and alive-face counts kept by the mesh: one pass counts when an array the
    // count reads changed since it was kept; an edit that knows how it moved a count keeps the
    // new one (keep_*), so a run of such edits counts once. Same values as the passes.
    std::uint64_t kept_naked_edge_count();
    void keep_naked_edge_count(std::uint64_t n);
    std::uint64_t kept_alive_face_count();
    void keep_alive_face_count(std::uint64_t n);
    float signed_volume() const;
    bool point_on_face_plane(std::uint32_t face, Vec3 point, float tolerance) const;
    // A face against the level plane z = height (plane_sections.cpp): 0 some ring vertex
    // above (z - height > tolerance) and some below, 1 below only, 3 neither, 2 above only
    // or a dead face, a ring under three vertices or an invalid or dead vertex.
    std::int32_t classify_face_against_plane(std::uint32_t face, float height,
                                             float tolerance) const;
    // Clears out and appends the plan point (x, y) of every ring edge (the last closing to
    // the first) whose ends lie on opposite sides beyond the tolerance, interpolated at
    // d_start / (d_start - d_end). Vertex ids must be valid.
    void section_face_at_plane(const std::vector<std::uint32_t>& ring, float height,
                               float tolerance, std::vector<Vec2>& out) const;
    // The alive, non-seam edge nearest the point within the tolerance (ties: the higher
    // id); kNoId when none. With CUT, an edge whose point nearest POINT it cuts away is
    // passed over, as the view shows nothing there.
    std::uint32_t find_edge_at(Vec3 point, float tolerance,
                               const CutAwayPlane* cut = nullptr) const;
    // Alive faces whose ring holds one of the vertices, ascending, without repeats.
    std::vector<std::uint32_t> faces_using_vertices(const std::vector<std::uint32_t>& ids) const;

    // Ring measures.
    float ring_area(const std::vector<std::uint32_t>& ring) const;
    Vec3 ring_normal(const std::vector<std::uint32_t>& ring) const;
    Vec3 ring_normal(const std::uint32_t* ids, std::size_t count) const;

    // ---------------- naked edges and relinking (naked_edges.cpp) ----------------
    // Alive edge with both half-edge ids valid and at least one side without a live face.
    bool is_naked_edge(std::uint32_t edge) const;
    std::vector<std::uint32_t> naked_edges() const;
    std::uint64_t count_naked_edges() const;
    std::uint64_t relink_edges_near_vertices(const std::vector<std::uint32_t>& vertices);

    // ---------------- liveness by marks, face restoration (liveness.cpp) ----------------
    void set_alive_since_marks(const AppendedRanges& ranges, bool alive);
    void set_curves_alive(std::uint64_t first, std::uint64_t end, bool alive);
    bool restore_face(std::uint32_t face);
    bool erase_faceless_edges_parallel(const std::vector<std::uint32_t>& ids,
                                       std::vector<std::uint32_t>& erased);

    // ---------------- attributes and layer visibility (attributes.cpp) ----------------
    void set_edge_soft(std::uint32_t edge, std::int32_t flag);
    void set_edge_visible(std::uint32_t edge, std::uint8_t flag);
    void set_edge_seam(std::uint32_t edge, std::uint8_t flag);
    std::uint32_t harden_all_edges();
    std::uint64_t set_seam_between(std::uint32_t a, std::uint32_t b, std::uint8_t flag);
    StampedArray<Edge>& mutable_edges();
    // The half-edge array for writing, after a touch with the half-edge dirty bit.
    StampedArray<HalfEdge>& mutable_half_edges();
    std::uint64_t soft_edge_count() const;
    bool is_edge_shown(std::uint32_t edge) const;
    void set_face_material(std::uint32_t face, std::int32_t material);
    void set_face_layer(std::uint32_t face, std::int32_t layer);
    bool set_face_visible(std::uint32_t face, std::uint8_t flag);
    bool hide_face(std::uint32_t face) { return set_face_visible(face, 0); }
    bool show_face(std::uint32_t face) { return set_face_visible(face, 1); }
    void set_face_extras(std::uint32_t face, const FaceExtras& extras);
    bool set_face_uvs(std::uint32_t face, const std::vector<Uv>& uvs);
    bool set_corner_uv(std::uint32_t half_edge, float u, float v);
    std::uint64_t set_faces_visible_by_layer(std::int32_t layer, std::uint8_t flag);
    std::uint64_t set_faces_visible_by_material(std::int32_t material, std::uint8_t flag);
    std::uint64_t set_layer_material(std::int32_t layer, std::int32_t material);
    std::uint64_t set_material_layer(std::int32_t material, std::int32_t layer);
    void set_layer_visible(std::int32_t layer, bool visible);
    void grow_layer_bits(std::int32_t layer);
    bool is_layer_visible(std::int32_t layer) const;
    bool is_face_visible(std::uint32_t face) const;
    std::uint64_t count_faces_on_layer(std::int32_t layer) const;
    std::vector<std::uint32_t> soft_hidden_faces() const;

    // ---------------- declared here, defined with the journal, linking and chunk steps ----
    std::uint64_t link_shared_edges();
    std::uint64_t link_naked_edges(const std::vector<std::uint32_t>& edges);
    // Links the naked edges from FIRST_EDGE on with each other, as a load links a block's
    // own edges: what was appended there over vertices of its own gets one edge per side.
    std::uint64_t link_naked_edges_from(std::uint64_t first_edge);
    std::uint64_t link_face_boundary_edges(const std::vector<std::uint32_t>& faces);
    std::uint64_t edge_vertex_key(std::uint32_t edge) const;
    std::uint64_t edge_vertex_key_unchecked(std::uint32_t edge) const;
    void restore_aux_state(const MeshAuxState& source, bool keep);
    std::vector<std::uint32_t> visible_faces() const;

    // ---------------- declared here, defined with the caches, erasing and picking --------
    const MeshBlockHashes& block_hashes();
    void prime_block_hashes();
    std::shared_ptr<MeshSpatialIndex> spatial_index();
    // True when a pass over every face costs less than a query of the spatial index: below
    // one of the index's 1,024-face chunks, every edit rebuilds its chunks whole.
    bool faces_fewer_than_a_chunk() const { return faces_.size() < 1024; }
    std::shared_ptr<FaceRings> face_rings();
    std::shared_ptr<std::vector<std::uint64_t>> edge_vertex_pairs();
    std::shared_ptr<PositionSets> build_position_sets(float tolerance) const;
    std::uint64_t content_fingerprint() const;
    bool erase_face(std::uint32_t face);
    std::uint64_t erase_faces(const std::vector<std::uint32_t>& faces);
    bool erase_edge(std::uint32_t edge, std::vector<std::uint32_t>* erased_faces = nullptr);
    bool erase_curve(std::uint64_t index);
    bool erase_guide(std::uint64_t index);
    // Appends, dead, every element the source holds beyond this mesh's counts
    // (ids that existed keep addressing a slot); missing corner UVs come back
    // as they were. Always starts a new revision.
    void append_missing_elements(const Mesh& source);
    std::vector<std::uint32_t> walk_vertex_fan(std::uint32_t start_half_edge,
                                               bool* closed = nullptr) const;
    std::vector<std::uint32_t> vertex_half_edges(std::uint32_t vertex) const;
    std::vector<std::uint32_t> vertex_edges(std::uint32_t vertex) const;
    std::vector<std::uint32_t> vertex_faces(std::uint32_t vertex) const;
    std::vector<std::uint32_t> visible_edges() const;
    float total_area() const;
    // kNoId when none; with CUT, the vertices it cuts away are passed over.
    std::uint32_t nearest_vertex(Vec3 point, float max_distance,
                                 const CutAwayPlane* cut = nullptr) const;
    // With CUT, a curve whose point nearest POINT it cuts away is passed over.
    bool nearest_curve(Vec3 point, float max_distance, std::uint64_t& out_index, bool include_bound,
                       const CutAwayPlane* cut = nullptr) const;
    bool nearest_guide(Vec3 point, float max_distance, std::uint64_t& out_index) const;
    bool face_contains_point(std::uint32_t face, Vec3 point, float tolerance) const;
    float perimeter_of_faces(const std::vector<std::uint32_t>& faces) const;
    bool indexed_bounds(Aabb& out_box);
    std::vector<std::uint32_t> edges_around_origin(std::uint32_t half_edge,
                                                   bool* out_closed = nullptr) const;
    std::vector<std::uint32_t> faces_touching_aabb(const Aabb& box);
    std::uint64_t translate_faces(const std::vector<std::uint32_t>& faces, Vec3 delta);
    void translate_vertices(const std::vector<std::uint32_t>& vertices, Vec3 delta);
    std::optional<float> prism_cap_depth(std::uint32_t face, float tolerance);
    void prepare_caches(float tolerance, bool spatial_only);
    MeshCacheSet shared_caches() const;

    // ---------------- declared here, defined with face sets, walks, rays and filters -----
    std::vector<std::uint32_t> faces_connected_where(
        std::uint32_t seed, const std::function<bool(std::uint32_t)>& accept) const;
    std::vector<std::uint32_t> connected_faces(std::uint32_t seed) const;
    std::vector<std::uint32_t> coplanar_faces(std::uint32_t seed, float min_cosine) const;
    std::vector<std::uint32_t> coplanar_faces_within_face(std::uint32_t face);
    std::vector<std::uint32_t> connected_faces_by_position(std::uint32_t seed, float tolerance);
    std::vector<std::uint32_t> grow_faces(const std::vector<std::uint32_t>& faces) const;
    std::vector<std::uint32_t> invert_face_selection(const std::vector<std::uint32_t>& faces) const;
    std::vector<std::uint32_t> boundary_edges_of_faces(
        const std::vector<std::uint32_t>& faces) const;
    std::vector<std::vector<std::uint32_t>> boundary_loops() const;
    std::uint64_t merge_coplanar_regions();
    std::vector<FaceEdgeSegment> face_edge_segments(std::uint32_t face) const;
    float compute_volume() const;
    std::vector<std::uint32_t> edge_loop(std::uint32_t edge) const;
    std::vector<std::uint32_t> edge_ring(std::uint32_t edge) const;
    std::vector<std::uint32_t> face_loop(std::uint32_t face, std::uint32_t edge) const;
    std::vector<std::uint32_t> surface_faces(std::uint32_t seed, bool coplanar_only,
                                             float min_cosine);
    std::vector<std::uint32_t> shrink_faces(const std::vector<std::uint32_t>& faces) const;
    // The face and every listed face reached from it across soft or seam edges (coincident
    // edges of unwelded faces count) that lies in its plane; ascending. Empty for a dead face.
    void selected_surface(std::uint32_t face, const std::vector<std::uint32_t>& selection,
                          std::vector<std::uint32_t>& out) const;
    std::vector<std::uint32_t> edges_of_faces(const std::vector<std::uint32_t>& faces,
                                              bool skip_seams) const;
    // The nearest visible face under the ray, or kNoId; with CUT, a hit on a point it cuts
    // away is passed over and the ray goes on to what lies behind.
    std::uint32_t pick_face(Vec3 origin, Vec3 direction, float* out_t = nullptr,
                            const CutAwayPlane* cut = nullptr);
    bool face_has_edge_neighbour(std::uint32_t face);
    std::vector<RayHit> ray_hits(Vec3 origin, Vec3 direction, float max_distance, float min_gap);
    std::uint32_t find_parallel_far_face(std::uint32_t face, float* out_distance = nullptr) const;
    std::vector<std::uint32_t> faces_facing(Vec3 direction, float max_angle_degrees) const;
    std::vector<std::uint32_t> faces_with_area_between(float min_area, float max_area) const;
    std::vector<std::uint32_t> faces_with_layer(std::int32_t layer) const;
    std::vector<std::uint32_t> faces_with_material(std::int32_t material) const;
    std::vector<std::uint32_t> faces_within_aabb(const Aabb& box) const;
    bool compute_aabb_of_faces(const std::vector<std::uint32_t>& faces, Aabb& out) const;
    // The box of the listed faces' vertices widened by every point of each listed curve that
    // exists and is alive; false, OUT not written, when nothing contributed.
    bool faces_and_curves_bounds(const std::vector<std::uint32_t>& faces,
                                 const std::vector<std::uint64_t>& curves, Aabb& out) const;
    bool compute_obb_of_faces(const std::vector<std::uint32_t>& faces, OrientedBox& out) const;
    bool centroid_of_faces(const std::vector<std::uint32_t>& faces, Vec3& out) const;
    std::uint8_t classify_face_against_level(std::uint32_t face, float level_z,
                                             float tolerance) const;
    void level_crossings(const std::vector<std::uint32_t>& ring, float level_z, float tolerance,
                         std::vector<std::pair<float, float>>& out) const;

    // ---------------- declared here, defined with the document's placement code --------
    void apply_transform(const Mat4& m);
    bool compute_aabb(Aabb& out) const;  // false when nothing to bound, out untouched
    void transform_with_curves(const Mat4& m);
    void merge_mesh(std::vector<std::uint32_t>& out, const Mesh& source, const Mat4& transform,
                    bool keep_ngons);

    // ---------------- planar region rebuild (core/edit/planar_region.cpp) ----------------
    // Replaces the listed coplanar faces (and a live seed face) by faces traced from the
    // arrangement of their surviving sides; see core/edit/planar_region.h for the result.
    // Nothing changes unless the result's ok flag is set.
    PlanarRegionResult rebuild_planar_region(const std::vector<std::uint32_t>& faces,
                                             std::uint32_t seed_face,
                                             const std::vector<Vec3>& outline,
                                             bool keep_inside_seed, std::uint32_t drop_a,
                                             std::uint32_t drop_b, bool require_outline_overlap);
    // Cuts a new face around the coplanar faces lying within it (seed form of the rebuild).
    PlanarRegionResult imprint_coplanar_face(std::uint32_t face);
    // Merges the listed faces across their shared sides into the faces of their outline; the
    // side between vertices a and b (kNoId, kNoId for none) is left out of the outlines.
    PlanarRegionResult dissolve_edges(const std::vector<std::uint32_t>& faces, std::uint32_t a,
                                      std::uint32_t b);
    // Rebuilds the listed faces with the outline ring cut into them; an empty result for a
    // ring of fewer than three points or one that covers none of the faces.
    PlanarRegionResult rebuild_faces_in_outline(const std::vector<std::uint32_t>& faces,
                                                const std::vector<Vec3>& ring);

    // ---------------- small whole-mesh and face edits (core/mesh/small_edits.cpp) ---------
    // Caps every open boundary loop with one island face wound against the loop; returns the
    // number of caps built (caps stay unlinked until the caller links twins).
    std::uint64_t fill_holes();
    // Moves the corners of the listed faces onto the plane (normal of any length) and
    // refreshes the normals of every face using them; returns the number of vertices moved.
    std::uint64_t flatten_faces_to_plane(const std::vector<std::uint32_t>& faces, Vec3 point,
                                         Vec3 normal);
    // The same with a plane whose normal is already of unit length.
    std::uint64_t flatten_faces_onto_plane(const std::vector<std::uint32_t>& faces,
                                           const Plane& plane);
    // Adds a copy of the face's outline moved inward by the distance (outward when negative)
    // as a new island face on top of it, with the face's attributes; nothing when the ring
    // would collapse or turn over.
    std::optional<std::uint32_t> inset_face(std::uint32_t face, float distance);

    // ---------------- declared here, defined with the editing operations ----------------
    bool reverse_face(std::uint32_t face);
    std::uint32_t reverse_faces(const std::vector<std::uint32_t>& ids);
    std::uint32_t reverse_all_faces();
    std::optional<std::uint32_t> push_pull(std::uint32_t face, float distance);
    // push_pull of a face whose corners no other face uses (one just made on new vertices):
    // no face can share a side with it, so the push skips the neighbour search, the one step
    // of a push that reads the rest of the mesh. The records are those push_pull makes.
    std::optional<std::uint32_t> push_pull_fresh_face(std::uint32_t face, float distance);
    std::uint64_t remove_coincident_face_pairs();
    std::uint32_t replace_layer_id(std::int32_t from, std::int32_t to);
    std::uint32_t replace_material_id(std::int32_t from, std::int32_t to);
    std::int32_t soften_edges_by_angle(float angle_degrees);
    std::uint32_t merge_coplanar_faces(const std::vector<std::uint32_t>& faces, float eps);
    std::uint32_t merge_coplanar_faces(float eps);
    // The same merge over the edges from first_edge on, between alive faces from first_face
    // on: O(edges appended) for geometry appended with vertices of its own.
    std::uint32_t merge_coplanar_faces_since(std::uint64_t first_edge, std::uint32_t first_face,
                                             float eps);
    std::uint32_t rotate_faces(const std::vector<std::uint32_t>& faces, Vec3 pivot, Vec3 axis,
                               float angle);
    void rotate_vertices(const std::vector<std::uint32_t>& vertices, Vec3 pivot, Vec3 axis,
                         float angle);
    std::uint32_t scale_faces(const std::vector<std::uint32_t>& faces, Vec3 pivot, Vec3 factors);
    std::uint32_t scale_faces_in_frame(const std::vector<std::uint32_t>& faces,
                                       const OrientedBox& frame, Vec3 factors);
    void scale_uniform_about(Vec3 point, float factor);
    bool fit_opening_on_face(std::uint32_t face, float width, float height, float sill,
                             std::vector<Vec3>& out_corners);
    bool opening_center_on_face(std::uint32_t face, float height, float sill, Vec3& out_point);
    bool opening_frame_on_face(std::uint32_t face, Vec3 point, float width, float height,
                               OpeningFrame& out_frame);
    bool rectangle_fits_face(std::uint32_t face, const OpeningFrame& frame);
    bool face_ring_in_frame(std::uint32_t face, const OpeningFrame& frame,
                            std::vector<std::uint32_t>& out_ids, std::vector<float>& out_u,
                            std::vector<float>& out_v);

    // ---------------- openings through walls (core/edit/wall_openings.cpp) ----------------
    // All return false when nothing was cut. The sill is measured from z = 0; a thickness
    // of 0 or less asks for the wall's far face to be found.
    bool cut_door_opening_through(std::uint32_t face, float width, float height, float sill,
                                  float thickness);
    // The same operation as cut_door_opening_through, under the window's name.
    bool cut_window_opening_through(std::uint32_t face, float width, float height, float sill,
                                    float thickness);
    bool cut_wall_opening(std::uint32_t face, float width, float height, float sill);
    bool cut_opening_through(std::uint32_t face, Vec3 centre, float width, float height,
                             float thickness);
    bool cut_rectangular_opening(std::uint32_t face, Vec3 centre, float width, float height);
    // Replaces the face by one face per outline side around the rectangle; sides the
    // rectangle lies on become segment splices instead (appended).
    bool cut_rectangle_in_face(std::uint32_t face, const OpeningFrame& frame,
                               std::vector<std::uint32_t>* out_corners,
                               std::vector<SegmentSplice>& out_splits);
    void restore_edge_flags(std::uint32_t face, const std::vector<FaceEdgeSegment>& segments);
    // Inserts the splice's vertices into every face that runs along its segment; returns the
    // number of faces rebuilt.
    std::uint64_t splice_vertices_into_faces(const SegmentSplice& record);

    // ---------------- weld, T-junction split, stitch and edge split (core/edit) ----------
    // Outcome of a split: id (the new vertex of split_edge) is meaningful only when ok is 1.
    struct SplitResult {
        std::uint32_t id = kNoId;
        std::uint8_t ok = 0;
    };
    // Merges every alive vertex into the lowest surviving earlier vertex within the
    // tolerance (not transitive, positions kept); returns the number merged away. With
    // COLLAPSED, also gives the alive faces it changed whose rings now repeat a vertex,
    // ascending (found with the ring walk that refreshes their normals).
    std::uint64_t weld_vertices(float tolerance, std::vector<std::uint32_t>* collapsed = nullptr);
    // Splits edges that have another vertex on their interior, at most budget splits.
    std::uint64_t split_edges_at_t_junctions(float tolerance, std::uint64_t budget);
    // Makes twins of naked edges of different faces that run the same segment oppositely.
    std::uint64_t stitch_naked_edges(float tolerance);
    // Inserts a vertex at a + t (b - a) and rebuilds the faces on the edge around it.
    SplitResult split_edge(std::uint32_t edge, float t);

    // ---------------- face splits (core/edit/face_split.cpp) ----------------
    // The lowest alive vertex within the tolerance of the point, else a new vertex there.
    std::uint32_t find_or_add_vertex(Vec3 point, float tolerance);
    // Cuts one face in two where the plane crosses it (normal of any length); false when the
    // plane does not pass through the face's inside.
    bool split_face_by_plane(std::uint32_t face, Vec3 point, Vec3 normal);
    // Divides a face by the segment a-b lying on it; id is the first face made.
    SplitResult split_face_with_edge(std::uint32_t face, Vec3 a, Vec3 b);

    // ---------------- corner splits (core/edit/corner_splits.cpp) ----------------
    // Divides the face along a new edge between its corners b and c (not neighbours) by
    // relinking its half-edges in place, so every side keeps its twin; id is the new face
    // (the part from c round to b).
    SplitResult split_face_at_corners(std::uint32_t face, std::uint32_t b, std::uint32_t c);
    // The same split of a four-sided face along the diagonal from its corner v; the face
    // keeps the triangle that starts at v.
    SplitResult split_quad_at_corner(std::uint32_t face, std::uint32_t v);

    // ---------------- knife path (core/edit/knife.cpp) ----------------
    // Cuts the path across the mesh: points on edges become vertices shared by the faces on
    // both sides, segments across faces split them. Needs at least two finite points.
    KnifeResult knife_path(const std::vector<Vec3>& path);
    // The point lies within 0.001 of a side of the face.
    bool point_on_face_boundary(std::uint32_t face, Vec3 point) const;
    // The point, projected on the face's plane, lies inside its ring or within the tolerance
    // of a side.
    bool point_in_face(std::uint32_t face, Vec3 point, float tolerance) const;
    // Faces near the vertex whose side runs through it without having it as a corner take it
    // into that side; returns the number of faces replaced (left unlinked).
    std::uint64_t splice_vertex_into_faces(std::uint32_t vertex);

    // ---------------- intersecting faces (core/edit/intersect_faces.cpp) ----------------
    // Cuts the lines where the listed faces pass through each other into the mesh.
    IntersectResult intersect_faces(const std::vector<std::uint32_t>& faces);
    // The same against planar point rings outside the mesh (in the mesh's coordinates).
    IntersectResult intersect_faces_with_polygons(const std::vector<std::uint32_t>& faces,
                                                  const std::vector<std::vector<Vec3>>& rings);

    // ---------------- duplicating faces (duplicate_faces.cpp) ----------------
    // Copies the listed faces (repeats allowed) into SUBSET with fresh vertices shared among
    // the copies, their attributes and their sides' flags; returns the new face ids in
    // creation order. Listed faces that cannot be read are skipped. This mesh is not changed.
    std::vector<std::uint32_t> duplicate_faces(const std::vector<std::uint32_t>& ids,
                                               Mesh& subset) const;

    // ---------------- extrusion along a vector (core/edit/extrude.cpp) ----------------
    // Adds a translated copy of the face's outline, one side quad per side and a cap facing
    // along the vector; the face itself is kept. The cap's id (a quad for four corners, else
    // the first cap triangle); nothing for a dead face, under three corners or a vector
    // shorter than 1e-6.
    std::optional<std::uint32_t> extrude_face_along_vector(std::uint32_t face, Vec3 vector);
    // Extrudes each listed face in turn (repeats again); every face added, in creation order.
    std::vector<std::uint32_t> extrude_faces_along_vector(const std::vector<std::uint32_t>& faces,
                                                          Vec3 vector);

    // ---------------- mirror copies (core/edit/mirror_faces.cpp) ----------------
    // Appends to OUT the ids of reflected copies (winding reversed, vertices of their own) of
    // the listed faces about the plane, added to DESTINATION (this mesh or another). The
    // normal may have any length; a zero normal copies nothing.
    void mirror_faces(std::vector<std::uint32_t>& out, const std::vector<std::uint32_t>& faces,
                      Vec3 point, Vec3 normal, Mesh& destination) const;
    // The same about a plane whose normal is of unit length.
    void mirror_faces_about_plane(std::vector<std::uint32_t>& out,
                                  const std::vector<std::uint32_t>& faces, const Plane& plane,
                                  Mesh& destination) const;

    // ---------------- closing a drawn loop (core/edit/close_loop.cpp) ----------------
    // One planar face from a simple loop, reusing vertices within the tolerance.
    std::optional<std::uint32_t> add_face_from_points(const std::vector<Vec3>& points,
                                                      float tolerance, float plane_tolerance);
    // Faces of any planar closed loop: a loop that crosses or touches itself is cut into its
    // regions, each region into simple pieces joined by seams. Empty when refused.
    std::vector<std::uint32_t> close_loop_into_faces(const std::vector<Vec3>& points,
                                                     float tolerance, float plane_tolerance);

    // ---------------- curves: crossings, edges, recognition (core/edit/curve_*.cpp) --------
    // Cuts the curve and every alive curve it crosses at their crossing points.
    CurveCrossings split_curves_at_crossings(std::uint64_t curve, float tolerance);
    // Alive edges lying on consecutive point pairs of the curve, ascending (through the index).
    std::vector<std::uint32_t> curve_edges(std::uint64_t curve);
    // Whether the curve can stand in a selection as a curve: in range, alive, not bound, two
    // points or more, and for an arc only while no edge lies on it.
    bool curve_selectable(std::uint64_t curve);
    // The first alive arc or closed bound curve with consecutive points at p and q.
    std::optional<std::uint64_t> find_curve_with_segment(Vec3 p, Vec3 q) const;
    // The other ends of the edges at the vertex, ascending (through the index).
    std::vector<std::uint32_t> vertex_neighbours_indexed(std::uint32_t vertex);
    // The ring of a regular polygon (a face or a closed loose chain) through the edge.
    std::optional<std::vector<Vec3>> recognise_circle_at_edge(std::uint32_t edge);
    // The measurable curve the edge lies on; may add a bound curve for a recognised ring.
    std::optional<std::uint64_t> curve_for_edge(std::uint32_t edge);

    // ---------------- face records and face replacement (face_records.cpp) ----------------
    // One record per alive face of three or more corners, ascending face id.
    std::vector<FaceRecord> face_records() const;
    // Replaces the whole face set by one face per buildable record (ids from 0 in record
    // order), keeping vertex ids; soft, seam and hidden edges keep their flags by end pair;
    // stale corner UVs go, a record's UVs come back where its ring is unchanged. Returns the
    // number of faces made.
    std::uint64_t rebuild_faces(const std::vector<FaceRecord>& records);
    // Erases the old faces and adds one face per record (kNoId where none was made); a
    // source face listed for a record lends it its extras. Finishes the replacement.
    std::vector<std::uint32_t> replace_faces(const std::vector<std::uint32_t>& old_faces,
                                             const std::vector<FaceRecord>& records,
                                             const std::vector<std::uint32_t>* sources = nullptr);
    // Links the added faces with their neighbours, gives their sides the soft, seam and
    // hidden flags the removed faces had on the same end pairs, and retires the half-edges
    // and edges that only the removed faces used.
    void finish_face_replacement(const std::vector<std::uint32_t>& removed,
                                 const std::vector<std::uint32_t>& added);

    // ---------------- plane cuts (core/edit/plane_cuts.cpp) ----------------
    // Every face the plane crosses becomes its two halves (positive side first, in place of
    // the face's record); the normal may have any length; a zero normal changes nothing.
    SplitPlaneResult split_by_plane(Vec3 point, Vec3 normal);
    // Splits, drops the faces wholly on the other side (keep_positive keeps the side the
    // normal points to) and, with cap, closes the section.
    SliceResult slice_by_plane(Vec3 point, Vec3 normal, bool keep_positive, bool cap);
    // Caps the boundary loops lying in the plane, facing OUTWARD, wound so the mesh is closed
    // with a positive volume; restores the face set and returns 0 when no winding does.
    std::uint64_t cap_boundary_on_plane(Vec3 point, Vec3 normal, Vec3 outward,
                                        std::uint64_t* loops = nullptr,
                                        bool* reversed = nullptr);
    // The cap triangles of the boundary loops in the plane (unit normal), wound
    // counter-clockwise about it when want_positive.
    std::vector<FaceRecord> cap_face_records(const Plane& plane, bool want_positive,
                                             std::uint64_t* loops = nullptr) const;

    // ---------------- triangulation and triangle arrays (core/edit) ----------------
    // Replaces one face of four or more corners by triangles carrying its material, layer,
    // visibility and extras. False (nothing changed) for a dead or unknown face, a ring of
    // fewer than four corners, or a ring that yields no buildable triangle.
    bool triangulate_face(std::uint32_t face);
    // Triangulates every alive face of four or more corners; returns how many were replaced.
    std::uint64_t triangulate_all();
    // Flattens the shown faces into per-corner arrays (each cleared first): positions,
    // normals smoothed across soft edges and unstitched coincident soft sides, material ids
    // and, when asked for, corner UVs ((0, 0) for a face missing one). Reads only.
    void build_triangle_arrays(std::vector<Vec3>& positions, std::vector<Vec3>& normals,
                               std::vector<std::uint32_t>& materials,
                               std::vector<Uv>* uvs = nullptr) const;

    // ---------------- flat surfaces (core/edit/flat_surfaces.cpp) ----------------
    // Stored normals within 0.999 and every corner of b within 1e-4 of a's plane.
    bool are_faces_coplanar(std::uint32_t a, std::uint32_t b) const;
    // The undirected key of every ring side (from the first half-edge) and whether the side's
    // edge joins faces into one surface (alive, soft or seam); both cleared first.
    void face_edge_keys(std::uint32_t face, std::vector<std::uint64_t>& keys,
                        std::vector<std::uint8_t>& flags) const;
    // The face's surface: coplanar faces (cosine 0.999) reached across soft or seam edges.
    std::vector<std::uint32_t> flat_surface_faces(std::uint32_t face);
    // How many surfaces the listed faces make up (dead and repeated ids ignored).
    std::uint64_t count_surfaces(const std::vector<std::uint32_t>& faces) const;
    // The seed's surface kept within the candidates (the seed always belongs); ascending.
    std::vector<std::uint32_t> surface_region_within(std::uint32_t seed,
                                                     const std::vector<std::uint32_t>& candidates);

    // ---------------- face offset (core/edit/face_offset.cpp) ----------------
    // Replaces the face by a ring of side quads between its outline and that outline moved
    // inward by the distance (outward when negative) and a cap on the inner of the two; the
    // cap's id, or nothing. Outward it is refused where the grown ring would lie on faces of
    // the mesh (offset_grows_onto_faces).
    std::optional<std::uint32_t> offset_face(std::uint32_t face, float distance);
    // Whether an outward offset of the face would lay its ring on faces of the mesh: out from
    // the faces it borders (a sheet of no thickness off a solid, or over a coplanar
    // neighbour) or over another face in its plane. False inward and when no offset outline
    // exists; only the face's normal is refreshed.
    bool offset_grows_onto_faces(std::uint32_t face, float distance);
    // The offset outline of one face; only the face's normal is refreshed.
    bool offset_face_outline(std::uint32_t face, float distance, std::vector<Vec3>& out);
    // The offset outline of the face's whole flat surface (cleared first).
    bool offset_surface_outline(std::uint32_t face, float distance, std::vector<Vec3>& out);
    // Positions of the largest closed boundary loop of the face set; empty when none.
    std::vector<Vec3> outer_boundary_of_faces(const std::vector<std::uint32_t>& faces) const;

    // ---------------- local topology operators (core/edit/local_topology.cpp) -----------
    bool face_alive(std::uint32_t face) const;
    bool vertex_alive(std::uint32_t vertex) const;
    // Both sides of an alive edge with alive half-edges and two distinct alive faces.
    bool edge_face_pair(std::uint32_t edge, EdgeFacePair& out) const;
    // Checks of a dissolve (the two faces on the edge become one); changes nothing.
    DissolveFailure plan_dissolve_edge(std::uint32_t edge, float tolerance,
                                       DissolvePlan& plan) const;
    DissolveFailure check_dissolve_edge(std::uint32_t edge, float tolerance) const;
    // Checks of an edge collapse (link condition, boundary pinch, tiny closed component);
    // fills the result's vertices and link counts as far as it gets. Reads the edge pair
    // cache, nothing else changes.
    CollapseFailure plan_collapse_edge(std::uint32_t edge, CollapseResult& out);
    CollapseFailure check_collapse_edge(std::uint32_t edge);
    // Checks of turning the diagonal between two triangles; reads the edge pair cache.
    TurnEdgeFailure plan_turn_edge(std::uint32_t edge, float tolerance, TurnEdgePlan& plan);
    TurnEdgeFailure check_turn_edge(std::uint32_t edge, float tolerance);
    // The six half-edges and two faces a turn rewrites (sorted); false when it is refused.
    bool turn_edge_footprint(std::uint32_t edge, std::vector<std::uint32_t>& half_edges,
                             std::vector<std::uint32_t>& faces, float tolerance);

    // ------ face measures, ring edges and valence, statistics counters ------
    // (face_measures.cpp, quad_queries.cpp, statistics_counters.cpp)
    // Summed area of the distinct alive listed faces; invalid and dead ids add nothing.
    float area_of_faces(const std::vector<std::uint32_t>& faces) const;
    // Summed area of the alive faces on LAYER, or carrying MATERIAL.
    float layer_area(std::int32_t layer) const;
    float material_area(std::int32_t material) const;
    // The edges of the ring from the first half-edge: edge i joins ring vertex i to i + 1.
    // Empty for a dead or unknown face, or a ring that does not close.
    std::vector<std::uint32_t> face_edges(std::uint32_t face) const;
    // The number of edges around the vertex; 0 for a dead or unknown vertex.
    std::size_t vertex_valence(std::uint32_t vertex) const;
    // Alive faces with the visible flag on a shown layer (the count of visible_faces).
    std::uint64_t count_shown_faces() const;
    // Distinct material ids over the alive faces, ids a library lacks included.
    std::uint64_t count_used_materials() const;
    // Library indices 0..LIBRARY_SIZE-1 that no alive face uses.
    std::uint64_t count_unused_materials(std::uint64_t library_size) const;

    // ---------------- site and terrain edits (core/mesh/site_edits.cpp) ----------------
    // Sets every alive vertex inside the plan footprint to the level and blends those within
    // the falloff band around it towards the level (a smoothstep); the faces around moved
    // vertices get fresh normals. Moves nothing for fewer than three points, a non-finite
    // point or level, or a falloff width that is not a finite positive number. The number of
    // vertices moved.
    std::uint32_t stamp_terrain(const std::vector<Vec2>& footprint, float level,
                                float falloff_width);
    // Stores the new positions (ids beyond the vertex array are skipped) in one revision,
    // then refreshes the normal of every alive face. An empty list changes nothing.
    void apply_vertex_moves(const std::vector<VertexMove>& moves);
    // Marks soft the edges between two listed alive faces whose normals differ by at most
    // the angle; ids beyond the face array are ignored.
    void soften_edges_between(const std::vector<std::uint32_t>& faces, float angle_degrees);
    // Keeps the part of the mesh on the left of the vertical plane through the plan edge
    // p0 -> p1 (the inside of a counter-clockwise boundary), capping the section on request;
    // the slice's counts are added to the result. False, with nothing done, for an edge not
    // longer than min_length.
    bool cut_by_boundary_edge(const Vec2& p0, const Vec2& p1, bool cap, CropResult& result,
                              float min_length);
    // Alive faces of three or more vertices lying on the same vertex set as an earlier one
    // (k faces on one set count k - 1).
    std::uint64_t count_duplicate_faces() const;

  private:
    // The moves: takes o's storage and annotations; o stays a valid, empty mesh with a new
    // revision. A self move only restamps the arrays.
    void take_content_from(Mesh& o) noexcept;
    // The kept counts that still hold for this mesh's arrays (has_* false where none does).
    struct HeldCounts {
        bool has_naked_edges = false;
        bool has_alive_faces = false;
        std::uint64_t naked_edges = 0;
        std::uint64_t alive_faces = 0;
    };
    HeldCounts counts_held() const noexcept;
    // True when the block hashes, and with them the spatial index when there is one, describe
    // the arrays as they are (nothing written or touched since they were made).
    bool block_hashes_current() const noexcept;
    // After a copy or move from a mesh whose held counts these are: they are kept again here,
    // for the arrays that now hold the same records under fresher stamps; the others are
    // dropped.
    void keep_held_counts(const HeldCounts& held) noexcept;
    // Newell normal over ids that the caller has checked against the vertex array.
    Vec3 newell_normal_of(const std::uint32_t* ids, std::size_t count) const;

    StampedArray<Vertex> vertices_;
    StampedArray<HalfEdge> half_edges_;
    StampedArray<Edge> edges_;
    StampedArray<Face> faces_;
    std::vector<Guide> guides_;
    std::vector<Curve> curves_;
    std::vector<TextNote> notes_;
    StampedArray<CornerUv> corner_uvs_;
    std::uint64_t serial_ = 0;
    std::uint64_t valid_uv_count_ = 0;
    DimensionSet dimensions_;
    LayerBits layer_bits_;
    std::uint64_t revision_ = 0;
    CacheSlots caches_;
};

// The face tests below run for every half-edge of the twin linking and naked-edge scans of
// large imports: defined here so that those loops inline them.
inline bool Mesh::half_edge_has_face(std::uint32_t h) const {
    if (h >= half_edges_.size()) return false;
    const std::uint32_t f = half_edges_[h].face;
    return f != kNoId && f < faces_.size() && faces_[f].alive;
}

inline bool Mesh::live_half_edge_has_face(std::uint32_t h) const {
    return h < half_edges_.size() && half_edges_[h].alive && half_edge_has_face(h);
}

inline bool Mesh::alive_edge_without_face(std::uint32_t e) const {
    if (e >= edges_.size() || !edges_[e].alive) return false;
    const std::uint32_t h = edges_[e].half_edge;
    if (h >= half_edges_.size()) return true;
    return !live_half_edge_has_face(h) && !live_half_edge_has_face(half_edges_[h].twin);
}

inline bool Mesh::is_naked_edge(std::uint32_t e) const {
    if (e >= edges_.size() || !edges_[e].alive) return false;
    const std::uint64_t hc = half_edges_.size();
    const std::uint32_t h = edges_[e].half_edge;
    if (h >= hc) return false;
    const std::uint32_t t = half_edges_[h].twin;
    if (t >= hc) return false;
    return !half_edge_has_face(h) || !half_edge_has_face(t);
}

// Retire one record in place (the caller took its block through the write access).
inline void clear_edge_alive(Edge& e) {
    e.alive = 0;
}
inline void clear_face_alive(Face& f) {
    f.alive = 0;
}
inline void clear_half_edge_alive(HalfEdge& h) {
    h.alive = 0;
}
inline void clear_vertex_alive(Vertex& v) {
    v.alive = 0;
}

// Twice the signed area of a 2-D ring (32-bit sums), positive counter-clockwise.
float shoelace_sum(const std::vector<float>& xs, const std::vector<float>& ys);

// Closest approach of segments a0-a1 and b0-b1: parameters s, t (written unless the
// segments are degenerate or parallel) and whether the distance is within the tolerance.
bool segments_closest_approach(Vec3 a0, Vec3 a1, Vec3 b0, Vec3 b1, float tolerance, float& s,
                               float& t);

}  // namespace zelkor
