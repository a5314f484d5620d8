// The viewport's material texture atlas: its state (the tile of each material, the pixels,
// the changed flag), the parallel steps behind it (loading the texture of each material slot,
// and averaging a loaded texture down into its 256 x 256 tile of the 2048 x 2048 atlas, eight
// tiles per row, 64 slots; each slot and each tile written by one thread only), and the
// questions the frame sync asks before it uploads the atlas.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/image/image.h"

namespace zelkor {

class Mesh;

inline constexpr std::int32_t kMaterialAtlasSize = 2048;
inline constexpr std::int32_t kMaterialAtlasTile = 256;
inline constexpr std::int32_t kMaterialAtlasTilesPerRow = 8;
inline constexpr std::int32_t kMaterialAtlasSlots = 64;

struct MaterialTextureSlot {
    std::string path;      // the material's texture file (UTF-8)
    Image image;           // filled by the load
    std::uint8_t loaded = 0;  // set when the image loaded and is not empty
};

// Loads the texture of every slot in [FIRST, LAST) (clamped to the list), the slots shared
// out over the parallel algorithms.
void load_material_textures_range(std::vector<MaterialTextureSlot>& slots, std::size_t first, std::size_t last);

// Fills tile SLOT of ATLAS (kMaterialAtlasSize square, four bytes a pixel) with IMAGE:
// each tile pixel is the channel-wise average of the source block it covers (at least one
// row and one column). Nothing for an empty image, a slot outside 0..63 or an atlas of
// another size.
void downsample_atlas_tile(const Image& image, std::int32_t slot, std::vector<std::uint8_t>& atlas);

// The window's atlas: the tile of each material of the library in library order (-1 none),
// the atlas pixels (kMaterialAtlasSize square, four bytes a pixel, empty until a tile is
// written) and the flag that asks the frame sync for an upload. UI thread only.
struct TextureAtlasState {
    std::vector<std::int32_t> atlas_slot_of_material;
    std::vector<std::uint8_t> pixels;
    bool changed = false;
};
TextureAtlasState& texture_atlas();

// Keeps the atlas in step with the window's material library. For now no texture is placed:
// the slot table holds one -1 per material (rewritten, with the changed flag set, when the
// library's size changes).
void sync_texture_atlas();

// True when the pixels hold the whole atlas (an upload reads all of them).
bool atlas_pixels_complete(const TextureAtlasState& atlas);
// True when some material has a tile.
bool atlas_has_slots(const std::vector<std::int32_t>& slots);
// True when an alive face of MESH has a front or back material with a tile in SLOTS.
bool mesh_uses_atlas(const Mesh& mesh, const std::vector<std::int32_t>& slots);
// True when something shown uses a material with a tile: a face of the root mesh (after the
// first full scan only the 64-face blocks written since the previous call are read again,
// unless the root mesh or the slot table changed), a node's own material, a face of a node's
// mesh, or a face of a definition that has an instance. Called every frame.
bool document_uses_atlas();

}  // namespace zelkor
