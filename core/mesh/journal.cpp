// The mesh edit journal's state machine (begin, finish, undo, redo, rollback, detach) and
// the auxiliary-state capture and restore. Begin costs one zero byte per 64 records; finish,
// undo and redo cost the blocks logged or appended plus the small auxiliary state.
#include "core/mesh/journal.h"

namespace zelkor {

namespace {

// Sizes the log for the array (the step that can fail); linking is separate and cannot.
template <class T>
void prepare_log(const StampedArray<T>& array, BlockLog<T>& log) {
    log.reset();
    log.count = array.size();
    log.logged.assign(block_count_for(log.count), 0);
}

template <class T>
void link_log(StampedArray<T>& array, BlockLog<T>& log) {
    log.next = array.log_chain();
    array.log_chain() = &log;
}

template <class T>
void detach_log(StampedArray<T>& array, BlockLog<T>& log) {
    // Journals on one mesh nest: the one ending is the most recent on every chain. Ending
    // them out of order is a caller's fault; the log is still unlinked wherever it sits, so
    // no chain is left pointing at freed memory or cut short.
    assert(array.log_chain() == &log && "mesh edit journals must end in reverse order");
    unlink_block_log(array.log_chain(), &log);
}

// The after image is built aside and swapped in by commit_group, so a failed allocation
// leaves the journal recording and the caller's rollback still applies.
template <class T>
void build_after_image(const StampedArray<T>& array, const MeshEditJournal::ArrayGroup<T>& g,
                       BlockImage<T>& out) {
    copy_blocks(array, g.log, g.log.count, array.size(), out);
}

template <class T>
void commit_group(const StampedArray<T>& array, MeshEditJournal::ArrayGroup<T>& g,
                  BlockImage<T>& image) {
    g.count_after = array.size();
    g.after.block_ids.swap(image.block_ids);
    g.after.offsets.swap(image.offsets);
    g.after.records.swap(image.records);
    std::vector<std::uint8_t>().swap(g.log.logged);
}

template <class T>
void clear_group(MeshEditJournal::ArrayGroup<T>& g) {
    g.log.reset();
    g.log.count = 0;
    g.log.next = nullptr;
    g.after.clear();
    g.count_after = 0;
}

template <class T, class MarkDead>
void restore_group(StampedArray<T>& array, const MeshEditJournal::ArrayGroup<T>& g, bool use_after,
                   bool keep, MarkDead&& mark_dead) {
    if (use_after) {
        restore_blocks(array, g.after.block_ids, g.after.offsets, g.after.records, g.count_after,
                       keep, mark_dead);
    } else {
        restore_blocks(array, g.log.block_ids, g.log.offsets, g.log.saved, g.log.count, keep,
                       mark_dead);
    }
}

template <class T>
void reserve_group(StampedArray<T>& array, std::uint64_t target) {
    if (target > array.size()) array.reserve(target);
}

// The array ends as it began: the same count, and every block the edit wrote holds the bytes
// it held before (the after image lists the logged blocks, sorted).
template <class T>
bool group_unchanged(const MeshEditJournal::ArrayGroup<T>& g) {
    if (g.log.count != g.count_after) return false;
    const std::vector<std::uint32_t>& after_ids = g.after.block_ids;
    for (std::size_t i = 0; i < g.log.block_ids.size(); ++i) {
        const std::uint32_t before_n = g.log.offsets[i + 1] - g.log.offsets[i];
        const auto it = std::lower_bound(after_ids.begin(), after_ids.end(), g.log.block_ids[i]);
        if (it == after_ids.end() || *it != g.log.block_ids[i]) {
            if (before_n != 0) return false;
            continue;
        }
        const std::size_t j = static_cast<std::size_t>(it - after_ids.begin());
        const std::uint32_t after_n = g.after.offsets[j + 1] - g.after.offsets[j];
        if (before_n != after_n) return false;
        if (std::memcmp(g.log.saved.data() + g.log.offsets[i],
                        g.after.records.data() + g.after.offsets[j], before_n * sizeof(T)) != 0)
            return false;
    }
    return true;
}

bool same_guide(const Guide& a, const Guide& b) {
    return a.a == b.a && a.b == b.b && a.infinite == b.infinite;
}

bool same_curve(const Curve& a, const Curve& b) {
    return a.points == b.points && a.closed == b.closed && a.alive == b.alive && a.arc == b.arc &&
           a.bound == b.bound;
}

bool same_note(const TextNote& a, const TextNote& b) {
    return a.anchor == b.anchor && a.position == b.position && a.text == b.text &&
           a.alive == b.alive && a.screen_text == b.screen_text && a.screen_x == b.screen_x &&
           a.screen_y == b.screen_y;
}

bool same_anchor(const DimensionAnchor& a, const DimensionAnchor& b) {
    return a.kind == b.kind && a.element == b.element && a.t == b.t && a.point == b.point;
}

bool same_dimension(const Dimension& a, const Dimension& b) {
    return a.text == b.text && a.a == b.a && a.b == b.b && a.value == b.value && a.kind == b.kind &&
           a.offset == b.offset && a.extension_gap == b.extension_gap &&
           a.extension_overshoot == b.extension_overshoot && a.end_mark == b.end_mark &&
           a.direction == b.direction && a.centre == b.centre &&
           same_anchor(a.anchor_a, b.anchor_a) && same_anchor(a.anchor_b, b.anchor_b) &&
           a.side == b.side;
}

template <class T, class Same>
bool same_list(const std::vector<T>& a, const std::vector<T>& b, Same same) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), same);
}

