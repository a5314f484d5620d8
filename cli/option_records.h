// The parameter records that the console's option record embeds and hands
// whole to handlers: stairs, screens, joinery, tiles, roofs, railings, plans,
// site options, boards and joints, sheets, node queries, soft moves, renames
// and bends. The builders' own records are embedded as they are (the option
// record sets the console's defaults where they differ); each record defined
// here sets exactly the documented defaults.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/value_parsers.h"
#include "core/document/node_search.h"  // NodeQuery: one selector for scan and search
#include "core/edit/crop_boundary.h"  // CropOptions
#include "core/edit/organise.h"  // SoftMoveOptions
#include "generators/facade_screen.h"  // FacadeScreenSpec: one record for flags and the builder
#include "generators/flat_roof.h"  // the roof records: one each for flags and builders
#include "generators/joinery.h"  // the joint records: one record for flags and cuts
#include "generators/nesting.h"  // NestSheet: the sheet flags fill it
#include "generators/panel_box.h"
#include "generators/pitched_roof.h"
#include "generators/railing.h"  // RailingSpec: one record for flags and the builder
#include "generators/skeleton_roof.h"
#include "generators/stair_solver.h"  // StairSpec: one record for flags and the solver
#include "generators/terrain/contour_check.h"  // ContourCheckOptions
#include "generators/terrain/contour_join.h"  // ContourJoinOptions
#include "generators/tile_lattice.h"  // TileSpec: one record for flags and layouts
#include "generators/window_joinery.h"  // WindowJoinerySpec: one record for scan and build
#include "tools/plan.h"  // PlanSettings: one record for the plan flags and build_plan

namespace zelkor {

struct OrthoSetRequest {
    bool cull = true;
    float weld_tolerance = 0.0001f;
    bool plan = true;
    PlanSettings plan_settings;
};



struct TerrainExtrudeOptions {
    float a = 0.001f;
    float b = 0.001f;
    float c = 1e-9f;
    float d = 0.9f;
    bool flag_a = true;
    float e = 0.0001f;
    std::uint64_t limit_a = 20000000;
    std::uint64_t limit_b = 1048576;
    bool flag_b = true;
    bool flag_c = false;
    bool flag_d = false;
};

struct MagnetOptions {
    bool magnet = false;
    float a = 0.001f;
    float b = 1000000.0f;
    float c = 0.000001f;
    bool flag = false;
};

struct MassingChainOptions {
    float chain_weld_tolerance = 0.0001f;
    float tolerance = 0.0001f;
    bool flag_a = true;
    bool flag_b = true;
    std::uint64_t limit = 20000;
};

struct BuildingBatchOptions {
    bool skip_invalid = false;
    bool flag_a = true;
    bool flag_b = true;
    bool flag_c = true;
    float storey_height = 3.0f;
};


struct FlattenToZOptions {
    std::int32_t level_mode = 0;
    bool include_hidden = true;
    float tolerance = 0.000001f;
    float to_z = 0.0f;  // filled by flatten-to-z from --to-z
};

struct RoadProfileSpec {
    float half_width = 3.5f;
    float drop = 1.0f;
    float slope = 2.0f;
    bool left = true;
    bool right = true;
    bool carriageway = true;
    float a = 8.0f;
    float b = 0.0f;
    float c = 0.0f;
};

struct PanelBoxOptions {
    Vec3 origin;
    float length = 0.6f;
    float width = 0.4f;
    float thickness = 0.018f;
    bool length_given = false;
    bool width_given = false;
    bool thickness_given = false;

    PanelBox to_panel_box() const;
};

struct PanelCutOptions {
    float weld_eps = 0.00001f;
    std::uint32_t cut_material = 0xffffffffu;  // all ones: no material
};

struct SheetSpec {
    float width = 2.44f;
    float height = 1.22f;
    float thickness = 0.018f;
    std::string material;
    float trim = 0.0f;
    float kerf = 0.0032f;
    bool grained = true;
    std::uint8_t faces = 1;

    NestSheet to_nest_sheet() const;
};

struct RenameSpec {
    std::string find;
    std::string replace;
    std::string pattern;
    std::int32_t start = 1;
    std::int32_t step = 1;
    std::int32_t pad = 0;
    bool strict = false;
    bool dry_run = false;
};

struct BendPlanOptions {
    Vec3 ref_start{0.0f, 0.0f, 0.0f};
    Vec3 ref_end{1.0f, 0.0f, 0.0f};
    std::vector<Vec3> curve;
    bool reference_given = false;
    std::int32_t fit = 0;       // 0 stretch, 1 preserve-length
    std::int32_t overhang = 0;  // 0 extend-tangent, 1 clamp
    Vec3 up{0.0f, 0.0f, 1.0f};
};

}  // namespace zelkor
