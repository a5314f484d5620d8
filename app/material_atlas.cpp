/*
 * Loads material textures in parallel, averages an image down into one square tile of a shared
 * four-channel atlas, and tells whether a mesh needs that atlas. The state lives in the single
 * object behind texture_atlas(), whose slot table maps a material index to a tile, with -1 for
 * none. sync_texture_atlas sizes that table to the material library, and the mesh questions read
 * it, so the sync has to come first for their answers to match the library.
 */
#include "app/material_atlas.h"

#include <algorithm>

#include "app/app_state.h"
#include "core/foundation/parallel.h"
#include "core/mesh/mesh.h"
#include "exchange/image_files.h"

namespace zelkor {

void load_material_textures_range(std::vector<MaterialTextureSlot>& slots, std::size_t first, std::size_t last) {
    // Clamping before the comparison keeps last - first from wrapping around when FIRST lies past
    // the end.
    last = std::min(last, slots.size());
    if (first >= last) return;
    parallel_chunks(last - first, 1, [&](std::uint64_t a, std::uint64_t b, std::uint64_t) {
        for (std::uint64_t i = a; i < b; ++i) {
            MaterialTextureSlot& s = slots[first + i];
            // Cleared before the load, so a failed reload does not leave the flag of an earlier
            // success.
            s.loaded = 0;
            if (load_texture_image(s.path, s.image) && s.image.width > 0 && s.image.height > 0) s.loaded = 1;
        }
    });
}

void downsample_atlas_tile(const Image& image, std::int32_t slot, std::vector<std::uint8_t>& atlas) {
    const std::uint64_t w = image.width > 0 ? std::uint64_t(image.width) : 0;
    const std::uint64_t h = image.height > 0 ? std::uint64_t(image.height) : 0;
    constexpr std::uint64_t side = kMaterialAtlasSize, tile = kMaterialAtlasTile;
    // The buffer sizes are checked once here, because the loops below index the raw pixels without
    // further tests.
    if (w == 0 || h == 0 || image.pixels.size() < w * h * 4 || slot < 0 || slot >= kMaterialAtlasSlots ||
        atlas.size() != side * side * 4)
        return;
    // Slot 10 is column 2 of row 1, so its tile starts at x = 512, y = 256.
    const std::uint64_t x0 = std::uint64_t(slot % kMaterialAtlasTilesPerRow) * tile;
    const std::uint64_t y0 = std::uint64_t(slot / kMaterialAtlasTilesPerRow) * tile;
    for (std::uint64_t i = 0; i < tile; ++i) {
        // The source rows behind tile row i: with 1024 rows, i = 3 averages rows 12 to 15. With
        // only 100 rows, i = 1 gives 0 for both bounds, and the max with r0 + 1 still takes row 0,
        // so n below is never zero.
        const std::uint64_t r0 = std::min(i * h / tile, h - 1);
        const std::uint64_t r1 = std::max(r0 + 1, (i + 1) * h / tile);
        for (std::uint64_t j = 0; j < tile; ++j) {
            const std::uint64_t c0 = std::min(j * w / tile, w - 1);
            const std::uint64_t c1 = std::max(c0 + 1, (j + 1) * w / tile);
            std::uint64_t sum[4] = {0, 0, 0, 0};
            for (std::uint64_t r = r0; r < r1; ++r) {
                const std::uint8_t* p = image.pixels.data() + (r * w + c0) * 4;
                for (std::uint64_t c = c0; c < c1; ++c, p += 4)
                    for (int k = 0; k < 4; ++k) sum[k] += p[k];
            }
            const std::uint64_t n = (r1 - r0) * (c1 - c0);
            std::uint8_t* out = atlas.data() + ((y0 + i) * side + x0 + j) * 4;
            // Adding half the count rounds to the nearest value: a sum of 11 over 4 pixels gives
            // 13 / 4 = 3, not 2.
            for (int k = 0; k < 4; ++k) out[k] = static_cast<std::uint8_t>((sum[k] + n / 2) / n);
        }
    }
}

TextureAtlasState& texture_atlas() {
    static TextureAtlasState atlas;
    return atlas;
}

void sync_texture_atlas() {
    TextureAtlasState& a = texture_atlas();
    const std::size_t n = app().materials.materials().size();
    if (a.atlas_slot_of_material.size() == n) return;
    a.atlas_slot_of_material.assign(n, -1);
    a.changed = true;
}

bool atlas_pixels_complete(const TextureAtlasState& atlas) {
    return atlas.pixels.size() == std::size_t{kMaterialAtlasSize} * kMaterialAtlasSize * 4;
}

bool atlas_has_slots(const std::vector<std::int32_t>& slots) {
    return std::any_of(slots.begin(), slots.end(), [](std::int32_t s) { return s >= 0; });
}

bool mesh_uses_atlas(const Mesh& mesh, const std::vector<std::int32_t>& slots) {
    const auto tiled = [&](std::int32_t m) {
        // A face's material may be negative or past the table; both tests must precede the lookup,
        // and the sign test must precede the unsigned cast.
        return m >= 0 && static_cast<std::size_t>(m) < slots.size() &&
               slots[static_cast<std::size_t>(m)] >= 0;
    };
    const auto& faces = mesh.faces();
    for (std::uint64_t f = 0; f < faces.size(); ++f) {
        const Face& face = faces[f];
        if (face.alive && (tiled(face.material) || tiled(face.extras.back_material))) return true;
    }
    return false;
}

bool document_uses_atlas() {
    const AppState& s = app();
    return s.root_mesh && mesh_uses_atlas(*s.root_mesh, texture_atlas().atlas_slot_of_material);
}

}  // namespace zelkor
