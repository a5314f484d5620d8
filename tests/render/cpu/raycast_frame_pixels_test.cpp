// The ray-caster's frames pinned pixel for pixel: a scattered height field with exact copies,
// copies in another material, a pile and translucent panes, drawn as the console's import
// preview draws a model (1280 x 720, beauty), on one band and on many. Any change to how the
// hierarchy is built or walked, or to how the triangles are gathered, must leave every byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

#include "core/document/material.h"
#include "core/foundation/parallel.h"
#include "core/mesh/record_blocks.h"
#include "core/mesh/record_storage.h"
#include "core/view/camera.h"
#include "render/cpu/frame_hierarchy.h"
#include "render/cpu/raycast.h"
#include "render/cpu/raycast_shade.h"
#include "render_fixtures.h"

namespace zelkor {
namespace {

std::uint64_t fnv_of_pixels(const Image& image) {
    std::uint64_t h = 1469598103934665603ull;
    for (const std::uint8_t b : image.pixels) h = (h ^ b) * 1099511628211ull;
    return h;
}

// COLS x ROWS quads of side 1 at scattered heights in [0, 2), then on top of it: exact copies
// of some faces (which change no pixel), copies in material 2 (which lose every tie to the
// first), a pile of one triangle, and translucent panes (material 1) the rays walk through.
Mesh pinned_field(std::uint32_t cols, std::uint32_t rows) {
    Mesh m;
    std::vector<std::uint32_t> ids;
    std::uint32_t seed = 777;
    for (std::uint32_t y = 0; y <= rows; ++y) {
        for (std::uint32_t x = 0; x <= cols; ++x) {
            seed = seed * 1664525u + 1013904223u;
            ids.push_back(m.add_vertex({float(x), float(y), float(seed >> 8) / float(1u << 23)}));
        }
    }
    const auto at = [&](std::uint32_t x, std::uint32_t y) { return ids[y * (cols + 1) + x]; };
    for (std::uint32_t y = 0; y < rows; ++y)
        for (std::uint32_t x = 0; x < cols; ++x)
            (void)m.add_quad(at(x, y), at(x + 1, y), at(x + 1, y + 1), at(x, y + 1));
    const auto corner = [&](std::uint32_t x, std::uint32_t y) {
        return m.vertices()[at(x, y)].position();
    };
    for (std::uint32_t k = 0; k < 40; ++k) {
        const std::uint32_t x = (k * 37) % cols;
        const std::uint32_t y = (k * 11) % rows;
        test::add_quad_face(m, corner(x, y), corner(x + 1, y), corner(x + 1, y + 1),
                            corner(x, y + 1), k % 2 == 0 ? 0 : 2);
    }
    for (int k = 0; k < 300; ++k) {
        const std::uint32_t a = m.add_vertex({3.0f, 4.0f, 3.0f});
        const std::uint32_t b = m.add_vertex({9.0f, 4.0f, 3.5f});
        const std::uint32_t c = m.add_vertex({6.0f, 9.0f, 4.0f});
        (void)m.add_triangle(a, b, c);
    }
    for (int k = 0; k < 3; ++k) {
        const float z = 2.5f + 0.7f * float(k);
        const float x0 = float(cols) * (0.2f + 0.15f * float(k));
        test::add_quad_face(m, {x0, 0.0f, z}, {x0 + 12.0f, 0.0f, z}, {x0 + 12.0f, float(rows), z},
                            {x0, float(rows), z}, 1);
    }
    return m;
}

MaterialLibrary pinned_materials() {
    MaterialLibrary lib;
    lib.add(Material{});
    Material glass;
    glass.albedo = {0.3f, 0.6f, 0.9f};
    glass.opacity = 0.45f;
    lib.add(glass);
    Material red;
    red.albedo = {0.9f, 0.1f, 0.1f};
    lib.add(red);
    return lib;
}

TEST(RaycastFramePixels, PreviewOfAFieldWithCopiesPilesAndPanesIsPinned) {
    const Mesh mesh = pinned_field(96, 48);
    const MaterialLibrary lib = pinned_materials();
    RaycastSettings s;
    s.materials = &lib;
    s.beauty = true;
    // The console preview's framing of this field: centre of the box, eye up and to the side.
    s.camera.eye = {48.0f + 0.9f * 96.0f, 24.0f - 1.4f * 96.0f, 2.25f + 1.1f * 96.0f};
    s.camera.target = {48.0f, 24.0f, 2.25f};
    s.camera.up = {0.0f, 0.0f, 1.0f};
    s.camera.fov = 45.0f;
    struct Case {
        const char* what;
        Camera camera;
        std::int32_t threads;
        std::uint64_t hash;
    };
    Camera low = s.camera;
    low.eye = {-10.0f, -6.0f, 6.0f};
    low.target = {60.0f, 30.0f, 1.0f};
    const Case cases[] = {
        {"preview framing, one band", s.camera, 1, 16913684739143742139ull},
        {"preview framing, 16 bands", s.camera, 16, 16913684739143742139ull},
        {"grazing view, 16 bands", low, 16, 14275379050963974033ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::ThreadOverride threads(c.threads);
        s.camera = c.camera;
        Image out;
        ASSERT_TRUE(raycast_mesh_image(s, out, mesh, 1280, 720, 1.0f));
        EXPECT_EQ(fnv_of_pixels(out), c.hash);
    }
}

// The nearest hit exactly as the search is defined: every triangle's box in a median-split
// RayBvh, the candidates sorted by (entry, id), taken while not entered past the best hit, a
// hit replacing the best only when strictly nearer.
struct LiteralHit {
    bool found = false;
    float t = 0.0f;
    std::uint32_t id = 0;
};

LiteralHit literal_nearest(const RenderTriangleList& tris, const RayBvh& bvh, Vec3 o, Vec3 d,
                           const CutPlane& cut) {
    std::vector<std::uint32_t> ids;
    std::vector<float> entries;
    bvh.ray_candidates_sorted(o, d, 1e30f, ids, &entries);
    LiteralHit best;
    float bound = 1e30f;
    for (std::size_t k = 0; k < ids.size(); ++k) {
        if (entries[k] > bound) break;
        const RenderTriangle& tri = tris[ids[k]];
        float t = 0.0f;
        Vec3 n;
        if (!intersect_triangle(o, d, tri.p0, tri.p1, tri.p2, t, n)) continue;
        if (cut.on && cut.cuts_away(o + d * t)) continue;
        if (!(t < bound)) continue;
        bound = t;
        best = {true, t, ids[k]};
    }
    return best;
}

// A flat grid (every ray through a shared edge or corner meets two or more triangles at one
// distance), a soup of random, sliver, zero-area and huge triangles with shared centres, and
// the pinned field.
RenderTriangleList flat_grid_triangles() {
    Mesh m;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            test::add_quad_face(m, {float(x), float(y), 0}, {float(x + 1), float(y), 0},
                                {float(x + 1), float(y + 1), 0}, {float(x), float(y + 1), 0},
                                (x + y) % 3);
    RenderTriangleList tris;
    mesh_render_triangles(tris, m, 7, {}, false);
    return tris;
}

RenderTriangleList soup_triangles() {
    RenderTriangleList tris;
    std::uint32_t seed = 99;
    const auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24);
    };
    for (int i = 0; i < 6000; ++i) {
        const Vec3 c{next() * 40.0f, next() * 40.0f, next() * 6.0f};
        const float r = i % 50 == 0 ? 25.0f : 0.2f + next() * 2.0f;
        RenderTriangle t{c + Vec3{-r, -r * next(), 0},
                         c + Vec3{r, -r * next(), r * next()},
                         c + Vec3{0, r, -r * next()},
                         i % 4,
                         0,
                         std::uint8_t(i % 7 == 0)};
        if (i % 13 == 0) t.p2 = t.p0 + (t.p1 - t.p0) * 0.5f;  // zero area
        if (i % 17 == 0) t.p2 = t.p0 + Vec3{1e-4f, 0, 0};     // sliver
        tris.push_back(t);
        if (i % 9 == 0) tris.push_back(t);  // an exact copy
        if (i % 11 == 0) {                  // a copy in another material
            t.material += 1;
            tris.push_back(t);
        }
    }
    return tris;
}

// The scenes the walk tests look through at 192 x 108: a flat grid from above and grazing, the
// soup whole and cut by a plane, the field from above and low down, cut.
struct WalkScene {
    const char* what;
    RenderTriangleList tris;
    Vec3 eye;
    Vec3 target;
    bool cut;

