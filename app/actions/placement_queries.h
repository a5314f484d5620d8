// What the Place component tool shows before it places: whether a definition is an ordinary
// component (not a door or window, which the tool places itself), the translation that puts
// a definition's box corner at a point, and the display word of a definition's category.
// Also the hover plane the Section Plane tool previews with. UI thread only; O(1) apart from
// the box of the definition's mesh and the one pick under the cursor.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/math/vec.h"

namespace zelkor {

struct ComponentDefinition;

// False for none and for the categories "doors" and "windows".
bool is_plain_component(const ComponentDefinition* definition);
// The translation that moves the minimum corner of the box of the definition's mesh onto
// POINT (to POINT itself when the mesh has no box).
Mat4 placement_transform(const ComponentDefinition& definition, Vec3 point);
// "Door", "Window", "Railing", "Stairs", "Sanitary" for the category words, "?" for the
// empty category, none for any other text.
std::optional<std::u16string> category_display_name(std::string_view category);

// The Section Plane tool's hover plane in the tool context for the viewport pixel: the normal
// of HOVERED_FACE (a face of the edited mesh) when it is alive, else the axis direction that
// faces the camera most, through the point under the pixel; sets the context's hover-plane
// flag.
void update_section_plane_hover(std::int32_t x, std::int32_t y, std::int32_t hovered_face);

}  // namespace zelkor
