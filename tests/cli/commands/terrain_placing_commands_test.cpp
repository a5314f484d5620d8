// The placing handlers in process: drape and magnet onto a target model, the vertex selection
// (typed ids as they stand, the vertices of faces, every alive vertex), moves to a level and
// onto planes, flattening the document and cropping to a plan boundary, with their refusals
// and typed vertex ids that are dead, repeated or out of range.
#include <functional>

#include "modelling_fixture.h"
#include "site_fixture.h"

namespace zelkor::test {
namespace {

using PlacingCommands = SiteFolder;

// A unit quad at height 5 (vertices 0..3) over nothing; vertex 4 a dead loose vertex.
Mesh raised_quad() {
    Mesh m;
    add_ground(m, 1, 1, 2, 2, 5);
    m.add_vertex({9, 9, 9});
    // The dead vertex keeps its slot, so later vertices are numbered from 5 and a typed id 4 is in
    // range yet unusable.
    m.vertices().write(4).alive = 0;
    return m;
}

TEST(VertexSelection, TypedIdsFacesOrEveryAliveVertex) {
    Mesh m = raised_quad();
    add_ground(m, 4, 4, 5, 5, 0);  // face 1, vertices 5..8
    // Erasing the face leaves its corners 0 to 3 alive, which the last selection below depends on.
    m.erase_face(0);
    // Typed ids win over faces when both are given, and come back unsorted and unchecked: the
    // repeat and the out-of-range id stay in for the engine to drop.
    EXPECT_EQ(resolve_vertex_selection(m, true, {7, 7, 4294967295u}, true, {1}),
              (std::vector<std::uint32_t>{7, 7, 4294967295u}));
    // Faces are filtered, unlike typed ids: erased face 0 and the out-of-range id add nothing, and
    // naming face 1 twice still lists its corners once.
    EXPECT_EQ(resolve_vertex_selection(m, false, {}, true, {1, 0, 1, 4294967295u}),
              (std::vector<std::uint32_t>{5, 6, 7, 8}));
    // With neither flag set every alive vertex is taken, even those no face uses; only dead vertex
    // 4 is left out.
    EXPECT_EQ(resolve_vertex_selection(m, false, {}, false, {}),
              (std::vector<std::uint32_t>{0, 1, 2, 3, 5, 6, 7, 8}));
    EXPECT_EQ(vertices_of_faces(m, {0, 99}), (std::vector<std::uint32_t>{}));
}

TEST_F(PlacingCommands, DrapeAndMagnetOntoATarget) {
    Mesh ground;
    add_ground(ground, 0, 0, 10, 10, 0);
    const std::filesystem::path target = model("ground.zelk", ground);
    const std::filesystem::path in = model("quad.zelk", raised_quad());
    Outcome r = captured(
        [&] { return cmd_drape(in, at("d.zelk"), target, true, false, {}, false, {}, {}); });
    EXPECT_EQ(r.code, 0) << r.err;
    // All four corners drop from height 5 to the ground at 0, so considered and moved agree and
    // nothing is missed.
    EXPECT_EQ(lines_starting(r.out, "drape"),
              "drape down target=" + target.string() +
                  " considered=4 moved=4 already_on_target=0 missed=0\n");
    // The landing is found along a ray from just above the vertex: within float steps of 0.
    EXPECT_EQ(lines_starting(r.out, "  max_move=5 hit_z="), lines_starting(r.out, "  max_move"));
    EXPECT_EQ(lines_starting(r.out, "  nothing"), "");
    EXPECT_EQ(lines_starting(r.out, "  saved to "),
              "  saved to \"" + at("d.zelk").string() + "\"\n");
    Aabb box;
    ASSERT_TRUE(load_back(at("d.zelk")).mesh.compute_aabb(box));
    // Dead vertex 4 sits at height 9, so a maximum near 0 also shows that it has no part in the
    // saved model's box.
    EXPECT_NEAR(box.max.z, 0.0f, 1e-5f);

    // Typed ids: the dead, repeated and huge ones are the engine's to drop.
    r = captured([&] {
        return cmd_drape(in, {}, target, true, true, {0, 0, 4, 4294967295u}, false, {}, {});
    });
    EXPECT_EQ(r.code, 0) << r.err;
    // Of the four typed ids only vertex 0 is left: its repeat counts once, 4 is dead and the last
    // is past the end.
    EXPECT_EQ(lines_starting(r.out, "drape"),
              "drape down target=" + target.string() +
                  " considered=1 moved=1 already_on_target=0 missed=0\n");

    // Magnet looks up: nothing is above the quad, whichever way magnet was asked for.
    MagnetOptions up;
    // This option turns the search upwards. The ground at 0 lies below the quad at 5, so the first
    // run finds nothing and returns 2; the sheet at height 8 then gives all four vertices a
    // surface.
    up.magnet = true;
    r = captured([&] { return cmd_drape(in, {}, target, true, false, {}, false, {}, up); });
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "drape: no selected vertex has any surface above it\n");
    Mesh high;
    add_ground(high, 0, 0, 10, 10, 8);
    r = captured([&] {
        return cmd_drape(in, {}, model("high.zelk", high), true, false, {}, false, {}, up);
    });
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(lines_starting(r.out, "drape up target="),
              "drape up target=" + at("high.zelk").string() +
                  " considered=4 moved=4 already_on_target=0 missed=0\n");
}

TEST_F(PlacingCommands, DrapeRefusals) {
    const std::filesystem::path in = model("quad.zelk", raised_quad());
    const std::filesystem::path missing = at("missing.zelk");
    Mesh ground;
    add_ground(ground, 0, 0, 10, 10, 0);
    const std::filesystem::path target = model("ground.zelk", ground);
    // The rows fix the order of the checks. An empty typed list is refused with 2 even though its
    // target file is missing, so the selection is looked at first; a usable vertex with that same
    // missing target gets as far as the load and returns 1. The empty list also does not fall back
    // to every alive vertex, because the flag says ids were given.
    struct Row {
        std::vector<std::uint32_t> verts;
        bool verts_given;
        std::filesystem::path src;
        int code;
        std::string err;
    } rows[] = {
        {{4, 4294967295u, 4},
         true,
         target,
         2,
         "drape: every selected vertex is dead or out of range\n"},
        {{},
         true,
         missing,
         2,
         "drape: nothing selected (--verts, --faces, or a model with alive vertices)\n"},
        {{0}, true, missing, 1,
         "Failed to load \"" + missing.string() + "\": " ZELKOR_NOT_OPENED "\n"},
    };
    for (const Row& row : rows) {
        Outcome r = captured([&] {
            return cmd_drape(in, at("d.zelk"), row.src, true, row.verts_given, row.verts, false, {},
                             {});
        });
        EXPECT_EQ(r.code, row.code) << r.err;
        EXPECT_EQ(r.err, row.err);
        // A refused run leaves standard output empty, so the reason is found on the error stream
        // alone.
        EXPECT_EQ(r.out, "");
    }
    // Nothing alive to drape: refused before the target is read.
    Mesh empty;
    Outcome r = captured([&] {
        return cmd_drape(model("empty.zelk", empty), {}, missing, true, false, {}, false, {}, {});
    });
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err,
              "drape: nothing selected (--verts, --faces, or a model with alive vertices)\n");
    // Without a target the document's other geometry is the target; here there is none.
    r = captured([&] { return cmd_drape(in, {}, {}, false, false, {}, false, {}, {}); });
    EXPECT_EQ(r.code, 2);
    // Only the verb's prefix is pinned here, which leaves the rest of the message free to change.
    EXPECT_EQ(r.err.rfind("drape: ", 0), 0u);
    // Only the table rows name d.zelk as their output, so this covers them: a refusal must come
    // before the file is written.
    EXPECT_FALSE(std::filesystem::exists(at("d.zelk")));
}

