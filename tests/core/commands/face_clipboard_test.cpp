// Face clipboard: shared vertices once in order of first use, face
// attributes, skipped ids and the empty result.
#include "core/commands/face_clipboard.h"

#include <gtest/gtest.h>

namespace zelkor {
namespace {

TEST(FaceClipboard, SharedVerticesOnceInFirstUseOrder) {
    Mesh mesh;
    const auto a = mesh.add_vertex({0, 0, 0});
    const auto b = mesh.add_vertex({2, 0, 0});
    const auto c = mesh.add_vertex({2, 2, 0});
    const auto d = mesh.add_vertex({0, 2, 0});
    const auto f0 = *mesh.add_triangle(a, b, c);
    const auto f1 = *mesh.add_triangle(a, c, d);
    mesh.set_face_material(f1, 3);
    mesh.set_face_layer(f1, 2);
    mesh.hide_face(f1);
    // f1 is asked for first, so its corners a, c, d become points 0, 1, 2. f0 then adds only b, as
    // point 3, and its corners a, b, c read 0, 3, 1. Id 99 has no face and takes no place in the
    // result.
    const FaceClipboard clip = build_face_clipboard(mesh, {f1, 99, f0});
    ASSERT_EQ(clip.faces.size(), 2u);
    ASSERT_EQ(clip.points.size(), 4u);
    EXPECT_EQ(clip.points[0], (Vec3{0, 0, 0}));
    EXPECT_EQ(clip.points[1], (Vec3{2, 2, 0}));
    EXPECT_EQ(clip.points[2], (Vec3{0, 2, 0}));
    EXPECT_EQ(clip.points[3], (Vec3{2, 0, 0}));
    EXPECT_EQ(clip.faces[0].indices, (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(clip.faces[1].indices, (std::vector<std::uint32_t>{0, 3, 1}));
    // Entry 0 is f1, the face with the attributes set above. It is hidden, and is copied all the
    // same with its flag at 0.
    EXPECT_EQ(clip.faces[0].material, 3);
    EXPECT_EQ(clip.faces[0].layer, 2);
    EXPECT_EQ(clip.faces[0].visible, 0);
    // Over the four points x is 0, 2, 0, 2 and y is 0, 2, 2, 0, so both average to 1.
    EXPECT_EQ(clip.centroid, (Vec3{1, 1, 0}));
}

TEST(FaceClipboard, NothingCopiedGivesEmptyClipboard) {
    Mesh mesh;
    const auto a = mesh.add_vertex({1, 1, 1});
    const auto b = mesh.add_vertex({2, 1, 1});
    const auto c = mesh.add_vertex({1, 2, 1});
    const auto f = *mesh.add_triangle(a, b, c);
    mesh.faces().write(f).alive = 0;
    // The second list names a dead face and an id past the end. Both lists leave no points to
    // average, and the centroid must then be the zero vector.
    for (const auto& ids : {std::vector<std::uint32_t>{}, std::vector<std::uint32_t>{f, 7}}) {
        const FaceClipboard clip = build_face_clipboard(mesh, ids);
        EXPECT_TRUE(clip.faces.empty());
        EXPECT_TRUE(clip.points.empty());
        EXPECT_EQ(clip.centroid, Vec3{});
    }
}

}  // namespace
}  // namespace zelkor
