#include "generators/selection_kit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/document/document.h"
#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

// A closed prism over a counter-clockwise base ring: bottom (facing down), top (facing up),
// then one side per base edge, all linked. Returns the id of the bottom face.
std::uint32_t add_prism(Mesh& m, const std::vector<Vec3>& base, float height) {
    const std::uint32_t n = std::uint32_t(base.size());
    std::vector<std::uint32_t> lo, hi;
    for (const Vec3& p : base) lo.push_back(m.add_vertex(p));
    for (const Vec3& p : base) hi.push_back(m.add_vertex(p + Vec3{0, 0, height}));
    std::vector<std::uint32_t> bottom(lo.rbegin(), lo.rend());
    const std::uint32_t first = *m.add_ngon(bottom);
    m.add_ngon(hi);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t j = (i + 1) % n;
        m.add_quad(lo[i], lo[j], hi[j], hi[i]);
    }
    m.link_shared_edges();
    return first;
}

std::vector<Vec3> kit_rect(float x0, float y0, float w, float d, float z = 0) {
    return {{x0, y0, z}, {x0 + w, y0, z}, {x0 + w, y0 + d, z}, {x0, y0 + d, z}};
}

std::vector<Vec3> polygon(int sides, float radius) {
    std::vector<Vec3> out;
    for (int i = 0; i < sides; ++i) {
        const double a = 2.0 * M_PI * i / sides;
        out.push_back({float(radius * std::cos(a)), float(radius * std::sin(a)), 0});
    }
    return out;
}

// Faces of a unit cube at the origin: 0 bottom, 1 top, 2..5 sides.
Mesh kit_cube() {
    Mesh m;
    add_prism(m, kit_rect(0, 0, 1, 1), 1);
    return m;
}

