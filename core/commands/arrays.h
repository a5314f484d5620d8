// Repeated and turned copies: a face copied along a step, a row of component instances
// along a step, and groups or instances turned about a world axis through the centre of
// the first one (optionally turning copies). Copies are made once and then killed and
// revived (faces) or taken out and put back (nodes), so ids and node objects stay the same.
// Cost: linear in the copies; the rotation one document walk per node.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/commands/command.h"
#include "core/commands/undo_state.h"
#include "core/document/document.h"

namespace zelkor {

class ArrayCommand : public Command {
  public:
    ArrayCommand(Mesh* mesh, std::uint32_t face, std::int32_t count, Vec3 step)
        : mesh(mesh), face(face), count(count < 2 ? 1 : count), step(step) {}
    std::string label() const override { return "Array"; }
    void redo() override;
    void undo() override;
    // A face that is not there copies nothing.
    bool is_noop() const override { return !executed; }

    Mesh* mesh;
    std::uint32_t face;
    std::int32_t count;
    Vec3 step;
    AppendLog appended;
    bool executed = false;
};

class ArrayInstancesCommand : public Command {
  public:
    ArrayInstancesCommand(Document* document, SceneNode* parent, std::string definition_id,
                          std::int32_t count, Vec3 step, const Mat4& base)
        : document(document),
          parent(parent),
          definition_id(std::move(definition_id)),
          count(count < 2 ? 1 : count),
          step(step),
          base(base) {}
    std::string label() const override { return "Array"; }
    void redo() override;
    void undo() override;
    // An unknown definition places nothing.
    bool is_noop() const override { return !executed; }

    Document* document;
    SceneNode* parent;
    std::string definition_id;
    std::int32_t count;
    Vec3 step;
    Mat4 base;
    std::vector<SceneNode*> created;
    std::vector<SceneNodePtr> held;
    bool executed = false;
};

// Axis 0 X, 1 Y, 2 Z (any other value turns nothing); the angle is in degrees.
class QuickRotateNodesCommand : public Command {
  public:
    QuickRotateNodesCommand(Document* document, std::vector<SceneNode*> nodes, std::int32_t axis,
                            float angle, bool copy)
        : document(document), nodes(std::move(nodes)), axis(axis), angle(angle), copy(copy) {}
    std::string label() const override { return copy ? "Rotate Copy" : "Rotate"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return rotated.empty(); }

    Document* document;
    std::vector<SceneNode*> nodes;
    std::int32_t axis;
    float angle;
    bool copy;
    std::vector<std::unique_ptr<Command>> children;
    std::vector<SceneNode*> rotated;
    bool executed = false;
};

}  // namespace zelkor
