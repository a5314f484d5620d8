// The boxes a grip-box deformation starts from (a single node in its own frame, several in
// the world, faces and curves of one mesh), the targets collected below a node, and the
// refresh of every face normal.
#include "core/document/kelvo_targets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/document/document.h"
#include "support/box_mesh.h"

namespace zelkor {
namespace {

// Checks what a grip-box deformation needs before it starts. scaling_box() gives a box and the
// frame it is measured in, and collect_kelvo_targets() walks down from a node and records, for
// nodes with geometry, the matrices into and out of the box's frame. On a single mesh,
// faces_and_curves_bounds() boxes chosen parts and update_all_face_normals() recomputes the
// normals. The document tests build nodes with this helper; the pointer it returns belongs to the
// document and must not outlive it.
SceneNode* box_group(Document& doc, SceneNode* parent, Vec3 lo, Vec3 hi) {
    SceneNode* g = doc.create_group(parent, "group");
    test::add_box(g->mesh, lo, hi);
    return g;
}

// Allows 1e-5 for the rounding of transformed corners, and compares one coordinate at a time so
// that a failure names the one that is off.
void expect_box(const Aabb& got, const Aabb& want) {
    EXPECT_NEAR(got.min.x, want.min.x, 1e-5f);
    EXPECT_NEAR(got.min.y, want.min.y, 1e-5f);
    EXPECT_NEAR(got.min.z, want.min.z, 1e-5f);
    EXPECT_NEAR(got.max.x, want.max.x, 1e-5f);
    EXPECT_NEAR(got.max.y, want.max.y, 1e-5f);
    EXPECT_NEAR(got.max.z, want.max.z, 1e-5f);
}

TEST(KelvoScalingBox, OneNodeInItsOwnFrameSeveralInTheWorld) {
    Document doc;
    SceneNode* a = box_group(doc, doc.root(), {0, 0, 0}, {1, 0.5f, 0.3f});
    a->transform = Mat4::translation({10, 0, 0}) * Mat4::scale({2, 2, 2});
    SceneNode* b = box_group(doc, doc.root(), {0, 0, 0}, {1, 1, 1});
    b->transform = Mat4::translation({0, 5, 0});

    Aabb box;
    Mat4 frame;
    bool own = false;
    // The null entry is skipped before nodes are counted, so this is still a single node, boxed in
    // its own coordinates with its transform as the frame.
    ASSERT_TRUE(doc.scaling_box({nullptr, a}, box, frame, own));
    EXPECT_TRUE(own);
    expect_box(box, {{0, 0, 0}, {1, 0.5f, 0.3f}});
    EXPECT_EQ(frame, a->transform);

    ASSERT_TRUE(doc.scaling_box({a, nullptr, b}, box, frame, own));
    EXPECT_FALSE(own);
    EXPECT_EQ(frame, Mat4{});
    // The first box is doubled and moved by 10 in x, so it reaches x 12, y 1 and z 0.6. The second
    // spans x 0 to 1, y 5 to 6 and z 0 to 1. Together they run from the origin to {12, 6, 1}.
    expect_box(box, {{0, 0, 0}, {12, 6, 1}});
}

// On a refusal the box, the frame and the flag keep the caller's values, so a previous result is
// not half overwritten.
TEST(KelvoScalingBox, RefusalsLeaveTheOutputsAlone) {
    Document doc;
    SceneNode* empty = doc.create_group(doc.root(), "empty");
    SceneNode* broken = box_group(doc, doc.root(), {0, 0, 0}, {1, 1, 1});
    broken->mesh.touch(kDirtyVertices);
    // One infinite coordinate is enough to make the whole box unusable.
    broken->mesh.vertices().write(7).x = std::numeric_limits<float>::infinity();
    SceneNode stray;  // not in the document
    struct Case {
        const char* what;
        std::vector<SceneNode*> nodes;
    };
    const Case cases[] = {
        {"no nodes", {}},
        {"null entries only", {nullptr, nullptr}},
        {"a node without geometry", {empty}},
        {"a node not in the tree", {&stray}},
        {"a box that is not finite", {broken}},
        {"the root", {doc.root()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Values that no case would produce, so that a write to an output shows up even when the
        // call returns false.
        const Aabb marker{{7, 7, 7}, {8, 8, 8}};
        Aabb box = marker;
        Mat4 frame = Mat4::translation({3, 3, 3});
        bool own = true;
        EXPECT_FALSE(doc.scaling_box(c.nodes, box, frame, own));
        EXPECT_EQ(box, marker);
        EXPECT_EQ(frame, Mat4::translation({3, 3, 3}));
        EXPECT_TRUE(own);
    }
}

// The walk starts at a node with geometry, passes through one without and reaches two instances.
// Parents come before children, and a branch is finished before its next sibling, so the instance
// below the bare group comes before "s".
TEST(KelvoTargets, PreOrderWithMatricesAndTheInstancesToMakeUnique) {
    Document doc;
    ComponentDefinition shared;
    shared.id = "shared";
    test::add_box(shared.mesh, {0, 0, 0}, {1, 1, 1});
    doc.add_definition(shared);
    ComponentDefinition single;
    single.id = "single";
    test::add_box(single.mesh, {0, 0, 0}, {1, 1, 1});
    doc.add_definition(single);

    SceneNode* top = box_group(doc, doc.root(), {0, 0, 0}, {1, 1, 1});
    SceneNode* bare =
        doc.create_group(top, "bare");  // no geometry: no target, children still walked
    bare->transform = Mat4::translation({1, 0, 0});
    SceneNode* a = doc.create_instance(bare, "shared", "a", Mat4::translation({0, 2, 0}), false);
    SceneNode* s = doc.create_instance(top, "single", "s", Mat4::translation({0, 0, 3}), false);
    // Lies outside the walked branch but counts as the second instance of "shared", so the count
    // has to cover the whole document.
    doc.create_instance(doc.root(), "shared", "elsewhere", Mat4{}, false);

    std::vector<KelvoNodeTarget> out;
    const Mat4 m = Mat4::scale({2, 2, 2});
    doc.collect_kelvo_targets(top, m, false, out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].node, top);
    EXPECT_EQ(out[0].to_box, m);
    EXPECT_EQ(out[0].from_box, m.inverse());
    EXPECT_FALSE(out[0].make_unique);
    EXPECT_EQ(out[1].node, a);
    // Matrices multiply from parent to child. The instance's origin is moved by {1, 0, 0} and {0,
    // 2, 0} and then doubled, so it lands at {2, 4, 0}.
    EXPECT_EQ(out[1].to_box, m * bare->transform * a->transform);
    EXPECT_TRUE(out[1].make_unique);  // "shared" has two instances
    EXPECT_EQ(out[2].node, s);
    EXPECT_FALSE(out[2].make_unique);  // "single" has one

    // Near the identity the inverse is the identity itself; the listed node's own flag
    // decides whether it is made unique.
    out.clear();
    Mat4 almost;
    almost.m[12] = 5e-8f;
    doc.collect_kelvo_targets(a, almost, true, out);
    ASSERT_EQ(out.size(), 1u);
    // The starting matrix already stands for the listed node: its own shift of 2 in y is not
    // applied again, or this could not be the identity.
    EXPECT_EQ(out[0].from_box, Mat4{});
    EXPECT_TRUE(out[0].make_unique);
    out.clear();
    doc.collect_kelvo_targets(a, Mat4{}, false, out);
    ASSERT_EQ(out.size(), 1u);
    // The definition still has two instances, but for the listed node the caller's answer replaces
    // the count.
    EXPECT_FALSE(out[0].make_unique);
    out.clear();
    doc.collect_kelvo_targets(nullptr, Mat4{}, true, out);
    EXPECT_TRUE(out.empty());
}

TEST(KelvoMeshBounds, FacesWidenedByLiveCurves) {
    Mesh m;
    const std::vector<std::uint32_t> faces = test::add_box(m, {0, 0, 0}, {1, 1, 1});
    const std::uint64_t curve = m.add_curve({{-2, 0, 0}, {0, 0, 5}}, false);
    // Erased again straight away. Were it still counted, its point would stretch the box out to
    // 100.
    const std::uint64_t dead = m.add_curve({{100, 100, 100}}, false);
    m.erase_curve(dead);
    struct Case {
        const char* what;
        std::vector<std::uint32_t> faces;
        std::vector<std::uint64_t> curves;
        bool ok;
        Aabb box;
    };
    // Face 0 is the flat bottom at z 0. The curve widens it to x -2 and z 5, which gives {-2, 0,
    // 0} to {1, 1, 5}. Erased and unknown ids are skipped, and the call fails only when nothing
    // live is left.
    const Case cases[] = {
        {"faces", {faces[0]}, {}, true, {{0, 0, 0}, {1, 1, 0}}},
        {"faces and a curve", {faces[0]}, {curve}, true, {{-2, 0, 0}, {1, 1, 5}}},
        {"a curve", {}, {curve, dead, 999}, true, {{-2, 0, 0}, {0, 0, 5}}},
        {"dead and absent ids", {9999}, {dead, 999}, false, {}},
        {"nothing", {}, {}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Aabb marker{{7, 7, 7}, {8, 8, 8}};
        Aabb box = marker;
        EXPECT_EQ(m.faces_and_curves_bounds(c.faces, c.curves, box), c.ok);
        EXPECT_EQ(box, c.ok ? c.box : marker);
    }
}

TEST(KelvoMeshNormals, EveryAliveFaceIsRefreshed) {
    Mesh m;
    const std::vector<std::uint32_t> faces = test::add_box(m, {0, 0, 0}, {1, 1, 1});
    // Erased before the normals are zeroed, so that a zero left on this face afterwards shows that
    // the refresh passed it over.
    m.erase_face(faces[5]);
    m.touch(kDirtyFaces);
    for (std::uint32_t f : faces) m.faces().write(f).normal = {0, 0, 0};
    m.update_all_face_normals();
    // The normals point out of the box: face 0 lies at the bottom and looks down, face 1 looks up
    // and face 4 looks towards negative x.
    EXPECT_EQ(m.faces()[faces[0]].normal, (Vec3{0, 0, -1}));
    EXPECT_EQ(m.faces()[faces[1]].normal, (Vec3{0, 0, 1}));
    EXPECT_EQ(m.faces()[faces[4]].normal, (Vec3{-1, 0, 0}));
    EXPECT_EQ(m.faces()[faces[5]].normal, (Vec3{0, 0, 0}));  // dead: left alone
}

}  // namespace
}  // namespace zelkor
