/*
 * Folds model state into 64-bit values that stand for it, so that two states can be compared
 * without keeping a copy. Two separate walks feed them. One serves scene_fingerprint and its
 * checked form and folds in node and mesh addresses, so its values mean nothing outside the
 * running process. The other, behind view_fingerprint, folds in flags, counts and float bits but
 * no addresses. Both pass a running hash through mix and visit the nodes with an explicit stack,
 * so a deep tree can't exhaust the call stack.
 */
#include "app/scene_fingerprint.h"

#include <bit>
#include <cstring>
#include <vector>

#include "app/app_state.h"
#include "app/interactive_ops.h"
#include "core/commands/history.h"
#include "core/document/document.h"
#include "core/math/axis_scales.h"

namespace zelkor {

namespace {

// The result depends on the order of the calls as well as on the values. The added constant makes
// a zero count too: mix(0, 0) gives 0x9e3779b97f4a7c15, not 0.
std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h;
}

// Equality counts as written: with STAMP 7, an array stamped 7 may have changed after the cache
// was filled, while one stamped 6 has not.
bool written_since(const Mesh& m, std::uint32_t stamp) {
    return m.vertices().array_stamp() >= stamp || m.half_edges().array_stamp() >= stamp ||
           m.edges().array_stamp() >= stamp || m.faces().array_stamp() >= stamp;
}

std::uint64_t hash_mesh(std::uint64_t h, const Mesh& m) {
    h = mix(h, reinterpret_cast<std::uintptr_t>(&m));
    h = mix(h, m.serial());
    return mix(h, m.revision());
}

// STALE may be null and is only raised here, so the caller must clear it first.
std::uint64_t fingerprint(AppState& s, bool* stale, std::uint32_t stamp) {
    std::uint64_t h = mix(0, s.history.size());
    h = mix(h, s.history.index());
    const Mesh& edited = active_mesh(s);
    h = hash_mesh(h, edited);
    if (stale && written_since(edited, stamp)) *stale = true;
    std::vector<const SceneNode*> stack;
    if (const SceneNode* root = s.document.root()) stack.push_back(root);
    while (!stack.empty()) {
        const SceneNode* n = stack.back();
        stack.pop_back();
        h = mix(h, reinterpret_cast<std::uintptr_t>(n));
        h = mix(h, static_cast<std::uint64_t>(n->kind));
        h = mix(h, n->visible ? 1 : 0);
        for (int i = 0; i < 16; ++i) h = mix(h, std::bit_cast<std::uint32_t>(n->transform.m[i]));
        const Mesh& mesh = s.document.node_mesh(n);
        h = hash_mesh(h, mesh);
        if (stale && written_since(mesh, stamp)) *stale = true;
        // Without the child count, a node's last child and its next sibling would fold in alike.
        h = mix(h, n->children.size());
        // Pushed in reverse so that the first child is popped first.
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) stack.push_back(it->get());
    }
    return h;
}

}  // namespace

void hash_node_state(const SceneNode& node, std::uint64_t& h) {
    std::vector<const SceneNode*> stack{&node};
    while (!stack.empty()) {
        const SceneNode* n = stack.back();
        stack.pop_back();
        h = mix(h, n->visible ? 1 : 0);
        // A tag of -1 folds in as 0 and tag 0 as 1.
        h = mix(h, static_cast<std::uint64_t>(static_cast<std::int64_t>(n->tag) + 1));
        h = mix(h, n->mesh.faces().size());
        h = mix(h, n->mesh.vertices().size());
        h = mix(h, n->mesh.edges().size());
        const float* m = n->transform.m;
        for (int i = 12; i < 15; ++i) h = mix(h, std::bit_cast<std::uint32_t>(m[i]));
        const Vec3 scales = axis_scales(n->transform);
        for (float v : {scales.x, scales.y, scales.z}) h = mix(h, std::bit_cast<std::uint32_t>(v));
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) stack.push_back(it->get());
    }
}

std::uint64_t view_fingerprint(const Document& document) {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (const Tag& t : document.tags) h = mix(h, t.visible ? 1 : 0);
    if (const SceneNode* root = document.root()) hash_node_state(*root, h);
    return h;
}

std::uint64_t scene_fingerprint(AppState& s) { return fingerprint(s, nullptr, 0); }

std::uint64_t scene_fingerprint_checked(AppState& s, bool& stale, std::uint32_t cache_stamp) {
    return fingerprint(s, &stale, cache_stamp);
}

}  // namespace zelkor