TEST(SelectionKit, RuleLabelsAndOutOfRange) {
    EXPECT_EQ(st_rule_label(StRule::connected_coplanar), "Select Connected Coplanar Faces");
    EXPECT_EQ(st_rule_label(StRule::same_layer), "All on Selected Layers");
    EXPECT_EQ(st_rule_label(StRule::connected_by_area), "Connected Faces by Area");
    EXPECT_EQ(st_rule_label(StRule(12)), "");
    EXPECT_EQ(st_rule_label(StRule(-1)), "");
    Mesh m = kit_cube();
    EXPECT_EQ(st_select_faces(m, {1}, StRule(12), 15), (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(st_select_faces(m, {1}, StRule(-1), 15), (std::vector<std::uint32_t>{1}));
}

TEST(SelectionKit, CubeTopAgainstEachNormalRule) {
    // A second, separate cube above the first and a hidden flat face: whole-mesh rules reach
    // them, connected rules do not.
    Mesh m = kit_cube();
    add_prism(m, kit_rect(5, 0, 1, 1, 0), 1);  // faces 6..11
    const std::uint32_t hidden = *m.add_ngon({m.add_vertex({9, 0, 0}), m.add_vertex({10, 0, 0}),
                                              m.add_vertex({10, 1, 0})});
    m.hide_face(hidden);
    struct Case {
        StRule rule;
        std::vector<std::uint32_t> want;
    } cases[] = {
        {StRule::connected_parallel, {1}},
        {StRule::connected_perpendicular, {1, 2, 3, 4, 5}},
        {StRule::parallel, {0, 1, 6, 7}},
        {StRule::same_direction, {1, 7}},
        {StRule::perpendicular, {1, 2, 3, 4, 5, 8, 9, 10, 11}},
        {StRule::connected_coplanar, {1}},
        {StRule::connected_material, {0, 1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(st_select_faces(m, {1}, c.rule, 15), c.want) << st_rule_label(c.rule);
    }
}

TEST(SelectionKit, HiddenFacesAreLeftToTheConnectedRules) {
    Mesh m = kit_cube();
    m.hide_face(0);
    EXPECT_EQ(st_select_faces(m, {1}, StRule::parallel, 15), (std::vector<std::uint32_t>{1}));
    // Two coplanar halves, one hidden: the connected rule takes it, the whole-mesh one not.
    Mesh split;
    const auto a = split.add_vertex({0, 0, 0}), b = split.add_vertex({1, 0, 0}),
               c = split.add_vertex({2, 0, 0}), d = split.add_vertex({2, 1, 0}),
               e = split.add_vertex({1, 1, 0}), f = split.add_vertex({0, 1, 0});
    split.add_quad(a, b, e, f);
    split.add_quad(b, c, d, e);
    split.link_shared_edges();
    split.hide_face(1);
    EXPECT_EQ(st_select_faces(split, {0}, StRule::connected_parallel, 15),
              (std::vector<std::uint32_t>{0, 1}));
    EXPECT_EQ(st_select_faces(split, {0}, StRule::parallel, 15), (std::vector<std::uint32_t>{0}));
}

TEST(SelectionKit, MaterialAndLayerRules) {
    Mesh m = kit_cube();
    add_prism(m, kit_rect(5, 0, 1, 1), 1);
    for (std::uint32_t f : {1u, 2u, 7u}) m.set_face_layer(f, 3);
    m.set_face_material(2, 4);
    m.set_face_material(3, 4);
    EXPECT_EQ(st_select_faces(m, {1}, StRule::connected_layer, 15), (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(st_select_faces(m, {1}, StRule::same_layer, 15), (std::vector<std::uint32_t>{1, 2, 7}));
    EXPECT_EQ(st_select_faces(m, {2}, StRule::connected_material, 15),
              (std::vector<std::uint32_t>{2, 3}));
}

TEST(SelectionKit, AreaRulesUseARelativeTolerance) {
    // Seed of area 2; others 1.999, 2.0015 and 1.997 (taken, taken, not).
    Mesh m;
    const float widths[] = {2.0f, 1.999f, 2.0015f, 1.997f};
    float x = 0;
    for (float w : widths) {
        add_prism(m, kit_rect(x, 0, w, 1), 0.5f);  // bottom of each prism has area w
        x += 3;
    }
    const auto got = st_select_faces(m, {0}, StRule::same_area, 15);
    // Bottoms and tops of the first three prisms (ids 6 per prism: bottom 0, top 1).
    EXPECT_EQ(got, (std::vector<std::uint32_t>{0, 1, 6, 7, 12, 13}));
    // A zero seed area takes only faces within 1e-12 of it.
    Mesh flat;
    const auto v0 = flat.add_vertex({0, 0, 0}), v1 = flat.add_vertex({1, 0, 0}),
               v2 = flat.add_vertex({2, 0, 0});
    flat.add_triangle(v0, v1, v2);
    add_prism(flat, kit_rect(5, 0, 1, 1), 1);
    EXPECT_EQ(st_select_faces(flat, {0}, StRule::same_area, 15), (std::vector<std::uint32_t>{0}));
    // Connected by area: the unit cube's faces are all of area 1.
    Mesh c = kit_cube();
    EXPECT_EQ(st_select_faces(c, {3}, StRule::connected_by_area, 15).size(), 6u);
}

TEST(SelectionKit, AngleChainFollowsACylinderSide) {
    Mesh m;
    add_prism(m, polygon(24, 1.0f), 2.0f);  // 0 bottom, 1 top, 2..25 sides
    struct Case {
        float angle;
        std::size_t count;
    } cases[] = {{16.0f, 24}, {14.0f, 1}, {-5.0f, 1}, {NAN, 1}, {100.0f, 26}, {1000.0f, 24}};
    for (const Case& c : cases) {
        const auto got = st_select_faces(m, {5}, StRule::connected_by_angle, c.angle);
        EXPECT_EQ(got.size(), c.count) << c.angle;
        if (c.count == 24) {
            EXPECT_EQ(got.front(), 2u);
        }
    }
}

TEST(SelectionKit, SeedsAreFilteredAndAlwaysKept) {
    Mesh m = kit_cube();
    m.faces().write(4).alive = 0;
    // Dead, out-of-range and repeated seeds: only live ones count, each once.
    EXPECT_TRUE(st_select_faces(m, {4, 99, 0xFFFFFFFFu}, StRule::parallel, 15).empty());
    EXPECT_EQ(st_select_faces(m, {1, 1, 99}, StRule::connected_parallel, 15),
              (std::vector<std::uint32_t>{1}));
    // A hidden seed is still part of the result of a whole-mesh rule.
    m.hide_face(1);
    EXPECT_EQ(st_select_faces(m, {1}, StRule::same_direction, 15), (std::vector<std::uint32_t>{1}));
}

TEST(SelectionKit, WholeMeshRulesMatchAPlainScan) {
    // Many seeds with scattered normals and areas against a mesh of scattered faces: the
    // bucketed answer equals the faces-times-seeds scan.
    Mesh m;
    std::uint32_t state = 12345;
    auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return float(state >> 8) / float(1u << 24);
    };
    for (int i = 0; i < 400; ++i) {
        const Vec3 o{next() * 10, next() * 10, next() * 10};
        // Every third face is vertical with a normal along x or y, so ties of parallel and
        // perpendicular normals occur; the rest point anywhere.
        Vec3 a{next() - 0.5f, next() - 0.5f, next() - 0.5f};
        if (i % 3 == 0) a = i % 2 == 0 ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
        const Vec3 b = i % 3 == 0 ? Vec3{0, 0, 1} : Vec3{next() - 0.5f, next() - 0.5f, next() - 0.5f};
        m.add_triangle(m.add_vertex(o), m.add_vertex(o + a), m.add_vertex(o + b));
    }
    std::vector<std::uint32_t> seeds;
    for (std::uint32_t s = 0; s < 400; s += 7) seeds.push_back(s);
    for (StRule rule : {StRule::parallel, StRule::perpendicular, StRule::same_direction,
                        StRule::same_area}) {
        std::vector<std::uint32_t> want;
        for (std::uint32_t f = 0; f < m.faces().size(); ++f) {
            const Vec3 n = m.faces()[f].normal;
            for (std::uint32_t s : seeds) {
                const Vec3 sn = m.faces()[s].normal;
                const float d = dot(n, sn);
                const float as = m.face_area(s);
                bool hit = false;
                switch (rule) {
                case StRule::parallel: hit = std::fabs(d) >= 0.9999f; break;
                case StRule::perpendicular: hit = std::fabs(d) <= 0.001f; break;
                case StRule::same_direction: hit = d >= 0.9999f; break;
                default:
                    hit = std::fabs(double(m.face_area(f)) - as) <= std::max(double(as), 1e-9) * 0.001;
                }
                if (hit) {
                    want.push_back(f);
                    break;
                }
            }
        }
        want.insert(want.end(), seeds.begin(), seeds.end());  // seeds always belong
        std::sort(want.begin(), want.end());
        want.erase(std::unique(want.begin(), want.end()), want.end());
        EXPECT_EQ(st_select_faces(m, seeds, rule, 15), want) << st_rule_label(rule);
    }
}

TEST(SelectionKit, OppositeFaceOfABoard) {
    Mesh m;
    add_prism(m, kit_rect(0, 0, 1, 0.5f), 0.02f);  // 0 bottom, 1 top
    // A face at the top's height facing down: not behind the top, never taken.
    const auto a = m.add_vertex({3, 0, 0.02f}), b = m.add_vertex({3, 1, 0.02f}),
               c = m.add_vertex({4, 0, 0.02f});
    m.add_triangle(a, b, c);
    EXPECT_EQ(st_opposite_face(m, 1), std::optional<std::uint32_t>(0));
    EXPECT_EQ(st_opposite_face(m, 0), std::optional<std::uint32_t>(1));
    EXPECT_EQ(st_opposite_face(m, 2), std::optional<std::uint32_t>(4));
    m.hide_face(0);
    EXPECT_EQ(st_opposite_face(m, 1), std::nullopt);
    EXPECT_EQ(st_opposite_face(m, 77), std::nullopt);
}

class InstanceQueries : public ::testing::Test {
  protected:
    // root: d1 (tag 2), d2 (tag 2, def E), group g { d3 (tag 2), d4 (tag 1) }, e (empty def)
    void SetUp() override {
        root = doc.root();
        d1 = doc.create_instance(root, "D", "d1", Mat4(), false);
        d2 = doc.create_instance(root, "E", "d2", Mat4(), false);
        g = doc.create_group(root, "g");
        d3 = doc.create_instance(g, "D", "d3", Mat4(), false);
        d4 = doc.create_instance(g, "D", "d4", Mat4(), false);
        e1 = doc.create_instance(root, "", "e1", Mat4(), false);
        e2 = doc.create_instance(g, "", "e2", Mat4(), false);
        for (SceneNode* n : {d1, d2, d3, e1, e2}) n->tag = 2;
        d4->tag = 1;
    }
    Document doc;
    SceneNode *root, *d1, *d2, *g, *d3, *d4, *e1, *e2;
};

TEST_F(InstanceQueries, InstancesOfTheSelectedDefinitions) {
    EXPECT_EQ(st_instances_of(doc, {d3}), (std::vector<SceneNode*>{d3, d1, d4}));
    // A group contributes itself only; null and foreign nodes are skipped.
    SceneNode foreign;
    EXPECT_EQ(st_instances_of(doc, {g, nullptr, &foreign, g}), (std::vector<SceneNode*>{g}));
    // An empty definition name matches nothing beyond the node itself.
    EXPECT_EQ(st_instances_of(doc, {e1}), (std::vector<SceneNode*>{e1}));
}

TEST_F(InstanceQueries, InstancesWhereByScopeNameAndTag) {
    struct Case {
        const char* what;
        std::vector<SceneNode*> selected;
        bool level, name, tag;
        std::vector<SceneNode*> want;
    } cases[] = {
        {"active components", {}, true, false, false, {d1, d2, e1}},
        {"active from same layer", {d3}, true, true, true, {d3, d1}},
        {"all from same layer", {d3}, false, true, true, {d3, d1}},
        {"all from same layer, tag 1", {d4}, false, true, true, {d4}},
        {"empty names", {e1}, false, true, true, {e1, e2}},
        {"group only", {g}, false, true, true, {g}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(st_instances_where(doc, nullptr, c.selected, c.level, c.name, c.tag), c.want)
            << c.what;
    }
    d1->tag = 5;
    EXPECT_EQ(st_instances_where(doc, nullptr, {d3}, false, true, true),
              (std::vector<SceneNode*>{d3}));
    EXPECT_EQ(st_instances_where(doc, g, {}, true, false, false),
              (std::vector<SceneNode*>{d3, d4, e2}));
}

TEST(SelectionKitTrees, DeepTreesAreWalkedWithoutRecursion) {
    Document doc;
    SceneNode* parent = doc.root();
    SceneNode* first = nullptr;
    for (int i = 0; i < 100000; ++i) {
        parent = doc.create_instance(parent, "D", "n", Mat4(), false);
        if (first == nullptr) first = parent;
    }
    EXPECT_EQ(st_instances_of(doc, {first}).size(), 100000u);
    EXPECT_EQ(st_instances_where(doc, nullptr, {}, false, false, false).size(), 100000u);
}

}  // namespace
}  // namespace zelkor
