// Small queries the window chrome and the heads-up display ask: the snap hint's wide label and
// colour, the direction line's style, tag and time texts, material swatch colours, material
// users, the measured arc of the selection, a node's advanced attributes, the marquee test of
// a projected curve and the outliner's select-and-focus. Colours are 0x00BBGGRR. UI thread
// only; each is O(1) except where said.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/geometry/polygon2d.h"
#include "core/mesh/curve_measure.h"
#include "core/math/vec.h"
#include "tools/inference.h"

namespace zelkor {

class Document;
class Mesh;
struct ComponentDefinition;
struct SceneNode;

using ColorRef = std::uint32_t;
constexpr ColorRef color_rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) { return r | (g << 8) | (b << 16); }

// 0, 1 or 2 when that component of the normalised vector is above 0.9995 in size; else -1.
int dominant_axis(Vec3 v);

// The snap's label as wide text, converted once per label for the life of the process (the
// same pointer every time); null for a snap without a label.
const std::u16string* snap_label_wide(const SnapResult& snap);
// The colour of the snap hint by the snap's kind (and, for the direction snaps, its axis).
ColorRef snap_hint_color(const SnapResult& snap);

// The heads-up display's direction line: shown along an axis or snapped direction, in the
// axis colour (magenta off the axes), 3 px wide under the axis lock, else 2 px.
struct InferenceDirectionStyle {
    ColorRef colour = color_rgb(28, 28, 32);
    float width = 1.5f;
    bool shown = false;
    Vec3 direction;
};
InferenceDirectionStyle inference_direction_style();

// "Untagged", the tag's name, or "Layer n" for an index past the list.
std::u16string tag_label(std::uint32_t index);
// "hh:mm" of MINUTES clamped to 0..1439.
std::string time_of_day_text(std::int32_t minutes);
// The definition's id is one of the built-in component library's.
bool is_library_definition(const ComponentDefinition& definition);

// Nodes below the root whose own material is MATERIAL (pre-order) and the live faces of MESH
// painted with it (ascending). Linear in the nodes and the faces.
struct MaterialUsers {
    std::vector<SceneNode*> nodes;
    std::vector<std::uint32_t> faces;
};
MaterialUsers collect_material_users(Document& document, const Mesh& mesh, std::int32_t material);

float segment_length(Vec3 a, Vec3 b);

// The picked arc (AppState::picked_arc) when it still names a live curve of the edited mesh that
// is an arc or a closed bound ring (a circle or polygon outline); else -1.
std::int64_t valid_picked_arc();

// The advanced attributes' keys, in row order.
inline constexpr const char* kAttributeKeys[6] = {"Price", "Size",  "URL",
                                                  "Type",  "Owner", "Status"};
// The value of KEY on NODE (the last matching pair wins); empty when it has none.
std::string node_attribute_value(const SceneNode& node, const std::string& key);

// The measurable curve of the selection (valid_picked_arc) with its measure: closed for a
// closed bound curve, a "Polygon" when closed, measured and under 12 segments, else
// "Circle" when closed, else "Arc". INDEX is -1 when there is none.
struct MeasuredCurve {
    std::int64_t index = -1;
    CurveMeasure measure;
    bool closed = false;
    bool polygon = false;
    const char* name = "Arc";
};
MeasuredCurve measure_current_curve();

// The albedo of material INDEX as a colour (each channel clamped, rounded half up); grey
// (128, 128, 128) for a missing material.
ColorRef material_colorref(std::int32_t index);

// The outliner's row click: selects NODE alone (or nothing), turns the view about POINT and
// says "Selected " and the label ("group" when empty).
void select_node_and_focus(SceneNode* node, Vec3 point, const std::string& label);

}  // namespace zelkor
