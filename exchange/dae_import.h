// COLLADA (.dae) import: the entry points, the report they fill and the records every stage of
// the importer shares (importer state, leaf plans, cameras, polygon records). A whole file is
// parsed by the XML reader, its visual scene becomes groups, component definitions and
// instances, its geometry welded meshes with materials and textures, its cameras scenes.
// Cost: linear in the file and in the geometry built; the scene's expanded placements, the
// text the geometry builder parses and the corners it reads are bounded per import.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/document/document.h"
#include "core/document/material.h"
#include "core/mesh/mesh.h"
#include "exchange/xml_document.h"

namespace zelkor {

// Most node placements the scene may expand to (each node reached through every path).
inline constexpr std::uint64_t kDaeMaxPlacements = 4000000;  // kMaxImportPlacements
// Where a placement count stops growing (sums only, so no overflow below it).
inline constexpr std::uint64_t kPlacementCountCap = std::uint64_t(1) << 62;
// Input offsets of a primitive beyond this make it unreadable.
inline constexpr std::int64_t kDaeMaxInputOffset = 1023;

struct DaeImportReport {
    std::uint64_t geometry_placements = 0;
    std::uint64_t polygons_placed = 0;
    std::uint64_t polygons_read = 0;
    std::uint64_t geometries_skipped = 0;
    std::uint64_t primitives_unreadable = 0;
    std::uint64_t line_sets = 0;
    std::uint64_t instances_refused = 0;
    double metres_per_unit = 1.0;
    std::string up_axis = "Y_UP";
    bool triangles_only = true;
    bool truncated = false;
    std::uint64_t definitions = 0;
    std::uint64_t instances = 0;
    std::uint64_t groups = 0;
    std::uint64_t faces_stored = 0;
    std::uint64_t faces_placed = 0;
    std::uint64_t materials = 0;
    std::uint64_t textures = 0;
    std::uint64_t textures_missing = 0;
    std::uint64_t scenes = 0;
    std::uint64_t holes_kept = 0;
    std::uint64_t holes_dropped = 0;
    std::uint64_t back_faces_merged = 0;
    std::uint64_t nonplanar_triangulated = 0;
    std::uint64_t rewound = 0;
    std::uint64_t self_touching_split = 0;
    std::uint64_t edges = 0;
    std::uint64_t soft_edges = 0;
    std::uint64_t hidden_edges = 0;
    std::uint64_t loose_edges = 0;
    std::uint64_t bad_index = 0;
    std::uint64_t too_few_corners = 0;
    std::uint64_t zero_area = 0;
    std::uint64_t polygons_refused = 0;
    // Faces kept without texture coordinates: one of theirs was not a finite number within
    // kMaxTextureCoordinate.
    std::uint64_t uv_dropped_faces = 0;
    std::vector<std::string> messages;
    std::string error;
};

// Seconds spent per stage of the geometry builder, per thread, cleared by each import.
struct DaeProfileTimes {
    double leaf_build = 0, parse = 0, clean = 0, faces = 0, link = 0, flags = 0, loose = 0,
           headroom = 0, ngon = 0, attrs = 0, uv = 0;
};
DaeProfileTimes& dae_profile_times();

// The monotonic clock in seconds.
double dae_clock_seconds();

// A 4x4 transform of doubles in Mat4's order (column-major, translation in 12..14), applied
// to column vectors; (A * B) * p = A * (B * p).
struct Mat4d {
    std::array<double, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Mat4d operator*(const Mat4d& o) const;
    // Row R, column C.
    double at(int r, int c) const { return m[static_cast<std::size_t>(c * 4 + r)]; }
    double& at(int r, int c) { return m[static_cast<std::size_t>(c * 4 + r)]; }
};

// Rotation counter-clockwise about (x, y, z) by DEGREES; the identity for a near-zero axis.
Mat4d axis_angle_matrix(double x, double y, double z, double degrees);

// One binding of a material symbol to a "material" element.
struct DaeMaterialBinding {
    std::string_view symbol;
    std::int32_t material = -1;
};

struct DaePlacedGeometry {
    std::int32_t geometry = -1;
    std::vector<DaeMaterialBinding> bindings;  // sorted by symbol
    // The bind-shape matrix of a skin placed through an instance_controller: applied to the
    // geometry's positions before anything else (the identity for a plain instance_geometry).
    Mat4d shape;
};

// The geometries one node places directly; shared by nodes of equal content and bindings.
struct DaeLeafPlan {
    std::vector<DaePlacedGeometry> geometries;
    std::uint64_t use_count = 0;
    std::string name;
    std::string definition_id;
    std::uint64_t faces_built = 0;
    std::uint64_t polygons_read = 0;
    bool built = false;
};

struct DaeNodeInfo {
    std::int32_t plan = -1;
    bool has_content = false;
    bool done = false;
    bool in_progress = false;
};

struct DaeCamera {
    std::string name;
    Mat4d world;
    double fov = 35.0;
};

// One polygon as read from a primitive, before any face is made.
struct DaePolygon {
    std::uint32_t first_corner = 0;
    std::uint32_t corner_count = 0;
    std::uint32_t first_inner_ring = 0;
    std::uint32_t inner_ring_count = 0;
    std::uint32_t material = 0;
    std::int32_t back_material = -1;
    bool has_uvs = false;
    bool dropped = false;
    bool has_normal = false;
    Vec3 normal;
};

// The key of an edge between two vertex ids: the smaller id in the high 32 bits.
inline std::uint64_t dae_pair_key(std::uint32_t a, std::uint32_t b) {
    return a < b ? (std::uint64_t(a) << 32) | b : (std::uint64_t(b) << 32) | a;
}

// Without one leading '#'.
std::string_view strip_fragment_mark(std::string_view v);

// 128-bit fingerprint state.
struct DaeFingerprint {
    std::uint64_t a = 0x9e3779b97f4a7c15ull;
    std::uint64_t c = 0xc2b2ae3d27d4eb4full;
    void mix(std::uint64_t w);
};
void fingerprint_absorb(DaeFingerprint& state, std::string_view bytes);

// The state of one import.
class DaeImporter {
  public:
    DaeImporter(const XmlDocument& xml, Document& document, MaterialLibrary& materials,
                DaeImportReport* report, std::string base_dir);

