// Scene picking: uncached and cached face picks over the shown nodes, the pick-state hash and
// the reuse of a remembered pick, and guide picking in screen space.
#include "core/view/scene_pick.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/view/camera.h"

namespace zelkor {
namespace {

std::uint32_t add_square(Mesh& m, float z, float size = 1.0f) {
    const std::uint32_t a = m.add_vertex({0, 0, z});
    const std::uint32_t b = m.add_vertex({size, 0, z});
    const std::uint32_t c = m.add_vertex({size, size, z});
    const std::uint32_t d = m.add_vertex({0, size, z});
    return *m.add_quad(a, b, c, d);
}

const Ray kDown{{0.5f, 0.5f, 10.0f}, {0.0f, 0.0f, -1.0f}};

void expect_same(const DocumentFaceHit& a, const DocumentFaceHit& b) {
    EXPECT_EQ(a.found, b.found);
    EXPECT_EQ(a.distance, b.distance);
    EXPECT_EQ(a.point, b.point);
    EXPECT_EQ(a.face, b.face);
    EXPECT_EQ(a.mesh, b.mesh);
    EXPECT_EQ(a.node, b.node);
    EXPECT_EQ(a.in_root, b.in_root);
}

TEST(ScenePick, NearestFaceOverRootAndGroups) {
    Document doc;
    add_square(doc.model_mesh(), 0.0f);
    SceneNode* group = doc.create_group(doc.root(), "G");
    add_square(group->mesh, 0.0f);
    doc.set_node_translation(group, {0.0f, 0.0f, 2.0f});
    ScenePickCache cache;
    const DocumentFaceHit plain = pick_document_face(doc, kDown);
    ASSERT_TRUE(plain.found);
    EXPECT_EQ(plain.node, group);
    EXPECT_EQ(plain.mesh, &group->mesh);
    EXPECT_FALSE(plain.in_root);
    EXPECT_FLOAT_EQ(plain.distance, 8.0f);
    EXPECT_EQ(plain.point, (Vec3{0.5f, 0.5f, 2.0f}));
    expect_same(cache.pick(doc, kDown), plain);
    // From below the root's face comes first.
    const Ray up{{0.5f, 0.5f, -3.0f}, {0.0f, 0.0f, 5.0f}};
    const DocumentFaceHit below = pick_document_face(doc, up);
    EXPECT_TRUE(below.in_root);
    EXPECT_FLOAT_EQ(below.distance, 3.0f);
    expect_same(cache.pick(doc, up), below);
    // An override mesh replaces the root's own geometry.
    Mesh other;
    add_square(other, 5.0f);
    const DocumentFaceHit over = pick_document_face(doc, kDown, &other);
    EXPECT_EQ(over.mesh, &other);
    EXPECT_TRUE(over.in_root);
    expect_same(cache.pick(doc, kDown, &other), over);
}

TEST(ScenePick, ZeroDirectionAndMisses) {
    Document doc;
    add_square(doc.model_mesh(), 0.0f);
    ScenePickCache cache;
    const Ray zero{{0.5f, 0.5f, 10.0f}, {0.0f, 0.0f, 0.0f}};
    EXPECT_FALSE(pick_document_face(doc, zero).found);
    const DocumentFaceHit none = cache.pick(doc, zero);
    EXPECT_FALSE(none.found);
    EXPECT_EQ(none.face, -1);
    EXPECT_FALSE(cache.last_valid);
    EXPECT_FALSE(pick_document_face(doc, Ray{{5, 5, 10}, {0, 0, -1}}).found);
    EXPECT_FALSE(cache.pick(doc, Ray{{5, 5, 10}, {0, 0, -1}}).found);
}

TEST(ScenePick, EqualDistanceInstancesTakeTheFirstShown) {
    Document doc;
    ComponentDefinition def;
    def.id = "chair";
    add_square(def.mesh, 0.0f);
    doc.add_definition(std::move(def));
    SceneNode* first = doc.create_instance(doc.root(), "chair", "A", Mat4{}, false);
    doc.create_instance(doc.root(), "chair", "B", Mat4{}, false);
    const DocumentFaceHit plain = pick_document_face(doc, kDown);
    ASSERT_TRUE(plain.found);
    EXPECT_EQ(plain.node, first);
    EXPECT_EQ(plain.mesh, &doc.find_definition("chair")->mesh);
    ScenePickCache cache;
    expect_same(cache.pick(doc, kDown), plain);
}

TEST(ScenePick, NodesWithNothingIndexedAreSkipped) {
    Document doc;
    SceneNode* group = doc.create_group(doc.root(), "guides only");
    group->mesh.add_guide({0, 0, 0}, {1, 0, 0}, 0);
    add_square(doc.model_mesh(), -1.0f);
    ScenePickCache cache;
    EXPECT_EQ(cache.items(doc).size(), 2u);
    EXPECT_EQ(cache.world_boxes.size(), 1u);
    EXPECT_TRUE(cache.local_boxes[1].is_empty() || cache.local_boxes[0].is_empty());
    EXPECT_TRUE(pick_document_face(doc, kDown).in_root);
    EXPECT_TRUE(cache.pick(doc, kDown).in_root);
}

TEST(ScenePick, HitsAtTheRayOriginDoNotCount) {
    Document doc;
    add_square(doc.model_mesh(), 0.0f);
    SceneNode* below = doc.create_group(doc.root(), "below");
    add_square(below->mesh, -1.0f);
    const Ray on_face{{0.5f, 0.5f, 5e-5f}, {0.0f, 0.0f, -1.0f}};
    const DocumentFaceHit plain = pick_document_face(doc, on_face);
    ASSERT_TRUE(plain.found);
    EXPECT_EQ(plain.node, below);
    ScenePickCache cache;
    expect_same(cache.pick(doc, on_face), plain);
}

TEST(ScenePickCache, StateChangesRebuildAndSameRaysReuse) {
    Document doc;
    add_square(doc.model_mesh(), 0.0f);
    SceneNode* group = doc.create_group(doc.root(), "G");
    add_square(group->mesh, 1.0f);
    const int tag = doc.ensure_tag("Walls");
    doc.set_node_tag(group, tag);
    ScenePickCache cache;
    cache.pick(doc, kDown);
    EXPECT_EQ(cache.generation, 1u);
    // A remembered pick is returned for the bit-identical ray without looking again.
    cache.last_hit.face = 4242;
    EXPECT_EQ(cache.pick(doc, kDown).face, 4242);
    const Ray nudged{{0.5f, 0.5f, 10.0f}, {0.0f, 0.0f, -2.0f}};
    EXPECT_NE(cache.pick(doc, nudged).face, 4242);
    EXPECT_EQ(cache.generation, 1u);
    const std::function<void()> changes[] = {
        [&] { doc.set_tag_visible(tag, false); },
        [&] { doc.set_tag_visible(tag, true); },
        [&] {
            doc.translate_node(group, {0.0f, 0.0f, 0.5f});
        },
        [&] {
            doc.model_mesh().add_curve({{0, 0, 0}, {1, 1, 1}}, false);
        },
        [&] {
            group->mesh.add_guide({0, 0, 0}, {0, 1, 0}, 1);
        },
        [&] { add_square(doc.model_mesh(), 0.25f, 0.5f); },
        [&] { doc.set_node_visible(group, false); },
    };
    std::uint64_t generation = cache.generation;
    std::uint64_t hash = pick_state_hash(doc, nullptr);
    for (const auto& change : changes) {
        change();
        const std::uint64_t moved = pick_state_hash(doc, nullptr);
        EXPECT_NE(moved, hash);
        hash = moved;
        cache.last_hit.face = 4242;
        EXPECT_NE(cache.pick(doc, kDown).face, 4242);
        EXPECT_EQ(cache.generation, ++generation);
        expect_same(cache.pick(doc, kDown), pick_document_face(doc, kDown));
    }
    // Hidden group: the root's face is what remains under the ray.
    EXPECT_TRUE(cache.pick(doc, kDown).in_root);
    cache.refresh(doc);
    EXPECT_EQ(cache.generation, generation);
}

// A section's cut set on the cache, or handed to the uncached pick: a hit on what it takes
// away is passed over and the ray goes on to what lies behind, in the model's mesh and inside
// a turned, scaled group alike (the cut is carried into each node's frame); a hit on the kept
// side stays; both picks find the same; a changed cut forgets the remembered hit; no cut
// picks as before.
TEST(ScenePickCache, PassesOverWhatASectionCutsAway) {
    Document doc;
    add_square(doc.model_mesh(), 0.0f);  // z = 0
    SceneNode* group = doc.create_group(doc.root(), "G");
    add_square(group->mesh, 0.0f, 2.0f);
    // The group's square stands at z = 2 (scaled by a half, so it spans 0..1 again).
    group->transform = Mat4::translation({0, 0, 2}) * Mat4::scale({0.5f, 0.5f, 0.5f});
    ScenePickCache cache;
    const DocumentFaceHit plain = cache.pick(doc, kDown);
    ASSERT_TRUE(plain.found);
    EXPECT_EQ(plain.node, group);
    struct Case {
        const char* name;
        CutAwayPlane cut;
        bool in_root;  // the hit is the model's square, else the group's
        bool found;
    };
    const Case cases[] = {
        {"above z = 1 cut away", {{0, 0, 1}, {0, 0, 1}}, true, true},
        {"the normal not of unit length", {{0, 0, 1}, {0, 0, 3}}, true, true},
        {"below z = 1 cut away", {{0, 0, 1}, {0, 0, -1}}, false, true},
        {"everything above z = -1 cut away", {{0, 0, -1}, {0, 0, 1}}, false, false},
        {"a cut beside the squares", {{5, 0, 0}, {1, 0, 0}}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cache.set_cut(&c.cut);
        const DocumentFaceHit hit = cache.pick(doc, kDown);
        expect_same(pick_document_face(doc, kDown, nullptr, &c.cut), hit);
        EXPECT_EQ(hit.found, c.found);
        if (!c.found) continue;
        EXPECT_EQ(hit.in_root, c.in_root);
        EXPECT_FALSE(c.cut.cuts_away(hit.point));
    }
    cache.set_cut(nullptr);
    expect_same(cache.pick(doc, kDown), plain);
    expect_same(pick_document_face(doc, kDown, nullptr, nullptr), plain);
    // The same cut again keeps the remembered hit; another one forgets it.
    const CutAwayPlane away{{0, 0, 1}, {0, 0, 1}};
    cache.set_cut(&away);
    cache.pick(doc, kDown);
    cache.last_hit.face = 4242;
    cache.set_cut(&away);
    EXPECT_EQ(cache.pick(doc, kDown).face, 4242);
    const CutAwayPlane other{{0, 0, 1.5f}, {0, 0, 1}};
    cache.set_cut(&other);
    EXPECT_NE(cache.pick(doc, kDown).face, 4242);
}

// The cut carried into a frame takes away the same points there as in the world.
TEST(CutAwayPlane, InAFrameCutsTheSamePoints) {
    const Mat4 world =
        Mat4::translation({3, -2, 1}) * Mat4::rotation_z(0.7f) * Mat4::scale({2, 0.5f, 4});
    const CutAwayPlane cut{{1, 2, 3}, {0.3f, -0.4f, 2.0f}};
    const CutAwayPlane local = cut.in_frame(world);
    for (Vec3 p : {Vec3{0, 0, 0}, Vec3{1, 1, 1}, Vec3{-2, 5, 0.5f}, Vec3{0.4f, 0.2f, 0.3f}}) {
        const Vec3 w = world.transform_point(p);
        EXPECT_NEAR(dot(p - local.point, local.normal), dot(w - cut.point, cut.normal), 1e-4f);
    }
    EXPECT_TRUE(cut.cuts_away(cut.point + cut.normal));
    EXPECT_FALSE(cut.cuts_away(cut.point));
}

TEST(ScenePickCache, HashCombineAndCandidates) {
    EXPECT_EQ(hash_combine(0, 0), 0x9e3779b97f4a7c15ull);
    const std::uint64_t h = 0xcbf29ce484222325ull;
    EXPECT_EQ(hash_combine(h, 5), h ^ (5 + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2)));
    Document doc;
    for (int i = 0; i < 20; ++i) {
        SceneNode* g = doc.create_group(doc.root(), "g");
        add_square(g->mesh, 0.0f);
        doc.set_node_translation(g, {float(i) * 3.0f, 0.0f, 0.0f});
    }
    ScenePickCache cache;
    cache.refresh(doc);
    std::vector<PickCandidate> out;
    cache.collect_ray_candidates({30.5f, 0.5f, 5.0f}, {0, 0, -1}, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].item, 10u);
    EXPECT_NEAR(out[0].entry, 5.0f, 2e-3f);  // the boxes are padded
    const DocumentFaceHit hit = cache.pick(doc, Ray{{30.5f, 0.5f, 5.0f}, {0, 0, -1}});
    EXPECT_EQ(hit.node, doc.root()->children[10].get());
}

// Guide picking with a camera looking along +y from y = -10 at an 800 x 600 viewport.
struct GuideView {
    Camera camera;
    ScreenProjection projection;
    GuideView() {
        camera.eye = {0, -10, 0};
        camera.target = {0, 0, 0};
        camera.fov = 60.0f;
        projection = make_screen_projection(camera, 800, 600);
    }
    std::pair<float, float> pixel(Vec3 p) const {
        float x = 0, y = 0, depth = 0;
        EXPECT_TRUE(projection.project(p, x, y, depth));
        return {x, y};
    }
    bool pick(const std::vector<Guide>& guides, std::pair<float, float> cursor, GuideScreenHit& out,
              const std::function<bool(Vec3)>& filter = nullptr) const {
        return pick_guide(guides, Mat4{}, camera, 800, 600, cursor.first, cursor.second, 10.0f,
                          filter, out);
    }
};

TEST(GuidePick, PointsWinOverLines) {
    GuideView view;
    const std::vector<Guide> guides = {Guide{{-1, 0, 0}, {1, 0, 0}, 0}};
    const auto end = view.pixel({1, 0, 0});
    GuideScreenHit hit;
    // 3 pixels from the end point, 1 pixel from the line.
    ASSERT_TRUE(view.pick(guides, {end.first - std::sqrt(8.0f), end.second + 1.0f}, hit));
    EXPECT_EQ(hit.part, 2);
    EXPECT_EQ(hit.guide, 0u);
    EXPECT_NEAR(hit.pixel_distance, 3.0f, 1e-3f);
    EXPECT_NEAR(hit.depth, 10.0f, 1e-4f);
    // Well away from the points: the line.
    const auto on_line = view.pixel({0.5f, 0, 0});
    ASSERT_TRUE(view.pick(guides, {on_line.first, on_line.second + 2.0f}, hit));
    EXPECT_EQ(hit.part, 0);
    EXPECT_NEAR(hit.point.x, 0.5f, 0.01f);
    EXPECT_NEAR(hit.pixel_distance, 2.0f, 1e-2f);
    // The midpoint, and a filter that refuses points leaves the line.
    const auto mid = view.pixel({0, 0, 0});
    ASSERT_TRUE(view.pick(guides, mid, hit));
    EXPECT_EQ(hit.part, 3);
    const std::pair<float, float> beside{mid.first + 3.0f, mid.second};
    ASSERT_TRUE(view.pick(guides, beside, hit, [](Vec3 p) { return std::fabs(p.x) > 1e-3f; }));
    EXPECT_EQ(hit.part, 0);
    // Too far from everything.
    hit.guide = 99;
    EXPECT_FALSE(view.pick(guides, {mid.first, mid.second + 40.0f}, hit));
    EXPECT_EQ(hit.guide, 99u);
}

TEST(GuidePick, EndOnEndlessCapAndEmptyInputs) {
    GuideView view;
    GuideScreenHit hit;
    const auto centre = std::pair{399.5f, 299.5f};
    // Seen exactly end-on: still picked by its first point.
    ASSERT_TRUE(view.pick({Guide{{0, -5, 0}, {0, 5, 0}, 0}}, centre, hit));
    EXPECT_EQ(hit.part, 1);
    // An endless guide has only its line.
    const std::vector<Guide> endless = {Guide{{-1, 0, 0}, {1, 0, 0}, 1}};
    ASSERT_TRUE(view.pick(endless, view.pixel({1, 0, 0}), hit));
    EXPECT_EQ(hit.part, 0);
    // The 5001st guide is never tested.
    std::vector<Guide> many(5000, Guide{{100, 0, 50}, {101, 0, 50}, 0});
    many.push_back(Guide{{-1, 0, 0}, {1, 0, 0}, 0});
    EXPECT_FALSE(view.pick(many, view.pixel({0, 0, 0}), hit));
    many[4999] = many[5000];
    EXPECT_TRUE(view.pick(many, view.pixel({0, 0, 0}), hit));
    EXPECT_EQ(hit.guide, 4999u);
    EXPECT_FALSE(view.pick({}, centre, hit));
    EXPECT_FALSE(pick_guide(endless, Mat4{}, view.camera, 0, 600, 1, 1, 10, nullptr, hit));
    // The mesh's world transform moves the guides.
    const Mat4 up = Mat4::translation({0, 0, 1});
    ASSERT_TRUE(pick_guide({Guide{{-1, 0, -1}, {1, 0, -1}, 0}}, up, view.camera, 800, 600,
                           view.pixel({0, 0, 0}).first, view.pixel({0, 0, 0}).second, 10.0f,
                           nullptr, hit));
    EXPECT_EQ(hit.part, 3);
}

}  // namespace
}  // namespace zelkor
