// Finding board sides, the far-side check, re-ringing (winding, welding, stray edges) and the
// solid check on closed, flipped and open shells.
#include "generators/board_faces.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/mesh/mesh.h"
#include "generators/joinery.h"
#include "generators/joinery_fixtures.h"

namespace zelkor {
namespace {

// A unit cube of six quads welded at its corners, wound outward; face `flip` (when below 6)
// wound inward instead, and face `skip` left out.
Mesh board_cube(int flip = 6, int skip = 6) {
    Mesh mesh;
    std::vector<std::uint32_t> v;
    // Bits 0, 1 and 2 of i give x, y and z, so v[5] is (1, 0, 1). The mesh starts empty, so vertex
    // ids equal i; tests below name vertices 0, 1 and 3 directly.
    for (int i = 0; i < 8; ++i)
        v.push_back(mesh.add_vertex({float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)}));
    std::vector<std::vector<std::uint32_t>> quads = {
        {v[0], v[2], v[3], v[1]}, {v[4], v[5], v[7], v[6]}, {v[0], v[1], v[5], v[4]},
        {v[2], v[6], v[7], v[3]}, {v[0], v[4], v[6], v[2]}, {v[1], v[3], v[7], v[5]}};
    // Face ids follow this order while nothing is skipped: 0 and 1 are z = 0 and z = 1, 2 and 3
    // are y = 0 and y = 1, 4 and 5 are x = 0 and x = 1. A skipped face moves the later ids down by
    // one.
    for (int k = 0; k < 6; ++k) {
        if (k == skip) continue;
        auto q = quads[static_cast<std::size_t>(k)];
        if (k == flip) std::reverse(q.begin(), q.end());
        mesh.add_ngon(q);
    }
    // Linking waits for the last face, so that both faces of an edge exist when it is paired.
    mesh.link_shared_edges();
    return mesh;
}

// The face found must be the very id emit_panel() reported, so the BoardSide numbering and the
// order of face_ids have to stay in step.
TEST(FindSideFace, EverySideOfAnEmittedBoardUntilItIsCut) {
    Mesh mesh;
    const PanelResult board = emit_panel(mesh, PanelBox{}, PanelOptions{});
    ASSERT_TRUE(board.ok);
    for (BoardSide side = 0; side < 6; ++side)
        EXPECT_EQ(find_side_face(mesh, PanelBox{}, side, 1e-5f),
                  static_cast<std::uint32_t>(board.face_ids[side]));
    // The groove changes the kThicknessMax face, so no face has that side's full rectangle any
    // more. The opposite side is untouched and is still found.
    ASSERT_TRUE(cut_groove(mesh, PanelBox{}, GrooveSpec{}, PanelOptions{}).ok);
    EXPECT_EQ(find_side_face(mesh, PanelBox{}, kThicknessMax, 1e-5f), kNoId);
    EXPECT_NE(find_side_face(mesh, PanelBox{}, kThicknessMin, 1e-5f), kNoId);
}

// Two boards in the same place give two candidates for each side. The search then answers kNoId
// instead of choosing one.
TEST(FindSideFace, CoincidentBoardsHideEverySide) {
    Mesh mesh;
    ASSERT_TRUE(emit_panel(mesh, PanelBox{}, PanelOptions{}).ok);
    ASSERT_TRUE(emit_panel(mesh, PanelBox{}, PanelOptions{}).ok);
    for (BoardSide side = 0; side < 6; ++side)
        EXPECT_EQ(find_side_face(mesh, PanelBox{}, side, 1e-5f), kNoId);
}

// The board sits 2e-5 off along x. That is inside a tolerance of 1e-4 and outside one of 1e-5, so
// only the first search finds the face.
TEST(FindSideFace, CornersWithinTheToleranceAreNotGreaterThanIt) {
    PanelBox shifted;
    shifted.origin = {2e-5f, 0.0f, 0.0f};
    Mesh mesh = emitted_board(shifted);
    EXPECT_NE(find_side_face(mesh, PanelBox{}, kThicknessMax, 1e-4f), kNoId);
    EXPECT_EQ(find_side_face(mesh, PanelBox{}, kThicknessMax, 1e-5f), kNoId);
}

// The thin board fills z 0.008 to 0.018, the default box 0 to 0.018. Seen from kThicknessMax the
// far side should lie at z = 0, where there is no face; seen from kThicknessMin it lies at 0.018,
// which both share. Against its own box the thin board is complete.
TEST(FarSide, AThinnerBoardThanItsBoxHasNoFarSide) {
    PanelBox thin;
    thin.origin.z = 0.008f;
    thin.thickness = 0.010f;
    Mesh mesh = emitted_board(thin);
    EXPECT_FALSE(far_side_present(mesh, PanelBox{}, kThicknessMax, 1e-5f));
    EXPECT_TRUE(far_side_present(mesh, PanelBox{}, kThicknessMin, 1e-5f));
    EXPECT_TRUE(far_side_present(mesh, thin, kThicknessMax, 1e-5f));
}

TEST(Rering, ARingListedAgainstItsNormalIsTurned) {
    Mesh mesh;
    JointRing ring;
    ring.points = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};  // clockwise seen from +z
    ring.normal = {0, 0, 1};
    ring.material = 4;
    ReringStats stats;
    // An empty string means success. The face must follow ring.normal, not the order of the
    // points, so the ring has to be reversed on the way in.
    EXPECT_TRUE(rering_faces(mesh, PanelBox{}, {}, {ring}, PanelOptions{}, stats).empty());
    ASSERT_EQ(stats.new_faces.size(), 1u);
    const Face& face = mesh.faces()[stats.new_faces[0]];
    EXPECT_GT(face.normal.z, 0.99f);
    EXPECT_EQ(face.material, 4);
    EXPECT_EQ(stats.vertices_added, 4u);
    EXPECT_EQ(stats.faces_erased, 0u);
    // A lone quad has no neighbours: all four edges are open and the shell is not solid, yet the
    // call itself succeeds.
    EXPECT_EQ(stats.solid.open_edges, 4u);
    EXPECT_FALSE(stats.solid.is_solid);
}

