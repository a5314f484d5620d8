/*
 * Folds the model's state into 64-bit numbers that can be compared cheaply with a stored value.
 * Two separate walks do this: fingerprint serves scene_fingerprint and its checked form, while
 * view_fingerprint goes through hash_node_state. Everything passes through fingerprint_combine,
 * whose result depends on order, so reordering, adding or dropping a fold changes the values. Node
 * and mesh addresses enter the scene form, so its values mean something only within one run of the
 * program.
 */
#include "app/view/scene_fingerprint.h"

#include <bit>
#include <vector>

#include "app/app_state.h"
#include "core/commands/history.h"
#include "core/document/document.h"
#include "core/math/axis_scales.h"

namespace zelkor {

namespace {

// Widens with the sign kept: -1 becomes 0xFFFFFFFFFFFFFFFF.
std::uint64_t sext(std::int32_t v) { return static_cast<std::uint64_t>(static_cast<std::int64_t>(v)); }

// The test is >= because a write stamped with the same number as the cache may have come after it
// was filled. Curves, guides, dimensions and notes have no stamp test here; they count only
// through their sizes in mix_mesh.
bool written_since(const Mesh& m, std::uint32_t generation) {
    return m.vertices().array_stamp() >= generation || m.half_edges().array_stamp() >= generation ||
           m.edges().array_stamp() >= generation || m.faces().array_stamp() >= generation;
}

// A null flag pointer selects the plain form. Both branches fold the same values, so the checked
// and unchecked fingerprints of one state are equal.
std::uint64_t mesh_step(std::uint64_t h, bool* stale, std::uint32_t generation, const Mesh& mesh) {
    if (stale) return mix_mesh_checked(h, *stale, generation, mesh);
    return mix_mesh(h, mesh);
}

std::uint64_t fingerprint(AppState& s, bool* stale, std::uint32_t generation) {
    const std::uint64_t n = s.history.size();
    const std::uint64_t i = s.history.index();
    std::uint64_t h = 0x84222325cbf29ce4ULL;
    // Packs the history into one value: the size from bit 34, the index from bit 2, then one bit
    // for index above 0 and one for index below size. With size 3 and index 2 the low part is 8 +
    // 2 + 1 = 11. An index below 2^32 stays clear of the size bits.
    h = fingerprint_combine(h, (n << 34) | (i << 2) | (i != 0 ? 2 : 0) | (i < n ? 1 : 0));
    if (s.root_mesh) h = mesh_step(h, stale, generation, *s.root_mesh);
    // Depth first with an explicit stack: the most recently pushed node first, its
    // children pushed in list order (so the last child is visited next).
    std::vector<const SceneNode*> stack;
    if (const SceneNode* root = s.document.root()) stack.push_back(root);
    while (!stack.empty()) {
        const SceneNode* node = stack.back();
        stack.pop_back();
        h = fingerprint_combine(h, reinterpret_cast<std::uintptr_t>(node));
        h = fingerprint_combine(h, node->kind);
        h = fingerprint_combine(h, node->visible ? 1 : 2);
        h = fingerprint_combine(h, sext(node->material));
        h = fingerprint_combine(h, sext(node->tag));
        h = fingerprint_combine(h, fnv1a64(node->definition_id));
        // The count includes null entries, which the loop below passes over, so gaining or losing
        // one still alters the value.
        h = fingerprint_combine(h, node->children.size());
        h = mesh_step(h, stale, generation, node->mesh);
        for (const SceneNodePtr& child : node->children)
            if (child) stack.push_back(child.get());
    }
    h = fingerprint_combine(h, s.document.definitions.size());
    for (const ComponentDefinition& d : s.document.definitions) {
        h = fingerprint_combine(h, fnv1a64(d.id));
        h = mesh_step(h, stale, generation, d.mesh);
    }
    h = fingerprint_combine(h, s.document.section_count());
    return fingerprint_combine(h, s.document.tag_count());
}

}  // namespace

std::uint64_t fingerprint_combine(std::uint64_t h, std::uint64_t v) {
    // The added constant makes a zero value count too: folding 0 into 0 gives 0x9e3779b97f4a7c15,
    // not 0. Overflow is harmless since unsigned arithmetic wraps.
    return h ^ (v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
}

std::uint64_t fnv1a64(std::string_view bytes) {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    // Read as unsigned char so that bytes from 0x80 up are not sign-extended into the upper bits
    // before the XOR.
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 0x100000001b3ULL;
    }
    return h;
}

std::uint64_t mix_mesh(std::uint64_t h, const Mesh& m) {
    h = fingerprint_combine(h, reinterpret_cast<std::uintptr_t>(&m));
    h = fingerprint_combine(h, m.serial());
    h = fingerprint_combine(h, m.vertices().size());
    h = fingerprint_combine(h, m.faces().size());
    h = fingerprint_combine(h, m.edges().size());
    h = fingerprint_combine(h, m.curves().size());
    h = fingerprint_combine(h, m.guides().size());
    h = fingerprint_combine(h, m.dimension_count());
    return fingerprint_combine(h, m.notes().size());
}

std::uint64_t mix_mesh_checked(std::uint64_t h, bool& stale, std::uint32_t generation, const Mesh& m) {
    // The flag is only ever raised, so one flag can run through many meshes, and the stamps are no
    // longer read once it is set. The caller has to clear it before the first mesh.
    if (!stale && written_since(m, generation)) stale = true;
    return mix_mesh(h, m);
}

void hash_node_state(const SceneNode& node, std::uint64_t& h) {
    std::vector<const SceneNode*> stack{&node};
    while (!stack.empty()) {
        const SceneNode* n = stack.back();
        stack.pop_back();
        h = fingerprint_combine(h, n->visible ? 1 : 0);
        // Widened before the addition, so the largest 32-bit tag cannot overflow; tag -1 folds as
        // 0.
        h = fingerprint_combine(h, static_cast<std::uint64_t>(static_cast<std::int64_t>(n->tag) + 1));
        h = fingerprint_combine(h, n->mesh.faces().size());
        h = fingerprint_combine(h, n->mesh.vertices().size());
        h = fingerprint_combine(h, n->mesh.edges().size());
        const float* m = n->transform.m;
        // Elements 12 to 14 are the translation. Folding the bits makes this an exact comparison:
        // the smallest change of a float counts, and 0.0 differs from -0.0.
        for (int i = 12; i < 15; ++i) h = fingerprint_combine(h, std::bit_cast<std::uint32_t>(m[i]));
        const Vec3 scales = axis_scales(n->transform);
        for (float v : {scales.x, scales.y, scales.z}) h = fingerprint_combine(h, std::bit_cast<std::uint32_t>(v));
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) stack.push_back(it->get());
    }
}

std::uint64_t view_fingerprint(const Document& document) {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (const Tag& t : document.tags) h = fingerprint_combine(h, t.visible ? 1 : 0);
    if (const SceneNode* root = document.root()) hash_node_state(*root, h);
    return h;
}

// The generation 0 is never read, because a null flag skips the stamp test.
std::uint64_t scene_fingerprint(AppState& s) { return fingerprint(s, nullptr, 0); }

std::uint64_t scene_fingerprint_checked(AppState& s, bool& stale, std::uint32_t generation) {
    return fingerprint(s, &stale, generation);
}

}  // namespace zelkor
