// Stair document, rail line and rectangle outline.
#include "cli/commands/stair_document.h"

#include <algorithm>

#include "generators/stair_geometry.h"

namespace zelkor {
namespace {

// Makes a viewable document from a stair, and separately the handrail line and a plain rectangle.
// make_stair_document solves the stair once, hands that solution to the mesh builder and places
// four cameras by its size. stair_rail_line solves nothing: the caller passes a solution that
// belongs to the same spec.
Scene stair_scene(const char* name, Vec3 eye, Vec3 target, Vec3 up, float fov) {
    Scene scene;
    scene.name = name;
    scene.eye = eye;
    scene.target = target;
    scene.up = up;
    scene.fov = fov;
    return scene;
}

}  // namespace

Document StairGenerator::make_stair_document(const StairSpec& spec,
                                             const MaterialLibrary& materials) {
    Document doc;
    const StairSolution solution = solve_stair(spec);
    doc.root()->mesh = build_stair_mesh(spec, solution, &materials);
    // Without these floors a stair of zero size would put the first view's eye and target on the
    // same point, leaving no direction to look in.
    const float X = std::max(solution.footprint_x, 1.0f);
    const float Y = std::max(solution.footprint_y, 1.0f);
    const float Z = std::max(spec.total_rise, 1.0f);
    const Vec3 up{0.0f, 0.0f, 1.0f};
    // The third view looks straight down, so its up is +y; the shared z up would lie along the
    // line of sight.
    doc.scenes = {
        stair_scene("Phối cảnh cầu thang", {1.4f * X, -1.8f * Y, 1.2f * Z},
                    {X / 2, Y / 2, Z / 2}, up, 40.0f),
        stair_scene("Mặt bên", {X / 2, -3.0f * Y, Z / 2}, {X / 2, Y / 2, Z / 2}, up, 30.0f),
        stair_scene("Mặt bằng", {X / 2, Y / 2, 3.0f * Z}, {X / 2, Y / 2, 0.0f},
                    {0.0f, 1.0f, 0.0f}, 40.0f),
        stair_scene("Chân thang", {-1.5f, -2.0f, 1.4f}, {0.35f * X, 0.4f * Y, 0.8f}, up, 55.0f),
    };
    return doc;
}

std::vector<Vec3> stair_rail_line(const StairSpec& spec, const StairSolution& solution,
                                  bool right_side, float inset) {
    const float W = spec.width;
    const float G = solution.going;
    const std::int32_t n = solution.risers;
    const float R = solution.total_rise;
    const float D = solution.developed_run;
    // The negated comparisons also turn away NaN.
    if (!solution.ok || !(D > 1e-6f) || !(W > 1e-6f)) return {};
    // The inset stops at the flight's middle. With W = 1 and inset 0.1 the right line runs at y =
    // 0.1, the left at 0.9.
    const float e = std::min(std::max(inset, 0.0f), W / 2);
    const float f = right_side ? e : W - e;
    auto height_after = [&](std::int32_t k) {
        return n < 1 ? 0.0f : static_cast<float>(k) / static_cast<float>(n) * R;
    };
    if (spec.shape == kStairStraight) return {{0.0f, f, 0.0f}, {D, f, R}};
    const std::int32_t L = solution.landing_after;
    // Each flight needs at least one going. With n = 16, L = 8 and G = 0.25 both runs are 7 * 0.25
    // = 1.75; L = 15 passes here but gives o = 0 and stops below.
    if (!(L > 1) || !(n - 1 >= L)) return {};
    const float o = static_cast<float>(n - L - 1) * G;
    if (!(o > 1e-6f)) return {};
    const float m = static_cast<float>(L - 1) * G;
    const float u = height_after(L);
    const float t = solution.landing_depth;
    std::vector<Vec3> line = {{0.0f, f, 0.0f}, {m, f, u}};
    if (spec.shape == kStairL) {
        // The stair turns towards +y, so the right line takes the landing's outer side and the
        // left its inner one.
        const float A = right_side ? m + W - e : m + e;
        line.insert(line.end(), {{A, f, u}, {A, t, u}, {A, t + o, R}});
        return line;
    }
    // The second flight runs back towards -x. With W = 1, gap 0.2 and e = 0.1, B is 2.2 and the
    // return line lies at y = 2.1 on the right, 1.3 on the left.
    const float B = 2.0f * W + std::max(spec.well_gap, 0.0f);
    const float A = right_side ? m + t - e : m + e;
    const float Yr = right_side ? B - e : B - W + e;
    line.insert(line.end(), {{A, f, u}, {A, Yr, u}, {m, Yr, u}, {m - o, Yr, R}});
    return line;
}

std::vector<Vec2> rectangle_outline(float w, float d) {
    return {{0.0f, 0.0f}, {w, 0.0f}, {w, d}, {0.0f, d}};
}

}  // namespace zelkor
