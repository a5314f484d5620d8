// Railing: path clean-up and checks, the post layout, posts as boxes, the infill per bay or as
// swept rails, the handrail sweep, then linking.
#include "generators/railing.h"

#include <algorithm>
#include <cmath>

#include "core/geometry/path_sampling.h"
#include "core/mesh/mesh.h"
#include "generators/extrusion.h"
#include "generators/profile_sweep.h"

namespace zelkor {
namespace {

// Builds a guard railing by working in arc length along a cleaned path. Posts are laid out first,
// the bays between them are described as intervals, and the infill is then fitted into those bays
// or swept along the whole path, with the handrail last. Helpers turn an arc length into a base
// point and a direction, wrapping round the seam of a closed path. The checks that can refuse a
// railing run before the first member is made, so a refusal leaves the mesh as it was. Members
// that fail later are left out of the counts.
float wrap(float s, float total, bool closed) {
    if (!closed) return s;
    if (!(total > 0.0f)) return 0.0f;
    float w = std::fmod(s, total);
    if (w < 0.0f) w += total;
    if (w >= total) w = 0.0f;
    return w;
}

// Boxes have level tops while the path climbs, so the uphill edge of a box needs extra height to
// reach the line at T above the path. That is the rise over half the width: a slope of 0.5 and a
// width of 0.04 add 0.01.
float slope_allowance(Vec3 d, float w) {
    const float plan = std::sqrt(d.x * d.x + d.y * d.y);
    if (plan <= 1e-6f) return 0.0f;
    return std::fabs(d.z) * (w / 2.0f) / plan;
}

}  // namespace

const char* railing_infill_name(RailingInfill infill) {
    switch (infill) {
        case kInfillVerticalBars: return "vertical-bars";
        case kInfillHorizontalRails: return "horizontal-rails";
        case kInfillGlassPanel: return "glass-panel";
        default: return "none";
    }
}

Profile make_bar_profile(float a, float b) {
    Profile p;
    p.id = "railing_bar";
    p.name = "Railing bar";
    p.category = "railing";
    p.outline = {{-a / 2, -b / 2}, {a / 2, -b / 2}, {a / 2, b / 2}, {-a / 2, b / 2}};
    return p;
}

Vec3 railing_direction_at(const std::vector<Vec3>& path, const std::vector<float>& lengths,
                          bool closed, float s) {
    const std::size_t n = path.size();
    if (n < 2 || lengths.empty()) return {1.0f, 0.0f, 0.0f};
    s = wrap(s, lengths.back(), closed);
    const std::size_t segments = closed ? n : n - 1;
    std::size_t first = segments - 1;
    // Picks the first segment whose end reaches s, so a point exactly on a corner takes the
    // incoming segment. With lengths 0, 2, 5, s = 2 gives the first segment and s = 2.1 the
    // second; an s past the end keeps the last one.
    for (std::size_t i = 0; i < segments && i + 1 < lengths.size(); ++i)
        if (lengths[i + 1] >= s) {
            first = i;
            break;
        }
    // A segment too short to have a direction passes the question on to the next one.
    for (std::size_t i = first; i < segments; ++i) {
        const Vec3 d = path[(i + 1) % n] - path[i];
        if (length(d) > 1e-6f) return normalize(d);
    }
    return {1.0f, 0.0f, 0.0f};
}

RailingResult build_railing(Mesh& mesh, const std::vector<Vec3>& path_in, const RailingSpec& spec,
                            const Profile* handrail_profile) {
    RailingResult r;
    auto refuse = [](const char* message) {
        RailingResult refused;
        refused.message = message;
        return refused;
    };
    // Every size first: an infinite one passes the positivity tests and reaches the layout.
    for (float v : {spec.height, spec.post_spacing, spec.post_width, spec.post_depth, spec.max_gap,
                    spec.bar_width, spec.bar_depth, spec.glass_thickness, spec.glass_edge_gap,
                    spec.handrail_scale})
        if (!std::isfinite(v)) return refuse("a railing spec value is not finite");
    std::vector<Vec3> path;
    for (const Vec3& p : path_in) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return refuse("path has a non-finite point");
        // Points are compared with the last one kept, not the last one read, so a run of tiny
        // steps still yields a point once it has moved far enough.
        if (path.empty() || distance(p, path.back()) > 1e-5f) path.push_back(p);
    }
    const bool closed = spec.closed;
    // A closed path has an implied closing segment, so a final point that repeats the first would
    // give that segment no length.
    if (closed && path.size() >= 2 && !(distance(path.back(), path.front()) > 1e-5f))
        path.pop_back();
    if (!closed && path.size() < 2) return refuse("a railing needs two distinct path points");
    if (closed && path.size() < 3) return refuse("a closed railing needs three distinct path points");
    r.closed = closed;
    if (!(spec.height > 1e-6f && spec.post_spacing > 1e-6f && spec.post_width > 1e-6f &&
          spec.post_depth > 1e-6f && spec.max_gap > 1e-6f && spec.bar_width > 1e-6f &&
          spec.bar_depth > 1e-6f))
        return refuse("height, spacing, sections and max gap must all be positive");
    if (spec.infill == kInfillGlassPanel &&
        !(spec.glass_thickness > 1e-6f && spec.glass_edge_gap >= 0.0f))
        return refuse("a glass panel needs a positive thickness and a non-negative edge gap");
    const std::vector<float> lengths = polyline_cumulative_lengths(path, closed);
    const float total = lengths.back();
    if (!(total > 0.001f)) return refuse("path is shorter than a millimetre");
    const std::size_t n = path.size();
    const std::size_t segments = closed ? n : n - 1;
    // Boxes are turned by the plan direction and slope_allowance divides by the plan length, so
    // each segment needs some extent in plan, the closing one included.
    for (std::size_t i = 0; i < segments; ++i) {
        const Vec3 d = path[(i + 1) % n] - path[i];
        if (std::sqrt(d.x * d.x + d.y * d.y) <= 1e-6f)
            return refuse("path has a vertical segment (a railing has no plan direction there)");
    }
    // A missing or degenerate profile does not refuse the railing. It is built without a handrail,
    // the posts take the full height, and handrail_message gives the reason.
    const bool with_profile =
        spec.handrail && handrail_profile != nullptr && handrail_profile->outline.size() >= 3;
    float hs = 0.0f;
    if (with_profile) {
        if (!(spec.handrail_scale > 1e-6f)) return refuse("handrail scale must be positive");
        hs = handrail_profile->height() * spec.handrail_scale;
    }
    // T is the height of the posts and infill, and the level at which the handrail path runs:
    // height 0.9 with a section 0.05 tall gives 0.85. The sweep puts the profile's y = 0 at T, so
    // on a level path a section whose lowest point is y = 0 tops out at spec.height.
    const float T = spec.height - hs;
    if (!(T > 1e-6f)) return refuse("the handrail section is as tall as the whole railing");
    SpacingResult layout =
        spacing_positions(total, spec.post_spacing, closed || spec.end_posts, spec.even);
    if (!layout.ok) {
        // The result carries a bare pointer, so the text returned is one of these literals, which
        // outlive the local layout.
        static const char* const known[] = {
            "length must be finite and positive", "spacing must be finite and positive",
            "spacing is too small for this length (millimetres given as metres?)"};
        for (const char* text : known)
            if (layout.message == text) return refuse(text);
        return refuse("spacing is too small for this length (millimetres given as metres?)");
    }
    // On a closed path the post at the full length stands where the first one does, so it is
    // dropped.
    if (closed && layout.positions.size() >= 2) layout.positions.pop_back();
    static_assert(kRailingMaxPosts == 100000, "the refusal names the limit");
    if (layout.positions.size() > kRailingMaxPosts) return refuse(kRailingTooManyPosts);

