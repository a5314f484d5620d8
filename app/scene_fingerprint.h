// A fingerprint of the model state for the window's caches of derived boxes and
// texts: the undo history's size and index, the edited mesh, and every scene node
// depth first (pointer, kind, visibility, transform, mesh serial and revision).
// The checked form also tells whether any hashed mesh's element arrays were
// written since a cache stamp. Cost: one walk of the node tree, no geometry.
#pragma once
#include <cstdint>

namespace zelkor {

struct AppState;

std::uint64_t scene_fingerprint(AppState& state);
// scene_fingerprint; STALE is set when a change stamp of a hashed mesh has
// reached CACHE_STAMP (a value of open_block_epoch taken when the cache was filled).
std::uint64_t scene_fingerprint_checked(AppState& state, bool& stale, std::uint32_t cache_stamp);

}  // namespace zelkor
