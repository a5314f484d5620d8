/*
 * Gives the menus the label of a selection query from a fixed list and hands the question whether
 * the bend applies straight to the generator, so that rule is kept in one place.
 */
#include "app/toolsets/toolset_tables.h"

#include "core/document/document.h"
#include "generators/divodavu.h"

namespace zelkor {

namespace {

const char* const kSelectionToyNames[12] = {
    "Select Connected Coplanar Faces", "Select Connected Parallel Faces", "Select Connected Perpendicular Faces",
    "Select Connected By Material",    "Select Connected By Layer",       "Select Parallel Faces",
    "Select Perpendicular Faces",      "Select Faces in Same Direction",  "All on Selected Layers",
    "Connected Faces by Angle",        "Select Faces by Area",            "Connected Faces by Area"};

}  // namespace

const char* selection_toy_name(std::int32_t query) {
    // Query 11 is the last with a name; 12 or -1 gives an empty string, never null.
    return query >= 0 && query < 12 ? kSelectionToyNames[query] : "";
}

bool divodavu_applies(const std::vector<SceneNode*>& nodes, std::size_t others) {
    return divodavu_applicable(nodes, others);
}

}  // namespace zelkor
