// What one RodorAd3 run works on: the whole model, the subtrees of some nodes, and the
// listed elements of one mesh. Built by the window from the scope option, moved into the run.
#pragma once
#include <cstdint>
#include <vector>

namespace zelkor {

class Mesh;
struct SceneNode;

struct Rodorad3Scope {
    bool whole_model = false;
    std::vector<SceneNode*> nodes;
    bool selected_only = false;  // the nodes are the selected ones
    Mesh* mesh = nullptr;        // a mesh in which only the listed elements are cleaned
    bool restricted = false;
    std::vector<std::uint32_t> faces;
    std::vector<std::uint32_t> edges;
    std::vector<std::uint64_t> curves;
};

}  // namespace zelkor
