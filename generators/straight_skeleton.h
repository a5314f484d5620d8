// The straight skeleton of a simple plan polygon by wavefront simulation: edges move inward at
// unit speed, edge and split events become nodes carrying their inset time, and every outline
// edge gets the face it sweeps. Degeneracies it cannot resolve are refused with a sentence.
// Events are kept between passes and only what an event changed is recomputed, so the cost
// follows the events applied times the live wavefront rather than its square. A result whose
// faces do not fit the outline (bare or folded parts, sides that do not meet) is run again
// with finer, then coarser tolerances; the plain run's result stands wherever it fits.
#pragma once
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/geometry/polygon2d.h"

namespace zelkor {

struct SkeletonOptions {
    double time_eps = 1e-6;   // relative to the outline's scale
    double dist_eps = 1e-5;   // relative to the outline's scale
    std::uint64_t max_events = 100000;
};

struct SkeletonFace {
    std::uint32_t edge = 0;            // outline edge, equal to the node id of its first point
    std::vector<std::uint32_t> nodes;  // counter-clockwise from above, starting edge, edge + 1
};

struct SkeletonResult {
    bool ok = false;
    const char* message = "";
    std::vector<Vec2> outline;  // cleaned, counter-clockwise; point i is node i
    std::vector<Vec3> nodes;    // x, y and the inset time
    std::vector<std::pair<std::uint32_t, std::uint32_t>> arcs;
    std::vector<SkeletonFace> faces;
    std::uint64_t edge_events = 0;
    std::uint64_t split_events = 0;
    std::uint64_t multi_collapses = 0;
    std::uint64_t closed_loops = 0;
    std::uint64_t batches = 0;
    float apex = 0.0f;
};

SkeletonResult straight_skeleton(const std::vector<Vec2>& footprint,
                                 const SkeletonOptions& options);
// The same skeleton with every event recomputed on every pass: the plain form, kept so tests
// can show that both give identical batches, nodes, arcs, faces and counters.
SkeletonResult straight_skeleton_recomputing(const std::vector<Vec2>& footprint,
                                             const SkeletonOptions& options);

struct EdgeLine {
    double ox = 0.0, oy = 0.0;  // origin: outline point i
    double dx = 0.0, dy = 0.0;  // unit direction to point i + 1
    double nx = 0.0, ny = 0.0;  // left normal, into a counter-clockwise outline
};

struct WavefrontVertex {
    double x = 0.0, y = 0.0;  // position at t0
    double t0 = 0.0;
    double vx = 0.0, vy = 0.0;
    std::uint8_t has_bisector = 0;
    std::uint8_t reflex = 0;
    std::int32_t in_edge = 0;
    std::int32_t out_edge = 0;
    std::int32_t prev = -1;
    std::int32_t next = -1;
    std::int32_t node = 0;
    std::uint8_t alive = 1;
};

struct SkeletonEvent {
    double time = 0.0;
    double x = 0.0, y = 0.0;
    std::uint8_t kind = 0;  // 0 edge event, 1 split event
    std::int32_t vertex = -1;
    std::int32_t next = -1;  // edge events: the other end of the collapsing edge
    std::int32_t edge = -1;  // split events: the outline edge hit
};

class SkeletonSolver {
  public:
    struct Range {  // a closed interval of reals
        double lo, hi;
    };
    // join_coincident: neighbours that reach one node in a batch become one corner (see
    // join_coincident_neighbours); the plain run leaves them to later events.
    explicit SkeletonSolver(const SkeletonOptions& options, bool incremental = true,
                            bool join_coincident = false);
    void prepare(const std::vector<Vec2>& footprint);
    SkeletonResult solve();
    // Whether the run got past the footprint's own checks (a later refusal is the simulation's).
    bool simulated() const { return simulated_; }

  private:
    // A split candidate of one reflex vertex, fixed for the vertex's life.
    struct SplitCandidate {
        double time;
        double x, y;
        std::int32_t edge;
    };

    void bisector(WavefrontVertex& v) const;
    double px(const WavefrontVertex& v, double t) const;
    double py(const WavefrontVertex& v, double t) const;
    std::int32_t add_vertex(const WavefrontVertex& v);
    void add_linked_vertex(const WavefrontVertex& v);
    bool edge_event_of(std::int32_t i, double now, SkeletonEvent& out) const;
    bool split_event_time(std::int32_t i, std::int32_t k, double& t) const;
    void collect_events(double now);
    void collect_events_incremental(double now);
    bool segment_holds(const WavefrontVertex& vw, const WavefrontVertex& vn, const EdgeLine& e,
                       double x, double y, double t) const;
    std::int32_t find_split_segment(std::int32_t i, std::int32_t k, double x, double y,
                                    double t) const;
    std::int32_t find_split_segment_indexed(std::int32_t i, std::int32_t k, double x, double y,
                                            double t) const;
    void index_loops();
    void apply_events(const std::vector<SkeletonEvent>& batch, double now);
    void collapse_chain(const std::vector<std::int32_t>& chain, double mx, double my,
                        std::uint64_t marked, double when);
    void join_coincident_neighbours(double now);
    void close_degenerate_loops(double now);
    std::uint32_t node_at(double x, double y, double t);
    void add_arc(std::uint32_t a, std::uint32_t b, std::int32_t f1, std::int32_t f2);
    void assemble_faces();
    void fail(const char* message);

