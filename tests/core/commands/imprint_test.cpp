// Imprinting a newly drawn face around the coplanar faces inside it: what the rebuilt surface
// looks like (holes, islands, notches, cut faces), when nothing happens, the exact rollback
// of a refused rebuild, and the replay of its journal inside a drawing command's undo and redo.
#include "core/commands/imprint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "command_harness.h"

namespace zelkor {
namespace {

using testing::CommandCase;
using testing::expect_restored;
using testing::expect_same_mesh;
using testing::run_command_case;
using testing::UndoCompare;

std::vector<Vec3> rect(float x0, float y0, float x1, float y1, float z = 0.0f) {
    return {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}};
}

std::uint32_t imprint_add_face(Mesh& mesh, const std::vector<Vec3>& corners) {
    std::vector<std::uint32_t> ring;
    for (Vec3 p : corners) ring.push_back(mesh.add_vertex(p));
    return mesh.add_ngon(ring).value_or(kNoId);
}

// Draws a face the way the shape commands do: fresh corners and one face between two marks.
std::int32_t draw_face(Mesh& mesh, AppendedRanges& ranges, const std::vector<Vec3>& corners) {
    mesh.take_marks(ranges);
    const std::uint32_t face = imprint_add_face(mesh, corners);
    mesh.close_marks(ranges);
    return face == kNoId ? -1 : static_cast<std::int32_t>(face);
}

// A drawing command of the shape family: appended ranges for the face it draws, then the
// imprint inside its own journal; undo reverses the imprint before killing the face, redo
// revives the face before replaying the imprint.
class DrawFaceCommand : public Command {
  public:
    DrawFaceCommand(Mesh& mesh, std::vector<Vec3> corners)
        : mesh_(mesh), corners_(std::move(corners)) {}
    std::string label() const override { return "Rectangle"; }
    void redo() override {
        if (executed_) {
            mesh_.set_alive_since_marks(ranges_, true);
            if (imprint_.done) imprint_.journal.redo(mesh_);
            return;
        }
        face_ = draw_face(mesh_, ranges_, corners_);
        executed_ = face_ != -1;
        if (!executed_) return;
        imprint_contained_faces(imprint_, mesh_, face_);
        if (imprint_.done) face_ = imprint_.result_face;
    }
    void undo() override {
        if (!executed_) return;
        if (imprint_.done) imprint_.journal.undo(mesh_);
        mesh_.set_alive_since_marks(ranges_, false);
    }
    bool is_noop() const override { return !executed_; }

