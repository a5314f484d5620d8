/*
 * Copies the remembered opening values into a tool, and resets the typed state by rebuilding it
 * from its member defaults.
 */
#include "app/services/typed_value_state.h"

#include <utility>

#include "tools/opening_tools.h"

namespace zelkor {

void give_opening_settings(OpeningTool& tool, const TypedValueState& typing) {
    tool.set_width(typing.opening_width);
    tool.set_height(typing.opening_height);
    tool.set_sill(typing.opening_sill);
    tool.set_depth(typing.opening_depth);
    tool.joinery = typing.opening.joinery;
    tool.with_joinery = typing.opening.fit_joinery;
}

void TypedValueState::reset_for_new_model() {
    // A field not carried over here, including one added later, returns to its default.
    TypedValueState fresh;
    fresh.prompt = std::move(prompt);
    fresh.polygon_sides = polygon_sides;
    fresh.array_copies = array_copies;
    fresh.scale_sticky_centre = scale_sticky_centre;
    *this = std::move(fresh);
}

}  // namespace zelkor
