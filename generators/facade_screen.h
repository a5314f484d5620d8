// Facade screens: a row of equal solid blades in the plane of a wall face, each a box turned
// about its long axis, spaced along the panel by pitch or count, with an optional mitred frame;
// and the member-run layout they use. Linear in the blades (at most kMaxRunMembers).
#pragma once
#include <cstdint>
#include <vector>

#include "generators/window_joinery.h"

namespace zelkor {

inline constexpr std::int32_t kMaxRunMembers = 4096;
// The refusal of a run that would need more members than kMaxRunMembers.
inline constexpr const char* kRunMembersOverLimit = "run needs more than 4096 members";

struct FacadeScreenSpec {
    float width = 2.4f;
    float height = 1.2f;
    bool vertical = false;  // false: horizontal blades stacked up the panel
    float blade_thickness = 0.02f;
    float blade_depth = 0.1f;
    float blade_angle = 45.0f;  // degrees: 0 straight out, 90 flat in the panel
    std::int32_t by_count = 0;
    float pitch = 0.15f;
    std::int32_t count = 1;
    bool centred = true;
    bool framed = true;
    float frame_width = 0.05f;
    float frame_depth = 0.1f;
    std::uint32_t blade_material = 6;
    std::uint32_t frame_material = 6;
};

struct MemberRunResult {
    bool ok = false;
    const char* message = "";
    std::int32_t count = 0;
    float pitch = 0.0f;
    float footprint = 0.0f;
    float gap = 0.0f;
    float span = 0.0f;
    float offset = 0.0f;
    std::vector<float> positions;  // member centres from the run's start
};

struct FacadeScreenResult {
    bool ok = false;
    const char* message = "";
    MemberRunResult run;
    std::int32_t blades = 0;
    float blade_length = 0.0f;
    float footprint = 0.0f;
    float open_fraction = 0.0f;
    float panel_area = 0.0f;
    float blade_volume = 0.0f;
    float frame_volume = 0.0f;
    std::uint64_t blade_faces = 0;
    std::uint64_t frame_faces = 0;
    std::uint64_t total_faces = 0;
};

MemberRunResult layout_member_run(float run_length, float footprint, std::int32_t by_count,
                                  float pitch, std::int32_t count, bool centred);
FacadeScreenResult build_facade_screen(Mesh& mesh, const PanelFrame& frame,
                                       const FacadeScreenSpec& spec);
// The frame of a face at ORIGIN: n the normal made unit ((0, -1, 0) when its squared length is
// below 1e-8), u = unit(UP x n), else unit(X x n), else unit(Y x n) when the cross product's
// squared length is below 1e-8, and v = unit(n x u), as close to UP as the normal allows.
PanelFrame face_frame(Vec3 origin, Vec3 normal, Vec3 up);

}  // namespace zelkor
