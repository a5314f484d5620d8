/*
 * Every sync builds a short text from the material library and compares it with the one kept from
 * the last rebuild; only a difference causes decoding, tile assignment and averaging into one
 * shared pixel buffer. The result sits in a single record that the later queries read, so
 * sync_texture_atlas has to run before document_uses_atlas for the slot table to match the
 * library. That query keeps a second record of its own, which lets it reread only recently written
 * blocks of the root mesh. Worker threads run inside the two parallel loops only, and each one
 * writes to its own element or tile, so no lock is needed.
 */
#include "app/view/material_atlas.h"

#include <algorithm>

#include "app/app_state.h"
#include "app/document/asset_path.h"
#include "core/document/material.h"
#include "core/foundation/parallel.h"
#include "core/mesh/mesh.h"
#include "core/mesh/stamped_array.h"
#include "exchange/image_files.h"

namespace zelkor {

void load_material_textures_range(std::vector<MaterialTextureSlot>& slots, std::size_t first, std::size_t last) {
    last = std::min(last, slots.size());
    // This also protects the unsigned subtraction below, which would wrap if first lay past the
    // end of the list.
    if (first >= last) return;
    parallel_chunks(last - first, 1, [&](std::uint64_t a, std::uint64_t b, std::uint64_t) {
        for (std::uint64_t i = a; i < b; ++i) {
            MaterialTextureSlot& s = slots[first + i];
            // Cleared first, so a slot that is loaded again does not keep its old flag when the
            // path no longer resolves or decoding fails.
            s.loaded = 0;
            const std::string file = resolve_asset_path(s.path);
            if (!file.empty() && load_texture_image(file, s.image) && s.image.width > 0 &&
                s.image.height > 0)
                s.loaded = 1;
        }
    });
}

void downsample_atlas_tile(const Image& image, std::int32_t slot, std::vector<std::uint8_t>& atlas) {
    const std::uint64_t w = image.width > 0 ? std::uint64_t(image.width) : 0;
    const std::uint64_t h = image.height > 0 ? std::uint64_t(image.height) : 0;
    constexpr std::uint64_t side = kMaterialAtlasSize, tile = kMaterialAtlasTile;
    // Negative dimensions were turned into 0 above and stop here too. The products are 64-bit, so
    // the size test does not wrap as 32-bit arithmetic could.
    if (w == 0 || h == 0 || image.pixels.size() < w * h * 4 || slot < 0 || slot >= kMaterialAtlasSlots ||
        atlas.size() != side * side * 4)
        return;
    // Slot 10, for example, is column 2 of row 1, so its tile starts at x 512, y 256.
    const std::uint64_t x0 = std::uint64_t(slot % kMaterialAtlasTilesPerRow) * tile;
    const std::uint64_t y0 = std::uint64_t(slot / kMaterialAtlasTilesPerRow) * tile;
    for (std::uint64_t i = 0; i < tile; ++i) {
        // With 1000 source rows, tile row 0 averages rows 0 to 2. With 100 rows, tile rows 0, 1
        // and 2 all read row 0, so a small image is enlarged by repetition. The upper bound never
        // passes h, because (i + 1) is at most the tile size.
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
            // Both ranges hold at least one element, so the divisor is never 0.
            const std::uint64_t n = (r1 - r0) * (c1 - c0);
            std::uint8_t* out = atlas.data() + ((y0 + i) * side + x0 + j) * 4;
            for (int k = 0; k < 4; ++k) out[k] = static_cast<std::uint8_t>(sum[k] / n);
        }
    }
}

TextureAtlasState& texture_atlas() {
    static TextureAtlasState atlas;
    return atlas;
}

