/*
 * Turns a grip number on the selection box into scaled axes, a fixed point, factors and text. The
 * grip's three codes drive it: 1 leaves an axis alone, while 0 and 2 mean the low and high side. A
 * cursor position becomes a ray in the box's own frame, scale_factors_on_ray derives candidate
 * factors from it, and grip_scale_vector keeps those the grip may use. Typed text takes a separate
 * path through parse_typed_scale. The cursor and modifier functions share the scale_grip_drag()
 * state, whose box, frame, grip and grip point must be set before an active drag asks for factors.
 */
#include "app/toolsets/scale_grips.h"

#include <cctype>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "app/app_state.h"
#include "app/selection/screen_picking.h"
#include "app/selection/selection_bounds.h"
#include "app/services/ui_scale.h"
#include "app/view/view_frame.h"
#include "core/foundation/decimal.h"

namespace zelkor {

namespace {

// Box extents at or below this count as flat, because dividing by them would give meaningless
// factors.
constexpr float kGripFlat = 1e-6f;
// Compared with squared lengths: a grip less than 1e-4 from the fixed point falls below it.
constexpr float kTiny = 1e-8f;

// Guards each index into kBoxGripCodes; -1, the value for no grip, fails here.
bool valid_grip(std::int32_t grip) { return grip >= 0 && grip < kBoxGripCount; }

float axis(Vec3 v, int k) { return k == 0 ? v.x : k == 1 ? v.y : v.z; }
void set_axis(Vec3& v, int k, float value) { (k == 0 ? v.x : k == 1 ? v.y : v.z) = value; }

// The number of axes a grip scales: 3 corner, 2 edge, 1 face; 0 for no grip.
int grip_rank(std::int32_t grip) {
    if (!valid_grip(grip)) return 0;
    int n = 0;
    // Codes 0, 1, 2 give 2, an edge. The sums match the GripKind values, which grip_is_uniform
    // depends on.
    for (std::uint8_t c : kBoxGripCodes[grip]) n += c != 1 ? 1 : 0;
    return n;
}

std::string_view trim_blanks(std::string_view t) {
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
    return t;
}

// Entry K of the typed list as a factor of an axis EXTENT long; none when refused.
std::optional<float> entry_factor(const ScaleEntry& e, double extent) {
    double f = e.value;
    if (e.is_length) {
        // The negated comparison also refuses a NaN extent, not just zero and negative ones.
        if (!(extent > 0.0)) return std::nullopt;
        f /= extent;
    }
    // Negative factors pass, so typed values can mirror. A length of 3 on an extent of 2 gives
    // 1.5. The upper limit is tested before the cast because a double outside float's range has no
    // defined conversion.
    if (!std::isfinite(f) || std::fabs(f) <= 0.001 ||
        std::fabs(f) > static_cast<double>(std::numeric_limits<float>::max()))
        return std::nullopt;
    return static_cast<float>(f);
}

}  // namespace

// The toggle inverts the default: corners are uniform without it, edges and faces with it.
bool grip_is_uniform(std::int32_t grip, bool toggle) {
    const int rank = grip_rank(grip);
    if (rank == 0) return false;
    return rank == static_cast<int>(GripKind::Corner) ? !toggle : toggle;
}

std::uint32_t grip_scaled_axes(std::int32_t grip, bool toggle, Vec3 lo, Vec3 hi) {
    if (!valid_grip(grip)) return 0;
    // Uniform scaling reports all three axes, flat ones included; the flatness test applies to
    // per-axis scaling alone.
    if (grip_is_uniform(grip, toggle)) return 7;
    std::uint32_t mask = 0;
    for (int k = 0; k < 3; ++k)
        if (kBoxGripCodes[grip][k] != 1 && axis(hi, k) - axis(lo, k) > kGripFlat) mask |= 1u << k;
    return mask;
}

std::string scale_grip_label(std::int32_t grip, bool toggle, bool about_centre, Vec3 lo, Vec3 hi) {
    const std::uint32_t mask = grip_scaled_axes(grip, toggle, lo, hi);
    if (mask == 0) return {};
    std::string out = grip_is_uniform(grip, toggle) ? std::string("Uniform") : axis_colour_names(mask, "/");
    out += " Scale about ";
    out += about_centre ? "Center" : "Opposite Point";
    return out;
}

std::string scale_grip_label_wide(std::int32_t grip, Vec3 lo, Vec3 hi) {
    const ScaleGripDrag& d = scale_grip_drag();
    return scale_grip_label(grip, d.uniform_toggle != 0, d.about_centre != 0, lo, hi);
}

// The fixed point lies opposite the grip on each axis. For a box from 0 to 4, code 2 gives 0, code
// 0 gives 4 and code 1 gives the middle, 2.
Vec3 scale_anchor(Vec3 lo, Vec3 hi, std::int32_t grip, bool about_centre) {
    if (about_centre || !valid_grip(grip)) return (lo + hi) * 0.5f;
    Vec3 a;
    for (int k = 0; k < 3; ++k) {
        const std::uint8_t code = kBoxGripCodes[grip][k];
        set_axis(a, k, code == 0 ? axis(hi, k) : code == 2 ? axis(lo, k) : (axis(lo, k) + axis(hi, k)) * 0.5f);
    }
    return a;
}

Vec3 grip_scale_vector(std::int32_t grip, const ScaleFactors& f, bool toggle) {
    if (!valid_grip(grip)) return {1, 1, 1};
    if (grip_is_uniform(grip, toggle)) return {f.uniform, f.uniform, f.uniform};
    const float per[3] = {f.x, f.y, f.z};
    Vec3 v{1, 1, 1};
    for (int k = 0; k < 3; ++k)
        if (kBoxGripCodes[grip][k] != 1) set_axis(v, k, per[k]);
    return v;
}

// Finds where the ray passes closest to the line from the fixed point a through the grip g. With a
// at the origin, g = (2,0,0), o = (3,0,5) and dir = (0,0,-1), the nearest point is (3,0,0), so
// uniform and x are both 1.5. The direction need not have unit length, since m carries its square.
ScaleFactors scale_factors_on_ray(Vec3 a, Vec3 g, Vec3 o, Vec3 dir, std::int32_t grip) {
    ScaleFactors out;
    const Vec3 d = g - a;
    const float f = dot(d, d);
    if (f < kTiny) return out;
    const float m = dot(dir, dir);
    const float od = dot(dir, d);
    const float r = m * f - od * od;
    // A ray parallel to the grip line has no single closest point; ok stays false and the factors
    // stay 1.
    if (std::fabs(r) < kTiny) return out;
    const Vec3 w = a - o;
    const float h = dot(dir, w);
    const float c = dot(w, d);
    out.uniform = (h * od - c * m) / r;
    const float t = (f * h - c * od) / r;
    const Vec3 p = o + dir * t;
    if (valid_grip(grip)) {
        float* per[3] = {&out.x, &out.y, &out.z};
        // An axis on which grip and fixed point coincide keeps factor 1 instead of dividing by
        // almost zero.
        for (int k = 0; k < 3; ++k)
            if (kBoxGripCodes[grip][k] != 1 && std::fabs(axis(d, k)) > kGripFlat)
                *per[k] = (axis(p, k) - axis(a, k)) / axis(d, k);
    }
    out.ok = true;
    return out;
}

ScaleFactors scale_factors_at_screen(std::int32_t x, std::int32_t y) {
    const ScaleGripDrag& d = scale_grip_drag();
    const Ray ray = screen_ray(x, y);
    // Box, fixed point and grip point are stored in the frame's coordinates, so the ray is brought
    // there too; its direction goes through transform_vector to leave out the translation.
    const Mat4 to_box = d.frame.inverse();
    return scale_factors_on_ray(d.anchor, d.grip_point, to_box.transform_point(ray.origin),
                                to_box.transform_vector(ray.direction), d.grip);
}

// The flags are stored even without an active drag, so the label for a hovered grip can follow
// them.
bool set_scale_modifiers(bool about_centre, bool toggle) {
    ScaleGripDrag& d = scale_grip_drag();
    const bool changed = (d.about_centre != 0) != about_centre || (d.uniform_toggle != 0) != toggle;
    d.about_centre = about_centre ? 1 : 0;
    d.uniform_toggle = toggle ? 1 : 0;
    if (d.active && changed) {
        // The fixed point must move first, because scale_factors_at_screen reads it from the drag
        // state. The last cursor position is reused, so the factors change without a mouse move.
        d.anchor = scale_anchor(d.box_min, d.box_max, d.grip, about_centre);
        const ScaleFactors f = scale_factors_at_screen(d.cursor_x, d.cursor_y);
        // When the ray gives no answer the previous factors stay.
        if (f.ok) d.scale = grip_scale_vector(d.grip, f, toggle);
    }
    return changed;
}

// Two passes: the first finds the nearest distance, the second lets a higher kind win close by.
// With radius 12 and slack 4, a face at 3 and a corner at 6 pick the corner, as 6 is within 3 + 4.
// Equal kinds go to the nearer grip, and a full tie to the lower index.
std::int32_t pick_grip(const float* dist, std::int32_t n, float radius, float slack) {
    float nearest = -1.0f;
    for (std::int32_t j = 0; j < n; ++j)
        if (dist[j] >= 0.0f && dist[j] <= radius && (nearest < 0.0f || dist[j] < nearest)) nearest = dist[j];
    if (nearest < 0.0f) return -1;
    std::int32_t best = -1;
    for (std::int32_t j = 0; j < n; ++j) {
        if (!(dist[j] >= 0.0f && dist[j] <= nearest + slack && dist[j] <= radius)) continue;
        if (best < 0 || grip_rank(j) > grip_rank(best) ||
            (grip_rank(j) == grip_rank(best) && dist[j] < dist[best]))
            best = j;
    }
    return best;
}

std::int32_t scale_grip_at_screen(std::int32_t x, std::int32_t y) {
    Aabb box;
    Mat4 frame;
    if (!selection_bounds(box, &frame)) return -1;
    const ViewFrame view;
    const Vec3 extent = box.max - box.min;
    float dist[kBoxGripCount];
    for (std::int32_t i = 0; i < kBoxGripCount; ++i) {
        // Stays negative for grips that are skipped or do not project, which pick_grip ignores.
        dist[i] = -1.0f;
        bool scales_thick = false, off_flat = false;
        for (int k = 0; k < 3; ++k) {
            const bool flat = std::fabs(axis(extent, k)) <= kGripFlat;
            const std::uint8_t code = kBoxGripCodes[i][k];
            if (code != 1 && !flat) scales_thick = true;
            // On a flat axis the positions for codes 0, 1 and 2 coincide, so code 0 alone
            // represents them.
            if (flat && code != 0) off_flat = true;
        }
        // A grip must also scale some axis that has thickness. A box flat in z thus keeps eight
        // grips: four corners and four side middles.
        if (!scales_thick || off_flat) continue;
        int cx = 0, cy = 0;
        if (!view.project(frame.transform_point(scale_grip_position(box.min, box.max, i)), cx, cy)) continue;
        const float dx = static_cast<float>(cx - x), dy = static_cast<float>(cy - y);
        dist[i] = std::sqrt(dx * dx + dy * dy);
    }
    // Radius and slack grow with the interface scale, so the reach looks the same on dense
    // displays.
    return pick_grip(dist, kBoxGripCount, 12.0f * g_ui_scale, 4.0f * g_ui_scale);
}

std::string scale_box_label(std::int32_t grip, bool toggle, Vec3 lo, Vec3 hi) {
    const std::uint32_t mask = grip_scaled_axes(grip, toggle, lo, hi);
    if (mask == 0 || grip_is_uniform(grip, toggle)) return "Scale";
    return axis_colour_names(mask, ", ") + " Scale";
}

std::string scale_box_value(std::int32_t grip, bool toggle, float fx, float fy, float fz, Vec3 lo, Vec3 hi) {
    const std::uint32_t mask = grip_scaled_axes(grip, toggle, lo, hi);
    const float f[3] = {fx, fy, fz};
    // A uniform scale has one factor for all axes, so a single number is shown.
    if (mask == 0 || grip_is_uniform(grip, toggle)) {
        const int lowest = mask & 1 ? 0 : mask & 2 ? 1 : mask & 4 ? 2 : 0;
        return format_number(f[lowest], 2);
    }
    std::string out;
    for (int k = 0; k < 3; ++k) {
        if (!(mask & (1u << k))) continue;
        if (!out.empty()) out += list_separator_text();
        out += format_number(f[k], 2);
    }
    return out;
}

// Reads one value as a plain factor or a length. Each refusal returns with ok false, and a bare
// number is a factor, whatever the unit.
ScaleEntry parse_scale_entry(std::string_view text, LengthUnit unit) {
    ScaleEntry out;
    const std::optional<std::string> canonical = canonical_number_text(text);
    if (!canonical) return out;
    const std::string_view t = trim_blanks(*canonical);
    if (t.empty()) return out;
    const std::size_t apostrophe = t.find('\'');
    // A slash, or text after the apostrophe as in 2'6", needs the architectural reader. A lone 2'
    // falls through to the suffix list below.
    if (t.find('/') != std::string_view::npos || (apostrophe != std::string_view::npos && apostrophe + 1 < t.size())) {
        const std::optional<double> v = parse_architectural_length(t);
        if (v && std::isfinite(*v)) out = {*v, true, true};
        return out;
    }
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t digits = 0, points = 0;
    // Scanning by hand leaves exponents out of the number: 1e5 stops after the 1, and e5 is then
    // refused as a suffix.
    for (; i < t.size() && (std::isdigit(static_cast<unsigned char>(t[i])) || t[i] == '.'); ++i) {
        if (t[i] == '.') {
            if (++points > 1) return out;
        } else {
            ++digits;
        }
    }
    if (digits == 0) return out;
    std::size_t used = 0;
    const std::optional<double> number = read_c_double(t.substr(0, i), used);
    // A number beyond the double range is refused: it would scale to non-finite coordinates.
    if (!number || used != i || !std::isfinite(*number)) return out;
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
    if (i == t.size()) return {*number, false, true};
    std::string suffix(t.substr(i));
    for (char& c : suffix) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    static constexpr const char* kSuffixes[] = {"mm", "cm", "km", "m", "in", "\"", "ft", "'"};
    bool known = false;
    for (const char* s : kSuffixes) known = known || suffix == s;
    if (!known) return out;
    // The suffix was lowercased just for the lookup; the length parser gets the whole text as
    // typed.
    const std::optional<double> length = parse_length_text(t, unit);
    if (length && std::isfinite(*length)) out = {*length, true, true};
    return out;
}

// On refusal out holds 1, 1, 1, since factors are written after all the entries have been
// accepted.
bool parse_typed_scale(std::int32_t grip, bool uniform, std::string_view text, Vec3 lo, Vec3 hi, LengthUnit unit,
                       float out[3]) {
    out[0] = out[1] = out[2] = 1.0f;
    if (!valid_grip(grip)) return false;
    const std::optional<std::string> canonical = canonical_number_text(text);
    if (!canonical) return false;
    std::vector<ScaleEntry> entries;
    std::size_t start = 0;
    for (;;) {
        const std::size_t cut = canonical->find_first_of(",;", start);
        const std::string_view piece = std::string_view(*canonical).substr(
            start, cut == std::string::npos ? std::string::npos : cut - start);
        // Checked before a fourth piece is parsed. An empty piece, as in 2,,3, is refused by
        // parse_scale_entry.
        if (entries.size() == 3) return false;
        const ScaleEntry e = parse_scale_entry(piece, unit);
        if (!e.ok) return false;
        entries.push_back(e);
        if (cut == std::string::npos) break;
        start = cut + 1;
    }
    const Vec3 extent = hi - lo;
    std::vector<int> listed;
    for (int k = 0; k < 3; ++k)
        if (kBoxGripCodes[grip][k] != 1 && axis(extent, k) > kGripFlat) listed.push_back(k);
    const auto per_axis = [&](const ScaleEntry& e, int k) -> std::optional<float> {
        // A flat axis accepts a plain factor but no length.
        if (e.is_length && !(axis(extent, k) > kGripFlat)) return std::nullopt;
        return entry_factor(e, static_cast<double>(axis(extent, k)));
    };
    if (entries.size() == 1) {
        // A single length sets the diagonal across the grip's thick axes: on extents 3 and 4 the
        // diagonal is 5, so a length of 10 gives factor 2.
        double diagonal = 0.0;
        for (int k : listed) diagonal += static_cast<double>(axis(extent, k)) * axis(extent, k);
        if (entries[0].is_length && !(diagonal > 0.0)) return false;
        const std::optional<float> f = entry_factor(entries[0], std::sqrt(diagonal));
        if (!f) return false;
        for (int k = 0; k < 3; ++k) out[k] = uniform || kBoxGripCodes[grip][k] != 1 ? *f : 1.0f;
        return true;
    }
    // Three entries are taken as x, y, z whatever the grip, including axes it would not scale
    // itself.
    if (entries.size() == 3) {
        float f[3];
        for (int k = 0; k < 3; ++k) {
            const std::optional<float> v = per_axis(entries[k], k);
            if (!v) return false;
            f[k] = *v;
        }
        for (int k = 0; k < 3; ++k) out[k] = f[k];
        return true;
    }
    // Two entries need exactly two thick axes on the grip and go to them in x, y, z order.
    if (entries.size() == 2 && listed.size() == 2) {
        const std::optional<float> a = per_axis(entries[0], listed[0]);
        const std::optional<float> b = per_axis(entries[1], listed[1]);
        if (!a || !b) return false;
        out[listed[0]] = *a;
        out[listed[1]] = *b;
        return true;
    }
    return false;
}

}  // namespace zelkor
