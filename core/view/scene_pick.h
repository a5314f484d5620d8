// Scene picking: the nearest face of any shown node under a ray, uncached
// (pick_document_face) or through the ScenePickCache, which keeps the flattened node list,
// per-node boxes and a Bvh until a hash of the pick-relevant document state changes (both
// pass over what a section cuts away, one face test serving them); and the
// guide under a cursor, tested in screen space with points before lines. A cached pick costs
// a Bvh walk plus a few Mesh::pick_face calls; a refresh rehashes the node tree.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "core/document/document.h"
#include "core/math/cut_away_plane.h"
#include "core/math/vec.h"
#include "core/spatial/bvh.h"

namespace zelkor {

// What a face pick found. The empty result has found false and face -1.
struct DocumentFaceHit {
    bool found = false;
    float distance = 0.0f;  // along the unit ray direction
    Vec3 point;             // world coordinates
    std::int32_t face = -1;
    Mesh* mesh = nullptr;  // a definition's mesh for a component instance
    const SceneNode* node = nullptr;
    bool in_root = false;
};

// A Bvh candidate of a ray: entry distance into the item's world box, item index.
struct PickCandidate {
    float entry = 0.0f;
    std::uint32_t item = 0;
};

// h ^= v + 0x9e3779b97f4a7c15 + (h << 6) + (h >> 2), with 64-bit wrap-around.
std::uint64_t hash_combine(std::uint64_t h, std::uint64_t v);

// The pick-state hash of a document: its address, the override mesh, the tag visibility
// and, for every node, its address, visibility, tag, material, local transform, shown mesh
// (address, revision, alive curves, guides) and child count. Linear in the node count.
std::uint64_t pick_state_hash(const Document& document, const Mesh* override_mesh);

// Nearest face along the ray over every shown node, without a cache, passing over what CUT
// (world coordinates; none for null) takes away as the cached pick does. A zero direction
// gives the empty result; among equal distances the earlier node of the visible list wins.
DocumentFaceHit pick_document_face(const Document& document, const Ray& ray,
                                   Mesh* override_mesh = nullptr,
                                   const CutAwayPlane* cut = nullptr);

// The cached form of pick_document_face for hovering, passing over what the section cut set
// on it takes away (in world coordinates). Owned by the UI thread; not locked.
struct ScenePickCache {
    bool hash_valid = false;
    std::uint64_t state_hash = 0;
    std::uint64_t generation = 0;  // raised on every rebuild of the lists
    std::vector<VisibleMesh> item_list;
    std::vector<Mat4> inverse_transforms;
    std::vector<Aabb> local_boxes;  // empty box for an item with nothing indexed
    std::vector<Aabb> world_boxes;  // padded, only for items with bounds
    std::vector<std::uint32_t> box_items;
    Bvh bvh;
    bool last_valid = false;
    Vec3 last_origin;
    Vec3 last_direction;
    std::uint64_t last_generation = 0;
    DocumentFaceHit last_hit;
    bool has_cut = false;
    CutAwayPlane cut;

    // The cut the picks pass over from now on (none for null); a changed cut forgets the
    // remembered hit, never the lists.
    void set_cut(const CutAwayPlane* plane);

    // The shown items, refreshed first.
    const std::vector<VisibleMesh>& items(const Document& document, Mesh* override_mesh = nullptr);
    DocumentFaceHit pick(const Document& document, const Ray& ray, Mesh* override_mesh = nullptr);
    // Rebuilds the lists when the pick-state hash changed.
    void refresh(const Document& document, Mesh* override_mesh = nullptr);
    // Appends the items whose world box the ray meets (entry distance, item index).
    void collect_ray_candidates(Vec3 origin, Vec3 unit_direction,
                                std::vector<PickCandidate>& out) const;
};

// A picked guide: index into the guide list; part 0 the line, 1 the first point, 2 the
// second, 3 the midpoint; world point; distance from the cursor in pixels; view depth.
struct GuideScreenHit {
    std::uint64_t guide = 0;
    std::int32_t part = 0;
    Vec3 point;
    float pixel_distance = 0.0f;
    float depth = 0.0f;
};

// The guide under the cursor within the pixel tolerance; a guide segment's end and mid
// points win over every guide line. Tests at most the first 5000 guides; the output is
// written only on success.
bool pick_guide(const std::vector<Guide>& guides, const Mat4& world, const Camera& camera,
                std::int32_t width, std::int32_t height, float cursor_x, float cursor_y,
                float tolerance, const std::function<bool(Vec3)>& filter, GuideScreenHit& out);

}  // namespace zelkor
