// Solid inspection over a whole document (every node mesh with faces, then every
// definition), the one-line verdict of a report, and the naked edges that only border a
// flat open sheet. All of these only read their inputs; the node tree is walked without
// recursion.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/solid/solid_inspection.h"

namespace zelkor {

class Document;
struct SceneNode;

struct InspectedMesh {
    std::string path;
    SolidInspectionReport report;
};

// The node's name, or "<unnamed>" when it is empty.
std::string node_display_name(const SceneNode& node);

// Appends (path, report) for the node and every node below it that has alive faces,
// parents before children; the walk keeps its own stack.
void inspect_subtree(const SceneNode& node, const std::string& path,
                     const SolidInspectionOptions& options, std::vector<InspectedMesh>& out);
// The same from a root; an empty prefix names the root by its display name.
void inspect_node_tree(std::vector<InspectedMesh>& out, const SceneNode& root,
                       const SolidInspectionOptions& options, const std::string& prefix);
// The node tree, then "definition:" + id for each definition with alive faces.
std::vector<InspectedMesh> inspect_document(const Document& document,
                                            const SolidInspectionOptions& options);

// Sum of one class's count over the entries (0 above class 7).
std::uint64_t inspection_class_total(const std::vector<InspectedMesh>& entries, DefectClass c);

// "solid", "open surface -- not a solid, no defects", or "N defect(s) in K class(es)",
// where up to `allowance` naked edges are not counted.
std::string inspection_summary(const SolidInspectionReport& report, std::uint64_t allowance);

// The report's naked edges whose first face belongs to a flat connected sheet.
std::vector<std::uint32_t> flat_sheet_naked_edges(const Mesh& mesh,
                                                  const SolidInspectionReport& report);

}  // namespace zelkor
