// What the measurement box keeps between keystrokes: one typed text per tool family, the
// open typed prompt, and the values the typed handlers remember between commits (the last
// typed commit, the remembered distances and sizes). Part of the application object.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/math/vec.h"
#include "generators/window_joinery.h"
#include "tools/tool.h"

namespace zelkor {

// The typed texts, one per tool or family of tools.
enum class TypedBuffer : std::int32_t {
    Line,
    Rectangle,
    PushPull,
    Move,
    Rotate,  // Rotate and Protractor
    Offset,
    Tape,
    Array,
    Circle,
    Polygon,
    Opening,
    Arc,  // Pie, Arc, 2 Point Arc, Rotated Rectangle, 3 Point Arc
    Scale,
    Wall,
    Section,
    FieldOfView,
    Soften,
    Count,
};

// The typed prompt a menu command opens: kind 0 when none is open.
struct TypedPrompt {
    std::int32_t kind = 0;
    std::int32_t argument = 0;
    std::string text;
    // The quick-rotate prompt (kind 25).
    std::int32_t axis = 2;  // 0 X, 1 Y, 2 Z
    float angle = 90.0f;
    bool copy = false;
    bool guided = true;
    // Values the prompts remember between openings.
    std::int32_t dimension = 0;  // kind 3: 0 length, 1 width, 2 thickness
    std::int32_t joinery = 0;  // kinds 10, 12, 13: which of the three entries
    float push_face_thickness = 0.0175f;  // the last Push Face thickness
    float falloff_radius = 1.0f;
    float text_height = 1.0f;  // 3D Text, metres
    float text_depth = 0.2f;
    std::int32_t fillet_segments = 8;
};

// The newest history entry a typed value made, so that a value typed again replaces it.
struct LastToolCommit {
    ToolKind kind = -1;
    std::uint64_t stamp = 0;
    std::int32_t push_face = -1;
    float push_distance = 0.0f;
    bool repeat_ready = false;
    std::int32_t offset_face = -1;
    float offset_distance = 0.0f;
};

// The joinery the Opening tool fits into the openings it cuts: the fit flag and the joinery
// block, which the joinery commands change. The remembered kind and sizes beside it are the
// Opening tool's typed width, height, sill and depth.
struct OpeningSettings {
    bool fit_joinery = false;
    // One light across and up, glazed and with a sill, until a joinery command changes them.
    WindowJoinerySpec joinery;
};

class OpeningTool;

struct TypedValueState {
    std::array<std::string, static_cast<std::size_t>(TypedBuffer::Count)> buffers;
    TypedPrompt prompt;
    LastToolCommit last_commit;

    // The remembered last direction: the one the hover snap of Line, Move or Rotate implied
    // last, or of the last typed Line length or Move distance.
    bool last_direction_valid = false;
    Vec3 last_direction;
    // While a lock overrides the remembered direction (direction_saved), its value before
    // the lock waits here and hover directions are written here instead.
    bool direction_saved = false;
    bool saved_direction_valid = false;
    Vec3 saved_direction;
    // Push/Pull and Offset: the distance the tool uses next.
    bool push_distance_set = false;
    float push_distance = 0.0f;
    bool offset_distance_set = false;
    float offset_distance = 0.0f;
    // Rectangle: a width typed alone waits for its height; a whole size typed before the
    // first corner arms every new Rectangle tool.
    float pending_width = 0.0f;
    bool rectangle_size_armed = false;
    float rectangle_width = 1.0f;
    float rectangle_height = 1.0f;
    // Circle and Polygon.
    bool circle_radius_typed = false;
    float circle_radius = 0.0f;
    std::int32_t polygon_sides = 6;
    // Array and Opening.
    std::int32_t array_copies = 3;
    std::int32_t opening_field = 0;  // 0 width, 1 height, 2 depth
    float opening_width = 0.9f;
    float opening_height = 2.1f;
    float opening_depth = 0.0f;
    // The remembered opening kind (0 door, 1 window) and sill height.
    std::int32_t opening_kind = 0;
    float opening_sill = 0.0f;
    OpeningSettings opening;
    // The Scale tool's modifiers: the about-centre and Shift states applied, and the
    // about-centre setting a Ctrl tap flips.
    bool scale_sticky_centre = false;
    // The Text tool's text and whether the next character replaces it.
    std::string text;
    bool text_suggested = false;
    std::uint32_t text_high_surrogate = 0;  // the first half of a character in two units

    // A new model: every typed text, the typed commit and the remembered directions are
    // forgotten, and the tool values with defaults go back to them (the armed rectangle size
    // to 1 x 1 unarmed, the opening to a 0.9 x 2.1 door on the floor with no joinery). The
    // open typed prompt, the polygon sides, the Array copy count and the Scale tool's
    // about-centre setting are settings of the window and stay.
    void reset_for_new_model();
};

// Hands the remembered opening values to TOOL: width, height, sill and depth through its
// setters (each keeps its own rule for a value it does not take), then the joinery block and
// the fit flag. The kind is left to the caller.
void give_opening_settings(OpeningTool& tool, const TypedValueState& typing);

}  // namespace zelkor
