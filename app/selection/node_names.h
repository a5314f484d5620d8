// The names the window shows for scene nodes (status lines, panels, overlays). O(1) plus
// one definition lookup.
#pragma once
#include <string>

namespace zelkor {

class Document;
struct SceneNode;

// The name the window shows for a node. A group: its own name, else "Group". An instance
// without a name of its own: its definition's display name (the id when that is empty);
// otherwise its own name (or "instance") followed by " · def " and the definition's display
// name (its id, or the bare definition id when no definition carries it).
std::string node_display_name(const Document& document, const SceneNode& node);
// The same over the program's document.
std::string node_window_name(const SceneNode& node);

}  // namespace zelkor
