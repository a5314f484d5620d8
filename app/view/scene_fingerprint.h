// A 64-bit fingerprint of the model for the window's caches of derived texts and boxes:
// the undo history's size and position, the model mesh, every scene node (address, kind,
// visibility, material, tag, definition name, child count and its own mesh), the
// definitions and the section and tag counts. Meshes enter by address, serial and element
// counts only; the checked form also raises a stale flag when any hashed mesh's element
// arrays were written at or after a cache's generation, so an in-place edit that keeps
// every count is still caught. Cost: one walk of the node tree and the definitions, no
// element is read. UI thread only.
#pragma once
#include <cstdint>
#include <string_view>

namespace zelkor {

struct AppState;
class Document;
class Mesh;
struct SceneNode;

// h XOR (v + 0x9e3779b97f4a7c15 + (h << 6) + (h >> 2)), wrapping.
std::uint64_t fingerprint_combine(std::uint64_t h, std::uint64_t v);
// FNV-1a 64 of the bytes.
std::uint64_t fnv1a64(std::string_view bytes);

std::uint64_t mix_mesh(std::uint64_t h, const Mesh& mesh);
// mix_mesh, raising STALE (unless already raised) when one of the mesh's vertex,
// half-edge, edge or face array stamps is at or above GENERATION.
std::uint64_t mix_mesh_checked(std::uint64_t h, bool& stale, std::uint32_t generation, const Mesh& mesh);

std::uint64_t scene_fingerprint(AppState& state);
// scene_fingerprint; STALE is raised when a stamp of a hashed mesh has reached GENERATION
// (a value of the block-stamp counter taken when the cache was filled).
std::uint64_t scene_fingerprint_checked(AppState& state, bool& stale, std::uint32_t generation);

// Folds the node and everything below it into H, depth first in child order: its visible
// flag, its tag index + 1, the record counts (dead included) of faces, vertices and edges of
// its own mesh, and the bits of its translation and of its axis scales. The material is not
// folded in. Iterative; linear in the node count.
void hash_node_state(const SceneNode& node, std::uint64_t& h);
// What the software frame shows of the document: the FNV-1a 64 offset basis, each tag's
// visible flag in order, then hash_node_state of the root.
std::uint64_t view_fingerprint(const Document& document);

}  // namespace zelkor
