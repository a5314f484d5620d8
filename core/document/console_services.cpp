// The console's small document services.
#include "core/document/console_services.h"

namespace zelkor {

std::uint64_t label_count(const Document& document) {
    return document.labels.size();
}

// The sign test comes before the cast, since a negative index would become a huge unsigned value.
bool remove_label(Document& document, std::int32_t index) {
    if (index < 0 || static_cast<std::uint64_t>(index) >= document.labels.size()) return false;
    document.labels.erase(document.labels.begin() + index);
    return true;
}

// The order of the tests matters: the index is checked before it is used. "Layer0" is special only
// in slot 0; a tag 3 of that name is shown as "Layer0".
std::string label_tag_text(std::int32_t tag_index, std::vector<std::string> tag_names) {
    if (tag_index < 0) return "Untagged";
    if (static_cast<std::size_t>(tag_index) >= tag_names.size()) return "(missing)";
    const std::string& name = tag_names[tag_index];
    if (name.empty()) return "(unnamed)";
    if (tag_index == 0 && name == "Layer0") return "Untagged";
    return name;
}

// Only the four camera values change, so the scene keeps its name and position. They are stored as
// given, with no check of direction or range.
bool update_scene_camera(Document& document, std::int32_t index, Vec3 eye, Vec3 target, Vec3 up,
                         float fov) {
    if (index < 0 || static_cast<std::size_t>(index) >= document.scenes.size()) return false;
    Scene& scene = document.scenes[index];
    scene.eye = eye;
    scene.target = target;
    scene.up = up;
    scene.fov = fov;
    return true;
}

int find_light(const Document& document, const std::string& name) {
    for (std::size_t i = 0; i < document.lights.size(); ++i) {
        if (document.lights[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace zelkor