TEST_F(PlacingCommands, MoveToALevelAndOntoPlanes) {
    const std::filesystem::path in = model("quad.zelk", raised_quad());
    Outcome r = captured([&] {
        // The 0 after the output path selects the level move and 1 selects the plane move. The
        // flag before the typed ids says they were given, and the last pair does the same for
        // faces.
        return cmd_move_to_level(in, at("z.zelk"), 0, 2.0f, {}, {0, 0, 1}, false, true,
                                 {0, 1, 1, 4, 4294967295u}, false, {});
    });
    EXPECT_EQ(r.code, 0) << r.err;
    // Vertices 0 and 1 are left after the repeat, the dead id and the huge id are dropped, and
    // each moves 5 - 2 = 3.
    EXPECT_EQ(r.out,
              "move-to-z z=2 considered=2 moved=2 already_there=0 max_move=3\n"
              "  saved to \"" +
                  at("z.zelk").string() + "\"\n");
    const Loaded back = load_back(at("z.zelk"));
    EXPECT_FLOAT_EQ(back.mesh.vertices()[1].z, 2.0f);
    // Vertex 2 was not selected and keeps its height, so the quad is now tilted and not shifted as
    // a whole.
    EXPECT_FLOAT_EQ(back.mesh.vertices()[2].z, 5.0f);

    r = captured([&] {
        return cmd_move_to_level(in, {}, 0, 2.0f, {}, {0, 0, 1}, false, true, {4, 4294967295u},
                                 false, {});
    });
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "move-to-z: every selected vertex is dead or out of range\n");

    // A vertical plane x = 3: refused along z, reached along its normal (given unnormalised).
    r = captured([&] {
        return cmd_move_to_level(in, {}, 1, 0.0f, {3, 0, 0}, {2, 0, 0}, false, false, {}, false,
                                 {});
    });
    // The normal has no z part, so sliding a vertex along z never changes its distance to the
    // plane.
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(
        r.err,
        "move-to-plane: plane is within 0.06 degrees of vertical; use along-normal instead\n");
    r = captured([&] {
        // The selection comes from face 0 this time, which brings in all four of its corners.
        return cmd_move_to_level(in, {}, 1, 0.0f, {3, 0, 0}, {2, 0, 0}, true, false, {}, true, {0});
    });
    EXPECT_EQ(r.code, 0) << r.err;
    // The normal 2,0,0 is reported at unit length. The corners at x = 1 travel 2 to reach x = 3
    // and those at x = 2 travel 1, hence max_move=2. No output path was given, so no saved line
    // follows.
    EXPECT_EQ(r.out,
              "move-to-plane point=3,0,0 normal=1,0,0 along=along-normal considered=4 moved=4 "
              "already_there=0 max_move=2\n");
    r = captured([&] {
        return cmd_move_to_level(in, {}, 1, 0.0f, {0, 0, 0}, {0, 0, 0}, false, false, {}, false,
                                 {});
    });
    // A zero vector has no direction to normalise, so the plane is refused before any vertex
    // moves.
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err.rfind("move-to-plane: plane normal is degenerate", 0), 0u) << r.err;
    Mesh empty;
    r = captured([&] {
        return cmd_move_to_level(model("e.zelk", empty), {}, 0, 1.0f, {}, {0, 0, 1}, false, false,
                                 {}, false, {});
    });
    EXPECT_EQ(r.code, 2);
    // With no flags the selection is every alive vertex, which in an empty model is none.
    EXPECT_EQ(r.err,
              "move-to-z: nothing selected (--verts, --faces, or a model with alive vertices)\n");
}

