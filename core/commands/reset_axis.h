// Resetting the axes of groups and components: each handled mesh gets a tidy frame (X
// along its dominant horizontal edge direction nearest world X, Z up, origin at the box
// corner in that frame) and every node placing it is compensated, so nothing moves in the
// world. Cost: two passes over the faces of each distinct mesh plus one walk for the
// instances of a definition.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "core/commands/command.h"
#include "core/document/document.h"

namespace zelkor {

// One changed mesh: the matrix applied to its vertices and curve points, and the nodes
// placing it with their local transforms before.
struct AxisReset {
    Mesh* mesh = nullptr;
    Mat4 correction;
    std::vector<std::pair<SceneNode*, Mat4>> nodes;
};

class ResetGroupAxisCommand : public Command {
  public:
    ResetGroupAxisCommand(Document* document, std::vector<SceneNode*> nodes)
        : document(document), nodes(std::move(nodes)) {}
    std::string label() const override { return "Reset Group Axis"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return resets.empty(); }

    Document* document;
    std::vector<SceneNode*> nodes;
    std::vector<AxisReset> resets;
    bool executed = false;
};

// The correction that maps a mesh's coordinates into its tidy frame, given the world
// transform of a node placing it.
Mat4 tidy_frame_correction(const Mesh& mesh, const Mat4& world);

}  // namespace zelkor
