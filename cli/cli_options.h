// The option record of zelkor_cli: one field per option, named after its flag,
// with its default, its given-marker, the per-command fields of the few flags
// that fill several, the embedded parameter records and the six groups of
// deferred option errors. Built once per process before the flag scan.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "cli/option_records.h"
#include "cli/value_parsers.h"
#include "core/document/document.h"

namespace zelkor {

// The six groups whose bad values do not end the scan.
enum class DeferredGroup : std::uint8_t {
    // Being zero, this is also what a value-initialised DeferredGroup holds, so a group has to be
    // named explicitly.
    kNone = 0,
    kProfile,
    kWall,
    kStair,
    kScreenJoinery,
    kTile,
    kRoofRailing,
};
// Six groups plus kNone. The number is written by hand and sizes the deferred array, so a new
// enumerator needs it raised too: kRoofRailing is 6, the last index that 7 slots allow.
inline constexpr std::size_t kDeferredGroupCount = 7;

// A default-built entry stands for no error. The separate marker keeps that state distinct from an
// error whose text is empty.
struct DeferredError {
    bool set = false;
    std::string text;  // the flag's message, without a line end
};

// Plain data with one working default per field and no checks between fields. A *_given marker
// separates a flag that was left out from one typed with the default value: face is 0 in both
// cases, and face_given tells them apart. Code that fills such a field has to set its marker as
// well, because nothing here links the two.
struct CliOptions {
    // The command word as typed (one row serves several words).
    std::string command;
    // The flag words the scan took, in command-line order (twice for a flag given twice):
    // what was asked of the options that have no given-marker of their own.
    std::vector<std::string> taken;
    // Compares whole words exactly as stored, by a linear search over the few words of one command
    // line. It tells whether a flag was taken, not how often or with what value.
    bool took(std::string_view word) const {
        return std::find(taken.begin(), taken.end(), word) != taken.end();
    }

    // ---- Files, texts and names --------------------------------------------
    std::filesystem::path out = "zelkor_out";
    // Needed because out already holds a usable folder name, so testing it for empty would not
    // show whether the user chose one.
    bool out_given = false;
    std::string in;
    std::string input;
    std::string preset = "exterior_sun";
    std::string type = "villa";
    std::string rail_profile = "tay_vin_cau_thang_60";
    std::string image;
    std::string op;
    bool op_given = false;
    std::string src;
    bool src_given = false;
    std::string id;
    bool id_given = false;
    std::string def_id;
    bool def_id_given = false;
    std::string category;
    bool category_given = false;
    std::string name, rename, tag, reparent, roof_plan, rail_path, profile, profile_category,
        profile_path, wall_path, wall_style, cut_list, boundary, mirror;
    // Of the texts declared together above, cut_list alone has a marker. For the others, took() is
    // the way to tell an empty text that was typed from a flag left out.
    bool cut_list_given = false;
    std::filesystem::path dxf;

    // ---- Element ids and id lists ------------------------------------------
    std::uint32_t from = 0, to = 0, layer = 0, face = 0, edge = 0, vertex = 0, mat = 0;
    // Zero can be a real element id, since ids count from 0, so the value cannot double as "not
    // given".
    bool from_given = false, to_given = false, layer_given = false, face_given = false,
         edge_given = false, vertex_given = false, mat_given = false;
    std::vector<std::uint32_t> faces, verts, edge_ids;
    // An empty list alone does not say whether the flag was absent or its value held no ids.
    bool faces_given = false, verts_given = false, edge_ids_given = false;
    // Signed and 64 bits wide, so it can hold every 32-bit element id as well as negative numbers
    // without wrapping.
    std::int64_t index = 0;
    bool index_given = false;
    std::int64_t update_from = 0;
    bool update_from_given = false;
    std::int32_t target = 0;  // 0 midpoint, 1 first, 2 second
    std::int32_t kind = 0;    // deform kind
    bool kind_given = false;
    std::int64_t max_pieces = 256;
    std::int64_t loft_samples = 0;
    std::int32_t rail_stair_shape = 0;
    std::int32_t wall_justify = 1;

