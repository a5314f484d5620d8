// Exploding groups and instances into their parent's mesh: the appending copy of a mesh
// under a transform (with material inheritance), the same for a whole subtree, and the
// commands that explode one node or every group and instance directly inside listed
// nodes. Only appends reach the destination, so undo and redo kill and revive the copies
// by their appended ranges and element ids stay stable. Cost: linear in the copied
// elements; faces go to the bulk builder in batches cut only where a repaired ring is
// built as triangles.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/commands/command.h"
#include "core/commands/undo_state.h"
#include "core/document/document.h"

namespace zelkor {

// Rings waiting for the bulk builder, with their attributes, side flags and the source
// face whose corner texture coordinates each copy takes.
struct RingBatch {
    Mesh* target = nullptr;
    const Mesh* source = nullptr;
    std::vector<std::uint32_t> ring_vertices;
    std::vector<std::uint32_t> offsets{0};
    std::vector<FaceAttributes> attributes;
    std::vector<EdgeFlagTriple> edge_flags;
    std::vector<std::uint32_t> source_faces;
    std::vector<std::uint32_t> new_faces;
    bool reversed = false;  // the rings run against their source rings (a mirrored copy)

    // Builds the pending rings (nothing when none is pending) and empties the lists.
    void flush();
};

// Appends every alive vertex and alive face of the source to the target, positions through
// the transform, and links the shared sides of the appended faces as a load of the file
// would (one edge per side, twins set); a mirroring transform reverses every ring. A face keeps its
// layer (-1 too), visibility, extras, side flags and corner texture coordinates; material 0 takes
// the inherited material when that is 0 or more. A ring that repeats a corner next to itself is
// built without the repeats: three distinct corners give a triangle, more are triangulated, fewer
// give nothing. Faces that refer to a dead or unknown vertex are left out.
void append_transformed_mesh(Mesh& target, const Mesh& source, const Mat4& transform,
                             std::int32_t inherited_material);

// The node's shown mesh (its definition's for an instance, when the document knows it)
// under parent x local, then the same for every descendant (iteratively), each with the
// material inherited down the path.
void append_subtree_meshes(Mesh& target, const SceneNode& node, const Mat4& parent,
                           std::int32_t inherited_material, const Document* document);

class ExplodeInstanceCommand : public Command {
  public:
    ExplodeInstanceCommand(SceneNode* parent, SceneNode* node, Mesh* target, const Mat4& transform,
                           Document* document)
        : parent(parent), node(node), target(target), transform(transform), document(document) {}
    std::string label() const override { return "Explode"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !executed; }

    SceneNode* parent;
    SceneNode* node;
    Mesh* target;
    Mat4 transform;
    Document* document;
    std::uint64_t child_index = 0;
    SceneNodePtr held;
    AppendLog appended;
    std::int32_t faces_added = 0;
    bool executed = false;
};

std::unique_ptr<ExplodeInstanceCommand> make_explode_instance_command(SceneNode* parent,
                                                                      SceneNode* node, Mesh* target,
                                                                      const Mat4& transform,
                                                                      Document* document);

class ExplodeAllInsideCommand : public Command {
  public:
    ExplodeAllInsideCommand(Document* document, std::vector<SceneNode*> nodes)
        : document(document), nodes(std::move(nodes)) {}
    std::string label() const override { return "Explode"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return executed && children.empty(); }

    Document* document;
    std::vector<SceneNode*> nodes;
    std::vector<std::unique_ptr<Command>> children;
    bool executed = false;
};

}  // namespace zelkor