    // The section plane of the cut scenes, or none.
    CutPlane cut_plane() const {
        SectionPlane plane;
        plane.point = {20.0f, 20.0f, 1.0f};
        plane.normal = {0.3f, 0.2f, 1.0f};
        plane.active = true;
        return cut ? CutPlane::of(&plane) : CutPlane{};
    }
    ScreenProjection projection() const {
        Camera camera;
        camera.eye = eye;
        camera.target = target;
        camera.up = {0, 0, 1};
        camera.fov = 45.0f;
        return make_screen_projection(camera, 192, 108);
    }
};

std::vector<WalkScene> walk_scenes() {
    RenderTriangleList field;
    mesh_render_triangles(field, pinned_field(96, 48), -1, {}, false);
    return {
        {"flat grid from above", flat_grid_triangles(), {20, 20, 30}, {20, 20, 0}, false},
        {"flat grid grazing", flat_grid_triangles(), {-5, -3, 1}, {30, 25, 0}, false},
        {"soup", soup_triangles(), {60, -30, 25}, {20, 20, 3}, false},
        {"soup cut by a plane", soup_triangles(), {60, -30, 25}, {20, 20, 3}, true},
        {"field", field, {134, -110, 108}, {48, 24, 2}, false},
        {"field low, cut by a plane", field, {30, -6, 5}, {60, 30, 0.5f}, true},
    };
}

TEST(FrameHierarchy, FindsWhatTheSortedCandidateSearchFinds) {
    for (const WalkScene& c : walk_scenes()) {
        SCOPED_TRACE(c.what);
        const RayBvh literal = test::render_triangle_bvh(c.tris);
        FrameHierarchy hierarchy;
        hierarchy.build(c.tris);
        const CutPlane cut = c.cut_plane();
        const ScreenProjection pj = c.projection();
        TraceScratch scratch;
        int hits = 0;
        int mismatches = 0;
        for (int y = 0; y < 108; ++y) {
            for (int x = 0; x < 192; ++x) {
                const Ray ray = pj.ray(float(x), float(y));
                // The walk of a pixel through up to four surfaces, as the shading makes it.
                Vec3 o = ray.origin;
                for (int surface = 0; surface < 4; ++surface) {
                    const LiteralHit want = literal_nearest(c.tris, literal, o, ray.direction, cut);
                    TraceHit got;
                    const bool found =
                        trace_nearest(c.tris, hierarchy, o, ray.direction, cut, got, scratch);
                    bool same = found == want.found;
                    if (same && found) {
                        const RenderTriangle& w = c.tris[want.id];
                        same = got.t == want.t && got.material == w.material &&
                               got.highlight == w.highlight && got.ghost == w.ghost;
                    }
                    if (!same && ++mismatches <= 5) {
                        ADD_FAILURE() << "pixel " << x << "," << y << " surface " << surface;
                    }
                    if (!found || !want.found) break;
                    ++hits;
                    o = o + ray.direction * want.t + ray.direction * 0.0001f;
                }
            }
        }
        EXPECT_EQ(mismatches, 0);
        EXPECT_GT(hits, 100);
    }
}

// The candidates the walk hands back, ray for ray: their number is the work a render's budget
// counts (and so whether a preview is drawn at all), and their entries, ids and hits are what
// the nearest-hit choice reads. Any change to how the tree is walked must keep them, count for
// count and bit for bit: the pinned sums and hashes come from the walk as first built. Primary
// rays from above and grazing, the four-surface walk, a section cut, and shadow rays.
TEST(FrameHierarchy, WalksHandBackTheSameCandidatesRayForRay) {
    const Vec3 sun = normalize(Vec3{0.4f, -0.3f, 1.0f});
    // Candidates in all and the hash of every walk's list, scene by scene.
    const std::pair<std::uint64_t, std::uint64_t> pinned[] = {
        {165888, 1165123877542531971ull},  {4346, 7372842298097487029ull},
        {2415171, 2396502742097010267ull}, {2558582, 17100848557801073310ull},
        {16864, 16641724036140266863ull},  {148233, 14482530798476808441ull},
    };
    const std::vector<WalkScene> scenes = walk_scenes();
    ASSERT_EQ(scenes.size(), std::size(pinned));
    for (std::size_t s = 0; s < scenes.size(); ++s) {
        const WalkScene& c = scenes[s];
        SCOPED_TRACE(c.what);
        FrameHierarchy hierarchy;
        hierarchy.build(c.tris);
        const CutPlane cut = c.cut_plane();
        const ScreenProjection pj = c.projection();
        TraceScratch scratch;
        std::uint64_t candidates = 0;
        std::uint64_t h = 1469598103934665603ull;
        const auto mix = [&h](std::uint32_t v) {
            for (int k = 0; k < 4; ++k) h = (h ^ ((v >> (8 * k)) & 0xffu)) * 1099511628211ull;
        };
        const auto walk = [&](Vec3 o, Vec3 d, const CutPlane& with, TraceHit& hit) {
            const bool found = trace_nearest(c.tris, hierarchy, o, d, with, hit, scratch);
            candidates += scratch.candidates.size();
            mix(static_cast<std::uint32_t>(scratch.candidates.size()));
            for (const RayCandidate& k : scratch.candidates) {
                mix(std::bit_cast<std::uint32_t>(k.entry));
                mix(k.id);
                mix(k.hit ? std::bit_cast<std::uint32_t>(k.t) : 0xffffffffu);
            }
            return found;
        };
        for (int y = 0; y < 108; ++y) {
            for (int x = 0; x < 192; ++x) {
                const Ray ray = pj.ray(float(x), float(y));
                Vec3 o = ray.origin;
                for (int surface = 0; surface < 4; ++surface) {
                    TraceHit hit;
                    if (!walk(o, ray.direction, cut, hit)) break;
                    const Vec3 at = o + ray.direction * hit.t;
                    const Vec3 n = hit.back ? Vec3{} - hit.normal : hit.normal;
                    TraceHit blocker;
                    walk(at + n * 0.001f, sun, CutPlane{}, blocker);
                    o = at + ray.direction * 0.0001f;
                }
            }
        }
        EXPECT_EQ(candidates, pinned[s].first);
        EXPECT_EQ(h, pinned[s].second);
    }
}

// The walk's slab test answers as ray_hits_box does, entry bit for bit: random rays and boxes,
// then rays along an axis or barely off it (the axes not divided on), rays from inside a box or
// on its faces, flat and huge boxes, signed zeros and values that are not numbers.
TEST(RaySlabs, AnswerAsTheSlabTestOfOneBox) {
    std::uint32_t seed = 4242;
    const auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24) * 2.0f - 1.0f;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        Vec3 o;
        Vec3 d;
        Aabb box;
    };
    std::vector<Case> cases;
    const Aabb unit{{-1, -1, -1}, {1, 1, 1}};
    const float odd[] = {0.0f, -0.0f, 1e-13f, -1e-13f, 1e-12f, 9.99e-13f, 1e-30f, nan, 1.0f, -0.5f};
    for (const float a : odd)
        for (const float b : odd)
            for (const Vec3 o : {Vec3{0, 0, -5}, Vec3{1, 0, -5}, Vec3{1.5f, 0, -5}, Vec3{0, 0, 0},
                                 Vec3{-1, 1, 1}, Vec3{0, -0.0f, 1}})
                cases.push_back({o, {a, b, 1.0f}, unit});
    for (const float a : odd) cases.push_back({{0.5f, 0.5f, 0.5f}, {a, 1.0f, a}, unit});
    const Aabb flat{{-1, -1, 0}, {1, 1, 0}};
    const Aabb point{{2, 3, 4}, {2, 3, 4}};
    const Aabb huge{{-3e38f, -3e38f, -3e38f}, {3e38f, 3e38f, 3e38f}};
    const Aabb endless{{-inf, -1, -1}, {inf, 1, 1}};
    const Aabb holey{{nan, -1, -1}, {1, 1, 1}};
    const Aabb zeros{{-0.0f, -0.0f, -0.0f}, {0.0f, 0.0f, 0.0f}};
    for (const Aabb& box : {flat, point, huge, endless, holey, zeros, Aabb{}}) {
        cases.push_back({{0, 0, -3}, {0, 0, 1}, box});
        cases.push_back({{2, 3, 0}, {0, 0, 1}, box});
        cases.push_back({{-5, -5, -5}, {1, 1, 1}, box});
        cases.push_back({{1e-30f, 0, -1}, {1e-20f, 1e-25f, 1}, box});
        cases.push_back({{0, 0, 0}, {-0.0f, 0.0f, -1e-3f}, box});
    }
    for (int i = 0; i < 20000; ++i) {
        Vec3 lo{next() * 10, next() * 10, next() * 10};
        const Vec3 size{std::fabs(next()) * 4, std::fabs(next()) * 4, std::fabs(next()) * 4};
        if (i % 7 == 0) lo.z = -size.z * 0.5f;
        cases.push_back({{next() * 20, next() * 20, next() * 20},
                         {next(), next(), i % 5 == 0 ? 0.0f : next()},
                         {lo, lo + size}});
    }
    int checked = 0;
    int hits = 0;
    for (const Case& c : cases) {
        const RaySlabs slabs(c.o, c.d);
        for (const float t_max : {1e30f, 10.0f, 0.0f, -1.0f, inf, nan}) {
            float want_t0 = 0.0f;
            float got_t0 = 0.0f;
            const bool want = ray_hits_box(c.o, c.d, c.box, t_max, want_t0);
            const bool got = slabs.hits(c.box, t_max, got_t0);
            ++checked;
            ASSERT_EQ(got, want) << "case " << checked;
            if (!want) continue;
            ++hits;
            ASSERT_EQ(std::bit_cast<std::uint32_t>(got_t0), std::bit_cast<std::uint32_t>(want_t0))
                << "case " << checked;
        }
    }
    EXPECT_GT(hits, 1000);
}

