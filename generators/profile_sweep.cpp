// Profile sweep: section area, placement axes on the first segment, the placed outline and
// holes, and the ring sweep on the caller's path.
#include "generators/profile_sweep.h"

#include <cmath>

namespace zelkor {

// Sets a flat profile in space at the start of a path and hands the resulting rings to the ring
// sweep. The sweep entry checks its input, derives two section axes from the first segment and the
// placement's up, and maps outline and holes through the same axes so that they stay aligned. The
// ring sweep then sees only 3-D points, and its result is merged with the measures taken here. For
// travel along +x with up +z, v is +z and u is +y, the left of travel.
bool profile_axes(Vec3 direction, const ProfilePlacement& placement, Vec3& u, Vec3& v) {
    const float len = length(direction);
    if (!(len > 1e-9f)) return false;
    const Vec3 t{direction.x / len, direction.y / len, direction.z / len};
    auto across = [&](Vec3 a) { return a - t * dot(a, t); };
    // The part of up that runs along t is removed and the rest becomes v, so up need not be
    // perpendicular to travel. When up is zero or parallel to travel almost nothing is left, and
    // world x, then world y, stands in: a vertical path with up +z gets v = +x.
    Vec3 w = across(placement.up);
    if (length_squared(w) < 1e-12f) w = across({1.0f, 0.0f, 0.0f});
    if (length_squared(w) < 1e-12f) w = across({0.0f, 1.0f, 0.0f});
    if (length_squared(w) < 1e-12f) return false;
    v = normalize(w);
    u = cross(v, t);
    if (placement.mirror) u = -u;
    return true;
}

std::vector<Vec3> place_profile_ring(const std::vector<Vec2>& ring, Vec3 origin, Vec3 u, Vec3 v,
                                     const ProfilePlacement& placement) {
    std::vector<Vec3> out;
    out.reserve(ring.size());
    // The offset is in profile units and is scaled with the point: x = 0.1 with offset 0.02 and
    // scale 2 lands 0.24 along u. Without an offset the profile's own origin, not its centroid,
    // falls on the given origin.
    for (const Vec2& p : ring)
        out.push_back(origin + u * ((p.x + placement.offset_x) * placement.scale) +
                      v * ((p.y + placement.offset_y) * placement.scale));
    return out;
}

std::vector<std::vector<Vec3>> place_profile_holes(const Profile& profile, Vec3 origin,
                                                   Vec3 direction,
                                                   const ProfilePlacement& placement) {
    std::vector<std::vector<Vec3>> holes;
    if (profile.outline.size() < 3 || !std::isfinite(placement.scale) || placement.scale == 0.0f)
        return holes;
    Vec3 u, v;
    if (!profile_axes(direction, placement, u, v)) return holes;
    for (const auto& hole : profile.holes)
        holes.push_back(place_profile_ring(hole, origin, u, v, placement));
    return holes;
}

ProfileSweepResult sweep_profile_along_path(Mesh& mesh, const Profile& profile,
                                            const std::vector<Vec3>& path,
                                            const ProfilePlacement& placement,
                                            const SweepOptions& options) {
    ProfileSweepResult r;
    const float s = std::isfinite(placement.scale) ? placement.scale : 0.0f;
    r.section_area = profile.section_area() * s * s;
    const std::uint64_t hole_count = profile.holes.size();
    // Measures set before a refusal stay in the returned result, and the profile's holes all count
    // as not built.
    auto refuse = [&](const char* message) {
        r.message = message;
        r.holes_not_built = hole_count;
        return r;
    };
    if (profile.outline.size() < 3) return refuse("profile has fewer than 3 outline points");
    if (path.size() < 2) return refuse("path has fewer than 2 points");
    for (std::size_t i = 1; i < path.size(); ++i) r.path_length_given += distance(path[i - 1], path[i]);
    if (options.closed && distance(path.back(), path.front()) >= 1e-6f)
        r.path_length_given += distance(path.back(), path.front());
    // An infinite up or offset would otherwise reach every vertex as a non-number.
    if (!std::isfinite(placement.up.x) || !std::isfinite(placement.up.y) ||
        !std::isfinite(placement.up.z) || !std::isfinite(placement.offset_x) ||
        !std::isfinite(placement.offset_y))
        return refuse("the profile placement is not finite");
    // The direction comes from the path as given, so path[1] must differ from path[0]; equal
    // leading points are refused below.
    const Vec3 direction = path[1] - path[0];
    Vec3 u, v;
    if (s == 0.0f || !profile_axes(direction, placement, u, v))
        return refuse("could not place the profile on the first path segment");
    const std::vector<Vec3> outline = place_profile_ring(profile.outline, path[0], u, v, placement);
    const auto holes = place_profile_holes(profile, path[0], direction, placement);
    const SweepResult sweep = sweep_ring_along_polyline(mesh, outline, holes, path, options);
    // Only the base part is assigned, which keeps section_area and path_length_given as computed
    // above.
    static_cast<SweepResult&>(r) = sweep;
    r.holes_not_built = sweep.ok ? sweep.holes_skipped : hole_count;
    return r;
}

}  // namespace zelkor
