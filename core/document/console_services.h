// Small document services that only the console uses: the label count and
// removal by slot, the text shown for a label's tag, the copy of one scene's
// camera into another and the light lookup by name. Cost: constant, or one
// pass over the list concerned.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/document/document.h"

namespace zelkor {

std::uint64_t label_count(const Document& document);
// Erases the label at INDEX (later labels move down); false when out of range.
bool remove_label(Document& document, std::int32_t index);
// "Untagged" (negative, or tag 0 named "Layer0"), "(missing)" (past the
// names), "(unnamed)" (empty name), else the name.
std::string label_tag_text(std::int32_t tag_index, std::vector<std::string> tag_names);
// Sets the scene's eye, target, up and field of view; false when out of range.
bool update_scene_camera(Document& document, std::int32_t index, Vec3 eye, Vec3 target, Vec3 up,
                         float fov);
// Index of the first light with exactly this name, or -1.
int find_light(const Document& document, const std::string& name);

}  // namespace zelkor