  private:
    Mesh& mesh_;
    std::vector<Vec3> corners_;
    AppendedRanges ranges_;
    ImprintRecord imprint_;
    std::int32_t face_ = -1;
    bool executed_ = false;
};

float alive_area(const Mesh& mesh) {
    float sum = 0.0f;
    for (std::uint32_t f : mesh.alive_faces()) sum += mesh.face_area(f);
    return sum;
}

// One scene: what lies on the ground before the face is drawn, the face drawn, and what the
// imprint must give.
struct ImprintScene {
    const char* name;
    std::function<void(Mesh&)> build;
    std::vector<Vec3> drawn;
    bool done;
    float area;  // alive area afterwards
    int naked;   // naked edges afterwards
    std::function<void(const Mesh&, const ImprintRecord&)> check;
};

// Faces with the given material whose corners are exactly these vertices' positions.
int faces_with_corners(const Mesh& mesh, std::int32_t material, const std::vector<Vec3>& corners) {
    int found = 0;
    for (std::uint32_t f : mesh.alive_faces()) {
        if (mesh.faces()[f].material != material) continue;
        std::vector<Vec3> ring;
        for (std::uint32_t v : mesh.face_vertices(f)) ring.push_back(mesh.vertices()[v].position());
        if (ring.size() != corners.size()) continue;
        const bool all = std::all_of(corners.begin(), corners.end(), [&](Vec3 c) {
            return std::any_of(ring.begin(), ring.end(),
                               [&](Vec3 p) { return p.x == c.x && p.y == c.y && p.z == c.z; });
        });
        if (all) ++found;
    }
    return found;
}

void add_material_face(Mesh& mesh, const std::vector<Vec3>& corners, std::int32_t material) {
    mesh.set_face_material(imprint_add_face(mesh, corners), material);
}

// A closed box [0, 3]^3 with outward faces on shared, linked corners.
void build_box(Mesh& mesh) {
    std::vector<std::uint32_t> v;
    for (int i = 0; i < 8; ++i) {
        v.push_back(
            mesh.add_vertex({(i & 1) ? 3.0f : 0.0f, (i & 2) ? 3.0f : 0.0f, (i & 4) ? 3.0f : 0.0f}));
    }
    const std::uint32_t quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                       {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : quads) mesh.add_quad(v[q[0]], v[q[1]], v[q[2]], v[q[3]]);
    mesh.link_shared_edges();
}

const std::vector<ImprintScene>& scenes() {
    static const std::vector<ImprintScene> list = {
        {"on the top of a box", build_box, rect(1, 1, 2, 2, 3.0f), true, 54.0f, 0,
         [](const Mesh& m, const ImprintRecord& r) {
             EXPECT_NEAR(m.face_area(r.result_face), 1.0f, 1e-5f);
             EXPECT_GE(m.count_alive_faces(), 5u + 2u) << "the top is cut";
         }},
        {"on the top of a box, against its edge", build_box, rect(0, 1, 1, 2, 3.0f), true, 54.0f, 0,
         [](const Mesh& m, const ImprintRecord&) {
             // The wall under the edge takes the rectangle's corners, so the box stays closed.
             std::uint32_t wall_sides = 0;
             for (std::uint32_t f : m.alive_faces()) {
                 if (m.faces()[f].normal.x < -0.99f) wall_sides = m.face_side_count(f);
             }
             EXPECT_EQ(wall_sides, 6u);
         }},
        {"around a smaller coplanar face",
         [](Mesh& m) { add_material_face(m, rect(1, 1, 2, 2), 4); }, rect(0, 0, 4, 3), true, 12.0f,
         4,
         [](const Mesh& m, const ImprintRecord& r) {
             EXPECT_EQ(faces_with_corners(m, 4, rect(1, 1, 2, 2)), 1) << "the island stays";
             ASSERT_GE(r.result_face, 0);
             EXPECT_TRUE(m.faces()[r.result_face].alive);
             float ring = 0.0f;
             for (std::uint32_t f : m.alive_faces()) {
                 if (m.faces()[f].material != 4) ring += m.face_area(f);
             }
             EXPECT_NEAR(ring, 11.0f, 1e-4f) << "the drawn face has a hole where the island is";
         }},
        {"around a face on another plane",
         [](Mesh& m) { add_material_face(m, rect(1, 1, 2, 2, 1.0f), 4); }, rect(0, 0, 4, 3), false,
         13.0f, 8, nullptr},
        {"around two inner faces",
         [](Mesh& m) {
             add_material_face(m, rect(0.5f, 0.5f, 1.5f, 1.5f), 4);
             add_material_face(m, rect(2.5f, 1, 3.5f, 2), 5);
         },
         rect(0, 0, 4, 3), true, 12.0f, 4,
         [](const Mesh& m, const ImprintRecord&) {
             EXPECT_EQ(faces_with_corners(m, 4, rect(0.5f, 0.5f, 1.5f, 1.5f)), 1);
             EXPECT_EQ(faces_with_corners(m, 5, rect(2.5f, 1, 3.5f, 2)), 1);
         }},
        {"around a face touching its boundary",
         [](Mesh& m) { add_material_face(m, rect(0, 1, 1, 2), 4); }, rect(0, 0, 4, 3), true, 12.0f,
         6,
         [](const Mesh& m, const ImprintRecord&) {
             EXPECT_EQ(faces_with_corners(m, 4, rect(0, 1, 1, 2)), 1);
         }},
        {"around a face wound the other way",
         [](Mesh& m) {
             std::vector<Vec3> r = rect(1, 1, 2, 2);
             std::reverse(r.begin(), r.end());
             add_material_face(m, r, 4);
         },
         rect(0, 0, 4, 3), true, 12.0f, -1,
         [](const Mesh& m, const ImprintRecord&) {
             EXPECT_EQ(faces_with_corners(m, 4, rect(1, 1, 2, 2)), 1);
             for (std::uint32_t f : m.alive_faces()) {
                 const float z = m.faces()[f].normal.z;
                 EXPECT_NEAR(z, m.faces()[f].material == 4 ? -1.0f : 1.0f, 1e-6f)
                     << "each part keeps the winding of the face it came from";
             }
         }},
        {"across a face it only partly covers",
         [](Mesh& m) { add_material_face(m, rect(3, 2, 5, 4), 4); }, rect(0, 0, 4, 3), true,
         12.0f + 4.0f - 1.0f, 8,
         [](const Mesh& m, const ImprintRecord&) {
             EXPECT_EQ(faces_with_corners(m, 4, rect(3, 2, 4, 3)), 1) << "the overlap";
             float kept = 0.0f;
             for (std::uint32_t f : m.alive_faces()) {
                 if (m.faces()[f].material == 4) kept += m.face_area(f);
             }
             EXPECT_NEAR(kept, 4.0f, 1e-4f) << "the old face is cut, not shrunk";
         }},
    };
    return list;
}

TEST(ImprintContainedFaces, DrawnFaceIsCutAroundWhatLiesInside) {
    for (const ImprintScene& s : scenes()) {
        SCOPED_TRACE(s.name);
        Mesh mesh;
        s.build(mesh);
        AppendedRanges ranges;
        const std::int32_t face = draw_face(mesh, ranges, s.drawn);
        ASSERT_NE(face, -1);
        const Mesh drawn = mesh;
        ImprintRecord record;
        imprint_contained_faces(record, mesh, face);
        EXPECT_EQ(record.done, s.done ? 1 : 0);
        EXPECT_EQ(record.journal.recorded(), s.done);
        EXPECT_NEAR(alive_area(mesh), s.area, 1e-4f);
        if (s.naked >= 0) {
            EXPECT_EQ(mesh.count_naked_edges(), std::uint64_t(s.naked));
        }
        if (!s.done) {
            EXPECT_EQ(record.result_face, -1);
            expect_same_mesh(mesh, drawn);
            continue;
        }
        EXPECT_FALSE(mesh.faces()[face].alive) << "the drawn face was rebuilt";
        ASSERT_GE(record.result_face, 0);
        EXPECT_TRUE(mesh.faces()[record.result_face].alive);
        if (s.check) s.check(mesh, record);
    }
}

TEST(ImprintContainedFaces, JournalUndoesToTheDrawnFaceAndRedoesTheImprint) {
    Mesh mesh;
    add_material_face(mesh, rect(1, 1, 2, 2), 4);
    AppendedRanges ranges;
    const std::int32_t face = draw_face(mesh, ranges, rect(0, 0, 4, 3));
    const Mesh drawn = mesh;
    ImprintRecord record;
    imprint_contained_faces(record, mesh, face);
    ASSERT_EQ(record.done, 1);
    const Mesh imprinted = mesh;
    ASSERT_GT(imprinted.faces().size(), drawn.faces().size());
    for (int cycle = 0; cycle < 3; ++cycle) {
        SCOPED_TRACE(cycle);
        record.journal.undo(mesh);
        expect_same_mesh(mesh, drawn);  // counts and ids: what the imprint appended is gone
        record.journal.redo(mesh);
        expect_same_mesh(mesh, imprinted);
    }
}

TEST(ImprintContainedFaces, NothingHappensWithoutAFaceOrAnythingInside) {
    struct Case {
        const char* name;
        std::int32_t face;  // 100 stands for the drawn face, 101 for a dead one
    };
    const Case cases[] = {
        {"face -1", -1}, {"dead face", 101}, {"id beyond the faces", 5000}, {"negative id", -7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh;
        add_material_face(mesh, rect(1, 1, 2, 2), 4);
        AppendedRanges ranges;
        const std::int32_t drawn = draw_face(mesh, ranges, rect(0, 0, 4, 3));
        const std::int32_t dead = draw_face(mesh, ranges, rect(0, 0, 4, 3));
        mesh.erase_face(static_cast<std::uint32_t>(dead));
        const Mesh before = mesh;
        ImprintRecord record;
        record.done = 1;  // a stale flag from an earlier run is cleared
        imprint_contained_faces(record, mesh,
                                c.face == 100   ? drawn
                                : c.face == 101 ? dead
                                                : c.face);
        EXPECT_EQ(record.done, 0);
        EXPECT_EQ(record.result_face, -1);
        EXPECT_FALSE(record.journal.recorded());
        expect_same_mesh(mesh, before);
    }
}

TEST(ImprintContainedFaces, RefusedRebuildPutsTheMeshBackExactly) {
    // The square lies inside the triangle's box but outside the triangle: it is found as a
    // candidate, yet no part of it lies inside the drawn face, so the rebuild refuses.
    Mesh mesh;
    add_material_face(mesh, rect(3, 3, 3.5f, 3.5f), 4);
    AppendedRanges ranges;
    const std::int32_t face = draw_face(mesh, ranges, {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}});
    ASSERT_FALSE(mesh.coplanar_faces_within_face(static_cast<std::uint32_t>(face)).empty());
    const Mesh before = mesh;
    ImprintRecord record;
    imprint_contained_faces(record, mesh, face);
    EXPECT_EQ(record.done, 0);
    EXPECT_EQ(record.result_face, -1);
    EXPECT_FALSE(record.journal.recorded());
    expect_same_mesh(mesh, before);
}

TEST(ImprintContainedFaces, DrawingCommandUndoesAndRedoesThroughTheHistory) {
    for (const ImprintScene& s : scenes()) {
        const std::vector<Vec3> drawn = s.drawn;
        CommandCase c;
        c.name = s.name;
        c.build = s.build;
        c.make = [drawn](Mesh& m) { return std::make_unique<DrawFaceCommand>(m, drawn); };
        c.expect = [drawn](Mesh& m) {
            AppendedRanges ranges;
            ImprintRecord record;
            imprint_contained_faces(record, m, draw_face(m, ranges, drawn));
        };
        c.undo = UndoCompare::KeepSlots;
        c.cycles = 3;
        run_command_case(c);
    }
}

TEST(ImprintContainedFaces, UndoingTheImprintAloneLeavesTheDrawnFaceWhole) {
    // The command's own undo order: the journal first (back to the drawn face), then the
    // drawn elements die; after it the mesh keeps the earlier face untouched.
    Mesh mesh;
    add_material_face(mesh, rect(1, 1, 2, 2), 4);
    const Mesh start = mesh;
    DrawFaceCommand command(mesh, rect(0, 0, 4, 3));
    command.redo();
    command.undo();
    expect_restored(mesh, start, UndoCompare::KeepSlots);
    EXPECT_EQ(mesh.count_alive_faces(), 1u);
    EXPECT_NEAR(alive_area(mesh), 1.0f, 1e-6f);
}

}  // namespace
}  // namespace zelkor
