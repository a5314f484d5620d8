// The viewport's material texture atlas: its state (the tile of each material, the pixels,
// the signature of the library it was built from, the changed flag), which materials it holds,
// the parallel steps behind it (resolving and decoding the texture of each candidate, and
// averaging a decoded texture into its 256 x 256 tile of the 2048 x 2048 atlas, eight tiles
// per row, 64 tiles; each candidate and each tile written by one thread only), its rebuild,
// and the questions the frame sync asks before it uploads the atlas. Cost of a frame with
// nothing changed: one pass over the materials building a short text; a rebuild decodes every
// candidate and fills up to 64 tiles over the parallel loops.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/image/image.h"

namespace zelkor {

class Mesh;
struct Material;

inline constexpr std::int32_t kMaterialAtlasSize = 2048;
inline constexpr std::int32_t kMaterialAtlasTile = 256;
inline constexpr std::int32_t kMaterialAtlasTilesPerRow = 8;
inline constexpr std::int32_t kMaterialAtlasSlots = 64;

inline constexpr std::size_t kMaterialAtlasBytes =
    std::size_t{kMaterialAtlasSize} * kMaterialAtlasSize * 4;

struct MaterialTextureSlot {
    std::string path;      // the material's texture path (UTF-8), resolved by the load
    Image image;           // filled by the load
    std::uint8_t loaded = 0;  // set when the image loaded and is not empty
};

// Loads the texture of every slot in [FIRST, LAST) (clamped to the list), the slots shared
// out over the parallel algorithms: each path resolved by resolve_asset_path, then decoded.
void load_material_textures_range(std::vector<MaterialTextureSlot>& slots, std::size_t first, std::size_t last);

// Fills tile SLOT of ATLAS (kMaterialAtlasSize square, four bytes a pixel) with IMAGE:
// each tile pixel is the channel-wise average of the source block it covers (at least one
// row and one column), truncated. Nothing for an empty image, a slot outside 0..63 or an atlas of
// another size.
void downsample_atlas_tile(const Image& image, std::int32_t slot, std::vector<std::uint8_t>& atlas);

// The window's atlas: the tile of each material of the library in library order (-1 none),
// the atlas pixels (kMaterialAtlasSize square, four bytes a pixel, rows from the top; empty
// until a tile is written, the buffer's capacity kept across rebuilds), the signature of the
// library it was built from and the flag that asks the frame sync for an upload. UI thread only.
struct TextureAtlasState {
    std::vector<std::int32_t> atlas_slot_of_material;
    std::vector<std::uint8_t> pixels;
    std::string signature;
    bool changed = false;
};
TextureAtlasState& texture_atlas();

// True when MATERIAL has a texture path and either its id or its name begins with "dae:" or
// "skp:" (a material an imported model brought, its texture beside that model) or the path is
// not absolute (texture_path_is_absolute; a catalogue texture under the asset folder).
bool material_uses_atlas(const Material& material);

// Keeps the atlas in step with the window's material library. Nothing happens while the
// signature (each material's texture path when it uses the atlas, else nothing, each followed
// by "|") and the material count are those of the last rebuild. Otherwise every material is
// given -1, the candidates (materials using the atlas, in library order) are decoded in
// parallel, the ones that decoded to at least one pixel get tiles 0, 1, ... in that order up
// to 64, their tiles are filled in parallel on a zeroed 16 MiB buffer (none is made when no
// tile was given), and the changed flag is set.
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