// Whether OUTER holds INNER.
bool box_holds(const Aabb& outer, const Aabb& inner) {
    return outer.min.x <= inner.min.x && outer.min.y <= inner.min.y && outer.min.z <= inner.min.z &&
           outer.max.x >= inner.max.x && outer.max.y >= inner.max.y && outer.max.z >= inner.max.z;
}

// A frame large enough for many subtrees built apart: from the root every node is reached once,
// every kept item lies in exactly one leaf, and every box holds what lies below it.
TEST(FrameHierarchy, SubtreesBuiltApartFormOneTreeOverEveryItem) {
    RenderTriangleList field;
    mesh_render_triangles(field, pinned_field(300, 150), -1, {}, false);
    for (const std::size_t threads : {std::size_t{1}, std::size_t{8}}) {
        const ParallelThreadLimit limit(threads);
        FrameHierarchy hierarchy;
        hierarchy.build(field);
        const auto nodes = hierarchy.nodes();
        const auto items = hierarchy.items();
        ASSERT_GT(items.size(), 8u * 8192u);
        std::vector<std::uint8_t> node_seen(nodes.size(), 0);
        std::vector<std::uint8_t> item_seen(items.size(), 0);
        std::vector<std::uint32_t> stack{0};
        while (!stack.empty()) {
            const std::uint32_t at = stack.back();
            stack.pop_back();
            ASSERT_LT(at, nodes.size());
            ASSERT_EQ(node_seen[at]++, 0) << "node " << at;
            const FrameHierarchy::Node& node = nodes[at];
            const auto holds = [&](const Aabb& b) { return box_holds(node.box, b); };
            if (node.count == 0) {
                ASSERT_LT(node.first + 1, nodes.size());
                EXPECT_TRUE(holds(nodes[node.first].box) && holds(nodes[node.first + 1].box));
                stack.push_back(node.first);
                stack.push_back(node.first + 1);
                continue;
            }
            ASSERT_LE(node.count, 4u);
            ASSERT_LE(node.first + node.count, items.size());
            for (std::uint32_t i = node.first; i < node.first + node.count; ++i) {
                EXPECT_EQ(item_seen[i]++, 0) << "item " << i;
                EXPECT_TRUE(holds(items[i].box));
                EXPECT_EQ(items[i].box, render_triangle_box(field[items[i].id]));
            }
        }
        EXPECT_EQ(std::count(node_seen.begin(), node_seen.end(), 1), std::ptrdiff_t(nodes.size()));
        EXPECT_EQ(std::count(item_seen.begin(), item_seen.end(), 1), std::ptrdiff_t(items.size()));
    }
}

