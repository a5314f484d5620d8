// Mesh lifecycle: serials and revisions, copies, moves (the moved-from mesh takes a new
// revision), block-wise copy assignment, clearing, marks, reservation and pre-faulting.
#include <gtest/gtest.h>

#include "core/mesh/mesh.h"
#include "tests/core/mesh/mesh_fixtures.h"

namespace zelkor {
namespace {

using testing_fixtures::add_unit_cube;
using testing_fixtures::add_unit_square;

TEST(MeshLifecycleTest, FreshMeshState) {
    const std::uint64_t before = Mesh::next_revision();
    const Mesh a;
    const Mesh b;
    // Serials come from a counter that each construction advances by one, so this holds only while
    // no other mesh is made between a and b.
    EXPECT_EQ(b.serial(), a.serial() + 1);
    // The revision drawn just before construction is lower than the new mesh's own, so both come
    // from one rising sequence.
    EXPECT_GT(a.revision(), before);
    EXPECT_EQ(a.dirty_bits(), kDirtyAll);
    EXPECT_EQ(a.layer_bits().size(), 1u);
    EXPECT_TRUE(a.is_layer_visible(0));
    EXPECT_EQ(a.caches().block_hashes, nullptr);
    EXPECT_EQ(a.caches().hash_owner, nullptr);
    EXPECT_EQ(a.vertices().array_stamp(), 0u);
}

TEST(MeshLifecycleTest, TouchRaisesRevisionAndOrsBits) {
    Mesh m;
    // A fresh mesh starts with all bits set. They are cleared here, or the checks below could not
    // tell which bits touch() added.
    m.caches().dirty_bits = 0;
    const std::uint64_t r0 = m.revision();
    const std::uint64_t r1 = m.touch(kDirtyEdges);
    EXPECT_GT(r1, r0);
    EXPECT_EQ(m.revision(), r1);
    EXPECT_EQ(m.dirty_bits(), kDirtyEdges);
    m.touch(kDirtyFaces);
    EXPECT_EQ(m.dirty_bits(), kDirtyEdges | kDirtyFaces);
}

TEST(MeshLifecycleTest, CopyHasNewSerialSameRevisionAndSharedCaches) {
    Mesh m;
    add_unit_square(m);
    m.add_guide({0, 0, 0}, {1, 0, 0}, 1);
    m.dimensions().items.push_back(Dimension{});
    m.dimensions().items.back().text = "abc";
    m.caches().face_rings = std::shared_ptr<Mesh::FaceRings>(nullptr);
    // Parentheses make this vector three elements of value 7. The later check compares the shared
    // pointers, so it passes only if the copy holds the same cache object, not an equal one.
    m.caches().edge_vertex_pairs = std::make_shared<std::vector<std::uint64_t>>(3, 7);
    const Mesh c(m);
    EXPECT_NE(c.serial(), m.serial());
    EXPECT_EQ(c.revision(), m.revision());
    EXPECT_EQ(c.faces().size(), 1u);
    EXPECT_EQ(c.guides().size(), 1u);
    EXPECT_EQ(c.dimensions()[0].text, "abc");
    EXPECT_EQ(c.caches().edge_vertex_pairs, m.caches().edge_vertex_pairs);
    EXPECT_EQ(c.vertices().block_stamps(), m.vertices().block_stamps());
}

TEST(MeshLifecycleTest, AssignmentKeepsSerialTakesRevision) {
    Mesh a;
    add_unit_square(a);
    Mesh b;
    // The serial belongs to the object and the revision to its content: assignment keeps the first
    // and takes over the second.
    const std::uint64_t serial = b.serial();
    b = a;
    EXPECT_EQ(b.serial(), serial);
    EXPECT_EQ(b.revision(), a.revision());
    EXPECT_EQ(b.faces().size(), 1u);
    b = b;  // self assignment changes nothing
    EXPECT_EQ(b.faces().size(), 1u);
}

TEST(MeshLifecycleTest, CopyAssignOfIdenticalMeshWritesNoBlock) {
    Mesh a;
    add_unit_cube(a);
    Mesh b(a);
    const auto stamps = b.half_edges().block_stamps();
    const auto arr = b.half_edges().array_stamp();
    // A new epoch gives any later block write a stamp different from those saved above. Without
    // it, a needless write could repeat the old stamp and go unnoticed.
    open_block_epoch();
    b = a;
    EXPECT_EQ(b.half_edges().block_stamps(), stamps);
    EXPECT_EQ(b.half_edges().array_stamp(), arr);
}

TEST(MeshLifecycleTest, CopyAssignWritesOnlyTheDifferingBlock) {
    Mesh a;
    for (int i = 0; i < 40; ++i) add_unit_square(a, float(i));
    Mesh b(a);
    a.set_face_material(35, 9);  // face block 0; vertex blocks unchanged
    const auto vstamps = b.vertices().block_stamps();
    // Opened after the edit to a and after b was copied, so a stamp equal to this epoch in b can
    // only come from the assignment below.
    const std::uint32_t epoch = open_block_epoch();
    b = a;
    EXPECT_EQ(b.faces()[35].material, 9);
    EXPECT_EQ(b.faces().block_stamps()[0], epoch);
    EXPECT_EQ(b.vertices().block_stamps(), vstamps);
}

TEST(MeshLifecycleTest, MoveLeavesSourceEmptyWithNewRevisionAndDirtyBits) {
    Mesh a;
    add_unit_cube(a);
    a.add_guide({}, {1, 1, 1}, 0);
    // Cleared so that finding all bits set in the source afterwards shows that the move itself set
    // them.
    a.caches().dirty_bits = 0;
    const std::uint64_t serial_a = a.serial();
    const std::uint64_t rev = a.revision();
    const Mesh b(std::move(a));
    EXPECT_EQ(b.revision(), rev);
    EXPECT_EQ(b.faces().size(), 6u);
    EXPECT_EQ(b.guides().size(), 1u);
    EXPECT_NE(b.serial(), serial_a);
    // After the move the target's blocks and its array carry one common stamp. The cube's 6 * 8 =
    // 48 half-edges fit in one block, so the expected stamp list has a single entry.
    const std::uint32_t s = b.faces().block_stamps()[0];
    EXPECT_EQ(b.faces().array_stamp(), s);
    EXPECT_EQ(b.half_edges().block_stamps(), std::vector<std::uint32_t>(1, s));
    // The source: no elements, empty stamps, same serial, a new revision, all dirty bits.
    EXPECT_EQ(a.serial(), serial_a);
    EXPECT_EQ(a.faces().size(), 0u);
    EXPECT_TRUE(a.faces().block_stamps().empty());
    EXPECT_TRUE(a.guides().empty());
    EXPECT_GT(a.revision(), rev);
    EXPECT_EQ(a.dirty_bits(), kDirtyAll);
}

TEST(MeshLifecycleTest, MoveAssignKeepsTargetSerialAndSelfMoveKeepsContent) {
    Mesh a;
    add_unit_square(a);
    Mesh b;
    const std::uint64_t serial_b = b.serial();
    const std::uint64_t rev_a = a.revision();
    b = std::move(a);
    EXPECT_EQ(b.serial(), serial_b);
    EXPECT_EQ(b.revision(), rev_a);
    EXPECT_EQ(b.faces().size(), 1u);
    EXPECT_NE(a.revision(), rev_a);
    // An ordinary move empties its source and gives it a new revision. When source and target are
    // the same mesh, neither may happen, or the face would be lost.
    Mesh& self = b;
    b = std::move(self);
    EXPECT_EQ(b.faces().size(), 1u);
    EXPECT_EQ(b.revision(), rev_a);
}

TEST(MeshLifecycleTest, ClearDropsCornerUvsAndKeepsLayerBits) {
    Mesh m;
    const std::uint32_t f = add_unit_square(m);
    ASSERT_TRUE(m.set_corner_uv(m.faces()[f].first_half_edge, 0.5f, 0.25f));
    // Naming layer 3 grows the layer bits to four entries, 0 to 3. That size and the hidden state
    // must both outlive clear().
    m.set_layer_visible(3, false);
    m.add_curve({{0, 0, 0}, {1, 0, 0}}, false);
    const std::uint64_t rev = m.revision();
    m.clear();
    EXPECT_GT(m.revision(), rev);
    EXPECT_EQ(m.vertices().size(), 0u);
    EXPECT_EQ(m.faces().size(), 0u);
    EXPECT_TRUE(m.curves().empty());
    EXPECT_EQ(m.valid_uv_count(), 0u);
    EXPECT_TRUE(m.corner_uvs().empty());
    EXPECT_EQ(m.layer_bits().size(), 4u);
    EXPECT_FALSE(m.is_layer_visible(3));
    // The next face built reuses half-edge ids 0..3: it must not read the old UVs.
    const std::uint32_t g = add_unit_square(m);
    std::vector<Uv> uvs;
    EXPECT_FALSE(m.face_corner_uvs(g, uvs));
    EXPECT_EQ(m.valid_uv_count(), 0u);
}

TEST(MeshLifecycleTest, MaxFaceLayerIgnoresDeadAndInvalid) {
    Mesh m;
    EXPECT_EQ(m.max_face_layer(), 0u);
    const std::uint32_t a = add_unit_square(m);
    const std::uint32_t b = add_unit_square(m, 1);
    // A layer of -1 must not count as a large number: the maximum stays 0, as for an empty mesh.
    m.set_material_layer(0, -1);
    EXPECT_EQ(m.max_face_layer(), 0u);
    m.set_face_layer(a, 5);
    m.set_face_layer(b, 9);
    // Face b holds the higher layer, 9, so a result of 5 shows that dead faces are skipped.
    m.faces().write(b).alive = 0;
    EXPECT_EQ(m.max_face_layer(), 5u);
}

TEST(MeshLifecycleTest, ClearDimensionsGuidesAndCornerUv) {
    Mesh m;
    m.add_guide({}, {1, 0, 0}, 0);
    m.add_guide({}, {0, 1, 0}, 0);
    m.dimensions().items.resize(3);
    const std::uint64_t rev = m.revision();
    EXPECT_EQ(m.clear_guides(), 2u);
    EXPECT_EQ(m.clear_dimensions(), 3u);
    // Dropping guides and dimensions does not move the revision, so anything keyed on the revision
    // alone will not notice it.
    EXPECT_EQ(m.revision(), rev);
    const std::uint32_t f = add_unit_square(m);
    const std::uint32_t h = m.faces()[f].first_half_edge;
    EXPECT_FALSE(m.clear_corner_uv(h));  // beyond the UV array
    m.set_corner_uv(h, 1, 2);
    EXPECT_FALSE(m.clear_corner_uv(h + 1));  // not valid
    EXPECT_EQ(m.valid_uv_count(), 1u);
    EXPECT_TRUE(m.clear_corner_uv(h));
    EXPECT_EQ(m.valid_uv_count(), 0u);
    float u = 9, v = 9;
    EXPECT_FALSE(m.get_corner_uv(h, u, v));
    // Clearing resets the stored coordinate as well as the valid state, which matters to byte-wise
    // comparisons of the UV array.
    EXPECT_EQ(m.corner_uvs()[h].u, 0.0f);
}

TEST(MeshLifecycleTest, MarksRecordAppendedRanges) {
    Mesh m;
    add_unit_square(m);
    AppendedRanges r;
    m.take_marks(r);
    // take_marks sets both ends to the current size, so the range is empty until close_marks moves
    // its end.
    EXPECT_EQ(r.faces.first, 1u);
    EXPECT_EQ(r.faces.end, 1u);
    add_unit_square(m, 2);
    m.close_marks(r);
    // A lone square appends 4 vertices, 8 half-edges (inner and outer ring), 4 edges and 1 face,
    // so the second one takes half-edges from 8 to 16.
    EXPECT_EQ(r.vertices.first, 4u);
    EXPECT_EQ(r.vertices.end, 8u);
    EXPECT_EQ(r.half_edges.end, 16u);
    EXPECT_EQ(r.edges.end, 8u);
    EXPECT_EQ(r.faces.end, 2u);
}

TEST(MeshLifecycleTest, ReserveLikeHeadroomTable) {
    struct Case {
        std::uint64_t n, at_least;
    };
    // The lower bounds change at 65536 elements. Below it they are the size plus an eighth plus
    // 16: 65535 + 8191 + 16 = 73742. At 65536 the bound is double the size.
    const Case cases[] = {{0, 16}, {65535, 65535 + 65535 / 8 + 16}, {65536, 131072}};
    for (const Case& c : cases) {
        Mesh src;
        src.vertices().resize(c.n);
        Mesh dst;
        dst.reserve_like(src);
        EXPECT_GE(dst.vertices().capacity(), c.at_least) << c.n;
        EXPECT_GE(dst.faces().capacity(), 16u);
        // The source has no corner UVs, so nothing is reserved for them, while other empty arrays
        // still get room for 16.
        EXPECT_EQ(dst.corner_uvs().capacity(), 0u);
        EXPECT_EQ(dst.vertices().size(), 0u);
    }
}

TEST(MeshLifecycleTest, ReserveMoreAndPrefault) {
    Mesh m;
    // A mesh with nothing reserved has no spare room, and the budget is zero too.
    EXPECT_EQ(m.prefault_capacity(0), 0u);
    m.reserve_more(10, 100, 50, 20);
    EXPECT_GE(m.half_edges().capacity(), 100u);
    const std::uint64_t rev = m.revision();
    // With every array empty, all capacity is spare, so a budget above the total returns the byte
    // size of the four arrays.
    const std::uint64_t got = m.prefault_capacity(1 << 20);
    EXPECT_EQ(got,
              m.half_edges().capacity() * sizeof(HalfEdge) + m.faces().capacity() * sizeof(Face) +
                  m.vertices().capacity() * sizeof(Vertex) + m.edges().capacity() * sizeof(Edge));
    // Pre-faulting is not an edit: revision and sizes stay as they were.
    EXPECT_EQ(m.revision(), rev);
    EXPECT_EQ(m.half_edges().size(), 0u);
    // A budget smaller than the spare room stops there.
    EXPECT_EQ(m.prefault_capacity(100), 100u);
}

}  // namespace
}  // namespace zelkor

