// The Draw menu's building generators and the Tools menu's automatic dimensions: railings
// along an edge or round a face, flat, hipped and pitched roofs, tile patterns and clapboards
// on one face, facade screens, the joinery the Opening tool fits next, and dimensions along X
// or Y. Each builds through one undoable command on the root mesh (auto dimensions: one undo
// group) and writes one status line. UI thread only; each costs its generator's work.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/math/vec.h"

namespace zelkor {

// Railings of the fixed 1.1 m design: along the one selected edge, or round the
// ring of the one target face as a closed path. INFILL is 1 (vertical bars) or 3 (glass).
void do_railing_along_edge(std::int32_t infill);
void do_railing_round_face(std::int32_t infill);

// Roofs on the footprint of the selection (one floor face or walls closing a room).
void do_flat_roof();
void do_hip_roof();
// The hipped roof when its skeleton can be built, else the stepped roof.
void do_pitched_roof();
// Whether the last hipped roof was built (read by the pitched command).
bool skeleton_roof_succeeded();

// The tile prompt's values: lengths in millimetres, the rotation in degrees.
struct TilePromptValues {
    double length = 0.0;
    double width = 0.0;
    double joint = 0.0;
    double rotation = 0.0;
    bool centre = false;
    bool random = false;
};
// The defaults of PATTERN's menu item (a pattern past 16 gets 600 x 600, joint 3, Corner).
TilePromptValues tile_prompt_defaults(std::int32_t pattern);
// "%g, %g, %g, %g, %s, Plain" of the defaults.
std::string tile_prompt_text(const TilePromptValues& values);
// Reads the edited prompt TEXT over DEFAULTS: up to four numbers separated by "," or ";"
// (a position without a number keeps its default), then the origin word ("CE" centre, "CO"
// corner) and, after the next separator, the colour word ("r" or "y" random).
TilePromptValues parse_tile_prompt(std::string_view text, const TilePromptValues& defaults);

// Tiles of PATTERN (0 to 16) on the one target face after the prompt; clapboards likewise.
void do_tile_face(std::int32_t pattern);
void do_clapboard();
// The clock that seeds random tile colours (milliseconds; the shell's tick by default).
void set_tile_seed_clock_for_testing(std::uint32_t (*clock)());

// A louvre screen over the one target face: ORIENTATION 0 horizontal, 1 vertical blades,
// SPACING the blade pitch in metres, ANGLE the blade angle in degrees.
void do_facade_screen(std::int32_t orientation, float spacing, float angle);
// The joinery the Opening tool fits into its next openings.
void do_toggle_opening_joinery();
void do_opening_joinery_grid(std::int32_t columns, std::int32_t rows);

// Dimensions of the target faces (every face when none) along MEASURE_DIR in one undo step.
void do_auto_dimension(Vec3 measure_dir);
// Moves every associative dimension back onto its geometry; not undoable.
void do_update_dimensions();

}  // namespace zelkor