// Triangles in a row along x, all with one centre height and depth, so that their codes rise
// with x alone: the items must come in the order of (x, index), whatever order the list has and
// however the triangles crowd. The list spans several of the build's chunks; one case puts most
// triangles on one spot (each a little raised, so none is a copy) and one adds later exact copies
// far from their first, which are left out.
TEST(FrameHierarchy, ItemsComeInTheOrderOfTheirCodesTiesByIndex) {
    constexpr std::uint32_t kCount = 120000;
    const auto at = [](float x, std::int32_t material) {
        return RenderTriangle{{x, 0, 0}, {x + 1, 0, 0}, {x, 1, 0}, material, 0, 0};
    };
    struct Case {
        const char* what;
        RenderTriangleList tris;
        std::size_t copies;
    };
    Case cases[3] = {
        {"spread, shuffled", {}, 0}, {"crowded on one spot", {}, 0}, {"with far copies", {}, 0}};
    for (std::uint32_t k = 0; k < kCount; ++k) {
        cases[0].tris.push_back(at(float((k * 7919u) % kCount), 0));
        // Raised by less than a code cell (about 0.06 here), so no two are copies.
        RenderTriangle crowded = at(5.0f, 0);
        crowded.p2.z = 1e-7f * float(k);
        cases[1].tris.push_back(k % 8 == 0 ? at(float(k), 0) : crowded);
        cases[2].tris.push_back(at(float(kCount - k), 0));
    }
    for (std::uint32_t k = 0; k < kCount; k += 997) {
        cases[2].tris.push_back(cases[2].tris[k]);
        ++cases[2].copies;
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::size_t threads : {std::size_t{1}, std::size_t{8}}) {
            const ParallelThreadLimit limit(threads);
            FrameHierarchy hierarchy;
            hierarchy.build(c.tris);
            const auto items = hierarchy.items();
            ASSERT_EQ(items.size(), c.tris.size() - c.copies);
            for (std::size_t i = 1; i < items.size(); ++i) {
                const float xa = c.tris[items[i - 1].id].p0.x;
                const float xb = c.tris[items[i].id].p0.x;
                ASSERT_TRUE(xa < xb || (xa == xb && items[i - 1].id < items[i].id))
                    << "items " << i - 1 << " and " << i;
            }
        }
    }
}

