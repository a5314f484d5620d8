/*
 * Works out one box around the current selection, mixing faces, edges, vertices and curves of the
 * edited mesh with selected nodes, and remembers the latest answer. A query first compares the
 * selection, transforms and scene fingerprint with the remembered key, and goes through the full
 * computation on a mismatch. That computation gathers the element box first, then either keeps a
 * lone node's box in its own frame or merges everything into one axis-aligned box. The subtree
 * bounds at the end stand apart and use no cache.
 */
#include "app/selection/selection_bounds.h"

#include <algorithm>
#include <cstring>

#include "app/app_state.h"
#include "app/document/run_command.h"
#include "app/view/scene_fingerprint.h"
#include "app/selection/window_selection.h"
#include "app/view/view_frame.h"
#include "core/document/context_frame.h"
#include "core/mesh/stamped_array.h"

namespace zelkor {

namespace {

// A single entry: a recomputation overwrites both the answer and its key. valid says that the
// entry is filled, result whether the selection had bounds, so an empty selection is remembered
// too.
struct SelectionBoundsCache {
    bool valid = false;
    bool result = false;
    Aabb box;
    Mat4 frame;
    SceneNode* node = nullptr;
    // The key.
    const SceneNode* open_node = nullptr;
    const Mesh* mesh = nullptr;
    bool scoped = false;
    std::vector<SceneNode*> nodes;
    std::vector<Mat4> transforms;
    std::vector<std::uint32_t> faces, edges, vertices;
    std::vector<std::uint64_t> curves;
    std::uint32_t stamp = 0;
    std::uint64_t fingerprint = 0;
    std::uint64_t computations = 0;
};

SelectionBoundsCache& cache() {
    static SelectionBoundsCache c;
    return c;
}

// Compares bit patterns, so 0.0 against -0.0 counts as a change and costs a recomputation. The
// size test must come first, as memcmp reads a.size() matrices from both arrays.
bool same_transforms(const std::vector<Mat4>& a, const std::vector<Mat4>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Mat4)) == 0);
}

bool view_scope_installed() { return active_camera != nullptr; }

}  // namespace

// Edges contribute their end vertices: edges 4-7 and 7-9 with vertex 7 also selected give 4, 7, 9.
std::vector<std::uint32_t> selected_edge_and_vertex_ids() {
    AppState& s = app();
    if (s.selected_edges.empty() && s.selected_vertices.empty()) return {};
    const Mesh& mesh = active_mesh(s);
    std::vector<std::uint32_t> ids = s.selected_vertices;
    for (std::uint32_t e : s.selected_edges) {
        std::uint32_t a = 0, b = 0;
        if (!mesh.edge_endpoints(e, a, b)) continue;
        ids.push_back(a);
        ids.push_back(b);
    }
    // unique drops adjacent repeats only, hence the sort before it.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    // The range test must precede vertex_alive; callers index the vertex array with these ids
    // unchecked.
    std::erase_if(ids, [&](std::uint32_t v) { return v >= mesh.vertices().size() || !mesh.vertex_alive(v); });
    return ids;
}

bool merge_box_into_bounds(const Aabb& box, bool has_box, Aabb& bounds) {
    if (has_box) {
        bounds.include_point(box.min);
        bounds.include_point(box.max);
    }
    return true;
}

bool element_selection_bounds(Aabb& box) {
    AppState& s = app();
    Mesh& mesh = active_mesh(s);
    bool has = false;
    if (!s.selected_faces.empty()) has = mesh.compute_aabb_of_faces(s.selected_faces, box);
    const std::vector<std::uint32_t> vertices = selected_edge_and_vertex_ids();
    const std::vector<std::uint64_t> curves = selected_curves(s);
    if (!vertices.empty() || !curves.empty()) {
        // Without a face box, growth must start from a fresh box, not from what the caller passed
        // in.
        if (!has) box = Aabb{};
        for (std::uint32_t v : vertices) box.include_point(mesh.vertices()[v].position());
        for (std::uint64_t c : curves)
            for (const Vec3& p : mesh.curves()[c].points) box.include_point(p);
    }
    return has || !vertices.empty() || !curves.empty();
}