bool same_aux(const MeshAuxState& a, const MeshAuxState& b) {
    return a.valid_uv_count == b.valid_uv_count && a.layer_bits == b.layer_bits &&
           same_list(a.guides, b.guides, same_guide) && same_list(a.curves, b.curves, same_curve) &&
           same_list(a.notes, b.notes, same_note) &&
           same_list(a.dimensions.items, b.dimensions.items, same_dimension);
}

struct KeepCornerUv {
    void operator()(CornerUv&) const {}
};

}  // namespace

void capture_aux_state(const Mesh& mesh, MeshAuxState& dest) {
    dest.guides = mesh.guides();
    dest.curves = mesh.curves();
    dest.notes = mesh.notes();
    dest.dimensions = mesh.dimensions();
    dest.layer_bits = mesh.layer_bits();
    dest.valid_uv_count = mesh.valid_uv_count();
}

void Mesh::restore_aux_state(const MeshAuxState& source, bool keep) {
    // Every copy is made before the first member changes, so a failed allocation leaves
    // the mesh's auxiliary state whole; the moves at the end cannot fail.
    std::vector<Guide> guides = source.guides;
    std::vector<TextNote> notes = source.notes;
    DimensionSet dimensions = source.dimensions;
    LayerBits layer_bits = source.layer_bits;
    std::vector<Curve> curves = source.curves;
    if (keep && curves_.size() > source.curves.size()) {
        curves.reserve(curves_.size());
        for (std::size_t i = source.curves.size(); i < curves_.size(); ++i) {
            curves.push_back(curves_[i]);
            curves.back().alive = 0;
        }
    }
    guides_ = std::move(guides);
    notes_ = std::move(notes);
    dimensions_ = std::move(dimensions);
    layer_bits_ = std::move(layer_bits);
    valid_uv_count_ = source.valid_uv_count;
    curves_ = std::move(curves);
}

MeshEditJournal::~MeshEditJournal() {
    if (mesh_ != nullptr) detach(*mesh_);
}

void MeshEditJournal::detach(Mesh& mesh) {
    if (mesh_ != &mesh) return;
    detach_log(mesh.vertices(), vertices_.log);
    detach_log(mesh.half_edges(), half_edges_.log);
    detach_log(mesh.edges(), edges_.log);
    detach_log(mesh.faces(), faces_.log);
    detach_log(mesh.corner_uvs(), corner_uvs_.log);
    mesh_ = nullptr;
}

void MeshEditJournal::begin(Mesh& mesh) {
    if (mesh_ != nullptr) detach(*mesh_);
    recorded_ = 0;
    vertices_.after.clear();
    half_edges_.after.clear();
    edges_.after.clear();
    faces_.after.clear();
    corner_uvs_.after.clear();
    after_ = MeshAuxState();
    // All or nothing: everything that allocates happens before the first log is linked, so
    // a failure leaves no log on a chain without the journal knowing its mesh.
    capture_aux_state(mesh, before_);
    prepare_log(mesh.vertices(), vertices_.log);
    prepare_log(mesh.half_edges(), half_edges_.log);
    prepare_log(mesh.edges(), edges_.log);
    prepare_log(mesh.faces(), faces_.log);
    prepare_log(mesh.corner_uvs(), corner_uvs_.log);
    link_log(mesh.vertices(), vertices_.log);
    link_log(mesh.half_edges(), half_edges_.log);
    link_log(mesh.edges(), edges_.log);
    link_log(mesh.faces(), faces_.log);
    link_log(mesh.corner_uvs(), corner_uvs_.log);
    mesh_ = &mesh;
}