// Every field of the tree, node by node and item by item, coordinates as bit patterns.
std::uint64_t fnv_of_tree(const FrameHierarchy& hierarchy) {
    std::uint64_t h = 1469598103934665603ull;
    const auto mix = [&h](std::uint32_t v) {
        for (int k = 0; k < 4; ++k) h = (h ^ ((v >> (8 * k)) & 0xffu)) * 1099511628211ull;
    };
    const auto mix_box = [&mix](const Aabb& b) {
        for (const float f : {b.min.x, b.min.y, b.min.z, b.max.x, b.max.y, b.max.z})
            mix(std::bit_cast<std::uint32_t>(f));
    };
    for (const FrameHierarchy::Node& node : hierarchy.nodes()) {
        mix_box(node.box);
        mix(node.first);
        mix(node.count);
    }
    for (const FrameHierarchy::Item& item : hierarchy.items()) {
        mix_box(item.box);
        mix(item.id);
    }
    return h;
}

// Frames large enough for the build's sort to deal its pairs out among threads: the whole tree
// is the one the build made before its sort was parallel, on one thread and on many. The field
// again with its list reversed and with every face three times over puts the pairs in other
// orders and crowds the codes.
TEST(FrameHierarchy, TreesOfLargeFramesArePinned) {
    RenderTriangleList field;
    mesh_render_triangles(field, pinned_field(300, 150), -1, {}, false);
    RenderTriangleList reversed(field.rbegin(), field.rend());
    RenderTriangleList tripled;
    for (int k = 0; k < 3; ++k) {
        for (RenderTriangle t : field) {
            t.material = k;  // not copies: each loses its ties to the first
            tripled.push_back(t);
        }
    }
    const struct {
        const char* what;
        const RenderTriangleList& tris;
        std::uint64_t hash;
    } cases[] = {
        {"field", field, 5025673236057825153ull},
        {"field reversed", reversed, 3531756924565156759ull},
        {"field three times", tripled, 17235711614419905655ull},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::size_t threads : {std::size_t{1}, std::size_t{8}}) {
            const ParallelThreadLimit limit(threads);
            FrameHierarchy hierarchy;
            hierarchy.build(c.tris);
            EXPECT_EQ(fnv_of_tree(hierarchy), c.hash) << threads << " threads";
        }
    }
}

