// Placing door and window components and making their fallback and joinery definitions. A
// placement walks the definition mesh's vertices once and copies that mesh into the instance.
#include "generators/opening_components.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>

#include "core/edit/push_pull.h"

namespace zelkor {
namespace {

constexpr Vec3 kUp{0.0f, 0.0f, 1.0f};

// A slab of the width by the fallback depth standing from z = 0 to the height, every face
// painted. A width the rectangle refuses leaves the mesh empty; a height that would only
// give zero-area sides leaves the footprint alone.
Mesh fallback_slab(float width, float height, std::int32_t material) {
    Mesh mesh;
    const std::uint32_t base =
        mesh.create_rectangle(Vec3{}, width, ComponentPlacer::kFallbackDepth, 0.0f);
    if (base == kNoId) return mesh;
    if (push_pull_distance_usable(height)) mesh.push_pull(base, height);
    const auto& faces = mesh.faces();
    for (std::uint64_t f = 0; f < faces.size(); ++f) {
        if (faces[f].alive) mesh.set_face_material(static_cast<std::uint32_t>(f), material);
    }
    return mesh;
}

void ensure_fallback(Document& doc, const std::string& id, const char* category, float width,
                     float height, std::int32_t material) {
    if (doc.find_definition(id) != nullptr) return;
    ComponentDefinition def;
    def.id = id;
    def.name = id;
    def.category = category;
    def.mesh = fallback_slab(width, height, material);
    doc.add_definition(std::move(def));
}

// Whole millimetres of a length, rounded to nearest; lengths that no int holds (or that are
// not numbers) print as 0 rather than as an undefined conversion.
long whole_mm(float metres) {
    const float mm = metres * 1000.0f;
    if (!(std::fabs(mm) < 2.0e9f)) return 0;
    return std::lround(mm);
}

}  // namespace

SceneNode* ComponentPlacer::ensure_and_place_door(Document& doc, SceneNode* parent, float width,
                                                  float height, Vec3 point, Vec3 normal,
                                                  const std::string& definition_id) {
    if (parent == nullptr) return nullptr;
    ensure_fallback(doc, definition_id, "doors", width, height, kFallbackDoorMaterial);
    return place_panel(doc, parent, definition_id, std::string(), point, normal);
}

SceneNode* ComponentPlacer::ensure_and_place_window(Document& doc, SceneNode* parent, float width,
                                                    float height, Vec3 point, Vec3 normal,
                                                    const std::string& definition_id) {
    if (parent == nullptr) return nullptr;
    ensure_fallback(doc, definition_id, "windows", width, height, kFallbackWindowMaterial);
    return place_panel(doc, parent, definition_id, std::string(), point, normal);
}

SceneNode* ComponentPlacer::place_panel(Document& doc, SceneNode* parent,
                                        const std::string& definition_id,
                                        const std::string& node_name, Vec3 point, Vec3 normal) {
    if (parent == nullptr) return nullptr;
    const ComponentDefinition* def = doc.find_definition(definition_id);
    if (def == nullptr) return nullptr;

    float min_x = 1e30f, min_y = 1e30f, max_x = -1e30f, max_y = -1e30f;
    for (const Vertex& v : def->mesh.vertices()) {
        if (!v.alive) continue;
        min_x = std::min(min_x, v.x);
        max_x = std::max(max_x, v.x);
        min_y = std::min(min_y, v.y);
        max_y = std::max(max_y, v.y);
    }
    return doc.create_instance(parent, definition_id, node_name,
                               panel_transform(max_x - min_x, max_y - min_y, point, normal), true);
}

Mat4 ComponentPlacer::panel_transform(float span_x, float span_y, Vec3 point, Vec3 normal) {
    const float half_width = std::max(span_x, 0.1f) / 2.0f;
    const float half_depth = std::max(span_y, 0.02f) / 2.0f;

    // Facing direction n, the wall's run r and the horizontal part d of n. The negated tests
    // also send a non-finite normal to the fallback directions.
    const Vec3 n = !(length_squared(normal) >= 1e-8f) ? Vec3{0.0f, -1.0f, 0.0f} : normalize(normal);
    const Vec3 across = cross(n, kUp);
    const Vec3 r = !(length_squared(across) >= 1e-8f) ? Vec3{1.0f, 0.0f, 0.0f} : normalize(across);
    const Vec3 d = normalize(cross(kUp, r));

    Mat4 local;
    const Vec3 t = point - r * half_width - d * half_depth;
    const Vec3 columns[4] = {r, d, kUp, t};
    for (int c = 0; c < 4; ++c) {
        local.m[4 * c + 0] = columns[c].x;
        local.m[4 * c + 1] = columns[c].y;
        local.m[4 * c + 2] = columns[c].z;
    }
    return local;
}

namespace {

// FNV-1a over the joinery record fields that the readable part of a joinery id leaves
// out or rounds (every one of them shapes the definition's mesh or paints it).
std::uint64_t joinery_shape_hash(const WindowJoinerySpec& s) {
    std::uint64_t h = 14695981039346656037ull;
    auto mix = [&h](std::uint32_t word) {
        for (int i = 0; i < 4; ++i) {
            h ^= (word >> (8 * i)) & 0xFFu;
            h *= 1099511628211ull;
        }
    };
    for (const float x : {s.frame_width, s.frame_depth, s.mullion, s.transom, s.glass, s.inset,
                          s.leaf, s.sill_thickness, s.sill_nose, s.sill_overhang}) {
        mix(std::bit_cast<std::uint32_t>(x == 0.0f ? 0.0f : x));  // -0 and 0 build alike
    }
    mix(s.sill ? 1u : 0u);
    for (const std::uint32_t m :
         {s.frame_material, s.glazing_material, s.leaf_material, s.sill_material}) {
        mix(m);
    }
    return h;
}

}  // namespace

std::string joinery_definition_id(const std::string& category, float width, float height,
                                  const WindowJoinerySpec& spec) {
    char text[128];
    std::snprintf(text, sizeof text, "%s_joinery_%ldx%ld_%dx%d_%s%ld", category.c_str(),
                  whole_mm(width), whole_mm(height), static_cast<int>(spec.rows),
                  static_cast<int>(spec.cols), spec.glazed ? "g" : "s", whole_mm(spec.frame_width));
    std::string id = text;
    // A joinery that differs in any other field is another definition: those
    // fields enter the id as one hash, written only when one of them differs
    // from the opening tool's start spec, so the ids of that spec stay short.
    const std::uint64_t shape = joinery_shape_hash(spec);
    if (shape != joinery_shape_hash(WindowJoinerySpec{})) {
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, "_%016llx", static_cast<unsigned long long>(shape));
        id += suffix;
    }
    if (id.size() > 127) id.resize(127);
    return id;
}

std::string ensure_joinery_definition(Document& doc, const std::string& category, float width,
                                      float height, const WindowJoinerySpec& spec,
                                      WindowJoineryResult* result) {
    std::string id = joinery_definition_id(category, width, height, spec);
    if (doc.find_definition(id) != nullptr) {
        if (result != nullptr) {
            Mesh scratch;
            *result =
                build_window_joinery(scratch, opening_panel_frame(width), width, height, spec);
        }
        return id;
    }
    ComponentDefinition def;
    def.id = id;
    def.name = id;
    def.category = category;
    const WindowJoineryResult built =
        build_window_joinery(def.mesh, opening_panel_frame(width), width, height, spec);
    if (result != nullptr) *result = built;
    if (!built.ok) return std::string();
    doc.add_definition(std::move(def));
    return id;
}

PanelFrame opening_panel_frame(float width) {
    PanelFrame frame;
    frame.origin = Vec3{width, 0.0f, 0.0f};
    frame.u = Vec3{-1.0f, 0.0f, 0.0f};
    frame.v = Vec3{0.0f, 0.0f, 1.0f};
    frame.n = Vec3{0.0f, 1.0f, 0.0f};
    return frame;
}

}  // namespace zelkor
