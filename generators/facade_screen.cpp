// Facade screens: the member-run layout, the blade boxes turned by the blade angle, the mitred
// frame, and the open fraction of the aperture.
#include "generators/facade_screen.h"

#include <algorithm>
#include <cmath>

#include "core/mesh/mesh.h"

namespace zelkor {

// A nonzero by_count fixes the count and derives the pitch; zero fixes the pitch and derives the
// count. Positions are member centres, so the first lies half a footprint in from the offset. A
// run of 1.1 with footprint 0.1 and count 5 gets pitch 0.25 and centres 0.05, 0.3, 0.55, 0.8 and
// 1.05.
MemberRunResult layout_member_run(float run_length, float footprint, std::int32_t by_count,
                                  float pitch, std::int32_t count, bool centred) {
    MemberRunResult r;
    auto refuse = [](const char* message) {
        MemberRunResult refused;
        refused.message = message;
        return refused;
    };
    // The negated comparisons here and below also refuse NaN, which a plain "<=" would let
    // through.
    if (!(run_length > 1e-6f)) return refuse("run length must be positive");
    if (!(footprint > 1e-6f)) return refuse("member footprint must be positive");
    if (footprint > run_length + 1e-6f) return refuse("one member is wider than the whole run");
    double members = 0.0;
    if (by_count != 0) {
        if (count < 1) return refuse("count must be at least 1");
        members = count;
        pitch = count == 1 ? 0.0f : (run_length - footprint) / static_cast<float>(count - 1);
    } else {
        // The 1e-6 added to the quotient keeps the last member when an exact fit rounds just below
        // a whole number. Run 1.1, footprint 0.085 and pitch 0.15 give 6.77, so 6 spaces and 7
        // members.
        if (!(pitch > 1e-6f)) return refuse("pitch must be positive");
        // In doubles: a tiny pitch must not overflow the count before the cap is tested.
        members = std::max(1.0, std::floor(double((run_length - footprint) / pitch + 1e-6f)) + 1.0);
    }
    static_assert(kMaxRunMembers == 4096, "the refusal names the limit");
    // The limit is tested while the count is still a double, because converting an out-of-range
    // value to int32 is undefined.
    if (members > double(kMaxRunMembers)) return refuse(kRunMembersOverLimit);
    r.ok = true;
    r.count = static_cast<std::int32_t>(members);
    r.pitch = pitch;
    r.footprint = footprint;
    // The gap turns negative when the pitch is smaller than the footprint and members overlap.
    r.gap = r.count >= 2 ? pitch - footprint : 0.0f;
    r.span = static_cast<float>(r.count - 1) * pitch + footprint;
    r.offset = centred ? (run_length - r.span) / 2.0f : 0.0f;
    for (std::int32_t i = 0; i < r.count; ++i)
        r.positions.push_back(footprint / 2.0f + r.offset + static_cast<float>(i) * pitch);
    return r;
}

PanelFrame face_frame(Vec3 origin, Vec3 normal, Vec3 up) {
    PanelFrame f;
    f.origin = origin;
    const Vec3 n = length_squared(normal) < 1e-8f ? Vec3{0.0f, -1.0f, 0.0f} : normalize(normal);
    Vec3 u = cross(up, n);
    // An up vector parallel to the normal gives a cross product near zero. X is tried next, then
    // Y; no normal is parallel to both, so one of them yields a usable u.
    if (length_squared(u) < 1e-8f) u = cross({1.0f, 0.0f, 0.0f}, n);
    if (length_squared(u) < 1e-8f) u = cross({0.0f, 1.0f, 0.0f}, n);
    f.n = n;
    f.u = normalize(u);
    f.v = normalize(cross(n, f.u));
    return f;
}

// Every spec and layout refusal comes before the first emit_box, so a refused call leaves the mesh
// as it was.
FacadeScreenResult build_facade_screen(Mesh& mesh, const PanelFrame& frame,
                                       const FacadeScreenSpec& spec) {
    FacadeScreenResult r;
    auto refuse = [](const char* message) {
        FacadeScreenResult refused;
        refused.message = message;
        return refused;
    };
    // Infinity would pass the "greater than" checks below, so finiteness is settled first.
    for (float v : {spec.width, spec.height, spec.blade_thickness, spec.blade_depth,
                    spec.blade_angle, spec.pitch, spec.frame_width, spec.frame_depth})
        if (!std::isfinite(v)) return refuse("a facade screen spec value is not finite");
    if (!frame.is_valid()) return refuse("the panel frame is degenerate");
    if (!(spec.width > 1e-4f) || !(spec.height > 1e-4f)) return refuse("width and height must be positive");
    if (!(spec.blade_thickness > 1e-5f) || !(spec.blade_depth > 1e-5f))
        return refuse("blade section must be positive");
    if (spec.framed) {
        if (!(spec.frame_width > 1e-5f) || !(spec.frame_depth > 1e-5f))
            return refuse("frame width and depth must be positive");
        if (!(spec.width > 2.0f * spec.frame_width) || !(spec.height > 2.0f * spec.frame_width))
            return refuse("the frame members leave no aperture");
    }
    const float fw = spec.framed ? spec.frame_width : 0.0f;
    const float clear_w = spec.width - 2.0f * fw, clear_h = spec.height - 2.0f * fw;
    // Blades repeat along r_axis and stretch along l_axis; the vertical flag just swaps the two
    // panel axes.
    const Vec3 r_axis = spec.vertical ? frame.u : frame.v;
    const Vec3 l_axis = spec.vertical ? frame.v : frame.u;
    const float run_length = spec.vertical ? clear_w : clear_h;
    const float clear_length = spec.vertical ? clear_h : clear_w;
    const float theta = spec.blade_angle * 3.1415927f / 180.0f;
    // This is the width of the turned blade section projected on the run axis. A 0.02 by 0.1 blade
    // takes 0.02 at 0 degrees, about 0.085 at 45 and 0.1 at 90; fabs covers negative angles and
    // those past 90.
    const float footprint = std::fabs(std::cos(theta) * spec.blade_thickness) +
                            std::fabs(std::sin(theta) * spec.blade_depth);
    const MemberRunResult run =
        layout_member_run(run_length, footprint, spec.by_count, spec.pitch, spec.count, spec.centred);
    if (!run.ok) return refuse(run.message);
    r.panel_area = clear_w * clear_h;
    r.run = run;
    r.blades = run.count;
    r.footprint = footprint;
    // In a frame each blade runs 0.002 past the aperture at both ends, so its end faces sit inside
    // the frame members instead of on their inner faces. The reported length and volume include
    // this overlap.
    const float blade_length = spec.framed ? clear_length + 0.004f : clear_length;
    const float start = spec.framed ? fw - 0.002f : 0.0f;
    const float depth_centre = spec.framed ? spec.frame_depth / 2.0f : 0.0f;
    r.blade_length = blade_length;
    // T follows the blade's thickness and D its depth, both turned by theta about l_axis. At 0
    // degrees T is r_axis and D is the panel normal.
    const Vec3 T = r_axis * std::cos(theta) + frame.n * std::sin(theta);
    const Vec3 D = frame.n * std::cos(theta) - r_axis * std::sin(theta);
    for (float p : run.positions) {
        const Vec3 centre = frame.origin + l_axis * (start + blade_length / 2.0f) +
                            r_axis * (fw + p) + frame.n * depth_centre;
        const Vec3 corner = centre - T * (spec.blade_thickness / 2.0f) -
                            D * (spec.blade_depth / 2.0f) - l_axis * (blade_length / 2.0f);
        r.blade_faces += emit_box(mesh, corner, T * spec.blade_thickness, D * spec.blade_depth,
                                  l_axis * blade_length, spec.blade_material);
    }
    if (spec.framed)
        r.frame_faces = emit_mitred_frame(mesh, frame, 0.0f, 0.0f, spec.width, spec.height, fw, 0.0f,
                                          spec.frame_depth, spec.frame_material, &r.frame_volume);
    r.total_faces = r.blade_faces + r.frame_faces;
    r.blade_volume = static_cast<float>(r.blades) * spec.blade_thickness * spec.blade_depth * blade_length;
    float blocked;
    // Separate blades each block a full footprint. Overlapping ones form one continuous band,
    // where adding footprints would count the overlaps twice. Seven blades of footprint 0.085 at
    // pitch 0.15 block 0.595 of a 1.1 run, leaving about 0.46 open.
    if (r.blades < 2 || run.pitch >= footprint)
        blocked = static_cast<float>(r.blades) * footprint;
    else
        blocked = std::min(static_cast<float>(r.blades - 1) * run.pitch + footprint, run_length);
    r.open_fraction = std::clamp(1.0f - blocked / run_length, 0.0f, 1.0f);
    if (r.total_faces == 0) {
        r.ok = false;
        r.message = "nothing was emitted";
        return r;
    }
    mesh.touch(kDirtyAll);
    r.ok = true;
    return r;
}

}  // namespace zelkor
