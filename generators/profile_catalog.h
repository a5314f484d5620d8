// The profile catalogue: cross-section profiles (trims, handrails, structural and rainwater
// sections) read from JSON catalogue files, validated, and kept in a library that refuses an id
// already loaded from another file. Linear in the file; files are read up to a size cap.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/geometry/polygon2d.h"

namespace zelkor {

struct JsonValue;

struct Profile {
    std::string id;
    std::string name;      // the id when the file gives none
    std::string category;  // empty when absent
    std::vector<Vec2> outline;             // metres, counter-clockwise
    std::vector<std::vector<Vec2>> holes;  // metres, clockwise

    // Extent of the outline in y (0 for an empty outline).
    float height() const;
    // Extent of the outline in x (0 for an empty outline).
    float width() const;
    // Net section area: the outline's signed area plus the (negative) areas of the holes.
    float section_area() const;
    // Area centroid over the outline and holes; the centre of the outline's bounding box when
    // the net area is below 1e-12 in size, (0, 0) for an empty outline.
    Vec2 centroid() const;
};

// The largest catalogue file read.
inline constexpr std::size_t kMaxProfileCatalogBytes = 16u << 20;

class ProfileLibrary {
  public:
    // Reads one catalogue file and adds its profiles, all or nothing.
    bool load_file(const std::string& path, std::string* error = nullptr);
    // Appends a validated list unless an id is empty, already held or repeated in the list.
    bool add(const std::vector<Profile>& profiles, const std::string& source,
             std::string* error = nullptr);
    // The first profile with exactly this id, in load order.
    const Profile* find(std::string_view id) const;
    // The file the library's profile of the same id came from; empty when none.
    std::string source_of(const Profile& profile) const;
    // The profiles whose category equals CATEGORY byte for byte, in library order; every
    // profile for an empty text. The pointers last while the library is not changed.
    std::vector<const Profile*> in_category(std::string_view category) const;

    const std::vector<Profile>& profiles() const { return profiles_; }
    const std::vector<std::string>& sources() const { return sources_; }

  private:
    std::vector<Profile> profiles_;
    std::vector<std::string> sources_;
};

bool read_profile_catalog_file(const std::string& path, std::vector<Profile>& profiles,
                               std::string* error = nullptr);
bool parse_profile_catalog(std::string_view text, std::vector<Profile>& profiles,
                           std::string* error = nullptr);
bool read_point_array(const JsonValue& value, float factor, std::vector<Vec2>& points,
                      std::string* error, const std::string& context);
bool read_point2(const JsonValue& value, Vec2& point, std::string* error,
                 const std::string& context);
// Signed area and first moments of a ring, summed in doubles; the centroid is
// (x_moment / (6 area), y_moment / (6 area)).
void ring_area_moments(const std::vector<Vec2>& ring, float& area, float& x_moment,
                       float& y_moment);

}  // namespace zelkor