// The centres' bounds that the triangle list takes as it is made are those of one pass over
// the list, bit for bit, and the tree built on them is the one built without them: the field
// (several chunks of faces), the field with its first chunk of faces hidden (a chunk without
// triangles), and faces whose corners mix -0 and 0 and hold coordinates that are no number.
TEST(FrameHierarchy, CentreBoundsTakenWithTheTrianglesBuildTheSameTree) {
    Mesh hidden_start = pinned_field(300, 150);
    for (std::uint32_t f = 0; f < 20000; ++f) hidden_start.hide_face(f);
    Mesh odd;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int k = 0; k < 40000; ++k) {
        const float x = float(k % 200);
        const float y = float(k / 200);
        const float z = k % 2 == 0 ? -0.0f : 0.0f;
        const float w = k % 97 == 0 ? nan : 1.0f;
        test::add_quad_face(odd, {x - 0.0f, y, z}, {x + 1.0f, y, -z}, {x + 1.0f, y + w, z},
                            {x, y + 1.0f, 0.5f}, 0);
    }
    const struct {
        const char* what;
        Mesh mesh;
    } cases[] = {{"field", pinned_field(300, 150)},
                 {"first faces hidden", std::move(hidden_start)},
                 {"signed zeros and no numbers", std::move(odd)}};
    const auto bits = [](const Aabb& b) {
        return std::vector<std::uint32_t>{
            std::bit_cast<std::uint32_t>(b.min.x), std::bit_cast<std::uint32_t>(b.min.y),
            std::bit_cast<std::uint32_t>(b.min.z), std::bit_cast<std::uint32_t>(b.max.x),
            std::bit_cast<std::uint32_t>(b.max.y), std::bit_cast<std::uint32_t>(b.max.z)};
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::size_t threads : {std::size_t{1}, std::size_t{8}}) {
            const ParallelThreadLimit limit(threads);
            RenderTriangleList tris;
            Aabb taken;
            mesh_render_triangles(tris, c.mesh, -1, {}, false, &taken);
            ASSERT_GT(tris.size(), 40000u);
            Aabb one_pass;
            for (const RenderTriangle& t : tris) one_pass.include_point(render_triangle_centre(t));
            EXPECT_EQ(bits(taken), bits(one_pass)) << threads << " threads";
            FrameHierarchy gathered;
            gathered.build(tris);
            FrameHierarchy given;
            given.build(tris, &taken);
            EXPECT_EQ(fnv_of_tree(given), fnv_of_tree(gathered)) << threads << " threads";
        }
    }
}

