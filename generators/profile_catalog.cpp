// Profile catalogue reader and library: units, outline and hole rings with their orientation
// fixed, the fixed refusal texts, and the library's cross-file id check.
#include "generators/profile_catalog.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

#include "core/foundation/json.h"
#include "platform/files.h"

namespace zelkor {
namespace {

// Returning false lets callers report and leave in one statement; a null error pointer just drops
// the text.
bool fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

std::string in_quotes(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

// The y extent of the outline alone; holes are not looked at.
float Profile::height() const {
    if (outline.empty()) return 0.0f;
    float lo = outline[0].y, hi = outline[0].y;
    for (const Vec2& p : outline) {
        lo = std::min(lo, p.y);
        hi = std::max(hi, p.y);
    }
    return hi - lo;
}

float Profile::width() const {
    if (outline.empty()) return 0.0f;
    float lo = outline[0].x, hi = outline[0].x;
    for (const Vec2& p : outline) {
        lo = std::min(lo, p.x);
        hi = std::max(hi, p.x);
    }
    return hi - lo;
}

// The point is written only on success, so a refused value leaves it as it was.
bool read_point2(const JsonValue& value, Vec2& point, std::string* error,
                 const std::string& context) {
    if (!value.is_array() || value.items.size() != 2 || !value.items[0].is_number() ||
        !value.items[1].is_number())
        return fail(error, context + ": a point must be [x, y], two numbers");
    // A number beyond the float range would become an infinity here and pass every later test.
    const double limit = std::numeric_limits<float>::max();
    const double x = value.items[0].number, y = value.items[1].number;
    // A value such as 1e39 is refused here, and the negated form refuses a NaN too.
    if (!(std::fabs(x) <= limit) || !(std::fabs(y) <= limit))
        return fail(error, context + ": a point must be [x, y], two numbers");
    point = {static_cast<float>(x), static_cast<float>(y)};
    return true;
}

bool read_point_array(const JsonValue& value, float factor, std::vector<Vec2>& points,
                      std::string* error, const std::string& context) {
    if (!value.is_array()) return fail(error, context + ": expected an array of [x, y] points");
    // The list is cleared first and filled as items pass, so after a failure partway it holds the
    // points read so far.
    points.clear();
    points.reserve(value.items.size());
    for (const JsonValue& item : value.items) {
        Vec2 p;
        if (!read_point2(item, p, error, context)) return false;
        points.push_back({p.x * factor, p.y * factor});
    }
    return true;
}

// Profiles collect in a local list that replaces the caller's only at the end, so any refusal
// leaves the caller's list untouched. One bad profile refuses the whole catalogue.
bool parse_profile_catalog(std::string_view text, std::vector<Profile>& profiles,
                           std::string* error) {
    JsonValue root;
    std::string parse_error;
    if (!json_parse(text, root, &parse_error)) return fail(error, parse_error);
    const std::string units = json_string_member(root, "units", "mm");
    // Lengths are kept in metres: a coordinate of 40 in a file using \"mm\" becomes 0.04.
    float factor = 0.001f;
    if (units == "m") factor = 1.0f;
    else if (units != "mm")
        return fail(error, "unknown \"units\" value " + in_quotes(units) + " (expected \"mm\" or \"m\")");
    const JsonValue* list = json_member(root, "profiles");
    if (!list || !list->is_array()) return fail(error, "no \"profiles\" array");

    std::vector<Profile> read;
    read.reserve(list->items.size());
    for (const JsonValue& item : list->items) {
        if (!item.is_object()) return fail(error, "a profile is not an object");
        Profile profile;
        profile.id = json_string_member(item, "id", "");
        profile.name = json_string_member(item, "name", profile.id);
        profile.category = json_string_member(item, "category", "");
        // The id is checked before the outline because the later refusal texts quote it.
        if (profile.id.empty()) return fail(error, "a profile has no \"id\"");
        const std::string id = in_quotes(profile.id);
        const JsonValue* outline = json_member(item, "outline");
        if (!outline) return fail(error, "profile " + id + " has no \"outline\"");
        if (!read_point_array(*outline, factor, profile.outline, error,
                              "profile " + id + " outline"))
            return false;
        if (profile.outline.size() < 3)
            return fail(error, "profile " + id + " outline has fewer than 3 points");
        float area = signed_area_2d(profile.outline);
        // A clockwise outline is reversed to give it positive area: (0,0), (0,1), (1,1), (1,0) has
        // area -1 and becomes +1. A NaN area also enters this branch, stays NaN and is refused by
        // the test below.
        if (!(area >= 0.0f)) {
            std::reverse(profile.outline.begin(), profile.outline.end());
            area = signed_area_2d(profile.outline);
        }
        if (!(area > 0.0f)) return fail(error, "profile " + id + " outline has zero area");
        if (const JsonValue* holes = json_member(item, "holes")) {
            if (!holes->is_array()) return fail(error, "profile " + id + " \"holes\" is not an array");
            for (const JsonValue& entry : holes->items) {
                std::vector<Vec2> hole;
                if (!read_point_array(entry, factor, hole, error, "profile " + id + " hole"))
                    return false;
                if (hole.size() < 3)
                    return fail(error, "a hole of " + id + " has fewer than 3 points");
                // Holes run opposite to the outline, so their signed areas subtract in a sum. A 4
                // x 4 outline with a 2 x 2 hole gives 16 - 4 = 12.
                if (signed_area_2d(hole) > 0.0f) std::reverse(hole.begin(), hole.end());
                profile.holes.push_back(std::move(hole));
            }
        }
        // Compares with every profile already read, so the cost grows with the square of the
        // profile count.
        for (const Profile& earlier : read)
            if (earlier.id == profile.id) return fail(error, "duplicate profile id " + id);
        read.push_back(std::move(profile));
    }
    profiles = std::move(read);
    return true;
}

bool read_profile_catalog_file(const std::string& path, std::vector<Profile>& profiles,
                               std::string* error) {
    std::string text;
    // Paths are UTF-8 bytes on this platform and open as they are.
    if (!platform::read_file(std::filesystem::path(path), text, kMaxProfileCatalogBytes))
        return fail(error, "cannot open " + path);
    // The parser's message goes to a local first so that the path can be put in front of it.
    std::string parse_error;
    if (!parse_profile_catalog(text, profiles, &parse_error))
        return fail(error, path + ": " + parse_error);
    return true;
}

// The path becomes the source text that a later id clash reports.
bool ProfileLibrary::load_file(const std::string& path, std::string* error) {
    std::vector<Profile> read;
    if (!read_profile_catalog_file(path, read, error)) return false;
    return add(read, path, error);
}

// Works in two passes: the first checks every profile, the second appends. A refusal therefore
// adds nothing, not even the profiles ahead of the clash.
bool ProfileLibrary::add(const std::vector<Profile>& profiles, const std::string& source,
                         std::string* error) {
    for (std::size_t i = 0; i < profiles.size(); ++i) {
        const Profile& p = profiles[i];
        if (p.id.empty()) return fail(error, "a profile has no id");
        if (const Profile* held = find(p.id))
            return fail(error, "profile id " + in_quotes(p.id) + " is already in the library (from " +
                                   source_of(*held) + ")");
        // find sees only profiles already held, so repeats within the new batch need their own
        // comparison.
        for (std::size_t j = 0; j < i; ++j)
            if (profiles[j].id == p.id) return fail(error, "duplicate profile id " + in_quotes(p.id));
    }
    for (const Profile& p : profiles) {
        // The two lists run in parallel: entry i of sources_ belongs to entry i of profiles_.
        // Whatever adds to or removes from one must do the same to the other.
        profiles_.push_back(p);
        sources_.push_back(source);
    }
    return true;
}

// An exact, case-sensitive linear search. The pointer refers to the library's own entry, not to a
// copy.
const Profile* ProfileLibrary::find(std::string_view id) const {
    for (const Profile& p : profiles_)
        if (p.id == id) return &p;
    return nullptr;
}

// Matches by id rather than by address, so a copy of a held profile works too; an unknown id gives
// an empty text.
std::string ProfileLibrary::source_of(const Profile& profile) const {
    for (std::size_t i = 0; i < profiles_.size(); ++i)
        if (profiles_[i].id == profile.id) return sources_[i];
    return {};
}

// Shoelace sums over the ring's sides. The area is signed, positive for counter-clockwise, and the
// moments are left undivided: the centroid is x_moment / (6 * area), and likewise for y. A 2 x 2
// square with a corner at the origin gives area 4 and both moments 24, so its centroid is (1, 1).
void ring_area_moments(const std::vector<Vec2>& ring, float& area, float& x_moment,
                       float& y_moment) {
    // The outputs are zeroed before the size test, so a ring of fewer than three points yields
    // zeros and a caller must not divide by that area.
    area = x_moment = y_moment = 0.0f;
    const std::size_t n = ring.size();
    if (n < 3) return;
    // The cross terms of a ring far from the origin are large and nearly cancel, so they are
    // summed in double and narrowed only at the end.
    double a = 0.0, mx = 0.0, my = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const Vec2 p = ring[i], q = ring[(i + 1) % n];
        const double c = double(p.x) * q.y - double(q.x) * p.y;
        a += c;
        mx += (double(p.x) + q.x) * c;
        my += (double(p.y) + q.y) * c;
    }
    area = static_cast<float>(a / 2.0);
    x_moment = static_cast<float>(mx);
    y_moment = static_cast<float>(my);
}

}  // namespace zelkor