TEST_F(PlacingCommands, EveryVertexVerbSortsOutTypedIds) {
    // Vertex 0 twice, dead vertex 4 and an id past the end: one vertex is worked on; with no
    // usable id at all each verb refuses under its own name.
    const std::filesystem::path in = model("quad.zelk", raised_quad());
    Mesh low;
    add_ground(low, 0, 0, 10, 10, 0);
    Mesh high;
    add_ground(high, 0, 0, 10, 10, 8);
    // The quad at 5 lies between these sheets at 0 and 8, and inside both in plan, so the downward
    // drape and the upward magnet each find a surface.
    const std::filesystem::path below = model("low.zelk", low), above = model("high.zelk", high);
    MagnetOptions up;
    up.magnet = true;
    using Verb = std::function<int(const std::vector<std::uint32_t>&)>;
    struct Row {
        std::string name;
        // The verbs capture the paths and options above by reference, so this has to be a
        // std::function and those locals must outlive the loop.
        Verb run;
    } rows[] = {
        {"drape",
         [&](const auto& v) { return cmd_drape(in, {}, below, true, true, v, false, {}, {}); }},
        {"drape",  // magnet reports under the drape name
         [&](const auto& v) { return cmd_drape(in, {}, above, true, true, v, false, {}, up); }},
        {"move-to-z",
         [&](const auto& v) {
             return cmd_move_to_level(in, {}, 0, 1.0f, {}, {}, false, true, v, false, {});
         }},
        {"move-to-plane",
         [&](const auto& v) {
             // The plane z = 1 is level, so moving along z reaches it and the vertical-plane
             // refusal does not apply.
             return cmd_move_to_level(in, {}, 1, 0.0f, {0, 0, 1}, {0, 0, 1}, false, true, v, false,
                                      {});
         }},
    };
    for (const Row& row : rows) {
        Outcome r = captured([&] { return row.run({0, 4, 0, 4294967295u}); });
        EXPECT_EQ(r.code, 0) << row.name << r.err;
        // The trailing space matters: without it moved=1 would also match moved=10.
        EXPECT_NE(r.out.find(" considered=1 moved=1 "), std::string::npos) << row.name << r.out;
        r = captured([&] { return row.run({4294967295u, 4, 4}); });
        EXPECT_EQ(r.code, 2) << row.name;
        EXPECT_EQ(r.out, "");
        // The row name doubles as the expected prefix of the message, so it has to be the verb's
        // reported name and not just a label.
        EXPECT_EQ(r.err, row.name + ": every selected vertex is dead or out of range\n");
    }
}

