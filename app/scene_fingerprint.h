// A fingerprint of the model state for the window's caches of derived boxes and
// texts: the undo history's size and index, the edited mesh, and every scene node
// depth first (pointer, kind, visibility, transform, mesh serial and revision).
// The checked form also tells whether any hashed mesh's element arrays were
// written since a cache stamp. Cost: one walk of the node tree, no geometry.
#pragma once
#include <cstdint>

namespace zelkor {

struct AppState;
class Document;
struct SceneNode;

std::uint64_t scene_fingerprint(AppState& state);
// scene_fingerprint; STALE is set when a change stamp of a hashed mesh has
// reached CACHE_STAMP (a value of open_block_epoch taken when the cache was filled).
std::uint64_t scene_fingerprint_checked(AppState& state, bool& stale, std::uint32_t cache_stamp);

// Folds the node and everything below it into H, depth first in child order: its visible
// flag, its tag index + 1, the record counts (dead included) of faces, vertices and edges of
// its own mesh, and the bits of its translation and of its axis scales. The material is not
// folded in. Iterative; linear in the node count.
void hash_node_state(const SceneNode& node, std::uint64_t& h);
// What the software frame shows of the document: the FNV-1a 64 offset basis, each tag's
// visible flag in order, then hash_node_state of the root.
std::uint64_t view_fingerprint(const Document& document);

}  // namespace zelkor