namespace {

bool has_import_prefix(const std::string& text) {
    return text.starts_with("dae:") || text.starts_with("skp:");
}

// The signature of MATERIALS written into OUT (its storage reused from frame to frame).
void atlas_signature(const std::vector<Material>& materials, std::string& out) {
    out.clear();
    for (const Material& m : materials) {
        // The separator is added for materials outside the atlas as well, so position counts: a
        // textured material followed by a plain one gives "a.png||", the reverse order "|a.png|".
        // A renamed material that gains or loses its import prefix can change the text too.
        if (material_uses_atlas(m)) out += m.albedo_map;
        out += '|';
    }
}

// The atlas buffer at 16 MiB, all zero: the old storage when it is large enough, else a new
// one of 16 MiB or one and a half times the old capacity, whichever is larger.
void zeroed_atlas_buffer(std::vector<std::uint8_t>& pixels) {
    if (pixels.capacity() >= kMaterialAtlasBytes) {
        pixels.assign(kMaterialAtlasBytes, 0);
        return;
    }
    // Growing through a separate vector avoids copying old pixels that would be zeroed anyway. The
    // old storage is freed when fresh goes out of scope after the swap.
    std::vector<std::uint8_t> fresh;
    fresh.reserve(std::max(kMaterialAtlasBytes, pixels.capacity() + pixels.capacity() / 2));
    fresh.resize(kMaterialAtlasBytes, 0);
    pixels.swap(fresh);
}

}  // namespace

bool material_uses_atlas(const Material& material) {
    if (material.albedo_map.empty()) return false;
    // The prefix is tested before the path, so an imported material qualifies even with an
    // absolute texture path.
    if (has_import_prefix(material.id) || has_import_prefix(material.name)) return true;
    return !texture_path_is_absolute(material.albedo_map);
}

void sync_texture_atlas() {
    TextureAtlasState& a = texture_atlas();
    const std::vector<Material>& materials = app().materials.materials();
    static std::string signature;
    atlas_signature(materials, signature);
    // An empty library matches the initial empty record, so the first call then returns without
    // raising the changed flag.
    if (signature == a.signature && a.atlas_slot_of_material.size() == materials.size()) return;
    // Stored before anything is decoded: a texture that fails to load is not tried again every
    // frame, and its material keeps -1 until the signature or the count changes.
    a.signature = signature;
    a.atlas_slot_of_material.assign(materials.size(), -1);
    a.pixels.clear();

    // owner and candidates run in parallel: entry c of one belongs to entry c of the other, which
    // leads from a decoded image back to its material.
    std::vector<std::size_t> owner;
    std::vector<MaterialTextureSlot> candidates;
    for (std::size_t i = 0; i < materials.size(); ++i) {
        if (!material_uses_atlas(materials[i])) continue;
        owner.push_back(i);
        candidates.emplace_back().path = materials[i].albedo_map;
    }
    load_material_textures_range(candidates, 0, candidates.size());

    std::vector<std::size_t> tiled;  // candidate of each tile, in tile order
    // A failed candidate uses up no tile: if materials 0, 2 and 5 are candidates and 2 fails, 0
    // gets tile 0 and 5 gets tile 1. Loaded candidates beyond the 64th keep -1.
    for (std::size_t c = 0;
         c < candidates.size() && tiled.size() < std::size_t{kMaterialAtlasSlots}; ++c) {
        if (!candidates[c].loaded) continue;
        a.atlas_slot_of_material[owner[c]] = static_cast<std::int32_t>(tiled.size());
        tiled.push_back(c);
    }
    if (!tiled.empty()) {
        // The buffer must have its full size before the loop, since downsample_atlas_tile ignores
        // any other size and the threads share this storage.
        zeroed_atlas_buffer(a.pixels);
        parallel_chunks(tiled.size(), 1,
                        [&](std::uint64_t first, std::uint64_t last, std::uint64_t) {
                            for (std::uint64_t t = first; t < last; ++t)
                                downsample_atlas_tile(candidates[tiled[t]].image,
                                                      static_cast<std::int32_t>(t), a.pixels);
                        });
    }
    // Raised even when no tile was given, so that the loss of an earlier atlas is noticed as well.
    a.changed = true;
}

