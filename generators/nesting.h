// Cut-list nesting: the rectangular parts of a cut list laid out on stock sheets as a panel
// saw cuts them (a two-stage guillotine layout: rips across the whole usable width make
// strips, crosscuts inside a strip free the parts), and a mixed cut list split into one pile
// per board (material and thickness). Plain records in and out; nothing touches a mesh.
// Lengths in metres, areas in square metres. Cost: first fit over the open sheets and their
// strips, so copies x strips (at most 5,000 copies a call); grouping is rows x piles.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zelkor {

// 0 none, 1 along_width (the grain runs along the part's width), 2 along_height; any other
// value is refused by the nesting.
using NestGrain = std::uint8_t;
inline constexpr NestGrain kNestGrainNone = 0;
inline constexpr NestGrain kNestGrainAlongWidth = 1;
inline constexpr NestGrain kNestGrainAlongHeight = 2;

// One cut-list row.
struct CutListPart {
    std::string name;
    float width = 0.0f;
    float height = 0.0f;
    float thickness = 0.0f;
    std::string material;
    NestGrain grain = kNestGrainNone;
    std::uint8_t finished_faces = 0;  // faces of the board that must be finished, 0..2
    std::int32_t quantity = 0;        // copies
};

// The stock sheet.
struct NestSheet {
    float width = 0.0f;
    float height = 0.0f;
    float thickness = 0.0f;
    std::string material;
    float edge_trim = 0.0f;  // cut off every edge before use
    float saw_kerf = 0.0f;   // the blade's cut
    bool grained = false;    // the grain runs along the sheet's width
    std::uint8_t finished_faces = 0;
};

struct NestStrip {
    float y = 0.0f;  // bottom edge
    float height = 0.0f;
    float used_width = 0.0f;  // right edge of its last part
    float tail_width = 0.0f;  // offcut cut from its right end, 0 when none
    std::uint64_t parts = 0;
};

struct NestSheetLayout {
    std::vector<NestStrip> strips;  // bottom to top
    std::uint64_t placements = 0;
    float part_area = 0.0f;
    float kerf_area = 0.0f;
    float headroom = 0.0f;
    float tail = 0.0f;
    float offcut = 0.0f;
    float sliver = 0.0f;
    float offcut_height = 0.0f;
    std::uint64_t rips = 0;
    std::uint64_t crosscuts = 0;
    float cut_length = 0.0f;
    float utilisation = 0.0f;
};

// One placed copy; w runs along the sheet's width.
struct NestPlacement {
    std::uint64_t part = 0;  // row index in the input
    std::uint64_t copy = 0;  // 0-based within the row
    std::uint64_t sheet = 0;
    std::uint64_t strip = 0;
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;
    bool rotated = false;  // the part's width runs along the sheet's height
    std::uint64_t order = 0;  // position in the cut order
};

struct NestRefusal {
    std::uint64_t row = 0;
    std::string name;
    std::string reason;
};

struct NestResult {
    bool ok = false;
    std::string error;
    std::vector<NestPlacement> cut_order;
    std::vector<NestSheetLayout> sheets;
    std::vector<NestRefusal> refused;
    std::uint64_t instances = 0;
    std::uint64_t placed = 0;
    std::uint64_t rotated = 0;
    std::uint64_t grain_locked = 0;
    std::uint64_t grain_ignored = 0;
    std::uint64_t zero_quantity = 0;
    std::uint64_t unfinished = 0;
    std::uint64_t single = 0;
    std::uint64_t double_ = 0;
    float usable_width = 0.0f;
    float usable_height = 0.0f;
    float usable_area = 0.0f;
    float part_area = 0.0f;
    float kerf_area = 0.0f;
    float cut_length = 0.0f;
    float utilisation = 0.0f;
    float gross_utilisation = 0.0f;

    // Strips over all sheets.
    std::uint64_t strip_count() const;
};

struct BoardPile {
    std::string key;
    std::string material;
    float thickness = 0.0f;
    std::vector<std::uint64_t> rows;  // input order
    std::uint64_t instances = 0;      // sum of the rows' positive quantities
};

struct BoardGrouping {
    bool ok = false;
    std::string error;
    std::vector<BoardPile> piles;  // order of first appearance
    std::uint64_t row_count = 0;
    std::uint64_t bad_thickness = 0;  // rows whose thickness is not a positive finite number
};

// "<material> <thickness in mm, one decimal, point> mm" ("? mm" for a thickness that is not
// a positive finite number); the thickness text alone for an empty material.
std::string board_key(const std::string& material, float thickness);
BoardGrouping group_parts_by_board(const std::vector<CutListPart>& parts);
NestResult nest_parts(const std::vector<CutListPart>& parts, const NestSheet& sheet);
bool is_non_negative_finite(float value);

}  // namespace zelkor
