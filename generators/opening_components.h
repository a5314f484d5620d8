// Door and window components of a document: finding a definition by id (or making a plain
// fallback slab when the document lacks it) and placing an instance that stands on an
// insertion point and faces a wall normal. Each call costs one definition lookup, one walk
// over the definition mesh's vertices and one copy of that mesh into the new instance.
#pragma once
#include <string>

#include "core/document/document.h"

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
};

}  // namespace zelkor
