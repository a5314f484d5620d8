// The two parallel steps behind the viewport's material texture atlas: loading the texture
// of each material slot, and averaging a loaded texture down into its 256 x 256 tile of the
// 2048 x 2048 atlas (eight tiles per row, 64 slots). Each slot and each tile is written by one
// thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/image/image.h"

namespace zelkor {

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

}  // namespace zelkor