namespace zelkor {
namespace {

using testing_fixtures::add_unit_cube;

// The edited mesh takes a roomier copy's storage: no record copied, arrays of another
// length left alone, and a snapshot taken before keeps what it saw.
TEST(MeshLifecycleTest, SwapArrayStorageExchangesStorageOfEqualArraysOnly) {
    Mesh edited;
    add_unit_cube(edited);
    Mesh roomy(edited);
    // Reserving may move the arrays, so it must come before the pointers below are taken.
    roomy.reserve_more(1000, 1000, 1000, 1000);
    const Vertex* roomy_vertices = roomy.vertices().data();
    const std::uint64_t roomy_capacity = roomy.vertices().capacity();
    const Vertex* old_vertices = edited.vertices().data();
    // One face more in the copy: the face arrays differ in length and stay where they are.
    roomy.faces().push_back(roomy.faces()[0]);
    const Face* edited_faces = edited.faces().data();
    // Each array is decided by itself: the vertices match at 8 and trade places, the faces are 6
    // against 7 and stay. Comparing addresses rather than contents shows that storage was
    // exchanged, not copied.
    edited.swap_array_storage(roomy);
    EXPECT_EQ(edited.vertices().data(), roomy_vertices);
    EXPECT_EQ(edited.vertices().capacity(), roomy_capacity);
    EXPECT_EQ(roomy.vertices().data(), old_vertices);
    EXPECT_EQ(edited.faces().data(), edited_faces);
    EXPECT_EQ(edited.faces().size() + 1, roomy.faces().size());
    // Swapping with itself changes nothing.
    const Vertex* now = edited.vertices().data();
    edited.swap_array_storage(edited);
    EXPECT_EQ(edited.vertices().data(), now);
}

}  // namespace
}  // namespace zelkor
