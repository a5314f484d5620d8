/*
 * Builds the text shown for a scene node from its own name and, for an instance, from the
 * definition its id leads to; the window version does the same with the program's document.
 */
#include "app/selection/node_names.h"

#include "app/app_state.h"
#include "core/document/document.h"

namespace zelkor {

std::string node_display_name(const Document& document, const SceneNode& node) {
    if (node.kind != SceneNode::ComponentInstance) return node.name.empty() ? "Group" : node.name;
    const ComponentDefinition* definition =
        node.definition_id.empty() ? nullptr : document.find_definition(node.definition_id);
    if (node.name.empty() && definition) return definition->name.empty() ? definition->id : definition->name;
    // A nameless instance gets here only when no definition was found, so "instance" then stands
    // before the bare id.
    const std::string base = node.name.empty() ? "instance" : node.name;
    if (node.definition_id.empty()) return base;
    const std::string shown = !definition ? node.definition_id : definition->name.empty() ? definition->id : definition->name;
    return shown.empty() ? base : base + " · def " + shown;
}

std::string node_window_name(const SceneNode& node) { return node_display_name(app().document, node); }

}  // namespace zelkor
