// The frame the console's node and tag commands share: their comma-separated
// name lists (cut at every comma, empty pieces skipped, nothing trimmed: a blank
// beside a comma is part of the name), the lookup of each piece as a node name,
// and the loaded model with its closing save. Cost: linear in the text, one tree walk per name.
#pragma once

#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/console_text.h"
#include "cli/model_io.h"
#include "core/document/document.h"

namespace zelkor {

inline std::vector<std::string> split_name_list(std::string_view text) {
    std::vector<std::string> names;
    while (true) {
        const std::size_t comma = text.find(',');
        const std::string_view piece = text.substr(0, comma);
        if (!piece.empty()) names.emplace_back(piece);
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return names;
}

// Every name of the list as a node (Document::find_node_by_name), in order. The
// first name that finds none writes "No node named <name>" and gives false.
inline bool resolve_named_nodes(const Document& doc, const std::vector<std::string>& names,
                                std::vector<SceneNode*>& nodes) {
    nodes.clear();
    for (const std::string& name : names) {
        SceneNode* node = doc.find_node_by_name(name);
        if (node == nullptr) {
            std::cerr << "No node named " << name << "\n";
            return false;
        }
        nodes.push_back(node);
    }
    return true;
}

// The three values a command loads, works on and saves back.
struct WorkingModel {
    Document doc;
    MaterialLibrary materials;
    Mesh mesh;

    // load_model_or_default; false after its own line.
    bool load(const std::filesystem::path& in) {
        return load_model_or_default(in, doc, materials, mesh);
    }
    // Loads and resolves NAMES (a --name list); false after the failing line.
    bool load_with_nodes(const std::filesystem::path& in, const std::string& names,
                         std::vector<SceneNode*>& nodes) {
        return load(in) && resolve_named_nodes(doc, split_name_list(names), nodes);
    }
    // The closing step: save OUT, then "  saved to <path>"; 1 when the save fails.
    int save(const std::filesystem::path& out) {
        if (!save_model(out, doc, materials, mesh)) return 1;
        std::cout << "  saved to " << quoted_path(out) << "\n";
        return 0;
    }
};

}  // namespace zelkor