void MeshEditJournal::finish(Mesh& mesh) {
    if (mesh_ != &mesh) return;
    // Everything that allocates is built first; until the swaps below the journal is still
    // recording on the mesh, so a failure here can be rolled back.
    BlockImage<Vertex> vertices;
    BlockImage<HalfEdge> half_edges;
    BlockImage<Edge> edges;
    BlockImage<Face> faces;
    BlockImage<CornerUv> corner_uvs;
    MeshAuxState after;
    build_after_image(mesh.vertices(), vertices_, vertices);
    build_after_image(mesh.half_edges(), half_edges_, half_edges);
    build_after_image(mesh.edges(), edges_, edges);
    build_after_image(mesh.faces(), faces_, faces);
    build_after_image(mesh.corner_uvs(), corner_uvs_, corner_uvs);
    capture_aux_state(mesh, after);
    detach(mesh);
    commit_group(mesh.vertices(), vertices_, vertices);
    commit_group(mesh.half_edges(), half_edges_, half_edges);
    commit_group(mesh.edges(), edges_, edges);
    commit_group(mesh.faces(), faces_, faces);
    commit_group(mesh.corner_uvs(), corner_uvs_, corner_uvs);
    after_ = std::move(after);
    recorded_ = 1;
}

void MeshEditJournal::write_back(Mesh& mesh, bool use_after, bool keep) {
    // What can fail comes first: room for arrays that grow back, then the auxiliary state
    // (which changes the mesh only once all its copies exist). The block writes after it
    // allocate only for attached snapshots and other journals.
    if (use_after) {
        reserve_group(mesh.vertices(), vertices_.count_after);
        reserve_group(mesh.half_edges(), half_edges_.count_after);
        reserve_group(mesh.edges(), edges_.count_after);
        reserve_group(mesh.faces(), faces_.count_after);
        reserve_group(mesh.corner_uvs(), corner_uvs_.count_after);
    } else {
        reserve_group(mesh.vertices(), vertices_.log.count);
        reserve_group(mesh.half_edges(), half_edges_.log.count);
        reserve_group(mesh.edges(), edges_.log.count);
        reserve_group(mesh.faces(), faces_.log.count);
        reserve_group(mesh.corner_uvs(), corner_uvs_.log.count);
    }
    mesh.restore_aux_state(use_after ? after_ : before_, keep);
    restore_group(mesh.vertices(), vertices_, use_after, keep, clear_vertex_alive);
    restore_group(mesh.half_edges(), half_edges_, use_after, keep, clear_half_edge_alive);
    restore_group(mesh.edges(), edges_, use_after, keep, clear_edge_alive);
    restore_group(mesh.faces(), faces_, use_after, keep, clear_face_alive);
    restore_group(mesh.corner_uvs(), corner_uvs_, use_after, keep, KeepCornerUv{});
    mesh.touch(kDirtyAll);
}

void MeshEditJournal::undo(Mesh& mesh) {
    if (!recorded_) return;
    // Ids appended after this edit (by a later edit whose elements were hidden, not
    // removed) must survive as dead slots, so the arrays keep their lengths then.
    const bool keep = keep_ids_ || mesh.vertices().size() > vertices_.count_after ||
                      mesh.half_edges().size() > half_edges_.count_after ||
                      mesh.edges().size() > edges_.count_after ||
                      mesh.faces().size() > faces_.count_after ||
                      mesh.curves().size() > after_.curves.size();
    write_back(mesh, false, keep);
}

void MeshEditJournal::redo(Mesh& mesh) {
    if (!recorded_) return;
    write_back(mesh, true, true);
}

void MeshEditJournal::rollback(Mesh& mesh) {
    if (mesh_ != &mesh) return;
    detach(mesh);
    write_back(mesh, false, false);
    clear_all();
}

bool MeshEditJournal::changed() const {
    if (!recorded_) return false;
    return !(group_unchanged(vertices_) && group_unchanged(half_edges_) &&
             group_unchanged(edges_) && group_unchanged(faces_) && group_unchanged(corner_uvs_) &&
             same_aux(before_, after_));
}

void MeshEditJournal::clear_all() {
    clear_group(vertices_);
    clear_group(half_edges_);
    clear_group(edges_);
    clear_group(faces_);
    clear_group(corner_uvs_);
    before_ = MeshAuxState();
    after_ = MeshAuxState();
    mesh_ = nullptr;
    recorded_ = 0;
}

}  // namespace zelkor