    SkeletonOptions options_;
    std::vector<Vec2> outline_;
    std::vector<EdgeLine> edges_;
    std::vector<WavefrontVertex> vertices_;
    std::vector<SkeletonEvent> events_;
    std::vector<Vec3> nodes_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> arcs_;
    std::vector<SkeletonFace> faces_;
    struct Piece {  // a directed side of the face of an outline edge
        std::uint32_t edge, from, to;
    };
    std::vector<Piece> pieces_;  // of every face, in the order they were added
    double dist_tol_ = 0.0;
    double time_tol_ = 0.0;
    const char* message_ = "";
    bool failed_ = false;
    std::uint64_t edge_events_ = 0;
    std::uint64_t split_events_ = 0;
    std::uint64_t multi_collapses_ = 0;
    std::uint64_t closed_loops_ = 0;
    std::uint64_t batches_ = 0;
    std::vector<std::int32_t> alive_;  // ascending ids of the vertices that may be alive
    std::size_t live_ = 0;             // how many are
    void end_vertex(std::int32_t v);
    // apply_events' and close_degenerate_loops' working state, kept between batches.
    std::vector<std::uint8_t> marked_, visited_;
    std::vector<double> mark_x_, mark_y_, mark_t_;
    std::vector<std::int32_t> mark_order_, visit_order_, mark_later_, chain_;
    std::vector<std::uint32_t> loop_seen_;
    std::uint32_t loop_stamp_ = 0;
    std::uint32_t next_loop_stamp(std::size_t count);
    std::vector<std::int32_t> loop_starts_;
    std::vector<std::int32_t> thin_loops_;  // lowest ids of the loops found pinched this batch
    std::vector<std::int32_t> loop_path_, loop_order_;  // close_degenerate_loops' walks
    std::size_t batch_start_ = 0;    // first vertex made by the batch being applied
    std::size_t batch_nodes_ = 0;    // first node made by the batch being applied
    std::size_t indexed_upto_ = 0;   // vertices made before the last loop index
    struct EdgeEntry {
        SkeletonEvent event;
        std::uint32_t version;
    };
    // Edge events wait in a heap of their times and places in the store, so the heap moves
    // small keys; an entry taken and put back keeps its place.
    struct EdgeKey {
        double time;
        std::uint32_t slot;
    };
    std::vector<EdgeEntry> edge_store_;
    std::vector<EdgeKey> edge_heap_, edge_taken_;
    std::vector<std::uint32_t> edge_version_;
    std::vector<std::int32_t> relinked_;  // vertices made or given a new next since the last pass