    // Bound the output before the first member: boxes, and rail and handrail path points.
    double estimate = double(layout.positions.size());
    // Bars are estimated from the whole length, with two extra per bay for rounding: 10 m at 0.016
    // + 0.11 gives about 79 before the extras. Rails are counted as path points, since each one is
    // swept along the n points of the path.
    if (spec.infill == kInfillVerticalBars)
        estimate += double(total) / (double(spec.bar_width) + spec.max_gap) + 2.0 * double(layout.intervals + 1);
    else if (spec.infill == kInfillHorizontalRails)
        estimate += (double(T + spec.bar_depth) / (double(spec.bar_depth) + spec.max_gap) + 2.0) * double(n);
    else if (spec.infill == kInfillGlassPanel)
        estimate += double(layout.intervals + 1);
    estimate += double(n);
    if (estimate > kRailingMaxElements)
        return refuse("the railing would need more than 10000000 members and rail points");

    r.closed = closed;
    r.length = total;
    r.bays = layout.intervals;
    // The spacing reported is the widest one laid out, which need not equal the spacing asked for.
    r.post_spacing = layout.max_gap;
    // Bars in the last bay of a closed path can lie past the total length; the wrap brings them
    // back to the start of the loop.
    auto base = [&](float s) { return point_at_arc_length(path, lengths, wrap(s, total, closed)); };
    auto direction = [&](float s) { return railing_direction_at(path, lengths, closed, s); };
    ExtrudeOptions box_options;
    box_options.material = spec.material;
    box_options.layer = spec.layer;
    box_options.convex_ngon_caps = true;
    box_options.caps = true;
    // Faces are recorded only for a box that was built, and callers raise their counters only on
    // true, so the counts match the mesh.
    auto box = [&](float s, float width, float depth, float height) {
        const Vec3 d = direction(s);
        const ExtrudeResult made = build_box(mesh, base(s), {d.x, d.y}, width, depth, height, box_options);
        if (made.ok) r.faces.insert(r.faces.end(), made.faces.begin(), made.faces.end());
        return made.ok;
    };

