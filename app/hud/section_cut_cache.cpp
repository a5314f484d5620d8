#include "app/hud/section_cut_cache.h"

#include <bit>
#include <utility>

#include "app/app_state.h"
#include "app/scene_fingerprint.h"
#include "core/mesh/stamped_array.h"
#include "tools/section_cut.h"

namespace zelkor {

namespace {

std::uint64_t mix_vec(std::uint64_t h, Vec3 v) {
    h = fingerprint_combine(h, std::bit_cast<std::uint32_t>(v.x));
    h = fingerprint_combine(h, std::bit_cast<std::uint32_t>(v.y));
    return fingerprint_combine(h, std::bit_cast<std::uint32_t>(v.z));
}

}  // namespace

const SectionCutCache& section_cut_geometry(const SectionPlane& plane) {
    static SectionCutCache cache;
    AppState& s = app();
    std::uint64_t key = fingerprint_combine(0, s.history.size());
    key = fingerprint_combine(key, s.history.index());
    key = mix_vec(mix_vec(key, plane.point), plane.normal);
    for (const Tag& tag : s.document.tags) key = fingerprint_combine(key, tag.visible ? 1 : 0);
    bool stale = false;
    const std::uint64_t fingerprint = scene_fingerprint_checked(s, stale, cache.generation);
    if (cache.valid && key == cache.key && !stale && fingerprint == cache.fingerprint) return cache;

    cache.generation = open_block_epoch();
    cache.fingerprint = fingerprint;
    std::vector<VisibleMesh> visible;
    s.document.collect_visible_meshes(visible, s.root_mesh);
    std::vector<std::pair<Mat4, const Mesh*>> meshes;
    meshes.reserve(visible.size());
    for (const VisibleMesh& v : visible) meshes.emplace_back(v.world, v.mesh);
    SectionCut cut = build_section_cut(meshes, plane.point, plane.normal, 1e-4f);
    cache.lines = std::move(cut.lines);
    cache.fill = std::move(cut.fill);
    cache.key = key;
    cache.valid = true;
    ++cache.rebuilds;
    return cache;
}

}  // namespace zelkor
