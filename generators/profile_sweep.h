// The profile sweep: a catalogue profile set on the path's first segment by a placement (up,
// mirror, offset, scale), mapped into 3-D with its holes and handed to the ring sweep.
#pragma once
#include <cstdint>
#include <vector>

#include "core/math/vec.h"
#include "generators/profile_catalog.h"
#include "generators/ring_sweep.h"

namespace zelkor {

class Mesh;

struct ProfilePlacement {
    Vec3 up{0.0f, 0.0f, 1.0f};  // the direction the profile's +y follows
    bool mirror = false;        // the profile's +x on the right of travel
    float offset_x = 0.0f;      // added before scaling
    float offset_y = 0.0f;
    float scale = 1.0f;
};

struct ProfileSweepResult : SweepResult {
    std::uint64_t holes_not_built = 0;
    float section_area = 0.0f;       // net area of the section, scale squared applied
    float path_length_given = 0.0f;  // measured on the caller's path before any clean-up
};

ProfileSweepResult sweep_profile_along_path(Mesh& mesh, const Profile& profile,
                                            const std::vector<Vec3>& path,
                                            const ProfilePlacement& placement,
                                            const SweepOptions& options);
// The 3-D axes of the profile's +x (u) and +y (v) for a first segment along direction.
bool profile_axes(Vec3 direction, const ProfilePlacement& placement, Vec3& u, Vec3& v);
std::vector<Vec3> place_profile_ring(const std::vector<Vec2>& ring, Vec3 origin, Vec3 u, Vec3 v,
                                     const ProfilePlacement& placement);
std::vector<std::vector<Vec3>> place_profile_holes(const Profile& profile, Vec3 origin,
                                                   Vec3 direction,
                                                   const ProfilePlacement& placement);

}  // namespace zelkor