    // ---- Scalars -------------------------------------------------------------
    float t = 0.5f;
    float eps = 0.999f;
    float extent = 1.0f;
    bool extent_given = false;
    std::int32_t count = 1;
    bool count_given = false;
    std::int32_t segments = 24;
    bool segments_given = false;
    float offset = 1.0f;
    float pitch = 0.6f;
    float set_scale = 1.0f;
    bool set_scale_given = false;
    std::int32_t ssaa = 1;
    float exposure = 1.0f;
    float vignette_strength = 0.35f;
    std::int32_t spp = 0;
    float setback = 0.02f;
    std::int32_t round_segments = 8;
    float tenon_u_size = 0.03f;
    float tenon_v_size = 0.012f;
    float tenon_length = 0.012f;
    float tenon_u_offset = 0.0f, tenon_v_offset = 0.0f;
    bool tenon_u_offset_given = false, tenon_v_offset_given = false;
    float screen_relief = 0.001f;
    float wall_height = 3.0f;
    float wall_thickness = 0.2f;
    float profile_scale = 1.0f;
    float profile_z = 0.0f;
    float image_width = 0.0f, amount = 0.0f, distance = 0.0f, width = 0.0f, depth = 0.0f,
          radius = 0.0f, height = 0.0f, sill = 0.0f, thickness = 0.0f, bwidth = 0.0f, bdepth = 0.0f,
          storey_height = 0.0f, wing_width = 0.0f, uv_rotation = 0.0f, roughness = 0.0f,
          metallic = 0.0f, opacity = 0.0f, to_z = 0.0f, grid = 0.0f, snap_radius = 0.0f;
    // One marker for each float declared just above, in the same order. Zero is a meaningful entry
    // for several of them: a typed roughness of 0 and an untouched roughness look alike without
    // roughness_given.
    bool image_width_given = false, amount_given = false, distance_given = false,
         width_given = false, depth_given = false, radius_given = false, height_given = false,
         sill_given = false, thickness_given = false, bwidth_given = false, bdepth_given = false,
         storey_height_given = false, wing_width_given = false, uv_rotation_given = false,
         roughness_given = false, metallic_given = false, opacity_given = false, to_z_given = false,
         grid_given = false, snap_radius_given = false;
    std::int32_t storeys = 0;
    bool storeys_given = false;
    float plan_base_z = 0.0f;
    float base_z = 0.0f;

    // ---- Vectors and compound values ----------------------------------------
    Vec3 dir, point, normal, a, b, pivot, vector, origin, step, at, translate, position, rotate,
        delta, axis;
    // The vectors above name no default here, so they start as whatever Vec3 itself sets. Test the
    // marker before using one, not its coordinates, because the origin is a valid point.
    bool dir_given = false, point_given = false, normal_given = false, a_given = false,
         b_given = false, pivot_given = false, vector_given = false, origin_given = false,
         step_given = false, at_given = false, translate_given = false, position_given = false,
         rotate_given = false, delta_given = false, axis_given = false;
    Vec3 albedo;
    bool albedo_given = false;
    Vec3 deform_axis{0.0f, 0.0f, 1.0f};
    bool deform_axis_given = false;
    // The starting values of up and outward are unit vectors at right angles (their dot product is
    // 0). Nothing here keeps typed values that way.
    Vec3 up{1.0f, 0.0f, 0.0f};
    bool up_given = false;
    Vec3 outward{0.0f, 0.0f, 1.0f};
    bool outward_given = false;
    std::vector<Vec3> path, points;
    bool path_given = false, points_given = false;
    // The list stores bare points without the flag each came from, so a point's position in it is
    // all that tells the three apart.
    std::vector<Vec3> mirror_points;                 // --p1, --p2, --p3
    // The last two numbers are a size, not a second corner: 10, 20, 300, 200 starts at x 10, y 20
    // and reaches x 310, y 220.
    std::array<std::int32_t, 4> region{0, 0, 0, 0};  // x, y, w, h
    bool region_given = false;
    // Scale 1 and offset 0 together leave texture coordinates unchanged.
    float uv_scale[2] = {1.0f, 1.0f};
    bool uv_scale_given = false;
    float uv_offset[2] = {0.0f, 0.0f};
    bool uv_offset_given = false;
    std::uint8_t uv_pattern = 0;  // 0 none, 1 checker, 2 brick
    bool uv_pattern_given = false;
    float cursor[2] = {0.0f, 0.0f};
    Vec3 soft_delta;
    Vec3 section_point;
    Vec3 section_normal{0.0f, 1.0f, 0.0f};
    // One marker covers both section_point and section_normal. The normal already has a usable
    // default, so neither field shows by its value that a plane was asked for.
    bool section_plane_given = false;

    // ---- Switches ---------------------------------------------------------------
    bool closed = false, both_sides = false, keep_source = false, no_miter = false, copy = false,
         no_clamp = false, into_new = false, all = false, ids = false, add = false,
         delete_entry = false, duplicate = false, make_unique = false, bake = false, hidden = false,
         fix = false, fast = false, section = false, zelkor = false, edges = false, no_dims = false,
         vignette = false, no_door = false, no_windows = false, pool = false, hollow = false,
         profile_closed = false, profile_mirror = false, profile_centre = false,
         loft_closed = false, wall_closed = false, wall_door = false, solve_only = false,
         door = false, rail_stair = false, rail_stair_left = false;
    // Unlike the switches above, these start on, so a flag has an effect here by clearing its
    // field.
    bool cap = true, overall = true, tenon_at_max = true, isolate_hide_loose = true;
    // Worded in the negative and off by default, the opposite sense to cap: true here means no
    // cap.
    bool loft_no_cap = false;
    bool visible = true;
    // With its marker this has three states: show, hide and not mentioned. Reading visible alone
    // would take a missing flag for a request to show.
    bool visible_given = false;
    bool visible_only = false;  // faces-aabb's reading of --visible
    bool enabled = true;
    bool enabled_given = false;
    bool active = true;
    bool active_given = false;
    bool keep_positive = false;
    bool keep_positive_given = false;
    bool along_normal = false;
    bool erase = false;
    std::uint8_t tenon_axis = 2;  // thickness
    std::uint8_t align_axis = 0;  // x
    std::uint8_t align_mode = 0;  // min