TEST(Rering, SixRingsWithNothingErasedCloseABoard) {
    Mesh mesh;
    std::vector<JointRing> rings;
    const PanelBox box;
    // side / 2 is the axis, and an even side is its low end. Side 3 is the high y side: axis 1, u
    // = 2 (z), v = 0 (x), normal +y.
    for (BoardSide side = 0; side < 6; ++side) {
        const auto axis = static_cast<PanelAxis>(side / 2);
        const auto u = static_cast<PanelAxis>((axis + 1) % 3);
        const auto v = static_cast<PanelAxis>((axis + 2) % 3);
        Vec3 n;
        (axis == 0 ? n.x : axis == 1 ? n.y : n.z) = side % 2 == 0 ? -1.0f : 1.0f;
        // Every ring listed the same way round: half of them disagree with their normal.
        rings.push_back({side_rectangle(axis, side % 2 == 0 ? 0.0f : box.extent(axis), u, 0.0f,
                                        box.extent(u), v, 0.0f, box.extent(v)),
                         n, 0});
    }
    ReringStats stats;
    EXPECT_TRUE(rering_faces(mesh, box, {}, rings, PanelOptions{}, stats).empty());
    // Six rings bring 24 corners, which weld to 8, and 24 ring sides, which pair up into 12 edges
    // with none left naked. Without the welding no side would find its partner.
    EXPECT_EQ(stats.faces_added, 6u);
    EXPECT_EQ(stats.vertices_added, 8u);
    EXPECT_EQ(stats.linked_pairs, 12u);
    EXPECT_EQ(stats.half_edge_naked_edges, 0u);
    EXPECT_TRUE(stats.solid.is_solid);
    EXPECT_NEAR(stats.solid.volume, 0.6f * 0.4f * 0.018f, 1e-9);
}

TEST(Rering, AnErasedFaceGivenTwiceCountsOnce) {
    Mesh mesh = emitted_board();
    const std::uint32_t top = find_side_face(mesh, PanelBox{}, kThicknessMax, 1e-5f);
    ReringStats stats;
    EXPECT_TRUE(rering_faces(mesh, PanelBox{}, {top, top}, {}, PanelOptions{}, stats).empty());
    EXPECT_EQ(stats.faces_erased, 1u);
    EXPECT_EQ(stats.faces_added, 0u);
    EXPECT_FALSE(stats.solid.is_solid);  // nothing added: all zero
    EXPECT_EQ(stats.solid.faces, 0u);
    // The open top leaves its four sides naked, not retired (the side faces still use them).
    EXPECT_EQ(stats.stray_edges_retired, 0u);
    EXPECT_EQ(stats.half_edge_naked_edges, 4u);
}

