// Window and door joinery in the plane of an opening: closed boxes, extruded polygons and a
// mitred frame emitted into a Mesh through a panel frame, and the joinery itself (outer frame,
// mullions and transoms, a pane or leaf per light, an optional sill). Checks run before any
// change; emission costs a few faces per member, so it is linear in the lights made.
#pragma once
#include <cstdint>
#include <vector>

#include "core/geometry/polygon2d.h"
#include "core/mesh/mesh.h"

namespace zelkor {

// A local frame of an opening's plane: the panel point (s, t, w) lies at
// origin + s u + t v + w n.
struct PanelFrame {
    Vec3 origin;
    Vec3 u;  // along the panel's width
    Vec3 v;  // up the panel
    Vec3 n;  // the depth direction

    // Unit axes (within 0.001) and right-handed: |u x v - n| < 0.001.
    bool is_valid() const;
    Vec3 at(float s, float t, float w) const { return origin + u * s + v * t + n * w; }
};

// The most rows, and the most columns, of lights a joinery may have.
inline constexpr std::int32_t kMaxJoineryLightsPerSide = 100;

struct WindowJoinerySpec {
    float frame_width = 0.06f;  // face width of the outer frame members
    float frame_depth = 0.1f;   // depth of frame, mullions and transoms along n
    std::int32_t rows = 1;      // rows of lights, 1 to kMaxJoineryLightsPerSide
    std::int32_t cols = 1;      // columns of lights, 1 to kMaxJoineryLightsPerSide
    float mullion = 0.045f;
    float transom = 0.045f;
    bool glazed = true;    // a glass pane per light, else an opaque leaf
    float glass = 0.006f;  // glass thickness
    float inset = 0.02f;   // set-back of the glass from the frame's far face
    float leaf = 0.04f;    // leaf thickness
    bool sill = true;
    float sill_thickness = 0.03f;
    float sill_nose = 0.0f;              // how far the sill stands out beyond the frame depth
    float sill_overhang = 0.0f;          // how far the sill runs past each side
    std::uint32_t frame_material = 6;    // aluminium in the built-in order
    std::uint32_t glazing_material = 5;  // clear glass
    std::uint32_t leaf_material = 3;     // oak
    std::uint32_t sill_material = 8;     // granite
};

struct WindowJoineryResult {
    bool ok = false;
    const char* message = "";  // a static text, empty when ok
    std::int32_t lights = 0;   // rows x cols
    std::uint64_t frame_faces = 0;
    std::uint64_t divider_faces = 0;
    std::uint64_t light_faces = 0;
    std::uint64_t sill_faces = 0;
    std::uint64_t total_faces = 0;
    float light_area = 0.0f;    // summed clear area of the lights
    float frame_volume = 0.0f;  // frame, mullions, transoms and sill
    float depth = 0.0f;         // frame depth plus the sill nose when there is a sill
};

// A box from the corner along three edges, wound outward; the faces created (0 when an edge
// is shorter than 1e-7).
std::uint64_t emit_box(Mesh& mesh, Vec3 corner, Vec3 a, Vec3 b, Vec3 c, std::uint32_t material);
// The box s0..s1 x t0..t1 x w0..w1 in panel coordinates; 0 when a range is not above 1e-6.
std::uint64_t emit_panel_box(Mesh& mesh, const PanelFrame& frame, float s0, float s1, float t0,
                             float t1, float w0, float w1, std::uint32_t material);
// A prism over a counter-clockwise (s, t) polygon from depth w0 to w1.
std::uint64_t extrude_panel_polygon(Mesh& mesh, const PanelFrame& frame,
                                    const std::vector<Vec2>& polygon, float w0, float w1,
                                    std::uint32_t material);
// Four trapezoidal members of width e round the rectangle (s0, t0)..(s1, t1); adds their
// volume to the accumulator when one is given.
std::uint64_t emit_mitred_frame(Mesh& mesh, const PanelFrame& frame, float s0, float t0, float s1,
                                float t1, float e, float w0, float w1, std::uint32_t material,
                                float* volume);
// The joinery of a width x height opening at s 0..W, t 0..H, depths 0..frame_depth.
WindowJoineryResult build_window_joinery(Mesh& mesh, const PanelFrame& frame, float width,
                                         float height, const WindowJoinerySpec& spec);

}  // namespace zelkor