    // A post as seen along the path. The clear bay between two neighbours runs from centre + half
    // of one to centre - half of the next.
    struct Interval {
        float centre, half;
    };
    std::vector<Interval> intervals;
    if (!closed && !spec.end_posts) intervals.push_back({0.0f, 0.0f});
    for (float s : layout.positions) intervals.push_back({s, spec.post_width / 2.0f});
    // The first post is repeated one lap later to close the last bay: posts at 0, 2 and 4 on a 6 m
    // loop get a fourth interval at 6.
    if (closed && !intervals.empty()) intervals.push_back({total + intervals[0].centre, intervals[0].half});
    else if (!closed && !spec.end_posts) intervals.push_back({total, 0.0f});

    for (float s : layout.positions) {
        if (box(s, spec.post_width, spec.post_depth, T + slope_allowance(direction(s), spec.post_width))) {
            ++r.posts;
            ++r.members;
        }
    }

    SweepOptions sweep_options;
    sweep_options.closed = closed;
    sweep_options.caps = true;
    // Linking is left to the single pass at the end, after the members are in the mesh.
    sweep_options.link = false;
    sweep_options.material = spec.material;
    sweep_options.layer = spec.layer;
    auto raised = [&](float dz) {
        std::vector<Vec3> out = path;
        for (Vec3& p : out) p.z += dz;
        return out;
    };
    switch (spec.infill) {
        case kInfillVerticalBars:
            for (std::size_t i = 0; i + 1 < intervals.size(); ++i) {
                const float start = intervals[i].centre + intervals[i].half;
                const float end = intervals[i + 1].centre - intervals[i + 1].half;
                const float gap = end - start;
                if (!(gap > 1e-6f)) continue;
                // The length is widened by one bar so that the posts act like bars at both ends,
                // and the clear opening is the step less a bar width. A bay of 1.16 with 0.016
                // bars and a 0.11 gap gives 1.176; ten equal steps of 0.1176 mean nine bars with
                // openings of 0.1016.
                const SpacingResult bars = spacing_positions(gap + spec.bar_width,
                                                             spec.bar_width + spec.max_gap, false, spec.even);
                if (!bars.ok) continue;
                r.max_clear_gap = std::max(r.max_clear_gap, bars.max_gap - spec.bar_width);
                for (float p : bars.positions) {
                    // Shifts back by half a bar because position 0 stands for a bar hidden in the
                    // post with its face flush at start.
                    const float s = start + p - spec.bar_width / 2.0f;
                    if (box(s, spec.bar_width, spec.bar_depth,
                            T + slope_allowance(direction(s), spec.bar_width))) {
                        ++r.bars;
                        ++r.members;
                    }
                }
            }
            break;
        case kInfillHorizontalRails: {
            // The same widening, applied vertically between the path and T. With T = 0.85 and a
            // depth of 0.016 the length is 0.866; seven equal steps of about 0.1237 give six rails
            // with openings of about 0.1077.
            const SpacingResult rails = spacing_positions(spec.bar_depth + T, spec.bar_depth + spec.max_gap,
                                                          false, spec.even);
            if (!rails.ok) break;
            r.max_clear_gap = std::max(rails.max_gap - spec.bar_depth, 0.0f);
            // Rails are square in section, bar_depth on both sides; bar_width plays no part here.
            const Profile bar = make_bar_profile(spec.bar_depth, spec.bar_depth);
            for (float level : rails.positions) {
                const ProfileSweepResult made = sweep_profile_along_path(
                    mesh, bar, raised(level - spec.bar_depth / 2.0f), ProfilePlacement{}, sweep_options);
                if (!made.ok) continue;
                r.faces.insert(r.faces.end(), made.face_ids.begin(), made.face_ids.end());
                ++r.rails;
                ++r.members;
            }
            break;
        }
        case kInfillGlassPanel:
            for (std::size_t i = 0; i + 1 < intervals.size(); ++i) {
                const float start = intervals[i].centre + intervals[i].half;
                const float end = intervals[i + 1].centre - intervals[i + 1].half;
                const float gap = end - start;
                if (!(gap > 1e-6f)) continue;
                r.max_clear_gap = std::max(r.max_clear_gap, spec.glass_edge_gap);
                // The edge gap is left on both sides of the pane: a bay of 1.16 with gaps of 0.01
                // takes a pane 1.14 wide. A bay too narrow for a pane stays open and counts with
                // its full width.
                const float w = gap - 2.0f * spec.glass_edge_gap;
                if (w > 1e-6f) {
                    if (box((start + end) / 2.0f, w, spec.glass_thickness, T)) {
                        ++r.panels;
                        ++r.members;
                    }
                } else {
                    r.max_clear_gap = std::max(r.max_clear_gap, gap);
                }
            }
            break;
        // With no infill the bays themselves are the openings. An unknown infill value lands here
        // too, matching the name given by railing_infill_name.
        default:
            if (intervals.size() < 2) {
                r.max_clear_gap = r.length;
            } else {
                for (std::size_t i = 0; i + 1 < intervals.size(); ++i)
                    r.max_clear_gap = std::max(r.max_clear_gap,
                                               (intervals[i + 1].centre - intervals[i + 1].half) -
                                                   (intervals[i].centre + intervals[i].half));
            }
            break;
    }
    // The small tolerance keeps rounding from failing a layout that sits exactly on the limit.
    r.gap_ok = r.max_clear_gap <= spec.max_gap + 1e-6f;

    // The handrail does not decide ok: if its sweep fails, the railing stands and handrail_message
    // says why.
    if (spec.handrail) {
        if (handrail_profile == nullptr) {
            r.handrail_message = "no profile given";
        } else if (handrail_profile->outline.size() < 3) {
            r.handrail_message = "profile has fewer than three points";
        } else {
            ProfilePlacement placement;
            placement.scale = spec.handrail_scale;
            const ProfileSweepResult made =
                sweep_profile_along_path(mesh, *handrail_profile, raised(T), placement, sweep_options);
            if (made.ok) {
                r.faces.insert(r.faces.end(), made.face_ids.begin(), made.face_ids.end());
                r.handrail = true;
                r.handrail_message = "";
                ++r.members;
            } else {
                r.handrail_message = made.message;
            }
        }
    }
    if (spec.link) r.linked = mesh.link_shared_edges();
    mesh.touch(kDirtyAll);
    r.ok = true;
    return r;
}

}  // namespace zelkor
