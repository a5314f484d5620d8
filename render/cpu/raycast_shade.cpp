// Ray-caster pixel shading: triangle test, nearest hit, sky, the band worker and fog.
#include "render/cpu/raycast_shade.h"

#include <algorithm>
#include <cmath>

#include "core/document/material.h"
#include "render/cpu/lighting_mood.h"

namespace zelkor {

namespace {

// Turns rows of pixels into colours by following one view ray per pixel through the triangles, and
// can afterwards blend distance fog into the finished image. shade_rows reads the projection,
// horizon, light and cut plane that ShadeFrame::prepare derives, so prepare comes first. For each
// pixel it traces from front to back, blends at most four surfaces and then the sky behind them.
// It writes pixels and depths of its own rows, so bands of different rows share only the budget's
// counters for writing. apply_fog comes last, since it needs the farthest depth of the whole
// image.
constexpr float kNoSurface = 1e30f;

// Ordered dither ranks: each of 0 to 15 stands once in the 4 by 4 tile, which repeats over the
// image.
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// Clamps before the cast, as a float outside the byte range has no defined conversion. The cast
// truncates: 0.5 gives 127, and only 1 gives 255.
std::uint8_t unit_byte(float c) {
    return static_cast<std::uint8_t>(std::clamp(c, 0.0f, 1.0f) * 255.0f);
}

}  // namespace

// The result cuts nothing for a null or inactive section, or for a normal that cannot be made unit
// length.
CutPlane CutPlane::of(const SectionPlane* section) {
    CutPlane c;
    if (section == nullptr || !section->active) return c;
    const Vec3 n = normalize(section->normal);
    // A unit normal gives about 1 here. The negated comparison also turns away NaN, which a plain
    // "less than" would let through.
    if (!(dot(n, n) > 0.5f)) return c;
    c.on = true;
    c.point = section->point;
    c.normal = n;
    return c;
}

// The side the normal points to is removed. Points up to 1e-4 past the plane stay, so that a face
// lying in the plane does not flicker with rounding.
bool CutPlane::cuts_away(Vec3 q) const {
    return on && dot(q - point, normal) > 1e-4f;
}

// Clips a segment in place with the tolerance of cuts_away, so lines end where faces do. False
// means the whole segment is removed and both ends are unchanged.
bool CutPlane::keep_segment(Vec3& a, Vec3& b) const {
    if (!on) return true;
    const float da = dot(a - point, normal) - 1e-4f, db = dot(b - point, normal) - 1e-4f;
    if (da > 0.0f && db > 0.0f) return false;
    if (da > 0.0f || db > 0.0f) {
        // Exactly one end is past the plane here, so da and db differ and the division is sound.
        // With da = 3 and db = -1 the crossing lies 3/4 of the way from a to b, and a moves there.
        const Vec3 crossing = a + (b - a) * (da / (da - db));
        (da > 0.0f ? a : b) = crossing;
    }
    return true;
}

namespace {

// intersect_triangle's test and distance without the normal: the search tests every candidate
// but needs the normal of the nearest one only, and the normal's square root and division
// cost about as much as the test.
inline bool triangle_hit_distance(Vec3 o, Vec3 d, Vec3 p0, Vec3 p1, Vec3 p2, float& t) {
    // The Möller-Trumbore test: u and v are the weights of e1 and e2 at the point where the ray
    // meets the triangle's plane. Neither sign of det is refused, so triangles are hit from both
    // sides.
    const Vec3 e1 = p1 - p0;
    const Vec3 e2 = p2 - p0;
    const Vec3 pvec = cross(d, e2);
    const float det = dot(e1, pvec);
    // A ray parallel to the plane, or a triangle without area, has a det near zero. Writing the
    // tests as negated comparisons makes NaN a miss too.
    if (!(std::fabs(det) >= 1e-8f)) return false;
    const Vec3 tvec = o - p0;
    const float u = dot(tvec, pvec) / det;
    if (!(u >= 0.0f && u <= 1.0f)) return false;
    const Vec3 qvec = cross(tvec, e1);
    const float v = dot(d, qvec) / det;
    if (!(v >= 0.0f) || u + v > 1.0f) return false;
    const float dist = dot(e2, qvec) / det;
    // Hits at the origin or behind it do not count. t is written only after this last test, so a
    // miss leaves the caller's value alone.
    if (!(dist > 1e-5f)) return false;
    t = dist;
    return true;
}

}  // namespace

// The normal follows the corner order p0, p1, p2, not the side the ray comes from; swapping two
// corners turns it round.
bool intersect_triangle(Vec3 o, Vec3 d, Vec3 p0, Vec3 p1, Vec3 p2, float& t, Vec3& normal) {
    if (!triangle_hit_distance(o, d, p0, p1, p2, t)) return false;
    normal = normalize(cross(p1 - p0, p2 - p0));
    return true;
}

namespace {

// The triangle test trace_nearest makes of each candidate: a hit it would take.
bool accepted_hit(const RenderTriangleList& triangles, std::uint32_t id, Vec3 origin,
                  Vec3 direction, const CutPlane& cut, float& t) {
    if (id >= triangles.size()) return false;
    const RenderTriangle& tri = triangles[id];
    // The cut is tested per hit point, not per triangle. A triangle crossing the plane keeps its
    // near part, and where it is cut away the ray goes on to what lies behind.
    return triangle_hit_distance(origin, direction, tri.p0, tri.p1, tri.p2, t) &&
           !(cut.on && cut.cuts_away(origin + direction * t));
}

// The nearest of the sorted candidates: taken in order while their entry is not past the best
// hit, a hit replacing the best only when strictly nearer.
bool pick_nearest(const RenderTriangleList& triangles, Vec3 origin, Vec3 direction,
                  const std::vector<RayCandidate>& candidates, TraceHit& hit) {
    float best = 1e30f;
    const RayCandidate* nearest = nullptr;
    for (const RayCandidate& c : candidates) {
        // Entry is where the ray enters the candidate's box, so no hit inside can be nearer than
        // it. As the list is sorted by entry, later candidates cannot win either.
        if (c.entry > best) break;
        if (!c.hit || !(c.t < best)) continue;
        best = c.t;
        nearest = &c;
    }
    if (nearest == nullptr) return false;
    const RenderTriangle& tri = triangles[nearest->id];
    float t = 0.0f;
    // Run again on the winner for its normal alone; the distance kept is the one found by the
    // search.
    intersect_triangle(origin, direction, tri.p0, tri.p1, tri.p2, t, hit.normal);
    hit.t = nearest->t;
    // A normal pointing along the ray means the triangle is seen from behind.
    hit.back = dot(hit.normal, direction) > 0.0f;
    hit.material = tri.material;
    hit.highlight = tri.highlight;
    hit.ghost = tri.ghost;
    return true;
}

}  // namespace

// False leaves hit as it was. A scratch can be reused from call to call, which keeps its candidate
// list's storage.
bool trace_nearest(const RenderTriangleList& triangles, const RayBvh& bvh, Vec3 origin,
                   Vec3 direction, const CutPlane& cut, TraceHit& hit, TraceScratch& scratch) {
    nearest_ray_candidates(
        bvh, origin, direction,
        [&](std::uint32_t id, float& t) {
            return accepted_hit(triangles, id, origin, direction, cut, t);
        },
        scratch.candidates);
    return pick_nearest(triangles, origin, direction, scratch.candidates, hit);
}

// Gives the same result rules as the overload above. The candidates stay in scratch after the
// call, and shade_rows counts them as work.
bool trace_nearest(const RenderTriangleList& triangles, const FrameHierarchy& hierarchy,
                   Vec3 origin, Vec3 direction, const CutPlane& cut, TraceHit& hit,
                   TraceScratch& scratch) {
    hierarchy.nearest_candidates(
        origin, direction,
        [&](std::uint32_t id, float& t) {
            return accepted_hit(triangles, id, origin, direction, cut, t);
        },
        scratch.candidates);
    // (Most rays of a frame meet no box at all.)
    return !scratch.candidates.empty() &&
           pick_nearest(triangles, origin, direction, scratch.candidates, hit);
}

// The screen height, -1 at the bottom edge and 1 at the top, where the middle column's view
// direction is level. With forward.z = -0.6, up.z = 0.8 and tan_half_fov = 0.5 it is 0.6 / 0.4 =
// 1.5, above the picture.
float horizon_height(const ScreenProjection& f) {
    const float den = f.up.z * f.tan_half_fov;
    // Looking straight up or down there is no horizon on the screen. It is put far below when
    // looking up and far above otherwise, which also avoids dividing by zero.
    if (std::fabs(den) < 1e-6f) return f.forward.z > 0.0f ? -1e6f : 1e6f;
    return -f.forward.z / den;
}

namespace {

// The sky's terms of one pixel column and of one row: the colour's height component is the
// column's term, plus the forward direction's height, plus the row's term, so that a band
// works out each column's term once and each row's once (the same values as pixel by pixel)
// and a pixel of sky costs no division.
float sky_column_term(const ScreenProjection& f, std::int32_t width, std::int32_t x) {
    // Taken at the pixel's centre: a width of 4 gives -0.75, -0.25, 0.25 and 0.75.
    const float sx = (static_cast<float>(x) + 0.5f) * 2.0f / static_cast<float>(width) - 1.0f;
    return sx * f.aspect * f.tan_half_fov * f.right.z;
}

struct SkyRow {
    float up_term = 0.0f;  // the height component's share from the row
    // 1 at the horizon and below, falling to 0 at screen height 1.1, a little above the top edge.
    float t = 0.0f;        // the blend from the horizon up
};

SkyRow sky_row(const ScreenProjection& f, float horizon, std::int32_t height, std::int32_t y) {
    const float sy = 1.0f - (static_cast<float>(y) + 0.5f) * 2.0f / static_cast<float>(height);
    const float g = 1.1f - horizon;
    SkyRow row;
    row.up_term = sy * f.tan_half_fov * f.up.z;
    // With the horizon at 0.1, a row at 0.6 gets (1.1 - 0.6) / 1 = 0.5. A horizon at or above 1.1
    // leaves no range to blend over, so t is fixed at 1.
    row.t = g <= 1e-6f ? 1.0f : std::clamp((1.1f - sy) / g, 0.0f, 1.0f);
    return row;
}

// Returns colours on the byte scale, 0 to 255 plus the dither, so callers must cap them before
// converting to bytes.
std::array<float, 3> sky_of_terms(const ScreenProjection& f, float column, const SkyRow& row,
                                  std::int32_t x, std::int32_t y, std::int32_t mood) {
    const float dz = column + f.forward.z + row.up_term;
    const float t = row.t;
    std::array<float, 3> c;
    // A negative height is ground whatever the mood. A mood number outside the enumeration falls
    // through to the plain sky rather than being cast.
    if (dz >= 0.0f && mood >= 0 && mood <= static_cast<std::int32_t>(LightingMood::night)) {
        const std::array<float, 3> linear = mood_sky_colour(static_cast<LightingMood>(mood), dz);
        // Mood colours are linear; the square root puts them in the same encoding as the shaded
        // surfaces.
        for (int i = 0; i < 3; ++i) c[i] = 255.0f * std::sqrt(std::clamp(linear[i], 0.0f, 1.0f));
    } else if (dz >= 0.0f) {
        c = {191.25f * t, 154.0f + 75.25f * t, 217.0f + 28.25f * t};
    } else {
        c = {191.0f, 191.0f, 198.0f};
    }
    // Between 0.03125 and 0.96875, always under one byte step. Truncation later turns the fraction
    // into a pattern: 191.25 becomes 192 in 4 of 16 pixels and 191 in the rest, which hides bands
    // in the gradient.
    const float dither = (static_cast<float>(kBayer[y & 3][x & 3]) + 0.5f) * 0.0625f;
    for (float& v : c) v += dither;
    return c;
}

}  // namespace

std::array<float, 3> sky_colour(const ScreenProjection& f, float horizon, std::int32_t width,
                                std::int32_t height, std::int32_t x, std::int32_t y,
                                std::int32_t mood) {
    return sky_of_terms(f, sky_column_term(f, width, x), sky_row(f, horizon, height, y), x, y,
                        mood);
}

// Needs settings, options, width and height set beforehand. Without a sun the light points back at
// the viewer, so faces turned to the camera are brightest.
void ShadeFrame::prepare(const SectionPlane* section) {
    projection = make_screen_projection(settings->camera, width, height);
    horizon = horizon_height(projection);
    light = options->sun_enabled ? options->sun_dir : normalize(Vec3{} - projection.forward);
    cut = CutPlane::of(section);
}

namespace {

struct Surface {
    std::array<float, 3> colour;
    float opacity = 1.0f;
    float roughness = 0.6f;
    float metallic = 0.0f;
};

// The order of the steps is the precedence of the styles: each later one overrides or limits what
// the earlier ones chose.
Surface surface_of(const ShadeFrame& fr, const TraceHit& hit) {
    const ShadeOptions& o = *fr.options;
    Surface s;
    s.colour = o.front_face_colour;
    if (fr.materials != nullptr && hit.material >= 0) {
        if (const Material* m = fr.materials->get(static_cast<std::uint32_t>(hit.material))) {
            // Material 0 keeps the front face colour but still takes its opacity, roughness and
            // metallic from the library entry.
            if (hit.material != 0) s.colour = m->albedo;
            s.opacity = m->opacity;
            s.roughness = m->roughness;
            s.metallic = m->metallic;
        }
    }
    if (o.monochrome || o.hidden_line) s.opacity = 1.0f;
    if (o.monochrome) s.colour = o.front_face_colour;
    if (o.hidden_line) s.colour = {1.0f, 1.0f, 1.0f};
    // Comes after monochrome and hidden line, so back faces keep their colour in those styles.
    if (o.back_faces_coloured && hit.back) s.colour = o.back_face_colour;
    // A cap, not a fixed value: a material already at 0.2 stays at 0.2. It follows the styles that
    // force full opacity, which would otherwise undo it.
    if (o.xray) s.opacity = std::min(s.opacity, 0.5f);
    if (hit.ghost) {
        s.colour = {0.3f * s.colour[0] + 0.434f, 0.3f * s.colour[1] + 0.455f,
                    0.3f * s.colour[2] + 0.49f};
        s.opacity = std::min(s.opacity, 0.3f);
    }
    return s;
}

// Dots sit in every fourth row of cells and every fourth cell along it, shifted by two cells in
// alternate rows. With cell 1, row 0 has dots at x = 0, 4, 8 and row 4 at x = 2, 6, 10. The cell
// must be positive.
bool on_dot_pattern(std::int32_t x, std::int32_t y, std::int32_t cell) {
    const std::int32_t cy = y / cell;
    if (cy % 4 != 0) return false;
    return (x / cell - 2 * ((cy / 4) % 2)) % 4 == 0;
}

}  // namespace

// Shades rows first up to but not including end. When the budget runs out it returns early and
// leaves the remaining rows unwritten.
void shade_rows(const ShadeFrame& fr, std::int32_t first, std::int32_t end) {
    const ShadeOptions& o = *fr.options;
    const ScreenProjection& pj = fr.projection;
    const RenderTriangleList& tris = *fr.triangles;
    // Shadow rays use this plane, which cuts nothing, so geometry hidden by the section still
    // casts its shadow.
    const CutPlane no_cut;
    const bool shadows = o.shadows && o.sun_enabled;
    TraceScratch scratch;
    TraceScratch shadow_scratch;
    const std::int32_t cell = std::max<std::int32_t>(1, o.hatch_cell);
    std::uint64_t work = 0;  // candidates tested since the last row handed in
    auto trace = [&](Vec3 origin, Vec3 direction, const CutPlane& cut, TraceHit& hit,
                     TraceScratch& sc) {
        const bool found = trace_nearest(tris, *fr.hierarchy, origin, direction, cut, hit, sc);
        work += sc.candidates.size();
        return found;
    };
    const auto columns = static_cast<std::size_t>(std::max<std::int32_t>(fr.width, 0));
    std::vector<float> sky_columns(columns);
    for (std::int32_t x = 0; x < fr.width; ++x)
        sky_columns[static_cast<std::size_t>(x)] = sky_column_term(pj, fr.width, x);
    // A row's rays are made before it is shaded: made one after another, their square roots
    // and divisions overlap, where between two pixels' walks each would wait for its own. Each
    // is made from its column's share, worked out once for the band, and its row's.
    std::vector<Vec3> column_shares(columns);
    for (std::int32_t x = 0; x < fr.width; ++x)
        column_shares[static_cast<std::size_t>(x)] = pj.column_share(static_cast<float>(x));
    std::vector<Ray> rays(columns);
    for (std::int32_t y = first; y < end; ++y) {
        if (fr.budget != nullptr) {
            // Hands in the work of the finished row before starting the next. The call is made
            // even with no work, as it also notices that other bands have passed the limit.
            if (fr.budget->exceeded.load(std::memory_order_relaxed) || !fr.budget->spend(work))
                return;
            work = 0;
        }
        const Vec3 row_share = pj.row_share(static_cast<float>(y));
        for (std::int32_t x = 0; x < fr.width; ++x)
            rays[static_cast<std::size_t>(x)] =
                pj.ray_of_shares(column_shares[static_cast<std::size_t>(x)], row_share);
        const SkyRow sky = sky_row(pj, fr.horizon, fr.height, y);
        for (std::int32_t x = 0; x < fr.width; ++x) {
            const Ray& ray = rays[static_cast<std::size_t>(x)];
            const std::size_t pixel =
                static_cast<std::size_t>(y) * static_cast<std::size_t>(fr.width) +
                static_cast<std::size_t>(x);
            bool have_background = false;
            std::array<float, 3> background{};
            // Worked out on first use and kept for the pixel, so an opaque surface costs neither
            // sky nor ground shadow ray.
            auto get_background = [&]() -> const std::array<float, 3>& {
                if (have_background) return background;
                have_background = true;
                background = sky_of_terms(pj, sky_columns[static_cast<std::size_t>(x)], sky, x, y,
                                          o.sky_mood);
                // Shadows on the ground plane z = 0, for rays going down from above it. An origin
                // at height 8 and a direction of z -0.5 reach it at t = 16.
                if (shadows && ray.direction.z < -1e-6f && ray.origin.z > 0.0f) {
                    const float t = -ray.origin.z / ray.direction.z;
                    Vec3 ground = ray.origin + ray.direction * t;
                    // Lifted a little so that a face lying on the ground does not shadow itself.
                    ground.z += 0.001f;
                    TraceHit h;
                    if (trace(ground, fr.light, no_cut, h, shadow_scratch)) {
                        for (float& c : background) c *= 0.7f;
                    }
                }
                return background;
            };

            float colour[3] = {0.0f, 0.0f, 0.0f};
            float transmit = 1.0f;
            int surfaces = 0;
            bool first_surface = true;
            bool mark = false;
            Vec3 origin = ray.origin;
            bool walking = true;
            // transmit is the share of light still passing. Below 2 percent, what lies behind
            // would hardly show and is dropped.
            while (walking && transmit > 0.02f) {
                TraceHit hit;
                if (!trace(origin, ray.direction, fr.cut, hit, scratch)) {
                    const auto& bg = get_background();
                    // A pixel that meets no surface takes the background's bytes as they are
                    // (below), so only a pixel behind surfaces blends it in: most pixels of a
                    // preview are sky, and they skip these divisions.
                    if (surfaces > 0) {
                        for (int c = 0; c < 3; ++c) colour[c] += bg[c] * transmit / 255.0f;
                    }
                    break;
                }
                const Vec3 h = origin + ray.direction * hit.t;
                if (first_surface) {
                    // Depth along the viewing direction, not along the ray. Pixels without a
                    // surface keep the value already in the buffer; apply_fog takes 1e29 and more
                    // as no surface, so the buffer must start out that large.
                    if (!o.wireframe) fr.depth[pixel] = dot(h - pj.eye, pj.forward);
                    first_surface = false;
                    mark = hit.highlight == 1 && on_dot_pattern(x, y, cell);
                }
                if (o.wireframe) {
                    // Faces are not drawn: the pixel keeps the background, as if no surface
                    // had been met (a transparent background stays transparent).
                    const auto& bg = get_background();
                    for (int c = 0; c < 3; ++c) colour[c] = transmit / 255.0f * bg[c];
                    break;
                }
                ++surfaces;
                const Surface s = surface_of(fr, hit);
                // Turned to face the viewer, so both sides of a face are lit alike.
                const Vec3 n = hit.back ? Vec3{} - hit.normal : hit.normal;
                float shadow = 1.0f;
                const float ndl = dot(n, fr.light);
                // A surface facing away from the light is dark already and needs no shadow ray;
                // hidden line ignores light altogether.
                if (shadows && !o.hidden_line && ndl > 0.0f) {
                    TraceHit blocker;
                    // Starts slightly off the surface, on the viewer's side, so that the face does
                    // not block its own light. Whatever is hit blocks fully, even a transparent
                    // face.
                    if (trace(h + n * 0.001f, fr.light, no_cut, blocker, shadow_scratch)) {
                        shadow = 0.0f;
                    }
                }
                const float d = std::max(ndl, 0.0f) * shadow;
                float k = 0.0f;
                if (o.hidden_line) {
                    k = 1.0f;
                } else if (fr.beauty) {
                    k = d * 0.75f + 0.25f;
                } else if (o.sun_enabled) {
                    k = d * 0.62f + 0.5f;
                } else {
                    const float q = d * 0.8f + 0.4f;
                    // Squared to match the square root below: a white, non-metallic face shows as
                    // q itself, from 0.4 unlit up to 1.2, clamped to 1.
                    k = q * q;
                }
                std::array<float, 3> base = s.colour;
                if (hit.highlight == 3) {
                    // Fades towards a light grey: black becomes about 0.63 and white about 0.95,
                    // so the contrast drops to a third.
                    base = {base[0] * 0.32f + 0.6324f, base[1] * 0.32f + 0.6324f,
                            base[2] * 0.32f + 0.6256f};
                }
                for (int c = 0; c < 3; ++c) {
                    // Metal loses up to 40 percent of its own colour and gains a grey share that
                    // follows the direct light.
                    float ch = k * base[c] * (1.0f - 0.4f * s.metallic) + 0.5f * d * s.metallic;
                    if (fr.beauty) ch *= 1.0f - 0.15f * s.roughness;
                    ch = std::sqrt(std::clamp(ch, 0.0f, 1.0f));
                    // Blending from front to back. Three surfaces of opacity 0.5 weigh 0.5, 0.25
                    // and 0.125, leaving 0.125 for what follows.
                    colour[c] += s.opacity * transmit * ch;
                }
                transmit *= 1.0f - s.opacity;
                // Steps past the surface just met, or the next trace would find it again. A second
                // face closer behind than this step is skipped as well.
                origin = h + ray.direction * 0.0001f;
                // Bounds the cost of a pixel through many transparent layers: after the fourth
                // surface the background takes all the light that is left.
                if (surfaces >= 4) {
                    if (transmit > 0.02f) {
                        const auto& bg = get_background();
                        for (int c = 0; c < 3; ++c) colour[c] += bg[c] * transmit / 255.0f;
                    }
                    walking = false;
                }
            }

            std::uint8_t* px = fr.image->pixels.data() + pixel * 4;
            // Tested before mark, so a wireframe pixel keeps the background even on a selected
            // face.
            if (surfaces == 0) {
                const auto& bg = get_background();
                for (int c = 0; c < 3; ++c)
                    px[c] = static_cast<std::uint8_t>(std::min(bg[c], 255.0f));
                px[3] = o.transparent_background ? 0 : 255;
            } else if (mark) {
                // Replaces the blended colour entirely, so the selection dots stay visible on any
                // material.
                px[0] = 0;
                px[1] = 0;
                px[2] = 255;
                px[3] = 255;
            } else {
                for (int c = 0; c < 3; ++c) px[c] = unit_byte(colour[c]);
                px[3] = 255;
            }
        }
    }
    // The loop hands in work before a row, so the last row's is still owed here.
    if (fr.budget != nullptr) fr.budget->spend(work);
}

void apply_fog(Image& image, const std::vector<float>& depth, const RaycastSettings& settings,
               float amount) {
    if (!(amount > 0.0f) || !image.well_formed()) return;
    const std::size_t count =
        static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    // The depths must belong to this very image, one per pixel; otherwise the image is left as it
    // is.
    if (depth.size() != count) return;
    float far = 0.0f;
    for (const float z : depth)
        if (z < 1e29f && z > far) far = z;
    // No surface at all, or all of them at the eye: there is no range to scale the fog by.
    if (!(far > 1e-4f)) return;
    const ScreenProjection pj = make_screen_projection(settings.camera, image.width, image.height);
    const float horizon = horizon_height(pj);
    const float f = std::clamp(amount, 0.0f, 1.0f);
    for (std::int32_t y = 0; y < image.height; ++y) {
        for (std::int32_t x = 0; x < image.width; ++x) {
            const std::size_t i =
                static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                static_cast<std::size_t>(x);
            const float z = depth[i];
            // Background pixels already show the sky and need no fog.
            if (!(z < 1e29f)) continue;
            const float u = std::clamp(z / far, 0.0f, 1.0f);
            // The square keeps near faces clear. With far = 20, z = 10 and f = 0.8 the weight is
            // 0.25 * 0.8 = 0.2, while the farthest surface gets 0.8.
            const float w = u * u * f;
            // The sky of the same pixel, so that distant faces fade into what surrounds them
            // instead of one flat fog colour.
            const auto sky =
                sky_colour(pj, horizon, image.width, image.height, x, y, settings.sky_mood);
            std::uint8_t* px = image.pixels.data() + i * 4;
            for (int c = 0; c < 3; ++c) {
                const float v = w * sky[c] + (1.0f - w) * static_cast<float>(px[c]);
                px[c] = static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
            }
        }
    }
}

}  // namespace zelkor
