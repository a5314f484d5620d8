// Door and window components of a document: finding a definition by id (or making a plain
// fallback slab when the document lacks it), placing an instance that stands on an insertion
// point and faces a wall normal, and joinery definitions sized to one opening. A placement
// costs one definition lookup, one walk over the definition mesh and one copy of it.
#pragma once
#include <string>

#include "core/document/document.h"
#include "generators/window_joinery.h"

namespace zelkor {

class ComponentPlacer {
  public:
    // Material ids of the fallback slabs in the built-in material order.
    static constexpr std::int32_t kFallbackDoorMaterial = 3;    // oak
    static constexpr std::int32_t kFallbackWindowMaterial = 5;  // clear glass
    // Depth of a fallback slab, metres.
    static constexpr float kFallbackDepth = 0.05f;

    // Makes the fallback door definition (category "doors") when the document has no
    // definition with the id, then places an instance with an empty name; the new node, or
    // null.
    static SceneNode* ensure_and_place_door(Document& doc, SceneNode* parent, float width,
                                            float height, Vec3 point, Vec3 normal,
                                            const std::string& definition_id);
    // The same with the window fallback (category "windows").
    static SceneNode* ensure_and_place_window(Document& doc, SceneNode* parent, float width,
                                              float height, Vec3 point, Vec3 normal,
                                              const std::string& definition_id);
    // A new instance of the definition under the parent: local x along the wall, local y
    // along the horizontal part of the normal, local z up; its plan box is centred on the
    // point when the definition starts at local (0, 0). Null (nothing changed) when the
    // document has no definition with the id or the parent is null.
    static SceneNode* place_panel(Document& doc, SceneNode* parent,
                                  const std::string& definition_id, const std::string& node_name,
                                  Vec3 point, Vec3 normal);
    // The transform place_panel gives an instance of a definition whose alive vertices span
    // SPAN_X along local x and SPAN_Y along local y (a span below 0.1 or 0.02 counts as that).
    static Mat4 panel_transform(float span_x, float span_y, Vec3 point, Vec3 normal);
};

// "<category>_joinery_<W>x<H>_<rows>x<cols>_<g|s><frame>", sizes in whole millimetres; at
// most 127 bytes.
std::string joinery_definition_id(const std::string& category, float width, float height,
                                  const WindowJoinerySpec& spec);
// The joinery definition for the opening, made when the document lacks it; its id, or an
// empty text when the joinery is refused (the refusal is in the result when one is given).
std::string ensure_joinery_definition(Document& doc, const std::string& category, float width,
                                      float height, const WindowJoinerySpec& spec,
                                      WindowJoineryResult* result);
// The opening's own frame: origin (W, 0, 0), u = -x, v = +z, n = +y.
PanelFrame opening_panel_frame(float width);

}  // namespace zelkor