    // Lookup and incremental state (no effect on results).
    bool incremental_ = true;
    bool join_coincident_ = false;
    bool simulated_ = false;
    double node_cell_ = 0.0;
    // Nodes by grid cell: an open-addressed table of the cells in use, each the head of a list
    // of its nodes linked through cell_next_ (lookups take the lowest matching id, so the order
    // within a cell is of no matter).
    struct CellSlot {
        std::uint64_t key;
        std::uint32_t head;  // none for a free slot
    };
    std::vector<CellSlot> cell_table_;
    std::size_t cell_used_ = 0;
    std::vector<std::uint32_t> cell_next_;
    void file_node(std::uint32_t id);
    std::uint32_t cell_head(std::uint64_t key) const;
    // The front of a reflex vertex's candidates in ascending (time, edge), grown on demand so
    // only what the scans reach is held; cursor passes those behind the wavefront for good.
    struct CandidateList {
        std::vector<SplitCandidate> list;
        std::size_t cursor = 0;
        bool exhausted = false;
    };
    // A box over outline edges in order of normal direction and offset, for the bound on a
    // reflex vertex's split times against every edge beneath it.
    struct EdgeNode {
        Range nx, ny;               // ranges of the edges' normals
        Range ox, oy;               // ranges of their origins
        std::int32_t lo, hi;        // the tree's leaves [lo, hi)
        std::int32_t left, right;   // children, -1 for a leaf
    };
    struct LeafEdge {  // an edge's line, stored in tree order for the leaves' reads
        double nx, ny, ox, oy;
        std::int32_t edge;
    };
    struct EdgeTree {
        std::vector<EdgeNode> nodes;
        std::vector<LeafEdge> leaves;  // in tree order; node lo/hi index here
    };
    std::int32_t build_edge_tree(EdgeTree& tree, std::int32_t lo, std::int32_t hi);
    bool split_time_bounds(const WavefrontVertex& v, const EdgeNode& node, double& low,
                           double& high) const;
    bool edge_in_loop(std::int32_t edge, std::int32_t loop) const;
    bool extend_candidates(std::int32_t i);
    bool candidate_at(std::int32_t i, std::size_t q);
    std::vector<CandidateList> candidates_;
    std::vector<SplitCandidate> scratch_;  // extend_candidates' working list
    EdgeTree all_edges_;                   // every edge
    EdgeTree wide_edges_;  // the edges not found through the grid, while the bounds are used
    bool trees_planted_ = false;
    void plant_edge_trees();
    // Bounds on the wavefront checked as it runs, and the grid of the edges they make near.
    void prepare_bounds();
    void note_horizon(std::int32_t id);
    void free_strays(double reach);
    bool may_split_at(const WavefrontVertex& v, std::int32_t k, double t, double horizon) const;
    bool bounded_ = false;
    std::vector<std::uint8_t> free_;    // per vertex: its list is built without the bounds
    std::vector<std::int32_t> strays_;  // vertices made outside the bounds, freed next pass
    double bound_eps_ = 0.0, bound_size_ = 1.0;
    double box_x0_ = 0.0, box_x1_ = 0.0, box_y0_ = 0.0, box_y1_ = 0.0;
    std::vector<Range> edge_span_;
    std::vector<std::uint8_t> edge_near_;
    std::vector<double> horizon_;
    std::vector<std::pair<double, std::int32_t>> horizon_heap_;
    double cell_w_ = 1.0, cell_h_ = 1.0;
    std::int32_t grid_nx_ = 1, grid_ny_ = 1;
    std::vector<std::int32_t> cell_start_, cell_edges_, cell_fill_;
    std::vector<std::uint32_t> near_seen_;
    std::uint32_t near_stamp_ = 0;
    std::vector<std::pair<double, std::int32_t>> node_queue_;  // extend_candidates' search
    std::vector<std::uint32_t> edge_seen_;  // stamps of the edges a loop walk has read
    std::uint32_t edge_stamp_ = 0;
    // Reflex vertices by the time of their first candidate not yet passed (see
    // collect_events_incremental), and the ones a pass scans.
    std::vector<std::pair<double, std::int32_t>> split_heap_;
    std::vector<std::int32_t> split_scan_;
    std::vector<std::uint32_t> split_seen_;
    std::uint32_t split_stamp_ = 0;
    void wait_for_split(std::int32_t i, double when);
    std::vector<std::int32_t> loop_of_;
    std::vector<std::int32_t> loop_pos_;
    std::vector<std::int32_t> loop_len_;    // the range of a loop's positions
    std::vector<std::int32_t> loop_count_;  // how many live vertices a loop holds
    // Vertices made by splits (and joins) since the last index: each loop a batch cut into
    // several holds some of them.
    std::vector<std::int32_t> cut_made_;
    std::vector<std::uint32_t> cut_mark_;
    std::uint32_t cut_stamp_ = 0;
    std::vector<std::int32_t> cut_seeds_, walk_at_, walk_end_;
    std::int32_t new_loop(std::int32_t range);
    void sort_out_pieces(std::size_t from, std::uint32_t stamp);
    std::uint32_t next_cut_stamp();
    void list_segment_of(std::int32_t w);
    void index_ring(std::int32_t start, std::size_t from, std::uint32_t stamp);
    std::int32_t loop_label(std::int32_t v) const;
    void made_in(std::int32_t v, std::int32_t loop);
    void note_pieces(std::int32_t loop, std::int32_t delta);
    std::vector<std::int32_t> made_loop_;     // for vertices made since the last index
    std::vector<std::int32_t> pieces_delta_;  // per loop id, pieces the batch added or ended
    std::vector<std::int32_t> pieces_noted_;
    void label_vertex(std::int32_t w, std::int32_t loop, std::int32_t pos);
    std::vector<std::vector<std::int32_t>> by_out_edge_;
    // apply_events: the loops this batch has changed so far, and the ring positions of their
    // indexed vertices it ended or relinked.
    std::vector<std::uint8_t> loop_cut_;
    std::vector<std::int32_t> cut_loops_;
    std::vector<std::vector<std::pair<std::int32_t, std::int32_t>>> touched_pos_;  // pos, id
    std::vector<std::size_t> touched_sorted_;  // how much of each is in order
    void touch(std::int32_t v);
};

}  // namespace zelkor
