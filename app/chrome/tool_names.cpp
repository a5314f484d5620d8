// The active tool's prompt text and the model's top-level parts.
#include "app/chrome/tool_names.h"

#include "app/app_state.h"
#include "core/foundation/utf8.h"

namespace zelkor {

std::u16string tool_prompt_text(const Tool* tool) { return tool ? utf8_to_utf16(tool->prompt()) : std::u16string(); }

std::vector<SceneNode*> top_level_parts() {
    std::vector<SceneNode*> parts;
    const SceneNode* root = app().document.root();
    if (!root) return parts;
    parts.reserve(root->children.size());
    for (const SceneNodePtr& child : root->children)
        if (child) parts.push_back(child.get());
    return parts;
}

}  // namespace zelkor
