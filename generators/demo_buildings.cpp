// Builders of the demo townhouse and villa, as shells and as massing, and their documents.
// Each builder adds a few dozen faces and ends with one weld, link and soften pass over the
// mesh, so a build costs little more than those passes.
#include "generators/demo_buildings.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "generators/building_walls.h"
#include "generators/opening_components.h"

namespace zelkor {
namespace {

constexpr float kWeldTolerance = 1e-4f;
constexpr float kTownhouseSoftenDegrees = 30.0f;
constexpr float kVillaSoftenDegrees = 25.0f;
// Material ids in the built-in order.
constexpr std::int32_t kWallMaterial = 0;
constexpr std::int32_t kPoolMaterial = 5;

// A rectangle at the corner and elevation pushed by the distance; the pushed face, or kNoId
// when the rectangle or the push was refused. The rectangle stands on new corners, so the
// push needs no neighbour search.
std::uint32_t pushed_rectangle(Mesh& mesh, float x, float y, float width, float depth, float z,
                               float distance) {
    const std::uint32_t base = mesh.create_rectangle(Vec3{x, y, 0.0f}, width, depth, z);
    if (base == kNoId) return kNoId;
    const std::optional<std::uint32_t> top = mesh.push_pull_fresh_face(base, distance);
    return top ? *top : kNoId;
}

// Pushes the face up by the height once per storey; stops at the first refused push. After
// each push the visitor sees the mesh. From the second storey on the pushed face is the roof
// of the storey below, which shares its edges: like the push/pull command, the push then
// takes that face away, so the storeys make one closed block rather than an open box under
// a closed one with the old roof buried between them.
template <typename AfterPush>
void stack_storeys(Mesh& mesh, std::uint32_t top, std::int32_t storeys, float height,
                   AfterPush after_push) {
    for (std::int32_t i = 0; i < storeys; ++i) {
        const bool buried = mesh.face_has_edge_neighbour(top);
        const std::optional<std::uint32_t> pushed = mesh.push_pull(top, height);
        if (!pushed) return;
        if (buried) mesh.erase_face(top);
        top = *pushed;
        after_push();
    }
}

void paint_walls(Mesh& mesh, std::int32_t material) {
    const auto& faces = mesh.faces();
    for (std::uint64_t f = 0; f < faces.size(); ++f) {
        if (faces[f].alive && std::fabs(faces[f].normal.z) < 0.2f) {
            mesh.set_face_material(static_cast<std::uint32_t>(f), material);
        }
    }
}

Scene make_scene(const char* name, Vec3 eye, Vec3 target, float fov) {
    Scene scene;
    scene.name = name;
    scene.eye = eye;
    scene.target = target;
    scene.up = Vec3{0.0f, 0.0f, 1.0f};
    scene.fov = fov;
    return scene;
}

float storey_z(std::int32_t i, float height) {
    return static_cast<float>(i) * height;
}

}  // namespace

void BuildingGenerator::finalize_generated(Mesh& mesh) {
    mesh.weld_vertices(kWeldTolerance);
    mesh.remove_coincident_face_pairs();
    mesh.link_shared_edges();
    // Retiring buried faces leaves their edges alive with no face on either
    // side; a saved model keeps only face rings, so they are erased here and
    // the built model answers like its saved copy.
    std::vector<std::uint32_t> faceless;
    const auto& edges = mesh.edges();
    const std::uint64_t half_edge_count = mesh.half_edges().size();
    for (std::uint64_t e = 0; e < edges.size(); ++e) {
        if (!edges[e].alive) continue;
        const std::uint32_t h = edges[e].half_edge;
        const std::uint32_t twin = h < half_edge_count ? mesh.half_edges()[h].twin : kNoId;
        const bool has_face = (h < half_edge_count && mesh.half_edge_has_face(h)) ||
                              (twin < half_edge_count && mesh.half_edge_has_face(twin));
        if (!has_face) faceless.push_back(static_cast<std::uint32_t>(e));
    }
    for (std::uint32_t e : faceless) mesh.erase_edge(e);
}

Mesh make_townhouse_massing(const TownhouseSpec& spec, const MaterialLibrary* materials) {
    Mesh mesh;
    const float h = spec.storey_height;
    const std::uint32_t ground = mesh.create_rectangle(Vec3{}, spec.width, spec.depth, 0.0f);
    if (materials != nullptr) mesh.set_face_material(ground, kWallMaterial);
    stack_storeys(mesh, ground, spec.storeys, h, [&] {
        if (materials != nullptr) paint_walls(mesh, kWallMaterial);
    });
    if (spec.door) {
        cut_door_recess(mesh, find_door_wall(mesh, 0.0f, 0.95f * h, 0.9f, 2.1f), 0.9f, 2.1f);
    }
    if (spec.windows) {
        const std::uint32_t side = find_window_wall(mesh, 0.15f * h, 0.95f * h, 1.2f, 1.4f, kNoId);
        cut_window_recess(mesh, side, 1.2f, 1.4f, 0.9f);
        if (spec.storeys >= 2) {
            const std::uint32_t upper =
                find_window_wall(mesh, 1.15f * h, 1.95f * h, 1.2f, 1.2f, side);
            cut_window_recess(mesh, upper, 1.2f, 1.2f, h + 0.9f);
            const std::uint32_t front = find_door_wall(mesh, 1.05f * h, 1.95f * h, 1.2f, 1.2f);
            if (front != kNoId) cut_window_recess(mesh, front, 1.2f, 1.2f, h + 0.9f);
        }
    }
    BuildingGenerator::finalize_generated(mesh);
    mesh.soften_edges_by_angle(kTownhouseSoftenDegrees);
    return mesh;
}

Mesh make_townhouse_shell(const TownhouseSpec& spec, float wall_thickness,
                          const MaterialLibrary* /*materials: the shell is not painted*/) {
    Mesh mesh;
    const float t = std::fmax(wall_thickness, 0.05f);
    const std::int32_t n = std::max<std::int32_t>(spec.storeys, 1);
    const float h = spec.storey_height;
    const float w = spec.width;
    const float d = spec.depth;

    pushed_rectangle(mesh, 0.0f, 0.0f, w, d, 0.0f, -t);
    for (std::int32_t i = 0; i < n; ++i) {
        const float z = storey_z(i, h);
        if (i >= 1) {
            pushed_rectangle(mesh, t, t, std::fmax(w - 2.0f * t, 0.1f),
                             std::fmax(d - 2.0f * t, 0.1f), z, -t / 2.0f);
        }
        add_storey_walls(mesh, w, d, z, h, t);
    }
    pushed_rectangle(mesh, 0.0f, 0.0f, w, d, storey_z(n, h), t);

    if (spec.door) {
        cut_door_through(mesh, find_door_wall(mesh, 0.0f, 0.95f * h, 0.9f, 2.1f), 0.9f, 2.1f, t);
    }
    if (spec.windows) {
        const std::uint32_t side = find_window_wall(mesh, 0.15f * h, 0.95f * h, 1.2f, 1.4f, kNoId);
        cut_window_through(mesh, side, 1.2f, 1.4f, 0.9f, t);
        if (n >= 2) {
            const std::uint32_t upper =
                find_window_wall(mesh, 1.15f * h, 1.95f * h, 1.2f, 1.2f, side);
            cut_window_through(mesh, upper, 1.2f, 1.2f, h + 0.9f, t);
            const std::uint32_t front = find_door_wall(mesh, 1.05f * h, 1.95f * h, 1.2f, 1.2f);
            if (front != kNoId) cut_window_through(mesh, front, 1.2f, 1.2f, h + 0.9f, t);
        }
    }
    BuildingGenerator::finalize_generated(mesh);
    mesh.soften_edges_by_angle(kTownhouseSoftenDegrees);
    return mesh;
}

Mesh make_villa_massing(const VillaSpec& spec) {
    Mesh mesh;
    const float h = spec.storey_height;
    const std::uint32_t main = mesh.create_rectangle(Vec3{}, spec.width, spec.depth, 0.0f);
    stack_storeys(mesh, main, spec.storeys, h, [] {});
    pushed_rectangle(mesh, spec.width, 0.0f, spec.wing_width, 0.6f * spec.depth, 0.0f, h);
    cut_door_recess(mesh, find_door_wall(mesh, 0.0f, 0.95f * h, 1.2f, 2.2f), 1.2f, 2.2f);
    cut_window_recess(mesh, find_window_wall(mesh, 0.5f, 1.5f * h, 1.8f, 1.5f, kNoId), 1.8f, 1.5f,
                      1.0f);
    if (spec.pool) {
        const std::uint32_t pool = mesh.create_rectangle(Vec3{2.0f, -4.0f, 0.0f}, 4.0f, 2.5f, 0.0f);
        mesh.set_face_material(pool, kPoolMaterial);
    }
    BuildingGenerator::finalize_generated(mesh);
    mesh.soften_edges_by_angle(kVillaSoftenDegrees);
    return mesh;
}

Mesh make_villa_shell(const VillaSpec& spec, float wall_thickness,
                      const MaterialLibrary* materials) {
    Mesh mesh;
    const float t = std::fmax(wall_thickness, 0.05f);
    const float wing = std::fmax(spec.wing_width, 0.5f);
    const float wd = 0.6f * spec.depth;
    const std::int32_t n = std::max<std::int32_t>(spec.storeys, 1);
    const float h = spec.storey_height;
    const float w = spec.width;
    const float d = spec.depth;

    pushed_rectangle(mesh, 0.0f, 0.0f, w, d, 0.0f, -t);
    pushed_rectangle(mesh, w, 0.0f, wing, wd, 0.0f, -t);

    add_front_wall(mesh, 0.0f, 0.0f, 0.0f, w + wing, h, t);
    add_back_wall(mesh, 0.0f, d, 0.0f, w, h, t);
    add_back_wall(mesh, w, wd, 0.0f, wing, h, t);
    add_left_wall(mesh, 0.0f, t, 0.0f, std::fmax(d - 2.0f * t, 0.05f), h, t);
    add_right_wall(mesh, w + wing, t, 0.0f, std::fmax(wd - 2.0f * t, 0.05f), h, t);
    add_right_wall(mesh, w, wd, 0.0f, std::fmax(d - wd - t, 0.05f), h, t);

    for (std::int32_t i = 1; i < n; ++i) {
        const float z = storey_z(i, h);
        pushed_rectangle(mesh, t, t, std::fmax(w - 2.0f * t, 0.1f), std::fmax(d - 2.0f * t, 0.1f),
                         z, -t / 2.0f);
        add_storey_walls(mesh, w, d, z, h, t);
    }

    pushed_rectangle(mesh, 0.0f, 0.0f, w, d, storey_z(n, h), t);
    pushed_rectangle(mesh, w, 0.0f, wing, wd, h, t);

    cut_door_through(mesh, find_door_wall(mesh, 0.0f, 0.95f * h, 1.2f, 2.2f), 1.2f, 2.2f, t);
    cut_window_through(mesh, find_window_wall(mesh, 0.5f, 1.5f * h, 1.8f, 1.5f, kNoId), 1.8f, 1.5f,
                       1.0f, t);
    if (n >= 2) {
        const std::uint32_t front = find_door_wall(mesh, 1.05f * h, 1.95f * h, 1.2f, 1.2f);
        if (front != kNoId) cut_window_through(mesh, front, 1.2f, 1.2f, h + 0.9f, t);
    }
    if (spec.pool) {
        const std::uint32_t pool = mesh.create_rectangle(Vec3{2.0f, -4.0f, 0.0f}, 4.0f, 2.5f, 0.0f);
        if (materials != nullptr) mesh.set_face_material(pool, kPoolMaterial);
    }
    BuildingGenerator::finalize_generated(mesh);
    mesh.soften_edges_by_angle(kVillaSoftenDegrees);
    return mesh;
}

Document BuildingGenerator::make_townhouse_document(const TownhouseSpec& spec,
                                                    const MaterialLibrary* materials,
                                                    bool place_openings) {
    Document doc;
    doc.model_mesh() = spec.hollow ? make_townhouse_shell(spec, 0.15f, materials)
                                   : make_townhouse_massing(spec, materials);
    const float w = spec.width;
    const float d = spec.depth;
    const float h = spec.storey_height;
    doc.scenes = {
        make_scene("Phối cảnh chính", {14.0f, -18.0f, 9.0f}, {w / 2.0f, d / 2.0f, h}, 40.0f),
        make_scene("Mặt đứng", {w / 2.0f, -22.0f, 4.0f}, {w / 2.0f, 0.0f, h}, 35.0f),
        make_scene("Góc", {12.0f, -10.0f, 8.0f}, {2.0f, 4.0f, 3.0f}, 45.0f),
    };
    if (place_openings) {
        // Each component stands in the opening cut for it, centred in the
        // opening's width and in the wall's depth (0.15 m walls; the massing's
        // recesses are 0.15 m and 0.2 m deep, its door recess starts 0.15 m up).
        // The door and the upper window sit in the front wall (y 0 to 0.15),
        // centred on the width; the ground window in the side wall that the
        // window cut chose (the left one of the shell, the right one of the
        // massing), centred on the depth: a ray along +x through the middle of
        // that opening passes the left wall when the opening is there.
        constexpr float kMidWall = 0.075f;
        float hit = -1.0f;
        const bool left = doc.model_mesh().pick_face({-1.0f, d / 2.0f, 1.6f}, {1.0f, 0.0f, 0.0f},
                                                     &hit) == kNoId ||
                          hit > 1.0f + 1e-3f;
        const float door_sill = spec.hollow ? 0.0f : 0.15f;
        SceneNode* group = doc.create_group(doc.root(), "Openings");
        if (spec.door) {
            ComponentPlacer::ensure_and_place_door(doc, group, 0.9f, 2.1f,
                                                   {w / 2.0f, kMidWall, door_sill},
                                                   {0.0f, -1.0f, 0.0f}, kTownhouseDoorId);
        }
        if (spec.windows) {
            ComponentPlacer::ensure_and_place_window(
                doc, group, 1.2f, 1.4f, {left ? kMidWall : w - kMidWall, d / 2.0f, 0.9f},
                {left ? -1.0f : 1.0f, 0.0f, 0.0f}, kTownhouseWindowId);
            if (spec.storeys >= 2) {
                ComponentPlacer::ensure_and_place_window(
                    doc, group, 1.2f, 1.2f, {w / 2.0f, kMidWall, h + 0.9f}, {0.0f, -1.0f, 0.0f},
                    kTownhouseUpperWindowId);
            }
        }
    }
    return doc;
}

Document BuildingGenerator::make_villa_document(const VillaSpec& spec,
                                                const MaterialLibrary* materials) {
    Document doc;
    doc.model_mesh() =
        spec.hollow ? make_villa_shell(spec, 0.2f, materials) : make_villa_massing(spec);
    doc.scenes = {
        make_scene("Phối cảnh chính", {22.0f, -28.0f, 14.0f}, {6.0f, 6.0f, 4.0f}, 40.0f),
        make_scene("Mặt đứng", {6.0f, -30.0f, 6.0f}, {6.0f, 0.0f, 4.0f}, 35.0f),
        make_scene("Góc vườn", {24.0f, 10.0f, 8.0f}, {6.0f, 4.0f, 3.0f}, 45.0f),
        make_scene("Nội thất gần", {4.0f, 4.0f, 1.6f}, {8.0f, 10.0f, 1.5f}, 60.0f),
        make_scene("Mặt cắt", {30.0f, 8.0f, 5.0f}, {6.0f, 8.0f, 4.0f}, 30.0f),
        make_scene("Mái", {10.0f, -10.0f, 22.0f}, {6.0f, 6.0f, 7.0f}, 50.0f),
        make_scene("Cổng", {6.0f, -18.0f, 3.0f}, {6.0f, -2.0f, 2.0f}, 40.0f),
        make_scene("Hoàng hôn", {20.0f, -22.0f, 10.0f}, {6.0f, 6.0f, 4.0f}, 40.0f),
    };
    SectionPlane cut;
    cut.name = "Cut A";
    cut.point = Vec3{spec.width / 2.0f, 0.0f, 0.0f};
    cut.normal = Vec3{1.0f, 0.0f, 0.0f};
    cut.active = false;
    doc.sections.push_back(cut);
    return doc;
}

}  // namespace zelkor
