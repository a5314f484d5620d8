/*
 * Answers requests for the section cut from one process-wide record, with two checks of rising
 * cost: first a key hashed from the history stamp, the plane and the tag flags, then a fingerprint
 * of the scene. When either differs, the cut is built again into the same record. A returned
 * reference therefore shows the newest cut, whichever plane asked for it last.
 */
#include "app/hud/section_cut_cache.h"

#include <bit>
#include <utility>

#include "app/app_state.h"
#include "app/view/scene_fingerprint.h"
#include "core/mesh/stamped_array.h"
#include "tools/section_cut.h"

namespace zelkor {

namespace {

SectionCutCache g_cut;

std::uint64_t cut_key(const AppState& s, const SectionPlane& plane) {
    std::uint64_t k = s.history.stamp();
    // The bit patterns are hashed, so a change from 0.0 to -0.0 also counts as a moved plane.
    for (float v : {plane.point.x, plane.point.y, plane.point.z, plane.normal.x, plane.normal.y, plane.normal.z})
        k = fingerprint_combine(k, std::bit_cast<std::uint32_t>(v));
    for (const Tag& t : s.document.tags) k = fingerprint_combine(k, t.visible ? 1 : 0);
    return k;
}

}  // namespace

SectionCutCache& section_cut_cache() { return g_cut; }

void reset_section_cut_cache() {
    g_cut.lines.clear();
    g_cut.fill.clear();
    g_cut.key = 0;
    g_cut.fingerprint = 0;
    g_cut.generation.store(0);
    g_cut.valid = false;
    g_cut.rebuilds.store(0);
}

const SectionCutCache& SectionPlane::cut_overlay() const {
    AppState& s = app();
    SectionCutCache& c = g_cut;
    const std::uint64_t key = cut_key(s, *this);
    if (c.valid && c.key == key) {
        bool stale = false;
        const std::uint64_t fingerprint = scene_fingerprint_checked(s, stale, c.generation.load());
        if (!stale && fingerprint == c.fingerprint) return c;
    }
    // Writes from here on carry a stamp of at least the new generation, so the next check sees them.
    c.generation.store(open_block_epoch());
    bool stale = false;
    // Taken before the meshes are collected and against the generation just stored, so the
    // fingerprint is not newer than the geometry it stands for.
    c.fingerprint = scene_fingerprint_checked(s, stale, c.generation.load());
    std::vector<VisibleMesh> visible;
    s.document.collect_visible_meshes(visible, s.root_mesh);
    std::vector<std::pair<Mat4, const Mesh*>> meshes;
    meshes.reserve(visible.size());
    for (const VisibleMesh& v : visible) meshes.emplace_back(v.world, v.mesh);
    SectionCut cut = build_section_cut(meshes, point, normal, 1e-4f);
    c.lines = std::move(cut.lines);
    c.fill = std::move(cut.fill);
    c.key = key;
    c.valid = true;
    c.rebuilds.fetch_add(1);
    return c;
}

}  // namespace zelkor
