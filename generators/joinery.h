// The woodworking joints cut into one measured board, and the emission of a board: grooves
// (through, stopped, blind; hardware grooves), rabbets and lap pairs of rabbets, tenons and
// mortises, rows of dowel holes. Each joint checks its whole record, finds the faces it
// replaces, builds its rings in board coordinates and re-rings the mesh in one step; nothing
// changes before that step. Cost: a few passes over the mesh plus the rings (see board_faces.h).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "generators/board_faces.h"
#include "generators/panel_box.h"

namespace zelkor {

class Mesh;

// Refusals shared by the joints.
inline constexpr std::string_view kSpecNotFinite = "a spec value is not finite";
inline constexpr std::string_view kInvalidPanelBox = "invalid panel box";
inline constexpr std::string_view kSideOutOfRange = "a board side must be a number from 0 to 5";
inline constexpr std::string_view kAxisOutOfRange = "a board axis must be a number from 0 to 2";
inline constexpr std::string_view kFarSideMissing =
    "the panel is not as deep as the box says -- its far side is not in the mesh";

// ---------------- grooves ----------------

using PanelHardwareKind = std::uint8_t;
inline constexpr PanelHardwareKind kHardwareLedStrip = 0;
inline constexpr PanelHardwareKind kHardwareSlidingDoorTrack = 1;
inline constexpr PanelHardwareKind kHardwareFlushHandle = 2;

// "led-strip", "sliding-door-track", "flush-handle"; "?" for any other value.
std::string_view panel_hardware_kind_name(PanelHardwareKind kind);

struct GrooveSpec {
    BoardSide side = kThicknessMax;
    PanelAxis run = kPanelLength;  // must lie in the side's plane
    float offset = 0.032f;         // from the low edge of the across axis to the near wall
    float width = 0.012f;
    float depth = 0.008f;
    float stop_start = 0.0f;  // short of the start of the run; 0 runs out
    float stop_end = 0.0f;    // short of the end of the run; 0 runs out
};

struct GrooveResult {
    bool ok = false;
    std::string_view message;
    ReringStats stats;
    std::int32_t open_ends = 0;  // 0 blind, 1 stopped, 2 through
    bool through = false;
    float cut_length = 0.0f;
    float floor_area = 0.0f;
    float removed_volume = 0.0f;
    float remaining_thickness = 0.0f;
};

GrooveResult cut_groove(Mesh& mesh, const PanelBox& box, const GrooveSpec& spec,
                        const PanelOptions& options);
// The groove a kind of hardware needs (kinds outside 0..2 take the LED strip's), no stops.
GrooveSpec groove_for_hardware(PanelHardwareKind kind, BoardSide side, PanelAxis run,
                               float offset);

// ---------------- rabbets ----------------

// True when the Euclidean distance between the points is at most the tolerance (a NaN
// anywhere answers false). The rabbet pair tells its two boards apart by it.
bool points_within(Vec3 a, Vec3 b, float tolerance);

struct RabbetSpec {
    BoardSide side = kThicknessMax;  // sunk from
    BoardSide edge = kLengthMax;     // runs along the edge shared with this side
    float width = 0.012f;            // across the side, in from the edge
    float depth = 0.009f;            // into the board, down from the side
};

struct RabbetResult {
    bool ok = false;
    std::string_view message;
    ReringStats stats;
    float cut_length = 0.0f;
    float remaining_thickness = 0.0f;
    float remaining_width = 0.0f;
    float removed_volume = 0.0f;
    float shoulder_area = 0.0f;
};

struct RabbetPairSpec {
    BoardSide a_side = kThicknessMax;
    BoardSide a_edge = kLengthMax;
    BoardSide b_side = kThicknessMin;
    BoardSide b_edge = kLengthMin;
    float lap = 0.012f;
    float a_depth = 0.009f;
    float b_depth = 0.009f;
    float clearance = 0.0002f;  // added to the female half's width only
    bool b_female = true;
};

struct RabbetPairResult {
    bool ok = false;
    std::string_view message;
    RabbetResult a;
    RabbetResult b;
    float tongue_a = 0.0f;
    float tongue_b = 0.0f;
    float assembled_thickness = 0.0f;
    float proud = 0.0f;  // positive: the lap stands proud of the thicker board
    float end_slack = 0.0f;
};

RabbetResult cut_rabbet(Mesh& mesh, const PanelBox& box, const RabbetSpec& spec,
                        const PanelOptions& options);
// Validates both halves, then cuts A and then B; a refusal of B leaves A's cut in the mesh
// (the calling command restores its copy).
RabbetPairResult cut_rabbet_pair(Mesh& mesh, const PanelBox& box_a, const PanelBox& box_b,
                                 const RabbetPairSpec& spec, const PanelOptions& options);

// ---------------- tenons and mortises ----------------

struct TenonSpec {
    PanelAxis axis = kPanelLength;  // through the side that carries the joint
    bool at_max = true;             // the side is axis * 2 + at_max
    float u_offset = 0.0f;          // u is the axis (axis + 1) mod 3
    float u_size = 0.0f;
    float v_offset = 0.0f;  // v is the axis (axis + 2) mod 3
    float v_size = 0.0f;
    float length = 0.0f;  // positive: a tenon standing out; negative: a mortise sunk in
};

struct TenonResult {
    bool ok = false;
    std::string_view message;
    ReringStats stats;
    bool is_tenon = false;
    float projection = 0.0f;
    float footprint_area = 0.0f;
    float cheek_area = 0.0f;
    float volume_change = 0.0f;  // signed: positive for a tenon, negative for a mortise
    float remaining_thickness = 0.0f;
};

TenonResult cut_tenon(Mesh& mesh, const PanelBox& box, const TenonSpec& spec,
                      const PanelOptions& options);
// A footprint of the given sides centred on the side.
TenonSpec centered_tenon(const PanelBox& box, PanelAxis axis, bool at_max, float u_size,
                         float v_size, float length);

// ---------------- dowel rows ----------------

struct DowelSpec {
    BoardSide side = kLengthMax;
    PanelAxis row = kPanelWidth;  // must lie in the side's plane
    float row_offset = 0.009f;    // along the other in-face axis to the row's centre line
    float first = 0.05f;          // along the row to the first hole's centre
    float pitch = 0.032f;
    std::int32_t count = 2;
    float diameter = 0.008f;
    float depth = 0.0115f;
    std::int32_t segments = 12;  // sides of the polygon standing in for each bore, 3..256
};

struct DowelResult {
    bool ok = false;
    std::string_view message;
    ReringStats stats;
    std::int32_t holes = 0;
    float row_length = 0.0f;
    float chord_sagitta = 0.0f;
    float bore_area_ratio = 0.0f;
    float removed_volume = 0.0f;
    float remaining_thickness = 0.0f;
    std::uint64_t mouth_faces = 0;
};

// The most mouth triangles (holes times (segments + 2)) one row may ask for.
inline constexpr double kMaxDowelMouthFaces = 100000.0;

DowelResult drill_dowels(Mesh& mesh, const PanelBox& box, const DowelSpec& spec,
                         const PanelOptions& options);

// ---------------- board emission ----------------

struct PanelResult {
    bool ok = false;
    std::string_view message;
    std::array<std::int32_t, 6> face_ids{-1, -1, -1, -1, -1, -1};  // in side order
    std::uint64_t linked_pairs = 0;
    SolidCheck solid;
};

// Adds the board as a closed, welded, outward-wound solid of six faces (material: the
// options' cut material, 0 when it is -1).
PanelResult emit_panel(Mesh& mesh, const PanelBox& box, const PanelOptions& options);

}  // namespace zelkor