    // ---- Flags with per-command fields --------------------------------------
    float soften_angle = 30.0f;
    float facing_angle = 5.0f;
    float turn_angle = 0.0f;
    // Shared by the three angles above, whose defaults differ (30, 5 and 0 degrees). Separate
    // fields let a command fall back to its own default when the flag is absent, which a single
    // field could not do.
    bool angle_given = false;
    // The four tolerances start equal but stay separate, so one command's default can change
    // without moving the others.
    float tolerance = 0.0001f;
    float edge_tolerance = 0.0001f;
    float stitch_tolerance = 0.0001f;
    float repair_tolerance = 0.0001f;
    // Starts at -1 in each part, whereas image_size starts at 0, so a test against zero does not
    // detect an unset size; size_given does.
    Vec3 size{-1.0f, -1.0f, -1.0f};
    bool size_given = false;
    std::int32_t image_size[2] = {0, 0};
    Vec3 min_point, max_point;
    bool min_point_given = false, max_point_given = false;
    float min = 0.0f, max = 0.0f;
    // These mark the scalar range min and max, not the corner points, which have their own markers
    // above.
    bool min_given = false, max_given = false;
    // Kept apart from the single factor scale, each with its own marker, so a reader can tell
    // which form was typed. Both start at 1, which changes nothing.
    Vec3 scale_xyz{1.0f, 1.0f, 1.0f};
    bool scale_xyz_given = false;
    float scale = 1.0f;
    bool scale_given = false;

    // ---- Parameter records -----------------------------------------------------
    StairSpec stair;
    // The console's screen, roof and railing defaults differ from the builders' own.
    FacadeScreenSpec screen{.blade_angle = 30.0f, .count = 8};
    bool screen_width_given = false, screen_height_given = false;
    WindowJoinerySpec joinery;
    bool joinery_glazing_given = false, joinery_sill_given = false;
    TileSpec tile;
    // The braces name just the fields whose defaults are replaced; the rest keep the record's own.
    // Designated initialisers must follow the order in which the record declares its fields, so
    // reordering the record can stop this from compiling.
    FlatRoofSpec flat_roof{.slab = 0.12f, .overhang = 0.3f, .parapet = 0.9f, .parapet_thick = 0.11f};
    PitchedRoofSpec pitched_roof{.overhang = 0.6f, .fascia = 0.15f};
    SkeletonRoofSpec skeleton_roof{.overhang = 0.6f, .fascia = 0.15f};
    RailingSpec railing;
    Light light;      // the light that `lights` adds or updates
    TextLabel label;  // the label that `labels --add` adds
    PlanSettings plan;
    OrthoSetRequest ortho;
    ContourCheckOptions contour_check;
    ContourJoinOptions contour_join;
    TerrainExtrudeOptions terrain_extrude;
    MagnetOptions magnet;
    MassingChainOptions massing_chain;
    BuildingBatchOptions building_batch;
    CropOptions crop;
    FlattenToZOptions flatten;
    RoadProfileSpec road;
    PanelBoxOptions panel_a;
    PanelBoxOptions panel_b;
    // Only the second panel's origin has a marker; panel_a has no counterpart.
    bool panel_b_origin_given = false;
    PanelCutOptions panel_cut;
    GrooveSpec groove;
    std::uint8_t groove_purpose = 0;  // 0 led-strip, 1 sliding-door-track, 2 flush-handle
    bool groove_purpose_given = false, groove_width_given = false, groove_depth_given = false;
    RabbetSpec rabbet;
    RabbetPairSpec rabbet_pair;
    DowelSpec dowel;
    SheetSpec sheet;
    NodeQuery node_query;
    bool nodes_given = false;
    SoftMoveOptions soft_move;
    RenameSpec rename_spec;
    BendPlanOptions bend;
    bool bend_ref_start_given = false, bend_ref_end_given = false;

    // ---- Deferred option errors, indexed by DeferredGroup -------------------
    std::array<DeferredError, kDeferredGroupCount> deferred;

    // The array has one slot per group, so it holds at most one message for each. The cast is not
    // range checked: g must be a declared enumerator, and kNone reaches slot 0 like any other.
    DeferredError& deferred_error(DeferredGroup g) { return deferred[static_cast<std::size_t>(g)]; }
    // Lets code that holds the options as const read the errors without being able to change them.
    const DeferredError& deferred_error(DeferredGroup g) const {
        return deferred[static_cast<std::size_t>(g)];
    }
};

}  // namespace zelkor
