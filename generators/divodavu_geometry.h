// DivoDavu's bend geometry: one point carried onto the arc about a vertical axis (with the
// chord correction that keeps each slice flat), a part's bent mesh and the preview lines.
// Everything happens in the target node's own frame; see core/document/bend_frame.h for the
// frame and its sliced parts. Cost: linear in the vertices, edges and curve points.
#pragma once
#include <cstdint>

#include "core/document/bend_frame.h"
#include "core/view/tool_preview.h"

namespace zelkor {

// The amount and options of one bend.
struct DivoDavuOptions {
    double angle = 0.0;  // radians
    std::int32_t direction = 1;
    std::int32_t segments = 24;
    std::uint8_t segmented = 1;    // slices stay flat
    std::uint8_t soft_smooth = 1;  // slice edges soft
};

// P carried onto the bend: x becomes an angle about the axis at (centre_x, min_y - f R),
// y a distance from it, z stays. With SEGMENTED a point strictly inside a slice moves onto
// the slice's chord. P unchanged for an invalid frame, no angle or no length.
Vec3 divodavu_point(const BendFrame& frame, const DivoDavuOptions& options, Vec3 p,
                    bool segmented);

// The part's cut mesh bent, back in the node's own coordinates, with fresh face normals.
Mesh bend_part_mesh(const BendFrame& frame, const DivoDavuOptions& options,
                    const BendPart& part);

// The bent edges of every part and the bent bottom-front edge (markers at its slice ends),
// carried by WORLD; empty without parts or angle.
ToolPreview divodavu_preview(const BendFrame& frame, const DivoDavuOptions& options,
                             const Mat4& world);

}  // namespace zelkor