// The build's large arrays come from the element-array cache: over blocks that other arrays
// soiled (of the build's own sizes and of larger ones) the tree is the pinned one, the blocks
// are taken, and the hierarchy gives them back when it goes.
TEST(FrameHierarchy, TreesOverReusedBlocksAreThePinnedOnes) {
    RenderTriangleList field;
    mesh_render_triangles(field, pinned_field(300, 150), -1, {}, false);
    const std::uint64_t saved = record_block_budget();
    trim_record_blocks(0);
    set_record_block_budget(std::uint64_t(256) << 20);
    const auto soil_cache = [&] {
        trim_record_blocks(0);
        // Blocks of about the sizes of the build's arrays, each up to half as large again.
        for (const std::uint64_t record : {1u, 8u, 16u, 28u, 32u}) {
            for (const std::uint64_t grow : {2u, 3u}) {
                const std::uint64_t size = record_block_size(field.size() * record * grow / 2);
                void* p = ::operator new(size);
                std::memset(p, 0xC3, size);
                detail::give_record_block_of_size(p, size);
            }
        }
        return cached_record_block_bytes();
    };
    for (const std::size_t threads : {std::size_t{1}, std::size_t{8}}) {
        const ParallelThreadLimit limit(threads);
        const std::uint64_t soiled = soil_cache();
        {
            FrameHierarchy hierarchy;
            hierarchy.build(field);
            EXPECT_EQ(fnv_of_tree(hierarchy), 5025673236057825153ull) << threads << " threads";
            EXPECT_LT(cached_record_block_bytes(), soiled) << "the items and nodes lie on reused blocks";
        }
        EXPECT_EQ(cached_record_block_bytes(), soiled) << "every block came back";
    }
    trim_record_blocks(0);
    set_record_block_budget(saved);
}