bool atlas_pixels_complete(const TextureAtlasState& atlas) {
    return atlas.pixels.size() == kMaterialAtlasBytes;
}

bool atlas_has_slots(const std::vector<std::int32_t>& slots) {
    return std::any_of(slots.begin(), slots.end(), [](std::int32_t s) { return s >= 0; });
}

bool mesh_uses_atlas(const Mesh& mesh, const std::vector<std::int32_t>& slots) {
    const auto tiled = [&](std::int32_t m) {
        // Material indices that are negative or beyond the table count as having no tile.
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

namespace {

// What the previous document_uses_atlas call saw: the root mesh (null after a hit, so the next
// call scans in full), its serial, the slot table and the block stamp taken then.
struct AtlasUseMemo {
    const Mesh* mesh = nullptr;
    std::uint64_t serial = 0;
    std::vector<std::int32_t> slots;
    std::uint32_t stamp = 0;
};
AtlasUseMemo g_atlas_use;

bool tiled(const std::vector<std::int32_t>& slots, std::int32_t m) {
    return m >= 0 && static_cast<std::size_t>(m) < slots.size() && slots[static_cast<std::size_t>(m)] >= 0;
}

}  // namespace

bool document_uses_atlas() {
    const AppState& s = app();
    const std::vector<std::int32_t>& slots = texture_atlas().atlas_slot_of_material;
    AtlasUseMemo& memo = g_atlas_use;
    const Mesh* root = s.root_mesh;
    // Any of these differences makes the block stamps useless as evidence, because the earlier
    // negative answer was for another mesh or another table.
    const bool full = root != memo.mesh || (root && root->serial() != memo.serial) || slots != memo.slots;
    memo.mesh = root;
    memo.serial = root ? root->serial() : 0;
    if (full) memo.slots = slots;
    // The previous stamp is kept for the comparisons below, while the new one becomes the limit
    // for the next call.
    const std::uint32_t since = memo.stamp;
    memo.stamp = open_block_epoch();
    if (root && (full || root->faces().array_stamp() >= since)) {
        const auto& faces = root->faces();
        const auto& stamps = faces.block_stamps();
        const std::uint64_t n = faces.size();
        // With 100 faces and blocks of 64, this visits faces 0 to 63 and 64 to 99. Blocks that
        // have no stamp are read as well.
        for (std::uint64_t k = 0; k * kBlockSize < n; ++k) {
            // A block not written since the previous check held no tiled face then.
            if (!full && k < stamps.size() && stamps[k] < since) continue;
            const std::uint64_t end = std::min(n, (k + 1) * kBlockSize);
            for (std::uint64_t f = k * kBlockSize; f < end; ++f) {
                const Face& face = faces[f];
                if (face.alive && (tiled(slots, face.material) || tiled(slots, face.extras.back_material))) {
                    // The scan stops here with later blocks unread although the stamp has already
                    // moved on; forgetting the mesh makes the next call read them all.
                    memo.mesh = nullptr;
                    return true;
                }
            }
        }
    }
    // The top node's mesh is left out of this walk because the root mesh was handled above. The
    // other nodes' meshes have no memo and are read in full until a hit.
    if (const SceneNode* top = s.document.root()) {
        std::vector<const SceneNode*> stack{top};
        while (!stack.empty()) {
            const SceneNode* node = stack.back();
            stack.pop_back();
            if (tiled(slots, node->material)) return true;
            if (node != top && mesh_uses_atlas(node->mesh, slots)) return true;
            for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) stack.push_back(it->get());
        }
    }
    // Instances are counted only for definitions that have a tiled face, as the mesh test comes
    // first.
    for (const ComponentDefinition& def : s.document.definitions)
        if (mesh_uses_atlas(def.mesh, slots) && s.document.count_instances_of(def) > 0) return true;
    return false;
}

}  // namespace zelkor
