// Demo buildings: the townhouse shell's slab, walls, floor plate, roof and openings probed by
// rays, the massing as a closed solid, the villa's wing and pool, the documents' scenes,
// section plane and placed openings, and the final weld and link.
#include "generators/demo_buildings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "generators/building_walls.h"

namespace zelkor {
namespace {

constexpr float kTol = 1e-4f;

TownhouseSpec demo_townhouse() {
    return TownhouseSpec{5.0f, 12.0f, 2, 3.3f, true, true, true};
}

// Distance along the ray to the first face, or -1 when nothing is hit.
float first_hit(Mesh& mesh, Vec3 origin, Vec3 direction) {
    float t = -1.0f;
    if (mesh.pick_face(origin, direction, &t) == kNoId) return -1.0f;
    return t;
}

Aabb bounds(const Mesh& mesh) {
    Aabb box;
    EXPECT_TRUE(mesh.compute_aabb(box));
    return box;
}

void expect_box(const Aabb& box, Vec3 min, Vec3 max, const char* what) {
    EXPECT_NEAR(box.min.x, min.x, kTol) << what;
    EXPECT_NEAR(box.min.y, min.y, kTol) << what;
    EXPECT_NEAR(box.min.z, min.z, kTol) << what;
    EXPECT_NEAR(box.max.x, max.x, kTol) << what;
    EXPECT_NEAR(box.max.y, max.y, kTol) << what;
    EXPECT_NEAR(box.max.z, max.z, kTol) << what;
}

// Alive edges with exactly one face: the surface is open there. (Edges with no face, left by
// retired buried faces, bound nothing.)
std::uint64_t open_edges(const Mesh& mesh) {
    std::uint64_t n = 0;
    for (std::uint64_t e = 0; e < mesh.edges().size(); ++e) {
        if (mesh.edges()[e].alive && mesh.edge_faces(static_cast<std::uint32_t>(e)).size() == 1) {
            ++n;
        }
    }
    return n;
}

// Alive faces facing along n whose corners span exactly the box.
int count_faces_spanning(const Mesh& mesh, Vec3 n, Vec3 min, Vec3 max) {
    int found = 0;
    const auto& faces = mesh.faces();
    for (std::uint64_t f = 0; f < faces.size(); ++f) {
        if (!faces[f].alive || dot(faces[f].normal, n) < 0.999f) continue;
        Aabb box;
        mesh.compute_aabb_of_faces({static_cast<std::uint32_t>(f)}, box);
        const bool same =
            std::fabs(box.min.x - min.x) < kTol && std::fabs(box.min.y - min.y) < kTol &&
            std::fabs(box.min.z - min.z) < kTol && std::fabs(box.max.x - max.x) < kTol &&
            std::fabs(box.max.y - max.y) < kTol && std::fabs(box.max.z - max.z) < kTol;
        found += same ? 1 : 0;
    }
    return found;
}

// ---------------- townhouse shell ----------------

TEST(TownhouseShell, SlabFloorPlateAndRoofOfTheDemoSpec) {
    const Mesh mesh = make_townhouse_shell(demo_townhouse(), 0.15f, nullptr);
    expect_box(bounds(mesh), {0, 0, -0.15f}, {5, 12, 6.75f}, "shell bounds");
    EXPECT_EQ(count_faces_spanning(mesh, {0, 0, -1}, {0, 0, -0.15f}, {5, 12, -0.15f}), 1);
    EXPECT_EQ(count_faces_spanning(mesh, {0, 0, 1}, {0.15f, 0.15f, 3.3f}, {4.85f, 11.85f, 3.3f}),
              1);
    EXPECT_EQ(
        count_faces_spanning(mesh, {0, 0, -1}, {0.15f, 0.15f, 3.225f}, {4.85f, 11.85f, 3.225f}), 1);
    EXPECT_EQ(count_faces_spanning(mesh, {0, 0, -1}, {0, 0, 6.6f}, {5, 12, 6.6f}), 1);
    EXPECT_EQ(count_faces_spanning(mesh, {0, 0, 1}, {0, 0, 6.75f}, {5, 12, 6.75f}), 1);
    EXPECT_EQ(open_edges(mesh), 0u) << "every face meets a neighbour along each side";
    // No face is painted.
    for (const Face& f : mesh.faces()) {
        if (!f.alive) continue;
        EXPECT_EQ(f.material, 0);
    }
}

// Each of the four walls of both storeys is 0.15 thick: a ray from outside meets its outer
// face, one from inside its inner face. The probes keep clear of the openings.
TEST(TownhouseShell, TwoStoreysOfWallsOfTheGivenThickness) {
    Mesh mesh = make_townhouse_shell(demo_townhouse(), 0.15f, nullptr);
    struct Probe {
        Vec3 outside;
        Vec3 inside;
        Vec3 dir;      // from outside inwards
        float travel;  // from the inside point to the inner face
    };
    for (const float z : {1.0f, 3.0f, 4.0f, 6.3f}) {
        const Probe probes[] = {
            {{1, -1, z}, {1, 6, z}, {0, 1, 0}, 5.85f},     // front
            {{1, 13, z}, {1, 6, z}, {0, -1, 0}, 5.85f},    // back
            {{-1, 3, z}, {2.5f, 3, z}, {1, 0, 0}, 2.35f},  // left
            {{6, 3, z}, {2.5f, 3, z}, {-1, 0, 0}, 2.35f},  // right
        };
        for (const Probe& p : probes) {
            EXPECT_NEAR(first_hit(mesh, p.outside, p.dir), 1.0f, kTol) << z;
            EXPECT_NEAR(first_hit(mesh, p.inside, -p.dir), p.travel, kTol) << z;
        }
    }
}

// A ray through each opening's centre; the opening is there when it passes the wall.
struct OpeningProbes {
    bool door;         // front wall, ground
    bool side_window;  // left or right wall, ground (exactly one of them)
    bool upper_side;   // left or right wall, upper storey
    bool upper_front;  // front wall, upper storey
};

OpeningProbes probe_openings(Mesh& mesh, float h) {
    auto passes = [&](Vec3 o, Vec3 d) { return first_hit(mesh, o, d) > 1.5f; };
    auto one_side = [&](float z) {
        const bool left = passes({-1, 6, z}, {1, 0, 0});
        const bool right = passes({6, 6, z}, {-1, 0, 0});
        EXPECT_FALSE(left && right) << "one window per storey in the side walls";
        return left || right;
    };
    OpeningProbes out;
    out.door = passes({2.5f, -1, 1.0f}, {0, 1, 0});
    out.side_window = one_side(1.6f);
    out.upper_side = one_side(h + 1.5f);
    out.upper_front = passes({2.5f, -1, h + 1.5f}, {0, 1, 0});
    // The back wall never gets an opening.
    EXPECT_NEAR(first_hit(mesh, {2.5f, 13, 1.0f}, {0, -1, 0}), 1.0f, kTol);
    return out;
}

TEST(TownhouseShell, OpeningsFollowTheSpec) {
    struct Case {
        const char* what;
        TownhouseSpec spec;
        OpeningProbes want;
    };
    const Case cases[] = {
        {"demo", demo_townhouse(), {true, true, true, true}},
        {"no windows", {5, 12, 2, 3.3f, true, false, true}, {true, false, false, false}},
        {"no door", {5, 12, 2, 3.3f, false, true, true}, {false, true, true, true}},
        {"one storey", {5, 12, 1, 3.3f, true, true, true}, {true, true, false, false}},
    };
    for (const Case& c : cases) {
        Mesh mesh = make_townhouse_shell(c.spec, 0.15f, nullptr);
        const OpeningProbes got = probe_openings(mesh, c.spec.storey_height);
        EXPECT_EQ(got.door, c.want.door) << c.what;
        EXPECT_EQ(got.side_window, c.want.side_window) << c.what;
        EXPECT_EQ(got.upper_side, c.want.upper_side) << c.what;
        EXPECT_EQ(got.upper_front, c.want.upper_front) << c.what;
    }
}

TEST(TownhouseShell, DoorIsCutThroughTheFrontWallAtFullSize) {
    Mesh mesh = make_townhouse_shell(demo_townhouse(), 0.15f, nullptr);
    // Through the door to the back wall's inner face.
    EXPECT_NEAR(first_hit(mesh, {2.5f, -1, 1}, {0, 1, 0}), 12.85f, kTol);
    // Just inside and just outside the 0.9 x 2.1 rectangle centred at x = 2.5.
    EXPECT_GT(first_hit(mesh, {2.06f, -1, 2.09f}, {0, 1, 0}), 1.5f);
    EXPECT_NEAR(first_hit(mesh, {2.04f, -1, 1}, {0, 1, 0}), 1.0f, kTol);
    EXPECT_NEAR(first_hit(mesh, {2.5f, -1, 2.11f}, {0, 1, 0}), 1.0f, kTol);
}

TEST(TownhouseShell, ThinWallsAndNoStoreysAreClamped) {
    TownhouseSpec spec = demo_townhouse();
    spec.storeys = 0;
    const Mesh none = make_townhouse_shell(spec, 0.01f, nullptr);
    spec.storeys = 1;
    const Mesh one = make_townhouse_shell(spec, 0.05f, nullptr);
    expect_box(bounds(none), {0, 0, -0.05f}, {5, 12, 3.35f}, "no storeys, thin walls");
    EXPECT_EQ(none.count_alive_faces(), one.count_alive_faces());
}

// ---------------- massing ----------------

TEST(TownhouseMassing, ClosedSolidWithRecessedOpenings) {
    TownhouseSpec spec = demo_townhouse();
    spec.hollow = false;
    const MaterialLibrary library = default_material_library();
    Mesh mesh = make_townhouse_massing(spec, &library);
    expect_box(bounds(mesh), {0, 0, 0}, {5, 12, 6.6f}, "massing bounds");
    EXPECT_EQ(open_edges(mesh), 0u);
    // One block of two storeys less the door recess (0.9 x 2.1 x 0.2) and three window
    // recesses (1.2 x 1.4 and twice 1.2 x 1.2, 0.15 deep).
    EXPECT_NEAR(mesh.compute_volume(), 396.0f - 0.378f - 0.252f - 0.432f, 1e-3f);
    // The door is a recess 0.2 deep closed at the back, 0.15 above the ground.
    EXPECT_NEAR(first_hit(mesh, {2.5f, -1, 1}, {0, 1, 0}), 1.2f, kTol);
    EXPECT_NEAR(first_hit(mesh, {2.5f, -1, 0.1f}, {0, 1, 0}), 1.0f, kTol);
}

// Each storey is pushed from the roof of the one below, which goes: one block, no face
// buried between the storeys.
TEST(TownhouseMassing, StoreysStackIntoOneClosedBlock) {
    const TownhouseSpec spec{4, 6, 3, 3.0f, false, false, false};
    const Mesh mesh = make_townhouse_massing(spec, nullptr);
    EXPECT_EQ(mesh.count_alive_faces(), 14u);
    EXPECT_EQ(open_edges(mesh), 0u);
    EXPECT_NEAR(mesh.compute_volume(), 4 * 6 * 9.0f, 1e-3f);
    EXPECT_EQ(count_faces_spanning(mesh, {0, 0, 1}, {0, 0, 3}, {4, 6, 3}), 0);
    EXPECT_EQ(count_faces_spanning(mesh, {0, 0, -1}, {0, 0, 3}, {4, 6, 3}), 0);
}

TEST(TownhouseMassing, NoStoreysGiveAFlatRectangle) {
    TownhouseSpec spec = demo_townhouse();
    spec.storeys = 0;
    const Mesh mesh = make_townhouse_massing(spec, nullptr);
    EXPECT_EQ(mesh.count_alive_faces(), 1u);
    expect_box(bounds(mesh), {0, 0, 0}, {5, 12, 0}, "flat massing");
}

TEST(VillaMassing, ClosedBlocksWithAnUnclampedWing) {
    VillaSpec spec;
    spec.hollow = false;
    spec.wing_width = 0.2f;
    const Mesh narrow = make_villa_massing(spec);
    expect_box(bounds(narrow), {0, 0, 0}, {12.2f, 16, 7}, "narrow wing");
    spec.wing_width = 6.0f;
    const Mesh wide = make_villa_massing(spec);
    expect_box(bounds(wide), {0, 0, 0}, {18, 16, 7}, "wide wing");
    EXPECT_EQ(open_edges(wide), 0u);
    // Main block and wing less the door (1.2 x 2.2 x 0.2) and window (1.8 x 1.5 x 0.15).
    EXPECT_NEAR(wide.compute_volume(), 1344.0f + 201.6f - 0.528f - 0.405f, 1e-2f);
}

TEST(VillaShell, WingIsAtLeastHalfAMetreWide) {
    VillaSpec spec;
    spec.wing_width = 0.2f;
    const Mesh mesh = make_villa_shell(spec, 0.2f, nullptr);
    expect_box(bounds(mesh), {0, 0, -0.2f}, {12.5f, 16, 7.2f}, "clamped wing");
}

// The demo villa's shell: the window in the left wall of the ground storey and the upper
// front window. The door wall scores faces facing -y by their distance from x = 0, so the
// inside face of the 12 m back wall (centre x 6) beats the outside of the 18 m front wall
// (centre x 9): the door opens the back wall.
TEST(VillaShell, OpeningsGoThroughTheirWalls) {
    Mesh mesh = make_villa_shell(VillaSpec{}, 0.2f, nullptr);
    expect_box(bounds(mesh), {0, 0, -0.2f}, {18, 16, 7.2f}, "villa bounds");
    EXPECT_EQ(open_edges(mesh), 0u);
    EXPECT_NEAR(first_hit(mesh, {6, 17, 1}, {0, -1, 0}), 16.8f, kTol) << "door";
    EXPECT_NEAR(first_hit(mesh, {9, -1, 1}, {0, 1, 0}), 1.0f, kTol) << "no door in front";
    EXPECT_NEAR(first_hit(mesh, {-1, 8, 1.75f}, {1, 0, 0}), 18.8f, kTol) << "window";
    EXPECT_GT(first_hit(mesh, {6, -1, 5}, {0, 1, 0}), 1.5f) << "upper window";
    EXPECT_NEAR(first_hit(mesh, {3, -1, 1}, {0, 1, 0}), 1.0f, kTol);
    EXPECT_NEAR(first_hit(mesh, {-1, 3, 1.75f}, {1, 0, 0}), 1.0f, kTol);
    EXPECT_NEAR(first_hit(mesh, {19, 5, 1.75f}, {-1, 0, 0}), 1.0f, kTol) << "wing's end wall";
}

TEST(Villa, PoolPlateAndItsMaterial) {
    const MaterialLibrary library = default_material_library();
    VillaSpec spec;
    spec.pool = true;
    struct Case {
        const char* what;
        bool hollow;
        const MaterialLibrary* materials;
        std::int32_t want;
    };
    const Case cases[] = {
        {"massing without library", false, nullptr, 5},
        {"shell with library", true, &library, 5},
        {"shell without library", true, nullptr, 0},
    };
    for (const Case& c : cases) {
        spec.hollow = c.hollow;
        const Mesh mesh =
            c.hollow ? make_villa_shell(spec, 0.2f, c.materials) : make_villa_massing(spec);
        int pools = 0;
        const auto& faces = mesh.faces();
        for (std::uint64_t f = 0; f < faces.size(); ++f) {
            if (!faces[f].alive) continue;
            Aabb box;
            mesh.compute_aabb_of_faces({static_cast<std::uint32_t>(f)}, box);
            if (box.max.y > -1.0f) continue;
            ++pools;
            expect_box(box, {2, -4, 0}, {6, -1.5f, 0}, c.what);
            EXPECT_EQ(faces[f].material, c.want) << c.what;
        }
        EXPECT_EQ(pools, 1) << c.what;
    }
}

// ---------------- documents ----------------

void expect_scene(const Scene& s, const char* name, Vec3 eye, Vec3 target, float fov) {
    EXPECT_EQ(s.name, name);
    EXPECT_EQ(s.eye, eye) << name;
    EXPECT_EQ(s.target, target) << name;
    EXPECT_EQ(s.up, (Vec3{0, 0, 1})) << name;
    EXPECT_EQ(s.fov, fov) << name;
    EXPECT_TRUE(s.photo.empty()) << name;
    EXPECT_FALSE(s.props.saved) << name;
}

TEST(TownhouseDocument, ScenesFollowTheSpecExceptTheCorner) {
    for (const TownhouseSpec spec :
         {demo_townhouse(), TownhouseSpec{8, 20, 3, 3.0f, false, false, false}}) {
        const Document doc = BuildingGenerator::make_townhouse_document(spec, nullptr, false);
        ASSERT_EQ(doc.scenes.size(), 3u);
        const float w = spec.width, d = spec.depth, h = spec.storey_height;
        expect_scene(doc.scenes[0], "Phối cảnh chính", {14, -18, 9}, {w / 2, d / 2, h}, 40);
        expect_scene(doc.scenes[1], "Mặt đứng", {w / 2, -22, 4}, {w / 2, 0, h}, 35);
        expect_scene(doc.scenes[2], "Góc", {12, -10, 8}, {2, 4, 3}, 45);
        EXPECT_TRUE(doc.root()->children.empty());
        EXPECT_EQ(doc.definition_count(), 0u);
        EXPECT_TRUE(doc.sections.empty());
    }
}

TEST(TownhouseDocument, RootMeshIsTheShellOrTheMassing) {
    TownhouseSpec spec = demo_townhouse();
    const Document shell = BuildingGenerator::make_townhouse_document(spec, nullptr, false);
    EXPECT_EQ(shell.root()->mesh.count_alive_faces(),
              make_townhouse_shell(spec, 0.15f, nullptr).count_alive_faces());
    spec.hollow = false;
    const Document solid = BuildingGenerator::make_townhouse_document(spec, nullptr, false);
    EXPECT_EQ(solid.root()->mesh.count_alive_faces(),
              make_townhouse_massing(spec, nullptr).count_alive_faces());
    EXPECT_NE(shell.root()->mesh.count_alive_faces(), solid.root()->mesh.count_alive_faces());
}

TEST(TownhouseDocument, PlacedOpenings) {
    struct Case {
        const char* what;
        TownhouseSpec spec;
        std::vector<std::string> ids;
    };
    const Case cases[] = {
        {"demo", demo_townhouse(), {kTownhouseDoorId, kTownhouseWindowId, kTownhouseUpperWindowId}},
        {"no windows", {5, 12, 2, 3.3f, true, false, true}, {kTownhouseDoorId}},
        {"one storey", {5, 12, 1, 3.3f, true, true, true}, {kTownhouseDoorId, kTownhouseWindowId}},
        {"nothing", {5, 12, 2, 3.3f, false, false, true}, {}},
    };
    for (const Case& c : cases) {
        const MaterialLibrary library = default_material_library();
        const Document doc = BuildingGenerator::make_townhouse_document(c.spec, &library, true);
        ASSERT_EQ(doc.root()->children.size(), 1u) << c.what;
        const SceneNode* group = doc.root()->children[0].get();
        EXPECT_EQ(group->name, "Openings") << c.what;
        EXPECT_EQ(group->kind, SceneNode::Group) << c.what;
        ASSERT_EQ(group->children.size(), c.ids.size()) << c.what;
        EXPECT_EQ(doc.definition_count(), c.ids.size()) << c.what;
        for (std::size_t i = 0; i < c.ids.size(); ++i) {
            EXPECT_EQ(group->children[i]->definition_id, c.ids[i]) << c.what;
            const ComponentDefinition* def = doc.find_definition(c.ids[i]);
            ASSERT_NE(def, nullptr) << c.what;
            EXPECT_EQ(def->category, i == 0 && c.spec.door ? "doors" : "windows") << c.what;
        }
    }
}

// The final pass erases the edges that retiring buried faces left with no
// face on either side, in every builder.
TEST(FinalizeGenerated, NoEdgeIsLeftWithoutAFace) {
    TownhouseSpec massing = demo_townhouse();
    massing.hollow = false;
    const VillaSpec villa{};
    const MaterialLibrary library = default_material_library();
    const Mesh meshes[] = {make_townhouse_shell(demo_townhouse(), 0.15f, nullptr),
                           make_townhouse_massing(massing, &library),
                           make_villa_shell(villa, 0.2f, &library), make_villa_massing(villa)};
    for (const Mesh& mesh : meshes) {
        std::uint64_t faceless = 0;
        for (std::uint64_t e = 0; e < mesh.edges().size(); ++e) {
            if (mesh.edges()[e].alive && mesh.edge_faces(static_cast<std::uint32_t>(e)).empty()) {
                ++faceless;
            }
        }
        EXPECT_EQ(faceless, 0u);
        EXPECT_GT(mesh.count_alive_edges(), 0u);
    }
}

TEST(TownhouseDocument, OpeningInstancesStandInTheirWalls) {
    const Document doc =
        BuildingGenerator::make_townhouse_document(demo_townhouse(), nullptr, true);
    ASSERT_FALSE(doc.root()->children.empty());
    const SceneNode* group = doc.root()->children[0].get();
    ASSERT_EQ(group->children.size(), 3u);
    Aabb door, window, upper;
    ASSERT_TRUE(doc.node_world_bounds(group->children[0].get(), door));
    ASSERT_TRUE(doc.node_world_bounds(group->children[1].get(), window));
    ASSERT_TRUE(doc.node_world_bounds(group->children[2].get(), upper));
    // Centred in the 0.15 m walls, centred on their openings.
    expect_box(door, {2.05f, 0.05f, 0}, {2.95f, 0.1f, 2.1f}, "door");
    expect_box(window, {0.05f, 5.4f, 0.9f}, {0.1f, 6.6f, 2.3f}, "window");
    expect_box(upper, {1.9f, 0.05f, 4.2f}, {3.1f, 0.1f, 5.4f}, "upper window");
}

// Every placed door and window lies within the box of the opening cut for it,
// in the shell (openings through the walls) and in the massing (recesses);
// each box is checked to be open by a ray along the wall's normal through its
// middle, which meets nothing before the box's far side.
TEST(TownhouseDocument, EveryPlacedOpeningLiesWithinItsOpening) {
    struct Opening {
        Vec3 min, max;
        Vec3 inward;  // from outside the wall into the building
    };
    struct Case {
        const char* what;
        bool hollow;
        Opening door, window, upper;
    };
    const Case cases[] = {
        {"shell",
         true,
         {{2.05f, 0, 0}, {2.95f, 0.15f, 2.1f}, {0, 1, 0}},
         {{0, 5.4f, 0.9f}, {0.15f, 6.6f, 2.3f}, {1, 0, 0}},
         {{1.9f, 0, 4.2f}, {3.1f, 0.15f, 5.4f}, {0, 1, 0}}},
        {"massing",
         false,
         {{2.05f, 0, 0.15f}, {2.95f, 0.2f, 2.25f}, {0, 1, 0}},
         {{4.85f, 5.4f, 0.9f}, {5.0f, 6.6f, 2.3f}, {-1, 0, 0}},
         {{1.9f, 0, 4.2f}, {3.1f, 0.15f, 5.4f}, {0, 1, 0}}},
    };
    for (const Case& c : cases) {
        TownhouseSpec spec = demo_townhouse();
        spec.hollow = c.hollow;
        const MaterialLibrary library = default_material_library();
        Document doc = BuildingGenerator::make_townhouse_document(spec, &library, true);
        ASSERT_FALSE(doc.root()->children.empty());
        const SceneNode* group = doc.root()->children[0].get();
        ASSERT_EQ(group->children.size(), 3u) << c.what;
        const Opening* openings[] = {&c.door, &c.window, &c.upper};
        for (int i = 0; i < 3; ++i) {
            const Opening& o = *openings[i];
            const std::string what = std::string(c.what) + " " + group->children[i]->definition_id;
            Aabb box;
            ASSERT_TRUE(doc.node_world_bounds(group->children[i].get(), box)) << what;
            EXPECT_GE(box.min.x, o.min.x - kTol) << what;
            EXPECT_GE(box.min.y, o.min.y - kTol) << what;
            EXPECT_GE(box.min.z, o.min.z - kTol) << what;
            EXPECT_LE(box.max.x, o.max.x + kTol) << what;
            EXPECT_LE(box.max.y, o.max.y + kTol) << what;
            EXPECT_LE(box.max.z, o.max.z + kTol) << what;
            const Vec3 centre = (o.min + o.max) * 0.5f;
            const Vec3 start = centre - o.inward * 1.0f;
            const float depth = dot(o.max - o.min, o.inward);
            const float hit = first_hit(doc.root()->mesh, start, o.inward);
            EXPECT_TRUE(hit < 0.0f || hit >= 1.0f + 0.5f * depth - kTol)
                << what << ": the opening is blocked at " << hit;
        }
    }
}

TEST(VillaDocument, ScenesAndSectionPlane) {
    const char* names[] = {"Phối cảnh chính", "Mặt đứng", "Góc vườn", "Nội thất gần",
                           "Mặt cắt",         "Mái",      "Cổng",     "Hoàng hôn"};
    const Vec3 eyes[] = {{22, -28, 14}, {6, -30, 6},   {24, 10, 8}, {4, 4, 1.6f},
                         {30, 8, 5},    {10, -10, 22}, {6, -18, 3}, {20, -22, 10}};
    const Vec3 targets[] = {{6, 6, 4}, {6, 0, 4}, {6, 4, 3},  {8, 10, 1.5f},
                            {6, 8, 4}, {6, 6, 7}, {6, -2, 2}, {6, 6, 4}};
    const float fovs[] = {40, 35, 45, 60, 30, 50, 40, 40};
    for (const VillaSpec spec : {VillaSpec{}, VillaSpec{20, 10, 1, 4.0f, 3.0f, true, false}}) {
        const Document doc = BuildingGenerator::make_villa_document(spec, nullptr);
        ASSERT_EQ(doc.scenes.size(), 8u);
        for (int i = 0; i < 8; ++i)
            expect_scene(doc.scenes[i], names[i], eyes[i], targets[i], fovs[i]);
        ASSERT_EQ(doc.sections.size(), 1u);
        EXPECT_EQ(doc.sections[0].name, "Cut A");
        EXPECT_EQ(doc.sections[0].point, (Vec3{spec.width / 2, 0, 0}));
        EXPECT_EQ(doc.sections[0].normal, (Vec3{1, 0, 0}));
        EXPECT_FALSE(doc.sections[0].active);
        EXPECT_EQ(doc.definition_count(), 0u);
        EXPECT_TRUE(doc.root()->children.empty());
    }
}

// ---------------- the built meshes, record by record ----------------

// Every record of every element array, dead ones too, field by field (floats by their bits),
// then the curves: what two builds must agree on for their saved models, picks and ids to
// agree.
std::string record_text(const Mesh& m) {
    std::string out;
    auto put = [&](std::uint64_t v) { out += std::to_string(v) + ' '; };
    auto bits = [&](float f) {
        std::uint32_t u = 0;
        std::memcpy(&u, &f, sizeof u);
        put(u);
    };
    for (std::uint64_t i = 0; i < m.vertices().size(); ++i) {
        const Vertex& v = m.vertices()[i];
        out += "\nv ";
        bits(v.x), bits(v.y), bits(v.z), put(v.alive);
    }
    for (std::uint64_t i = 0; i < m.half_edges().size(); ++i) {
        const HalfEdge& h = m.half_edges()[i];
        out += "\nh ";
        put(h.vertex), put(h.twin), put(h.next), put(h.prev), put(h.face), put(h.edge);
        put(h.alive);
    }
    for (std::uint64_t i = 0; i < m.edges().size(); ++i) {
        const Edge& e = m.edges()[i];
        out += "\ne ";
        put(e.half_edge), put(e.soft), put(e.visible), put(e.alive), put(e.seam);
    }
    for (std::uint64_t i = 0; i < m.faces().size(); ++i) {
        const Face& f = m.faces()[i];
        out += "\nf ";
        put(f.first_half_edge), bits(f.normal.x), bits(f.normal.y), bits(f.normal.z);
        put(static_cast<std::uint32_t>(f.material)), put(static_cast<std::uint32_t>(f.layer));
        put(f.visible), put(f.alive), put(static_cast<std::uint32_t>(f.extras.back_material));
        put(f.extras.casts_shadows), put(f.extras.receives_shadows);
    }
    for (const Curve& c : m.curves()) {
        out += "\nc ";
        put(c.closed), put(c.alive), put(c.arc), put(c.bound);
        for (Vec3 p : c.points) bits(p.x), bits(p.y), bits(p.z);
    }
    out += "\nuv " + std::to_string(m.corner_uvs().size());
    return out;
}

std::uint64_t fnv1a(const std::string& s) {
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return h;
}

// The builders give the very records they gave before their steps were made cheaper: the
// same vertices, half-edges, edges and faces in the same order with the same links, flags,
// normals and materials. Each row names its builder and the digest of its records.
TEST(BuiltMeshes, KeepTheirRecordsExactly) {
    TownhouseSpec massing = demo_townhouse();
    massing.hollow = false;
    TownhouseSpec tall = demo_townhouse();
    tall.storeys = 6;
    TownhouseSpec one = demo_townhouse();
    one.storeys = 1;
    VillaSpec villa{};
    villa.pool = true;
    const MaterialLibrary library = default_material_library();
    struct Row {
        const char* what;
        Mesh mesh;
        std::uint64_t digest;
    };
    const Row rows[] = {
        {"townhouse shell", make_townhouse_shell(demo_townhouse(), 0.15f, nullptr),
         16391266115080654611ull},
        {"six-storey shell", make_townhouse_shell(tall, 0.15f, nullptr), 3297661544713771281ull},
        {"one-storey shell", make_townhouse_shell(one, 0.2f, nullptr), 5810164868765549963ull},
        {"townhouse massing", make_townhouse_massing(massing, &library), 132459815050097877ull},
        {"villa shell", make_villa_shell(villa, 0.2f, &library), 4334014472261261832ull},
        {"villa massing", make_villa_massing(villa), 4251383179144538472ull},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(fnv1a(record_text(row.mesh)), row.digest) << row.what;
    }
}

// ---------------- finishing ----------------

// Two unit boxes side by side: the buried pair goes, the shared corners weld and the ten
// faces left close up.
TEST(BuildingGenerator, FinalizeWeldsRemovesBuriedPairsAndLinks) {
    Mesh mesh;
    for (const float x : {0.0f, 1.0f}) {
        const std::uint32_t base = mesh.create_rectangle({x, 0, 0}, 1.0f, 1.0f, 0.0f);
        ASSERT_NE(base, kNoId);
        ASSERT_TRUE(mesh.push_pull(base, 1.0f).has_value());
    }
    ASSERT_EQ(mesh.count_alive_faces(), 12u);
    BuildingGenerator::finalize_generated(mesh);
    EXPECT_EQ(mesh.count_alive_faces(), 10u);
    EXPECT_EQ(open_edges(mesh), 0u);
    EXPECT_NEAR(mesh.compute_volume(), 2.0f, 1e-5f);
}

}  // namespace
}  // namespace zelkor
