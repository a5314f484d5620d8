// The dimension records a Mesh keeps: Dimension with its two anchors, the DimensionSet
// list, and the DimensionLayout drawing record. Plain value records; the measuring, label
// and layout operations declared here live with the document model's dimension code.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/math/vec.h"

namespace zelkor {

// What a dimension measures; other values measure and lay out like Aligned.
enum DimensionKind : std::uint8_t {
    kDimAligned = 0,   // straight distance a to b
    kDimAlong = 1,     // distance a to b along `direction`
    kDimAngle = 2,     // angle at `centre` between the arms to a and b, degrees
    kDimRadius = 3,    // distance centre to a
    kDimDiameter = 4,  // distance a to b, shown as a diameter
};

// What a measured point is fastened to.
enum AnchorKind : std::uint8_t {
    kAnchorFree = 0,
    kAnchorVertex = 1,
    kAnchorEdge = 2,
    kAnchorFace = 3,
};

struct DimensionAnchor {
    std::uint8_t kind = kAnchorFree;
    std::uint32_t element = 0xFFFFFFFFu;  // all bits set for none
    float t = 0.0f;                       // parameter along an edge
    Vec3 point;                           // the last resolved position
};

struct DimensionLayout {
    std::uint8_t valid = 0;
    Vec3 line_start;
    Vec3 line_end;
    Vec3 ext1_start;
    Vec3 ext1_end;
    Vec3 ext2_start;
    Vec3 ext2_end;
    std::uint8_t show_extensions = 0;
    Vec3 text_pos;
    Vec3 dir;
    Vec3 offset_dir;
    float value = 0.0f;
};

struct Dimension {
    std::string text;  // override; empty: produced from the value
    Vec3 a;
    Vec3 b;
    float value = 0.0f;
    std::uint8_t kind = kDimAligned;
    float offset = 0.0f;
    float extension_gap = 0.0f;
    float extension_overshoot = 0.0f;
    std::uint8_t end_mark = 0;  // 0 tick, 1 arrowhead, 3 none
    Vec3 direction;
    Vec3 centre;
    DimensionAnchor anchor_a;
    DimensionAnchor anchor_b;
    Vec3 side;  // preferred side of the dimension line; zero: none

    float measure() const;
    float remeasure();
    std::string auto_label() const;
    bool has_extras() const;
    DimensionLayout layout(Vec3 view_dir) const;
    // `unit` is a LengthUnit value (core/foundation/units.h).
    std::string display_text(std::int32_t unit) const;
};

// The ordered list of a mesh's dimensions; index order is drawing and listing order.
class DimensionSet {
  public:
    std::vector<Dimension> items;

    std::size_t size() const { return items.size(); }
    bool empty() const { return items.empty(); }
    void clear() { items.clear(); }
    const Dimension& operator[](std::size_t i) const { return items[i]; }
    Dimension& operator[](std::size_t i) { return items[i]; }

    Dimension* add(Vec3 a, Vec3 b, const std::string& text);
    Dimension* push(Dimension d);
    void insert(std::size_t index, Dimension d);
    void erase(std::size_t index);
};

bool is_auto_length_text(const std::string& text, float value);
Vec3 perpendicular_direction(Vec3 dir, Vec3 hint);
void extension_line(Vec3 point, Vec3 line_end, float gap, float overshoot, Vec3& start, Vec3& end);
std::vector<Vec3> angular_arc_points(const DimensionLayout& layout, Vec3 centre, int count);

}  // namespace zelkor