// The Euler number is vertices - edges + faces: 8 - 12 + 6 = 2 when closed, 8 - 12 + 5 = 1 without
// the top. A flipped face keeps the 2, but its four edges now run the same way as in their
// neighbours, so reversed_pairs is what gives it away.
TEST(CheckSolid, ClosedFlippedAndOpenShells) {
    struct Case {
        const char* name;
        int flip;
        int skip;
        bool solid;
        std::uint64_t faces;
        std::int32_t euler;
        std::uint64_t open;
        std::uint64_t reversed;
    };
    const Case cases[] = {
        {"closed", 6, 6, true, 6, 2, 0, 0},
        {"one face flipped", 0, 6, false, 6, 2, 0, 4},
        {"open box", 6, 1, false, 5, 1, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Mesh mesh = board_cube(c.flip, c.skip);
        // Any face of the shell can start the check; the last one alive exists in each case,
        // whichever face was skipped.
        const SolidCheck s = check_solid(mesh, mesh.alive_faces().back());
        EXPECT_EQ(s.is_solid, c.solid);
        EXPECT_EQ(s.faces, c.faces);
        EXPECT_EQ(s.vertices, 8u);
        EXPECT_EQ(s.edges, 12u);
        EXPECT_EQ(s.euler, c.euler);
        EXPECT_EQ(s.open_edges, c.open);
        EXPECT_EQ(s.reversed_pairs, c.reversed);
        EXPECT_EQ(s.nonmanifold, 0u);
        if (c.solid) {
            EXPECT_NEAR(s.volume, 1.0f, 1e-6);
        }
    }
}

TEST(CheckSolid, DeadAndUnknownFacesGiveAnEmptyRecord) {
    Mesh mesh = board_cube();
    mesh.erase_face(2);
    // Face 2 has been erased and 99 is past the end of the list. Both must give a zeroed record,
    // not a partial count.
    for (std::uint32_t f : {2u, 99u}) {
        const SolidCheck s = check_solid(mesh, f);
        EXPECT_FALSE(s.is_solid);
        EXPECT_EQ(s.faces, 0u);
        EXPECT_EQ(s.edges, 0u);
        EXPECT_EQ(s.volume, 0.0f);
    }
}

TEST(CheckSolid, TheShellStopsAtItsOwnFacesAndCountsAThirdUseAsNonManifold) {
    Mesh mesh = board_cube();
    // A second cube far away is another shell.
    PanelBox away;
    away.origin = {5.0f, 0.0f, 0.0f};
    ASSERT_TRUE(emit_panel(mesh, away, PanelOptions{}).ok);
    EXPECT_EQ(check_solid(mesh, 0).faces, 6u);
    // A fin on one cube edge uses that pair a third time.
    const std::uint32_t fin_a = mesh.add_vertex({0.0f, -1.0f, 0.0f});
    const std::uint32_t fin_b = mesh.add_vertex({1.0f, -1.0f, 0.0f});
    // Vertices 0 and 1 are the cube edge shared by faces 0 and 2. The fin joins the shell through
    // it, which makes seven faces, and the edge now has three users.
    mesh.add_ngon({0, 1, fin_b, fin_a});
    const SolidCheck s = check_solid(mesh, 0);
    EXPECT_EQ(s.faces, 7u);
    EXPECT_EQ(s.nonmanifold, 1u);
    EXPECT_FALSE(s.is_solid);
}

TEST(EdgeFaceMap, PairsInOrderWithTheirFaces) {
    const Mesh mesh = board_cube();
    const EdgeFaceMap map = edge_face_map(mesh);
    EXPECT_EQ(map.pair_count(), 12u);
    // Each of the six quads contributes four entries, so each of the 12 edges appears twice, once
    // for each of its faces.
    EXPECT_EQ(map.entries().size(), 24u);
    for (std::size_t i = 1; i < map.entries().size(); ++i) {
        const auto& p = map.entries()[i - 1];
        const auto& q = map.entries()[i];
        EXPECT_TRUE(p.low < q.low || (p.low == q.low && p.high <= q.high));
    }
    // The ends may be given in either order. Vertices 0 and 7 are opposite corners of the cube, so
    // no face has an edge between them.
    EXPECT_EQ(map.faces_of(1, 0), (std::vector<std::uint32_t>{0, 2}));
    EXPECT_FALSE(map.contains(0, 7));
    std::vector<std::uint8_t> only(8, 0);
    // A pair counts only when both its ends are marked. Of vertices 0, 1 and 3, the pairs 0-1 and
    // 1-3 are edges, while 0-3 is the diagonal of a face.
    only[0] = only[1] = only[3] = 1;
    EXPECT_EQ(edge_face_map(mesh, &only).pair_count(), 2u);
}

}  // namespace
}  // namespace zelkor
