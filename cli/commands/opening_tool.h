// Stand-in for the interactive program's Opening tool until the interactive tools bring the
// whole tool: only the members the console's window and door joinery command reads, with the
// tool's construction values, and the kind defaults. The tool's own build replaces this file.
#pragma once

#include <cstdint>

#include "generators/window_joinery.h"

namespace zelkor {

class OpeningTool {
  public:
    std::int32_t opening_kind = 0;  // 0 door, 1 window
    float width = 0.9f;
    float height = 2.1f;
    float sill = 0.0f;  // z of the opening's bottom
    float depth = 0.0f;
    bool with_joinery = false;
    WindowJoinerySpec joinery;

    // A window: 1.2 x 1.4 on a 0.9 sill, glazed, with a sill. A door: 0.9 x 2.1 on the floor,
    // leaves instead of glazing, no sill.
    void apply_kind_defaults();
};

}  // namespace zelkor
