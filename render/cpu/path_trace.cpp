// The path tracer: frame driver, row worker, light sampling and the bilateral filter.
#include "render/cpu/path_trace.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>

#include "core/document/material.h"
#include "core/math/finite.h"
#include "core/uv.h"
#include "core/view/camera.h"
#include "render/cpu/raycast_shade.h"
#include "render/cpu/render_bands.h"

namespace zelkor {

namespace {

// Renders a triangle mesh into an 8-bit image by casting camera rays through a bounding hierarchy
// and averaging the shaded samples of each pixel. path_trace_render prepares the triangles,
// hierarchy, lights and camera frame, puts them in one TraceContext and hands bands of rows to
// path_trace_rows. The workers share that data read-only, write separate rows and signal each
// other only through the atomic stop flag. The hierarchy has to be built before the bands start;
// filtering and exposure come last and work on tone-mapped bytes.
std::int64_t steady_now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Reverses the bit order by swapping neighbouring bits, then pairs, nibbles, bytes and halves.
// Scaled by 2^-32, the inputs 0, 1, 2, 3 become 0, 0.5, 0.25, 0.75, so successive indices spread
// evenly over [0, 1).
std::uint32_t reverse32(std::uint32_t v) {
    v = ((v >> 1) & 0x55555555u) | ((v & 0x55555555u) << 1);
    v = ((v >> 2) & 0x33333333u) | ((v & 0x33333333u) << 2);
    v = ((v >> 4) & 0x0F0F0F0Fu) | ((v & 0x0F0F0F0Fu) << 4);
    v = ((v >> 8) & 0x00FF00FFu) | ((v & 0x00FF00FFu) << 8);
    return (v >> 16) | (v << 16);
}

float frac(float x) {
    return x - std::floor(x);
}

// A tone-mapped channel as a byte; a value that is not a number counts as black.
std::uint8_t tone_byte(float m) {
    // Compresses an open-ended brightness into 0..1: m = 1 gives 0.5 and byte 127, m = 3 gives
    // 0.75 and byte 191.
    const float v = m / (m + 1.0f);
    // The negated test also catches NaN, which must not reach the integer cast below.
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return 255;
    return static_cast<std::uint8_t>(v * 255.0f);
}

// Any hit of a shadow ray below the limit at a point the section leaves in place.
bool occluded(const std::vector<TraceTriangle>& tris, const RayBvh& bvh, const CutPlane& cut,
              Vec3 p, Vec3 dir, float limit, std::vector<std::uint32_t>& ids) {
    // The hierarchy yields only candidates, so each one still needs the exact triangle test. ids
    // is scratch storage owned by the caller, which lets its capacity be reused from ray to ray.
    bvh.ray_candidates(p, dir, limit, ids);
    for (const std::uint32_t id : ids) {
        if (id >= tris.size()) continue;
        float t = 0.0f;
        Vec3 n;
        if (!intersect_trace_triangle(p, dir, tris[id], t, n)) continue;
        // The intersection test knows no upper limit, so a triangle beyond the light has to be
        // dropped here or it would cast a shadow.
        if (!(t < limit)) continue;
        // A hit in the removed part is skipped rather than ending the search, because another
        // triangle may still block the ray.
        if (cut.on && cut.cuts_away(p + dir * t)) continue;
        return true;
    }
    return false;
}

}  // namespace

// Each step, a xor-shift or a multiplication by an odd constant, can be undone modulo 2^32, so
// different inputs never collide. Zero maps to zero.
std::uint32_t mix_hash32(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

bool intersect_trace_triangle(Vec3 o, Vec3 d, const TraceTriangle& tri, float& t, Vec3& normal) {
    const Vec3 e1 = tri.p1 - tri.p0;
    const Vec3 e2 = tri.p2 - tri.p0;
    const Vec3 pvec = cross(d, e2);
    const float det = dot(e1, pvec);
    // The determinant shrinks with the triangle's area and as the ray turns edge-on, so this
    // rejects slivers and parallel rays before the divisions. A right triangle with legs of 0.0001
    // seen head-on sits right at the limit. Taking the absolute value lets both faces be hit, and
    // the negated form rejects NaN.
    if (!(std::fabs(det) >= 1e-8f)) return false;
    const Vec3 tvec = o - tri.p0;
    const float u = dot(tvec, pvec) / det;
    if (!(u >= 0.0f) || u > 1.0f) return false;
    const Vec3 qvec = cross(tvec, e1);
    const float v = dot(d, qvec) / det;
    if (!(v >= 0.0f) || u + v > 1.0f) return false;
    const float dist = dot(e2, qvec) / det;
    if (!(dist > 1e-4f)) return false;
    // The outputs are written only once all tests have passed; on false they keep the caller's
    // values.
    t = dist;
    normal = dot(tri.normal, d) > 0.0f ? Vec3{} - tri.normal : tri.normal;
    return true;
}

// Each kind of light sets a unit direction l towards the light and a geometric factor k; the
// shared tail then casts the shadow ray and applies intensity and colour. Samples that cannot
// contribute return black before that costly ray. The surface's albedo is left to the caller.
std::array<float, 3> sample_light(const RenderLight& light, Vec3 p, Vec3 n,
                                  const std::vector<TraceTriangle>& tris, const RayBvh& bvh,
                                  const SectionPlane* section, std::uint32_t pixel_seed,
                                  std::uint32_t light_index, std::uint32_t sample_index,
                                  std::uint32_t samples) {
    const std::array<float, 3> none{0.0f, 0.0f, 0.0f};
    Vec3 l;
    float k = 0.0f;
    float distance = 0.0f;
    bool unbounded = false;
    if (light.kind == kLightSun) {
        l = Vec3{} - light.direction;
        k = dot(l, n);
        if (!(k > 0.0f)) return none;
        unbounded = true;
    } else if (light.kind == kLightPoint || light.kind == kLightSpot) {
        const Vec3 v = light.position - p;
        const float v2 = dot(v, v);
        if (!(v2 >= 1e-8f)) return none;
        distance = std::sqrt(v2);
        l = v * (1.0f / distance);
        k = dot(l, n);
        if (!(k > 0.0f)) return none;
        // Inverse-square falloff, with the divisor floored so that brightness stops growing within
        // 0.01 units of the light.
        k = k / std::max(1e-4f, v2);
        if (light.kind == kLightSpot) {
            const float c = dot(Vec3{} - l, light.direction);
            // These are cosines, so a larger value lies closer to the axis: outside the outer cone
            // there is no light, inside the inner cone it is undimmed.
            if (!(c > light.cos_outer)) return none;
            if (c < light.cos_inner) {
                const float s = std::clamp((c - light.cos_outer) /
                                               std::max(light.cos_inner - light.cos_outer, 1e-6f),
                                           0.0f, 1.0f);
                // Smoothstep between the cones: s = 0.5 gives 0.5, s = 0.25 gives about 0.16, with
                // no visible crease at either edge.
                k = k * s * s * (3.0f - 2.0f * s);
            }
        }
    } else if (light.kind == kLightRect) {
        const std::uint32_t h = pixel_seed ^ (light_index * 0x9E3779B9u);
        // With 4 samples u advances by 0.25 while v follows the bit-reversed order 0, 0.5, 0.25,
        // 0.75, so the points cover the rectangle evenly. The hashed offsets shift the whole
        // pattern per pixel and light, and frac wraps it round, which keeps neighbouring pixels
        // from repeating the same pattern.
        const float u = frac(static_cast<float>(sample_index) /
                                 static_cast<float>(std::max<std::uint32_t>(1, samples)) +
                             static_cast<float>(mix_hash32(h)) * 0x1p-32f);
        const float v = frac(static_cast<float>(reverse32(sample_index)) * 0x1p-32f +
                             static_cast<float>(mix_hash32(h ^ 0x85EBCA6Bu)) * 0x1p-32f);
        // Maps 0..1 to -1..1 along each half axis: u = 0.75 lands half a half-axis from the
        // centre.
        const Vec3 q = light.position + light.half_axis_u * (2.0f * u - 1.0f) +
                       light.half_axis_v * (2.0f * v - 1.0f);
        const Vec3 w = q - p;
        const float w2 = dot(w, w);
        if (!(w2 >= 1e-8f)) return none;
        distance = std::sqrt(w2);
        l = w * (1.0f / distance);
        const float cos_s = dot(l, n);
        if (!(cos_s > 0.0f)) return none;
        const float cos_l = dot(Vec3{} - l, light.direction);
        // The rectangle emits only on the side its direction points to.
        if (!(cos_l > 0.0f)) return none;
        // Area times both cosines over squared distance weighs the sampled point as if it stood
        // for the whole rectangle, so the caller has to average over samples, not add them up.
        k = cos_l * cos_s * light.area / std::max(1e-4f, w2);
    } else {
        return none;
    }
    if (!(k > 0.0f)) return none;
    float limit = 1e30f;
    if (!unbounded && distance < 1e29f) {
        // Stops the shadow ray just short of the light so that geometry lying at the light does
        // not block it: a distance of 2 gives 1.999. Closer than 0.001 the limit becomes 0 and the
        // shadow test is skipped.
        limit = distance - 0.001f;
        if (!(limit > 0.0f)) limit = 0.0f;
    }
    if (limit > 0.0f) {
        // Kept per thread, so the buffer is reused across calls without bands sharing it.
        thread_local std::vector<std::uint32_t> ids;
        if (occluded(tris, bvh, CutPlane::of(section), p, l, limit, ids)) return none;
    }
    const float s = k * light.intensity;
    return {s * light.colour[0], s * light.colour[1], s * light.colour[2]};
}

void path_trace_rows(const TraceContext& ctx, std::int32_t first, std::int32_t last) {
    const std::vector<TraceTriangle>& tris = *ctx.triangles;
    const RayBvh& bvh = *ctx.bvh;
    const CutPlane cut = CutPlane::of(ctx.section);
    std::vector<RayCandidate> candidates;
    std::vector<std::uint32_t> shadow_ids;
    const std::vector<RenderLight> no_lights;
    const std::vector<RenderLight>& lights = ctx.lights != nullptr ? *ctx.lights : no_lights;
    for (std::int32_t y = first; y < last; ++y) {
        // Relaxed order is enough because the flag guards no other data. It is read once per row,
        // so a row that has begun is always finished.
        if (ctx.stop->load(std::memory_order_relaxed)) return;
        // Reads the clock only on every fourth row; the other rows learn of an expired budget
        // through the flag.
        if (ctx.has_budget && y % 4 == 0) {
            const double elapsed = static_cast<double>(steady_now_ns() - ctx.start_ns) / 1e9;
            if (elapsed >= ctx.budget_seconds) {
                ctx.stop->store(true, std::memory_order_relaxed);
                return;
            }
        }
        for (std::int32_t x = 0; x < ctx.width; ++x) {
            const std::uint32_t X = static_cast<std::uint32_t>(x + ctx.x0);
            const std::uint32_t Y = static_cast<std::uint32_t>(y + ctx.y0);
            // Seeding from full-frame coordinates gives a pixel the same random sequence whether
            // it is drawn in a region or in the whole frame, and whichever thread draws it.
            const std::uint32_t seed = (X * 0x85EBCA6Bu) ^ (Y * 0xC2B2AE35u) ^ 0x9E3779B9u;
            std::mt19937 gen(seed);
            // Keeps the top 24 bits, which a float holds exactly, so the result never rounds up to
            // 1.
            auto next = [&gen]() { return static_cast<float>(gen() >> 8) * 0x1p-24f; };
            float sum[3] = {0.0f, 0.0f, 0.0f};
            float sq[3] = {0.0f, 0.0f, 0.0f};
            std::int32_t count = 0;
            for (std::int32_t i = 0; i < ctx.samples; ++i) {
                float jx = 0.5f;
                float jy = 0.5f;
                if (!ctx.fast) {
                    jx = next();
                    jy = next();
                }
                // Maps the pixel to -1..1 across the full frame, then scales by the field of view:
                // X = 50 with jx = 0.5 in a frame 100 wide gives 0.01. The vertical formula is
                // flipped because rows count downwards.
                const float sx = ((static_cast<float>(X) + jx) * 2.0f /
                                      static_cast<float>(ctx.frame_width) -
                                  1.0f) *
                                 ctx.aspect * ctx.tan_half_fov;
                const float sy = (1.0f - (static_cast<float>(Y) + jy) * 2.0f /
                                             static_cast<float>(ctx.frame_height)) *
                                 ctx.tan_half_fov;
                const Vec3 d = normalize(ctx.forward + ctx.right * sx + ctx.up * sy);

                // The callback refuses hits in the part the section removes, so the ray carries on
                // to whatever lies behind it.
                nearest_ray_candidates(
                    bvh, ctx.eye, d,
                    [&](std::uint32_t id, float& t) {
                        Vec3 hn;
                        return id < tris.size() &&
                               intersect_trace_triangle(ctx.eye, d, tris[id], t, hn) &&
                               !(cut.on && cut.cuts_away(ctx.eye + d * t));
                    },
                    candidates);
                float best = 1e30f;
                bool held = false;
                std::uint32_t held_id = 0;
                for (const RayCandidate& k : candidates) {
                    // Relies on candidates arriving in ascending order of entry: once a box starts
                    // beyond the best hit, no later one can hold a nearer hit.
                    if (k.entry > best) break;
                    if (!k.hit) continue;
                    // At equal distance the lower id wins, so coplanar triangles resolve the same
                    // way whatever order they come in.
                    if (k.t < best || (k.t == best && held && k.id < held_id)) {
                        best = k.t;
                        held = true;
                        held_id = k.id;
                    }
                }
                Vec3 n;
                if (held) {
                    float t = 0.0f;
                    // Repeats the test for the winner alone, because the callback above discards
                    // its normals.
                    intersect_trace_triangle(ctx.eye, d, tris[held_id], t, n);
                }
                std::array<float, 3> c;
                if (!held) {
                    c = mood_sky_colour(ctx.mood, d.z);
                    for (int ch = 0; ch < 3; ++ch) {
                        sum[ch] += c[ch];
                        sq[ch] += c[ch] * c[ch];
                    }
                    ++count;
                    continue;
                }
                std::array<float, 3> albedo{0.8f, 0.8f, 0.8f};
                float roughness = 0.5f;
                float metallic = 0.0f;
                float opacity = 1.0f;
                const Vec3 hit = ctx.eye + d * best;
                if (ctx.materials != nullptr) {
                    if (const Material* m = ctx.materials->get(tris[held_id].material)) {
                        albedo = m->albedo;
                        roughness = m->roughness;
                        metallic = m->metallic;
                        opacity = m->opacity;
                        if (m->pattern != 0) {
                            const ProjectedUv uv = projected_uv(hit, n, *m);
                            const PatternTint tint = pattern_tint(m->pattern, uv.u, uv.v);
                            albedo[0] *= tint.r;
                            albedo[1] *= tint.g;
                            albedo[2] *= tint.b;
                        }
                    }
                }
                const float ndl = std::max(0.0f, dot(n, ctx.sun));
                // Lifts the point off the surface so that shadow rays do not hit the triangle they
                // start from.
                const Vec3 p = hit + n * 0.001f;
                float e = 1.0f;
                // In fast mode only even samples cast the sun's shadow ray; odd ones keep e at 1.
                if (!(ctx.fast && (i % 2) == 1)) {
                    if (occluded(tris, bvh, cut, p, ctx.sun, 1e30f, shadow_ids)) e = 0.15f;
                }
                // A surface facing the sun gets 1.0 in the open and 0.8 * 0.15 + 0.2 = 0.32 in
                // shadow; one facing away keeps the ambient 0.2.
                const float s = ndl * 0.8f * e + 0.2f;
                c = {s * albedo[0], s * albedo[1], s * albedo[2]};
                for (std::size_t li = 0; li < lights.size(); ++li) {
                    const auto lc = sample_light(lights[li], p, n, tris, bvh, ctx.section, seed,
                                                 static_cast<std::uint32_t>(li),
                                                 static_cast<std::uint32_t>(i),
                                                 static_cast<std::uint32_t>(ctx.samples));
                    for (int ch = 0; ch < 3; ++ch) c[ch] += lc[ch] * albedo[ch];
                }
                for (int ch = 0; ch < 3; ++ch) {
                    // Metal dims the base colour by up to 30% and adds an uncoloured sun term,
                    // then roughness takes off up to 10%. With c = 0.5, metallic 1, roughness 0.5
                    // and full sun: (0.35 + 0.4) * 0.95 = 0.7125.
                    c[ch] = (c[ch] * (1.0f - 0.3f * metallic) + 0.4f * metallic * ndl * e) *
                            (1.0f - 0.1f * roughness);
                }
                // Transparency mixes in the sky along the view ray; no second ray is cast, so
                // objects behind the surface do not show through.
                if (opacity < 0.99f) {
                    const auto sky = mood_sky_colour(ctx.mood, d.z);
                    for (int ch = 0; ch < 3; ++ch) c[ch] = c[ch] * opacity + (1.0f - opacity) * sky[ch];
                }
                if (ctx.sky_bounce) {
                    const float r1 = next();
                    const float r2 = next();
                    const float r3 = next();
                    // Scatters the normal to choose a direction for the sky lookup. Only its
                    // vertical part matters and no ray is traced, so nearby geometry does not
                    // darken this term.
                    const Vec3 v = n + Vec3{r1 - 0.5f, r2 - 0.5f, r3};
                    const float lv = length(v);
                    const float cz = lv < 1e-12f ? 0.0f : v.z / lv;
                    const auto sky = mood_sky_colour(ctx.mood, cz);
                    for (int ch = 0; ch < 3; ++ch) c[ch] += 0.15f * albedo[ch] * sky[ch];
                }
                for (int ch = 0; ch < 3; ++ch) {
                    sum[ch] += c[ch];
                    sq[ch] += c[ch] * c[ch];
                }
                ++count;
                if (ctx.fast && count >= 2) {
                    float var = 0.0f;
                    const float fc = static_cast<float>(count);
                    for (int ch = 0; ch < 3; ++ch) {
                        const float mean = sum[ch] / fc;
                        // Mean of squares minus squared mean, clamped because rounding can push it
                        // slightly below zero. Samples of 0.5 and 0.6 in one channel give 0.0025,
                        // enough on their own to keep sampling.
                        var += std::max(0.0f, sq[ch] / fc - mean * mean);
                    }
                    if (var < 0.002f) break;
                }
            }
            // Divides by the samples actually taken, since fast mode may leave the loop early.
            const float k = static_cast<float>(std::max<std::int32_t>(1, count));
            std::uint8_t* px = ctx.out->pixels.data() +
                               (static_cast<std::size_t>(y) * static_cast<std::size_t>(ctx.width) +
                                static_cast<std::size_t>(x)) *
                                   4;
            for (int ch = 0; ch < 3; ++ch) px[ch] = tone_byte(sum[ch] / k);
            // A full alpha also marks the pixel as rendered; path_trace_render fills those still
            // at 0 after a stop.
            px[3] = 255;
        }
    }
}

// Reads from src and writes to a copy, so filtered pixels never feed their neighbours. Coordinates
// are clamped, which repeats the border pixels at the image edge.
Image denoise_bilateral(const Image& src) {
    if (!src.well_formed()) return src;
    Image out = src;
    const std::int32_t w = src.width;
    const std::int32_t h = src.height;
    auto at = [&](std::int32_t x, std::int32_t y) {
        x = std::clamp(x, 0, w - 1);
        y = std::clamp(y, 0, h - 1);
        return src.pixels.data() + (static_cast<std::size_t>(y) * w + x) * 4;
    };
    auto luminance = [](const std::uint8_t* p) {
        return 0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2];
    };
    for (std::int32_t y = 0; y < h; ++y) {
        for (std::int32_t x = 0; x < w; ++x) {
            const float lc = luminance(at(x, y));
            float acc[3] = {0.0f, 0.0f, 0.0f};
            float wsum = 0.0f;
            for (std::int32_t dy = -1; dy <= 1; ++dy) {
                for (std::int32_t dx = -1; dx <= 1; ++dx) {
                    const std::uint8_t* q = at(x + dx, y + dy);
                    const float ln = luminance(q);
                    // The weight falls with distance and with difference in brightness: a direct
                    // neighbour of equal luminance counts about 0.71, one 56 levels apart about
                    // 0.10, so strong edges survive.
                    const float wt = std::exp(-static_cast<float>(dx * dx + dy * dy) / 2.88f -
                                              (ln - lc) * (ln - lc) / 1568.0f);
                    wsum += wt;
                    for (int ch = 0; ch < 3; ++ch) acc[ch] += wt * static_cast<float>(q[ch]);
                }
            }
            std::uint8_t* o = out.pixels.data() + (static_cast<std::size_t>(y) * w + x) * 4;
            for (int ch = 0; ch < 3; ++ch) {
                o[ch] = static_cast<std::uint8_t>(
                    std::clamp(acc[ch] / std::max(wsum, 1e-6f), 0.0f, 255.0f));
            }
        }
    }
    return out;
}

bool path_trace_render(const PathTracer& tracer, Image& out, const Mesh& world,
                       const MaterialLibrary* materials, const Camera& camera,
                       const PathTraceSettings& settings, const SectionPlane* section,
                       const std::vector<Light>* lights) {
    if (!is_finite(camera.eye) || !is_finite(camera.target) || !is_finite(camera.up) ||
        !std::isfinite(camera.fov)) {
        out.release();
        return false;
    }
    const std::int32_t W = std::max(1, settings.width);
    const std::int32_t H = std::max(1, settings.height);
    std::int32_t x0 = 0;
    std::int32_t y0 = 0;
    std::int32_t w = W;
    std::int32_t h = H;
    // Both region sizes must be at least 1, otherwise the whole frame is drawn. The region is
    // trimmed to the frame: x = 90 with width 30 in a frame 100 wide leaves 10 columns.
    if (settings.region_width >= 1 && settings.region_height >= 1) {
        x0 = std::clamp(settings.region_x, 0, W - 1);
        y0 = std::clamp(settings.region_y, 0, H - 1);
        w = std::min(settings.region_width, W - x0);
        h = std::min(settings.region_height, H - y0);
    }
    if (!out.reset(w, h)) return false;

    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<std::uint32_t> mats;
    world.build_triangle_arrays(positions, normals, mats);
    std::vector<TraceTriangle> tris;
    tris.reserve(positions.size() / 3);
    // Three consecutive corners form a triangle; its normal and material come from the first
    // corner.
    for (std::size_t i = 0; i + 2 < positions.size(); i += 3) {
        tris.push_back(TraceTriangle{positions[i], positions[i + 1], positions[i + 2], normals[i],
                                     mats[i]});
    }
    RayBvh bvh;
    for (std::size_t i = 0; i < tris.size(); ++i) {
        Aabb box;
        box.include_point(tris[i].p0);
        box.include_point(tris[i].p1);
        box.include_point(tris[i].p2);
        // The id is the index into tris, which workers use to look up hits, so tris must keep its
        // order from here on.
        bvh.add_item(static_cast<std::uint32_t>(i), box);
    }
    bvh.build();

    // Projects with the full frame size, not the region's, so a region is an exact cut-out of the
    // same view.
    const ScreenProjection frame = make_screen_projection(camera, W, H);
    const std::vector<RenderLight> render_lights = build_render_lights(lights);
    std::atomic<bool> stop{false};
    TraceContext ctx;
    ctx.triangles = &tris;
    ctx.bvh = &bvh;
    ctx.materials = materials;
    ctx.eye = camera.eye;
    ctx.forward = frame.forward;
    ctx.right = frame.right;
    ctx.up = frame.up;
    ctx.sun = mood_sun_direction(settings.mood);
    ctx.aspect = frame.aspect;
    ctx.tan_half_fov = frame.tan_half_fov;
    ctx.x0 = x0;
    ctx.y0 = y0;
    ctx.width = w;
    ctx.height = h;
    ctx.frame_width = W;
    ctx.frame_height = H;
    ctx.samples = std::max(1, settings.samples_per_pixel);
    if (settings.fast) ctx.samples = std::min(ctx.samples, 4);
    ctx.sky_bounce = !settings.fast;
    ctx.fast = settings.fast;
    ctx.mood = settings.mood;
    ctx.section = section;
    ctx.lights = &render_lights;
    // A budget of zero or less means no time limit. The clock starts below, after the hierarchy is
    // built, so preparation does not count against it.
    ctx.has_budget = settings.time_budget_seconds > 0.0;
    ctx.budget_seconds = settings.time_budget_seconds;
    ctx.start_ns = steady_now_ns();
    ctx.stop = &stop;
    ctx.out = &out;
    run_row_bands(h, frame_is_threaded(w, h), [&ctx](std::int32_t first, std::int32_t end) {
        // The copy is shallow: bands still share the triangles, the stop flag and the output
        // image.
        const TraceContext band = ctx;
        path_trace_rows(band, first, end);
    });

    if (stop.load()) {
        // Gives pixels skipped by the time budget a flat grey-blue before the filter runs, so that
        // it does not blend in unrendered values.
        for (std::size_t i = 0; i < out.pixels.size(); i += 4) {
            if (out.pixels[i + 3] != 0) continue;
            out.pixels[i] = 110;
            out.pixels[i + 1] = 120;
            out.pixels[i + 2] = 140;
            out.pixels[i + 3] = 255;
        }
    }
    if (settings.denoise || settings.fast) out = denoise_bilateral(out);
    if (tracer.exposure != 1.0f) out.apply_exposure(tracer.exposure);
    return true;
}

bool PathTracer::run_path_trace(Image& out, const Document& document,
                                const MaterialLibrary* materials, const Camera& camera,
                                const PathTraceSettings& settings) const {
    const SectionPlane* cut = section != nullptr ? section : document.active_section();
    // An empty list set on the tracer is not null, so it replaces the document's lights with none.
    const std::vector<Light>* used = lights != nullptr ? lights : &document.lights;
    Mesh world;
    document.flatten_world(world);
    return path_trace_render(*this, out, world, materials, camera, settings, cut, used);
}

}  // namespace zelkor