    const XmlDocument& xml;
    Document& document;
    MaterialLibrary& materials;
    DaeImportReport& report;
    std::string base_dir;  // the .dae file's folder (UTF-8)
    std::unordered_map<std::string_view, std::int32_t> ids;
    Mat4d to_model;
    Mat4d from_model;
    std::unordered_map<std::int32_t, std::uint32_t> material_ids;
    std::unordered_map<std::int32_t, std::array<std::uint64_t, 2>> fingerprints;
    std::vector<DaeNodeInfo> node_info;  // by node index, sized by run
    std::vector<DaeLeafPlan> plans;
    std::unordered_map<std::string, std::int32_t> plan_keys;
    std::uint64_t definition_counter = 0;
    std::vector<DaeCamera> cameras;

    // Why the import must fail although the walk could go on (a budget ran out); empty
    // otherwise. Once set, nothing more is built.
    std::string abort_reason;
    // The geometry the skin of an instance_controller binds, with its bind-shape matrix in
    // SHAPE (the identity when the skin has none): -1 when there is none, -2 when it is
    // refused (counted and noted).
    std::int32_t controller_geometry(std::int32_t instance, Mat4d& shape);
    bool bind_shape_noted_ = false;
    // Bytes of number text the geometry builder may still parse, and corners it may still
    // read, in this import.
    std::uint64_t text_budget = 0;
    // Most node placements the scene may expand to.
    std::uint64_t placement_limit = kDaeMaxPlacements;

    bool run(std::int32_t collada);
    std::int32_t lookup_id(std::string_view id) const;
    Mat4 model_transform(const Mat4d& w) const;
    Mat4d local_matrix(std::int32_t node) const;
    DaeNodeInfo analyse_node(std::int32_t node, int depth);
    void first_pass(std::int32_t node, const Mat4d& parent, int depth);
    void build_node(std::int32_t node, SceneNode* parent, const Mat4d& parent_matrix,
                    const std::string& passed_name, int depth);
    void place_plan(std::int32_t plan, SceneNode* target, bool merge);
    void ensure_definition(std::int32_t plan);
    std::int32_t build_leaf_plan(std::int32_t node);
    std::array<std::uint64_t, 2> geometry_fingerprint(std::int32_t geometry);
    void record_camera(std::int32_t holder, std::int32_t instance_camera, const Mat4d& world);
    void cameras_to_scenes();
    // The node placements the scene expands to (each node once per path, cycles cut),
    // saturating at kPlacementCountCap.
    std::uint64_t count_placements(std::int32_t visual_scene);

  private:
    // The importers' budget sentence for ASKED placements.
    std::string placement_refusal(std::uint64_t asked) const;
    std::uint64_t placements_below(std::int32_t node, std::vector<std::uint64_t>& memo);
    std::int32_t node_reference(std::int32_t instance_node) const;
    std::string node_name(std::int32_t node) const;

    // Nodes on the path of the current walk: a reference back to one of them is a cycle.
    std::vector<std::uint8_t> on_path_;
    std::uint64_t first_pass_visits_ = 0;
};

// The material id of a "material" element, added to the importer's library once.
std::uint32_t resolve_dae_material(DaeImporter& importer, std::int32_t material_node);

// The texture file a COLLADA path text names (see dae_materials.cpp); FOUND tells whether it is
// a regular file inside BASE_DIR.
void resolve_dae_texture_path(const std::string& base_dir, const std::string& text,
                              std::string& resolved, bool& found);

// Builds a plan's geometries into OUT (replaced).
void build_dae_geometry(DaeImporter& importer, DaeLeafPlan& plan, Mesh& out);

// Imports PATH (UTF-8) into DOCUMENT and appends its materials to MATERIALS. REPORT may be
// null. False with the report's error set when nothing was imported.
bool import_dae(const std::string& path, Document& document, MaterialLibrary& materials,
                DaeImportReport* report);

// The whole model flattened into world space replaces TARGET; on false TARGET is unchanged.
bool import_dae_into_mesh(const std::string& path, Mesh& target, DaeImportReport* report);

// The same import from bytes already in memory; BASE_DIR is the folder textures are looked
// up in (the fuzz target and tests use it, the fuzz target with a smaller placement limit).
bool import_dae_text(std::string_view text, const std::string& base_dir, Document& document,
                     MaterialLibrary& materials, DaeImportReport* report,
                     std::uint64_t placement_limit = kDaeMaxPlacements);

}  // namespace zelkor
