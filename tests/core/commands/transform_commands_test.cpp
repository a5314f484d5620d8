// The face and vertex transform commands, make planar, mirror copies, intersect and the
// plane cuts: what the first run does, undo and redo through the command harness, and the
// no-op rules.
#include <gtest/gtest.h>

#include <cmath>

#include "core/commands/face_transform_commands.h"
#include "core/commands/history.h"
#include "core/commands/vertex_transform_commands.h"
#include "tests/core/commands/command_harness.h"
#include "tests/core/edit/edit_fixtures.h"

namespace zelkor {
namespace {

using testing::add_cube;
using testing::add_face;
using testing::CommandCase;
using testing::run_command_case;
using testing::square;
using testing::UndoCompare;

// The shared start mesh: a cube of side 1 and volume 1, with face ids 0 to 5 and vertex ids 0 to
// 7. The expected volumes and ids below depend on this.
void transform_cube(Mesh& m) {
    add_cube(m, 1.0f);
}
// The face at z = 1. The id depends on the order in which add_cube appends its faces; if that
// changed, the expected volumes of the face transforms would no longer hold.
constexpr std::uint32_t kTransformTop = 1;

// Wraps a factory into a function that builds a command for the given mesh, runs its first redo
// and drops it at once. The factory is captured by value because the returned function outlives
// this call.
template <class Make>
std::function<void(Mesh&)> transform_run_once(Make make) {
    return [make](Mesh& m) { make(m)->redo(); };
}

// ---------------------------------------------------------------- face transforms

TEST(FaceTransformCommands, EachReplaysItsJournal) {
    using Make = std::function<std::unique_ptr<Command>(Mesh&)>;
    const std::vector<std::uint32_t> top{kTransformTop};
    struct Row {
        const char* name;
        Make make;
        std::string label;
        // Expected signed volume after the first redo. A negative value means that the volume is
        // not checked, so those rows test just the replay, the label and the count of moved
        // vertices.
        float volume;
    };
    // A flat box lying on the top face: its full size is 1 x 1 x 0, twice the half extents.
    OrientedBox frame;
    frame.centre = {0.5f, 0.5f, 1.0f};
    frame.axis0 = {1, 0, 0};
    frame.axis1 = {0, 1, 0};
    frame.axis2 = {0, 0, 1};
    frame.half_extents = {0.5f, 0.5f, 0};
    const Row rows[] = {
        {"translate",
         [&](Mesh& m) {
             // Raising the top by 1 turns the cube into a 1 x 1 x 2 box, hence volume 2.
             return std::make_unique<TranslateFacesCommand>(&m, top, Vec3{0, 0, 1});
         },
         "Translate Faces", 2.0f},
        {"translate labelled",
         [&](Mesh& m) {
             // The optional last argument replaces the default label, while the geometry stays
             // that of the row above.
             return std::make_unique<TranslateFacesCommand>(&m, top, Vec3{0, 0, 1}, "Move");
         },
         "Move", 2.0f},
        {"rotate",
         [&](Mesh& m) {
             return std::make_unique<RotateFacesCommand>(&m, top, Vec3{0.5f, 0.5f, 1},
                                                         Vec3{0, 0, 1}, 0.5f);
         },
         "Rotate Faces", -1.0f},
        {"scale",
         [&](Mesh& m) {
             return std::make_unique<ScaleFacesCommand>(&m, top, Vec3{0.5f, 0.5f, 1},
                                                        Vec3{2, 2, 1});
         },
         "Scale Faces", -1.0f},
        {"scale in frame",
         [&](Mesh& m) {
             // The vector holds wanted sizes, not factors. Against the frame's 1 x 1 x 0 it gives
             // the factors 2, 1 and 1: the size 0 and the flat axis both leave their direction
             // alone.
             return make_scale_faces_in_frame_command(&m, top, frame, Vec3{2, 0, 5});
         },
         "Scale Faces (frame)", -1.0f},
        {"flatten",
         [&](Mesh& m) {
             // The plane is z = 3 and its normal has length 2. The top has to land at z = 3 all
             // the same, giving volume 3, so the length of the normal must not affect the result.
             return std::make_unique<FlattenFacesToPlaneCommand>(&m, top, Vec3{0, 0, 3},
                                                                 Vec3{0, 0, 2});
         },
         "Flatten Faces", 3.0f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        run_command_case({r.name, transform_cube, r.make, transform_run_once(r.make)});
        Mesh m;
        transform_cube(m);
        auto c = r.make(m);
        EXPECT_EQ(c->label(), r.label);
        c->redo();
        // The factory returns a plain Command, and static_cast checks nothing at run time, so a
        // new row must also build a FaceTransformCommand. The count is 4 because the top face has
        // four corners.
        EXPECT_EQ(static_cast<FaceTransformCommand*>(c.get())->moved, 4u);
        if (r.volume > 0) {
            EXPECT_NEAR(m.signed_volume(), r.volume, 1e-5f);
        }
    }
}

TEST(FaceTransformCommands, FrameFactorsAndAnEmptySelection) {
    OrientedBox frame;
    frame.axis0 = {1, 0, 0};
    frame.axis1 = {0, 1, 0};
    frame.axis2 = {0, 0, 1};
    // The full sizes are 1, 0.5 and 0, the values that the wanted sizes 3, 0 and 4 are measured
    // against.
    frame.half_extents = {0.5f, 0.25f, 0.0f};
    Mesh m;
    // No redo is run: the factors are worked out when the command is made, and an empty face list
    // does not hinder that.
    auto c = make_scale_faces_in_frame_command(&m, {}, frame, Vec3{3, 0, 4});
    // 3 over 1; a wanted size of 0 keeps 1; a flat axis keeps 1.
    EXPECT_EQ(c->factors.x, 3.0f);
    EXPECT_EQ(c->factors.y, 1.0f);
    EXPECT_EQ(c->factors.z, 1.0f);
    // Moving nothing records no step.
    run_command_case({"nothing", transform_cube,
                      [](Mesh& m) {
                          // The cube has faces 0 to 5, so id 77 selects nothing and no vertex
                          // moves.
                          return std::make_unique<TranslateFacesCommand>(
                              &m, std::vector<std::uint32_t>{77}, Vec3{1, 0, 0});
                      },
                      {}});
}

// ---------------------------------------------------------------- make planar

void bent_quad(Mesh& m) {
    // The third corner is raised by 0.2, so the four corners do not share a plane.
    add_face(m, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0.2f}, {0, 1, 0}});
}

TEST(MakePlanarCommand, ProjectsAndKeepsPositions) {
    auto make = [](Mesh& m) {
        return std::make_unique<MakePlanarCommand>(&m, std::vector<std::uint32_t>{0}, 1e-6f);
    };
    run_command_case({"bent quad", bent_quad, make, transform_run_once(make)});
    Mesh m;
    bent_quad(m);
    MakePlanarCommand c(&m, {0}, 1e-6f);
    c.redo();
    // The check allows 1e-5, ten times the tolerance given to the command, which leaves room for
    // float rounding.
    EXPECT_TRUE(m.is_face_planar(0, 1e-5f));
    // The command keeps the ids of the face's corners, here all four vertices of the mesh.
    EXPECT_EQ(c.ids, (std::vector<std::uint32_t>{0, 1, 2, 3}));
    // Already planar: ok with nothing moved is a no-op without after positions.
    run_command_case({"flat", [](Mesh& m) { add_face(m, square(0, 0, 1)); }, make, {}});
    Mesh flat;
    add_face(flat, square(0, 0, 1));
    MakePlanarCommand d(&flat, {0}, 1e-6f);
    d.redo();
    // Success and change are separate answers: the result is ok, yet is_noop is true because
    // nothing moved. A caller that looked at ok alone would record an empty step.
    EXPECT_TRUE(d.result.ok);
    EXPECT_EQ(d.result.moved, 0u);
    EXPECT_TRUE(d.is_noop());
}

// ---------------------------------------------------------------- mirror copies

TEST(MirrorFacesCommand, SameMeshAndAnotherMesh) {
    auto make = [](Mesh& m) {
        // The plane is x = 2, so the cube's x range 0 to 1 is mirrored to 3 to 4 and the copies
        // lie clear of the source. Source and target are the same mesh here.
        return std::make_unique<MirrorFacesCommand>(&m, std::vector<std::uint32_t>{0, 1},
                                                    Vec3{2, 0, 0}, Vec3{1, 0, 0}, &m);
    };
    // KeepSlots is used because undo leaves the appended elements in the arrays as dead slots
    // instead of shortening them.
    run_command_case({"same mesh", transform_cube, make, transform_run_once(make), UndoCompare::KeepSlots});
    Mesh m;
    transform_cube(m);
    MirrorFacesCommand c(&m, {0, 1}, Vec3{2, 0, 0}, Vec3{1, 0, 0}, &m);
    c.redo();
    // The cube fills slots 0 to 5, so the two copies get the next ids. Undo then leaves 6 living
    // faces and redo brings back 8.
    EXPECT_EQ(c.new_faces, (std::vector<std::uint32_t>{6, 7}));
    c.undo();
    EXPECT_EQ(m.count_alive_faces(), 6u) << "only the source faces stay";
    c.redo();
    EXPECT_EQ(m.count_alive_faces(), 8u);

    Mesh source;
    transform_cube(source);
    Mesh other;
    // With a separate target the copies go to that mesh and the source keeps its six faces. The
    // target starts empty, so the living faces counted in it are exactly the copies.
    MirrorFacesCommand into(&source, {0, 1, 2, 3, 4, 5}, Vec3{0, 0, 0}, Vec3{0, 0, 1}, &other);
    into.redo();
    EXPECT_EQ(other.count_alive_faces(), 6u);
    EXPECT_EQ(source.count_alive_faces(), 6u);
    into.undo();
    EXPECT_EQ(other.count_alive_faces(), 0u);

    // A zero normal mirrors nothing: not applied, and the next redo tries again.
    Mesh z;
    transform_cube(z);
    MirrorFacesCommand none(&z, {0}, Vec3{0, 0, 0}, Vec3{0, 0, 0}, &z);
    none.redo();
    EXPECT_FALSE(none.applied);
    // The normal is read at redo, so changing the field on the same object is enough.
    // MirrorVerticesCommand, tested further down, differs: it replaces a zero normal when it is
    // made.
    none.normal = {0, 0, 1};
    none.redo();
    EXPECT_TRUE(none.applied);
}

// ---------------------------------------------------------------- intersect and plane cuts

TEST(CutCommands, SliceSplitCapAndIntersect) {
    using Make = std::function<std::unique_ptr<Command>(Mesh&)>;
    // Two squares crossing each other at right angles.
    auto crossing = [](Mesh& m) {
        add_face(m, square(0, 0, 2));
        // This face lies in the plane x = 1 and reaches from z = -1 to z = 1, so it passes through
        // the level square added before it.
        add_face(m, {{1, 1, -1}, {1, 1, 1}, {1, -1, 1}, {1, -1, -1}});
    };
    struct Row {
        const char* name;
        std::function<void(Mesh&)> build;
        Make make;
        // True for commands that must leave the mesh unchanged; the harness then gets an empty run
        // function.
        bool noop;
    };
    // The centre of the unit cube, so an axis-aligned plane through it cuts the volume in half.
    const Vec3 mid{0.5f, 0.5f, 0.5f};
    const Row rows[] = {
        {"slice capped", transform_cube,
         [&](Mesh& m) {
             // The last argument asks for the cut to be capped; the open box further down is made
             // with false in that place.
             return std::make_unique<SliceByPlaneCommand>(&m, mid, Vec3{0, 0, 1}, false, true);
         },
         false},
        {"slice without a plane", transform_cube,
         [&](Mesh& m) {
             // A zero normal describes no plane, so nothing may be cut even though capping is
             // asked for.
             return std::make_unique<SliceByPlaneCommand>(&m, mid, Vec3{0, 0, 0}, true, true);
         },
         true},
        {"split", transform_cube,
         [&](Mesh& m) {
             return std::make_unique<SplitMeshByPlaneCommand>(&m, mid, Vec3{1, 0, 0});
         },
         false},
        {"intersect", crossing,
         [](Mesh& m) {
             return std::make_unique<IntersectFacesCommand>(&m, std::vector<std::uint32_t>{0, 1});
         },
         false},
        {"intersect apart",
         [](Mesh& m) {
             // The two squares do not meet, so there is no line to cut along and the command must
             // be a no-op.
             add_face(m, square(0, 0, 1));
             add_face(m, square(5, 5, 1));
         },
         [](Mesh& m) {
             return std::make_unique<IntersectFacesCommand>(&m, std::vector<std::uint32_t>{0, 1});
         },
         true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        run_command_case(
            {r.name, r.build, r.make, r.noop ? std::function<void(Mesh&)>{} : transform_run_once(r.make)});
    }
    Mesh m;
    transform_cube(m);
    SliceByPlaneCommand slice(&m, mid, Vec3{0, 0, 1}, false, true);
    slice.redo();
    ASSERT_TRUE(slice.result.ok);
    // Half of the cube remains. The volume is a fair measure only for a closed mesh, so the check
    // for naked edges belongs with it.
    EXPECT_NEAR(m.signed_volume(), 0.5f, 1e-5f);
    EXPECT_EQ(m.count_naked_edges(), 0u);

    // An open box (the top sliced away uncapped) capped again.
    Mesh open;
    transform_cube(open);
    // This cuts the mesh directly, without a command, and leaves the lower half with an open
    // square at z = 0.5.
    open.slice_by_plane(mid, Vec3{0, 0, 1}, false, false);
    auto cap = [&](Mesh& t) {
        return std::make_unique<SliceCapCommand>(&t, mid, Vec3{0, 0, 1}, Vec3{0, 0, 1});
    };
    // The build function copies the open box, which it holds by reference. The harness therefore
    // has to run before the command below closes that box.
    run_command_case({"cap", [&](Mesh& t) { t = open; }, cap, transform_run_once(cap)});
    SliceCapCommand c(&open, mid, Vec3{0, 0, 1}, Vec3{0, 0, 1});
    c.redo();
    // One square opening makes one loop. The capped count has just a lower bound here, while the
    // volume 1 x 1 x 0.5 shows that the box is closed again.
    EXPECT_GE(c.capped, 1u);
    EXPECT_EQ(c.loops, 1u);
    EXPECT_NEAR(open.signed_volume(), 0.5f, 1e-5f);
}

// ---------------------------------------------------------------- vertex transforms

void flat_quad(Mesh& m) {
    add_face(m, square(0, 0, 1));
}
void flat_pentagon(Mesh& m) {
    // Corner 3 at (1,2,0) is the tip, and corner 1 is a corner of the base. The rows below refer
    // to them by these ids.
    add_face(m, {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 2, 0}, {0, 1, 0}});
}

// Moving a corner out of a flat face bends the face, and the command then splits it. Each row
// gives the moved corners, the living faces expected afterwards and the vertex that all the new
// triangles share. Moving two corners of the pentagon leaves it whole in this table.
TEST(MoveVerticesCommand, SplitsWhatItBends) {
    struct Row {
        const char* name;
        void (*build)(Mesh&);
        std::vector<std::uint32_t> moved;
        std::uint64_t faces;
        std::uint32_t diagonal_from;  // a vertex on every new side, kNoId for none
    };
    // For one quad corner, the ring 0, 1, 2, 3 with vertex 2 raised is cut from 2 to 0 into two
    // triangles. A pentagon with corner 3 raised becomes 5 - 2 = 3 triangles, all with a corner at
    // 3.
    const Row rows[] = {
        {"one quad corner", flat_quad, {2}, 2, 2},
        // Ring order decides: corner 1 comes before corner 3.
        {"two quad corners", flat_quad, {3, 1}, 2, 1},
        {"one pentagon corner", flat_pentagon, {3}, 3, 3},
        {"two pentagon corners", flat_pentagon, {3, 1}, 1, kNoId},
        {"in plane", flat_quad, {}, 1, kNoId},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The faces lie at z = 0, so a shift along z takes the corners out of their plane.
        const Vec3 delta = r.moved.empty() ? Vec3{0, 0, 0} : Vec3{0, 0, 0.5f};
        auto make = [&](Mesh& m) {
            return std::make_unique<MoveVerticesCommand>(&m, r.moved, delta);
        };
        // Moving no vertex changes nothing and records no step.
        run_command_case({r.name, r.build, make,
                          r.moved.empty() ? std::function<void(Mesh&)>{} : transform_run_once(make),
                          UndoCompare::KeepSlots});
        Mesh m;
        r.build(m);
        MoveVerticesCommand c(&m, r.moved, delta);
        c.redo();
        EXPECT_EQ(m.count_alive_faces(), r.faces);
        if (r.diagonal_from != kNoId) {
            // A fan is expected: each living face is a triangle and has the chosen vertex among
            // its corners. A split along another diagonal would give the same face count, so the
            // count alone is not enough.
            for (std::uint32_t f : m.alive_faces()) {
                EXPECT_EQ(m.face_vertices(f).size(), 3u);
                const auto ring = m.face_vertices(f);
                EXPECT_NE(std::find(ring.begin(), ring.end(), r.diagonal_from), ring.end());
            }
        }
        // Redo while applied changes nothing.
        const Mesh after = m;
        c.redo();
        testing::expect_same_mesh(m, after);
    }
    // A quad bent before the move stays whole.
    Mesh bent;
    bent_quad(bent);
    MoveVerticesCommand c(&bent, {0}, Vec3{0, 0, 0.3f});
    c.redo();
    EXPECT_EQ(bent.count_alive_faces(), 1u);
    // The face was already bent when the command began. It is noted here by its id and left as one
    // quad, since the move is not what bent it.
    EXPECT_EQ(c.bent_before, (std::vector<std::uint32_t>{0}));
}

TEST(VertexTransformCommands, RotateScaleMirror) {
    // The cube's eight corners, so each command transforms the whole solid.
    const std::vector<std::uint32_t> all{0, 1, 2, 3, 4, 5, 6, 7};
    using Make = std::function<std::unique_ptr<VertexTransformCommand>(Mesh&)>;
    struct Row {
        const char* name;
        Make make;
        std::string label;
        float volume;
    };
    const Row rows[] = {
        {"rotate",
         [&](Mesh& m) {
             // A rotation keeps the volume, whatever the angle.
             return std::make_unique<RotateVerticesCommand>(&m, all, Vec3{0, 0, 0}, Vec3{0, 0, 1},
                                                            1.0f);
         },
         "Rotate", 1.0f},
        {"scale one factor",
         [&](Mesh& m) {
             // One factor applies to all three axes: 2 x 2 x 2 = 8. The next row, with a factor
             // for each axis, gives 1 x 2 x 3 = 6.
             return std::make_unique<ScaleVerticesCommand>(&m, all, Vec3{0, 0, 0}, 2.0f);
         },
         "Scale", 8.0f},
        {"scale per axis",
         [&](Mesh& m) {
             return std::make_unique<ScaleVerticesCommand>(&m, all, Vec3{0, 0, 0}, Vec3{1, 2, 3});
         },
         "Scale", 6.0f},
        // Reversing keeps the outside out: the volume stays positive.
        {"mirror reversing",
         [&](Mesh& m) {
             // The normal has length 3, but the volume keeps its size of 1, so the command must
             // use the direction alone.
             return std::make_unique<MirrorVerticesCommand>(&m, all, Vec3{0, 0, 0}, Vec3{3, 0, 0},
                                                            true);
         },
         "Mirror", 1.0f},
        {"mirror not reversing",
         [&](Mesh& m) {
             // Mirroring turns the faces' winding inside out. Without reversing the rings the
             // signed volume becomes -1.
             return std::make_unique<MirrorVerticesCommand>(&m, all, Vec3{0, 0, 0}, Vec3{3, 0, 0},
                                                            false);
         },
         "Mirror", -1.0f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        run_command_case({r.name, transform_cube,
                          [&](Mesh& m) -> std::unique_ptr<Command> { return r.make(m); },
                          [&](Mesh& m) { r.make(m)->redo(); }});
        Mesh m;
        transform_cube(m);
        auto c = r.make(m);
        EXPECT_EQ(c->label(), r.label);
        c->redo();
        EXPECT_NEAR(m.signed_volume(), r.volume, 1e-5f);
        const Mesh after = m;
        // Applying the factor 2 twice would give volume 64 instead of 8, so a redo on a command
        // that is already applied must do nothing.
        c->redo();  // a second redo without an undo changes nothing
        testing::expect_same_mesh(m, after);
    }
    Mesh m;
    transform_cube(m);
    MirrorVerticesCommand mirror(&m, all, Vec3{0, 0, 0}, Vec3{1, 0, 0}, true);
    mirror.redo();
    EXPECT_EQ(mirror.faces_reversed, 6);
    // Only the bottom's corners: no face lies wholly in the set but the bottom.
    Mesh half;
    transform_cube(half);
    MirrorVerticesCommand part(&half, {0, 1, 2, 3}, Vec3{0, 0, 0}, Vec3{0, 0, 0}, true);
    // Read before redo: the zero normal is replaced when the command is made. Mirroring across z =
    // 0 leaves the bottom corners where they are, as the z check below confirms.
    EXPECT_EQ(part.normal.z, 1.0f) << "a zero normal mirrors across the horizontal plane";
    part.redo();
    // Each side face has just two of its corners in the set, so reversing it would turn a face
    // that was not mirrored.
    EXPECT_EQ(part.faces_reversed, 1);
    EXPECT_EQ(half.vertices()[0].position().z, 0.0f);
    // Out-of-range ids are skipped.
    Mesh skip;
    transform_cube(skip);
    ScaleVerticesCommand s(&skip, {0, 99}, Vec3{1, 1, 1}, 2.0f);
    s.redo();
    // Vertex 0 starts at x = 0 and is scaled about x = 1: 1 + (0 - 1) x 2 = -1. Id 99 has no
    // vertex and does not disturb the valid one.
    EXPECT_EQ(skip.vertices()[0].position().x, -1.0f);
}

}  // namespace
}  // namespace zelkor