TEST(FrameHierarchy, LeavesOutOnlyLaterExactCopiesAndHoldsEveryBox) {
    RenderTriangleList tris = soup_triangles();
    const RenderTriangle pile{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0, 0, 0};
    for (int i = 0; i < 5000; ++i) tris.push_back(pile);
    RenderTriangle negative_zero = pile;
    negative_zero.p0.x = -0.0f;  // not a copy: the bits differ
    tris.push_back(negative_zero);
    // Near copies of the pile with its box, so in its run, each kept: another field differs,
    // its corners come in another order, or the lowest bits of two coordinates are flipped
    // (which a fold of the coordinates' bits may not tell from the pile).
    const std::size_t first_near = tris.size();
    const auto flipped = [](float v) {
        return std::bit_cast<float>(std::bit_cast<std::uint32_t>(v) ^ 1u);
    };
    std::vector<RenderTriangle> near(8, pile);
    near[0].material = 1;
    near[1].highlight = 1;
    near[2].ghost = 1;
    near[3] = {pile.p1, pile.p2, pile.p0, 0, 0, 0};
    near[4] = {pile.p1, pile.p0, pile.p2, 0, 0, 0};
    near[5].p1.x = flipped(near[5].p1.x);
    near[5].p2.y = flipped(near[5].p2.y);
    near[6].p1.y = flipped(near[6].p1.y);
    near[6].p2.x = flipped(near[6].p2.x);
    near[7].p1.x = flipped(near[7].p1.x);
    near[7].p1.y = flipped(near[7].p1.y);
    for (const RenderTriangle& t : near) tris.push_back(t);
    for (int i = 0; i < 3; ++i) tris.push_back(pile);  // later copies among them
    FrameHierarchy hierarchy;
    hierarchy.build(tris);
    std::vector<std::uint8_t> seen(tris.size(), 0);
    for (const FrameHierarchy::Item& item : hierarchy.items()) {
        ASSERT_LT(item.id, tris.size());
        EXPECT_EQ(seen[item.id]++, 0);
        EXPECT_EQ(item.box, render_triangle_box(tris[item.id]));
    }
    // Each left out triangle equals a kept one of lower index in every field.
    std::size_t left_out = 0;
    for (std::size_t i = 0; i < tris.size(); ++i) {
        if (seen[i]) continue;
        ++left_out;
        bool has_first = false;
        for (std::size_t j = 0; j < i && !has_first; ++j) {
            const RenderTriangle& a = tris[j];
            const RenderTriangle& b = tris[i];
            has_first = seen[j] && std::memcmp(&a.p0, &b.p0, sizeof(Vec3)) == 0 &&
                        std::memcmp(&a.p1, &b.p1, sizeof(Vec3)) == 0 &&
                        std::memcmp(&a.p2, &b.p2, sizeof(Vec3)) == 0 && a.material == b.material &&
                        a.highlight == b.highlight && a.ghost == b.ghost;
        }
        EXPECT_TRUE(has_first) << i;
    }
    // The pile's later copies and every ninth soup copy.
    EXPECT_EQ(left_out, 4999u + 3u + 667u);
    EXPECT_TRUE(seen[first_near - 1]);
    for (std::size_t i = first_near; i < first_near + near.size(); ++i) EXPECT_TRUE(seen[i]) << i;
    // Every node's box holds its children's or its items' boxes.
    const auto& nodes = hierarchy.nodes();
    for (const FrameHierarchy::Node& node : nodes) {
        const auto holds = [&](const Aabb& b) { return box_holds(node.box, b); };
        if (node.count == 0) {
            ASSERT_LT(node.first + 1, nodes.size());
            EXPECT_TRUE(holds(nodes[node.first].box) && holds(nodes[node.first + 1].box));
        } else {
            EXPECT_LE(node.count, 4u);
            for (std::uint32_t i = node.first; i < node.first + node.count; ++i)
                EXPECT_TRUE(holds(hierarchy.items()[i].box));
        }
    }
}

}  // namespace
}  // namespace zelkor