// When this returns false, box is left as it was, while frame and node have been reset to identity
// and null.
bool compute_selection_bounds(Aabb& box, Mat4* frame, SceneNode** node) {
    AppState& s = app();
    if (frame) *frame = Mat4{};
    if (node) *node = nullptr;
    Aabb elements;
    const bool has_elements = element_selection_bounds(elements);
    const std::vector<SceneNode*>& nodes = s.node_selection;
    const auto elements_only = [&] {
        if (has_elements) box = elements;
        return has_elements;
    };
    if (nodes.empty()) return elements_only();
    const bool scoped = view_scope_installed();
    const ContextFrame context = scoped ? edit_context_frame(s) : ContextFrame{};
    // A lone node keeps its box in its own coordinates, with frame placing it, so a rotated node
    // gets a tight box. Selected elements rule this out, and a failed lookup falls through to the
    // merged box.
    if (!has_elements && nodes.size() == 1 && nodes[0]) {
        Mat4 world;
        Aabb own;
        if (s.document.node_world_transform(nodes[0], world) && s.document.node_local_bounds(nodes[0], own)) {
            box = own;
            if (frame) *frame = scoped ? context.to_local(world) : world;
            if (node) *node = nodes[0];
            return true;
        }
    }
    Aabb world_box;
    if (!s.document.nodes_world_bounds(nodes, world_box)) return elements_only();
    Aabb result = world_box;
    if (scoped) {
        Aabb local;
        bool any = false;
        for (SceneNode* n : nodes) {
            Mat4 world;
            Aabb own;
            const bool has = n && s.document.node_world_transform(n, world) &&
                             s.document.node_local_bounds(n, own);
            // Each box goes straight into the group's frame, since turning the merged world box
            // back would inflate it. A unit square turned 45 degrees with its group has a world
            // box of side 1.41; turned back, that becomes 2 instead of 1.
            merge_box_into_bounds(has ? own.transformed(context.to_local(world)) : own, has, local);
            any = any || has;
        }
        result = any ? local : (context.is_identity ? world_box : world_box.transformed(context.inverse));
    }
    if (has_elements) result.expand(elements);
    box = result;
    return true;
}

bool selection_bounds(Aabb& box, Mat4* frame, SceneNode** node) {
    AppState& s = app();
    SelectionBoundsCache& c = cache();
    std::vector<Mat4> transforms;
    transforms.reserve(s.node_selection.size());
    for (SceneNode* n : s.node_selection) {
        Mat4 world;
        // A null or unplaced node still adds an entry, keeping transforms parallel to
        // node_selection.
        if (!n || !s.document.node_world_transform(n, world)) world = Mat4{};
        transforms.push_back(world);
    }
    const Mesh* mesh = &active_mesh(s);
    const bool scoped = view_scope_installed();
    bool hit = c.valid && c.open_node == s.open_node && c.mesh == mesh && c.scoped == scoped &&
               c.nodes == s.node_selection && same_transforms(c.transforms, transforms) &&
               c.faces == s.selected_faces && c.edges == s.selected_edges && c.vertices == s.selected_vertices &&
               c.curves == s.selected_curve_ids;
    // The fingerprint is consulted after the cheaper key comparisons have matched.
    if (hit) {
        bool stale = false;
        hit = scene_fingerprint_checked(s, stale, c.stamp) == c.fingerprint && !stale;
    }
    if (!hit) {
        c.stamp = open_block_epoch();
        c.fingerprint = scene_fingerprint(s);
        ++c.computations;
        c.result = compute_selection_bounds(c.box, &c.frame, &c.node);
        c.open_node = s.open_node;
        c.mesh = mesh;
        c.scoped = scoped;
        c.nodes = s.node_selection;
        c.transforms = std::move(transforms);
        c.faces = s.selected_faces;
        c.edges = s.selected_edges;
        c.vertices = s.selected_vertices;
        c.curves = s.selected_curve_ids;
        c.valid = true;
    }
    if (frame) *frame = c.frame;
    if (node) *node = c.node;
    // On failure the caller's box stays untouched, though frame and node above are written either
    // way.
    if (c.result) box = c.box;
    return c.result;
}

std::uint64_t selection_bounds_computations() { return cache().computations; }

// The computation count survives the reset, so differences taken across it remain meaningful.
void reset_selection_bounds_cache() {
    const std::uint64_t n = cache().computations;
    cache() = SelectionBoundsCache{};
    cache().computations = n;
}

// The result is in NODE's own frame: its own transform is not applied and its visible flag is not
// tested. A hidden child drops out with its whole subtree.
bool node_subtree_bounds(const SceneNode* node, Aabb& out) {
    if (!node) return false;
    Aabb box;
    bool any = false;
    // (node, the matrix from its frame to NODE's frame); NODE itself at the identity.
    std::vector<std::pair<const SceneNode*, Mat4>> pending{{node, Mat4{}}};
    while (!pending.empty()) {
        // The entry is copied out because pop_back destroys it and the later emplace_back may move
        // the storage.
        const auto [n, to_top] = pending.back();
        pending.pop_back();
        Aabb own;
        if (n->mesh.compute_aabb(own)) {
            const Aabb placed = n == node ? own : own.transformed(to_top);
            if (any) {
                box.expand(placed);
            } else {
                box = placed;
                any = true;
            }
        }
        // The child's matrix applies first, then the path upward: under offsets of 2 for a child
        // and 3 for its own child, the latter's x = 1 lands at 6.
        for (const SceneNodePtr& child : n->children)
            if (child->visible) pending.emplace_back(child.get(), to_top * child->transform);
    }
    if (!any) return false;
    out = box;
    return true;
}

}  // namespace zelkor