TEST_F(PlacingCommands, FlattenTheWholeDocument) {
    const std::filesystem::path in = model("quad.zelk", raised_quad());
    FlattenToZOptions f;
    f.to_z = 1.5f;
    Outcome r = captured([&] { return cmd_flatten_to_z(in, at("f.zelk"), f); });
    EXPECT_EQ(r.code, 0) << r.err;
    // The quad falls from 5 to 1.5, a drop of 3.5; dead vertex 4 is not among the four considered.
    EXPECT_EQ(lines_starting(r.out, "  considered="),
              "  considered=4 moved=4 already_there=0 max_drop=3.5\n");
    // The number of visited nodes is left open, so only the text before it is matched.
    EXPECT_NE(r.out.find("flatten-to-z z=1.5 nodes_visited="), std::string::npos) << r.out;
    Aabb box;
    ASSERT_TRUE(load_back(at("f.zelk")).mesh.compute_aabb(box));
    // Lowest and highest point both at 1.5 prove the model is flat, where one of them alone would
    // not.
    EXPECT_FLOAT_EQ(box.min.z, 1.5f);
    EXPECT_FLOAT_EQ(box.max.z, 1.5f);
}

TEST_F(PlacingCommands, CropKeepsCutsOrEmpties) {
    Mesh ground;
    add_ground(ground, 0, 0, 10, 10, 0);
    const std::filesystem::path in = model("g.zelk", ground);
    const std::vector<Vec2> around{{-1, -1}, {11, -1}, {11, 11}, {-1, 11}};
    // The boundary clears the 10 x 10 ground by 1 on each side. No edge can cut anything, so no
    // plane is applied and the command explains why nothing was removed.
    Outcome r = captured([&] { return cmd_crop_to_boundary(in, at("c.zelk"), around, {}); });
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(lines_starting(r.out, "crop-to-boundary"),
              "crop-to-boundary points=4 boundary=convex pieces=1 planes_applied=0 faces=1->1\n");
    EXPECT_EQ(lines_starting(r.out, "  nothing removed"),
              "  nothing removed: a convex boundary that contains the whole model applies no "
              "plane at all\n");
    EXPECT_EQ(lines_starting(r.out, "  faces "), "  faces 1->1\n");

    // Only the edge at x = 5 crosses the ground, so the crop halves it. The result replaces the
    // c.zelk written above, and the box is read from the new file.
    const std::vector<Vec2> half{{-1, -1}, {5, -1}, {5, 11}, {-1, 11}};
    r = captured([&] { return cmd_crop_to_boundary(in, at("c.zelk"), half, {}); });
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(lines_starting(r.out, "  nothing"), "");
    Aabb box;
    ASSERT_TRUE(load_back(at("c.zelk")).mesh.compute_aabb(box));
    EXPECT_FLOAT_EQ(box.max.x, 5.0f);

    // The corner (5, 2) is a dent: arriving by (-5, -8) and leaving by (-5, 8) gives a cross
    // product of -40 - 40 = -80, a clockwise turn in a counter-clockwise outline. The default
    // options do not split such a shape, so it is refused.
    const std::vector<Vec2> concave{{0, 0}, {10, 0}, {10, 10}, {5, 2}, {0, 10}};
    r = captured([&] { return cmd_crop_to_boundary(in, at("x.zelk"), concave, {}); });
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err,
              "crop-to-boundary: boundary is concave; enable decompose_concave or supply a convex "
              "boundary\n");
    // The refusal has to come before saving, so no output file may appear.
    EXPECT_FALSE(std::filesystem::exists(at("x.zelk")));
}

}  // namespace
}  // namespace zelkor::test
