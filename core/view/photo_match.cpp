// Photo match solver. The principal point is the image centre; the two vanishing points of
// perpendicular world directions fix the focal length (their camera rays must be
// perpendicular), and their rays with the cross product give the world axes in camera space.
#include "core/view/photo_match.h"

#include <cmath>

namespace zelkor {

namespace {

constexpr float kPhotoPi = 3.1415927f;

// Compares the squared length, so the limit is about 3e-5 pixels; the negated form also refuses
// NaN coordinates.
bool degenerate(const ImageLine& l) {
    const float dx = l.x1 - l.x0;
    const float dy = l.y1 - l.y0;
    return !(dx * dx + dy * dy >= 1e-9f);
}

PhotoMatchSolution refuse(const char* message) {
    PhotoMatchSolution s;
    s.message = message;
    return s;
}

}  // namespace

// g is the cross product of the two directions, and s is the crossing's place along line a. For a
// from (0, 0) to (2, 0) and b from (1, 1) to (1, 2), g = 2 and s = 0.5, giving (1, 0).
bool intersect_image_lines(const ImageLine& a, const ImageLine& b, float& x, float& y) {
    const float ax = a.x1 - a.x0;
    const float ay = a.y1 - a.y0;
    const float bx = b.x1 - b.x0;
    const float by = b.y1 - b.y0;
    const float g = by * ax - bx * ay;
    if (!(std::fabs(g) >= 1e-6f)) {
        x = 0.0f;
        y = 0.0f;
        return false;
    }
    const float s = ((b.x0 - a.x0) * by - (b.y0 - a.y0) * bx) / g;
    x = a.x0 + ax * s;
    y = a.y0 + ay * s;
    return true;
}

float axis_sign_along_line(const ImageLine& line, float x, float y) {
    const float mx = (line.x0 + line.x1) * 0.5f;
    const float my = (line.y0 + line.y1) * 0.5f;
    return (x - mx) * (line.x1 - line.x0) + (y - my) * (line.y1 - line.y0) >= 0.0f ? 1.0f : -1.0f;
}

PhotoMatchSolution solve_photo_match(const PhotoMatchInput& in) {
    if (!(in.width > 0.0f) || !(in.height > 0.0f)) return refuse("image has no area");
    for (const ImageLine* l : {&in.line1, &in.line2, &in.line3, &in.line4}) {
        if (degenerate(*l)) {
            return refuse("a line pair's two endpoints coincide -- it names no direction");
        }
    }
    float p1x = 0.0f;
    float p1y = 0.0f;
    float p2x = 0.0f;
    float p2y = 0.0f;
    if (!intersect_image_lines(in.line1, in.line2, p1x, p1y)) {
        return refuse("the first axis' two lines are parallel -- no vanishing point");
    }
    if (!intersect_image_lines(in.line3, in.line4, p2x, p2y)) {
        return refuse("the second axis' two lines are parallel -- no vanishing point");
    }
    const float cx = in.width * 0.5f;
    const float cy = in.height * 0.5f;
    // Camera rays (x, y, f) to both points are perpendicular when their dot product is 0, so f
    // squared is minus the dot of the centred points. Centred points (800, 0) and (-450, 0) give
    // 360000 and f = 600.
    const float o = -((p1x - cx) * (p2x - cx) + (p1y - cy) * (p2y - cy));
    if (!(o > 0.0f)) {
        return refuse("the two vanishing points cannot belong to an orthogonal pair -- the four "
                      "lines were not actually picked along two perpendicular world directions");
    }
    const float f = std::sqrt(o);
    const float su = axis_sign_along_line(in.line1, p1x, p1y);
    const float sv = axis_sign_along_line(in.line3, p2x, p2y);
    // Image y grows downwards, so it is flipped here. The sign turns the axis to the way its line
    // was drawn, since a vanishing point may lie at either end.
    const Vec3 a = normalize(Vec3{p1x - cx, cy - p1y, f}) * su;
    const Vec3 b = normalize(Vec3{p2x - cx, cy - p2y, f}) * sv;
    // Right, up, forward is a left-handed frame, so world up is b x a; the other order would point
    // down.
    const Vec3 n = normalize(cross(b, a));
    PhotoMatchSolution s;
    s.ok = true;
    s.focal_length = f;
    // a, b and n are the world axes in camera space; their third components together are therefore
    // the camera's forward direction in world space, and their second components its up.
    s.view_direction = normalize(Vec3{a.z, b.z, n.z});
    s.up_direction = normalize(Vec3{a.y, b.y, n.y});
    s.fov_degrees = 2.0f * std::atan((in.height * 0.5f) / f) * 180.0f / kPhotoPi;
    return s;
}

PhotoEyePlacement place_photo_eye(const PhotoMatchInput& in, const PhotoMatchSolution& solution,
                                  float x, float y, float eye_height) {
    PhotoEyePlacement p;
    if (!solution.ok) {
        p.message = "the photo is not matched yet";
        return p;
    }
    if (!(eye_height > 0.0f)) {
        p.message = "eye height must be above the ground";
        return p;
    }
    const Vec3 fwd = normalize(solution.view_direction);
    const Vec3 up = normalize(solution.up_direction);
    const Vec3 right = normalize(cross(fwd, up));
    // World direction of the ray through the pixel, with up subtracted because y grows downwards.
    const Vec3 d = normalize(right * (x - in.width / 2.0f) + fwd * solution.focal_length -
                             up * (y - in.height / 2.0f));
    if (!(d.z <= -0.001f)) {
        p.message = "the origin is at or above the horizon -- put it on the ground";
        return p;
    }
    p.ok = true;
    // d.z is negative, so the eye lies back along the ray from the origin: d = (0, 0.8, -0.6) and
    // height 1.5 give (0, -2, 1.5).
    p.eye = d * (eye_height / d.z);
    return p;
}

}  // namespace zelkor
