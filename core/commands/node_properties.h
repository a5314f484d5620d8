// Commands that change one property of one scene node or one component definition: lock,
// material, shadow flags, attributes, tag, local transform, name, a definition's display
// name and category, baking a transform into the node's mesh, and the composed transform
// kinds (nudge, set translation, scale, set scale, rotate, mirror). Each saves the old value
// on its first successful run (`executed`) and writes values back on undo and redo.
// Cost: constant, plus the document's membership walk where a document operation is used.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/commands/command.h"
#include "core/document/document.h"

namespace zelkor {

class SetNodeLockedCommand : public Command {
  public:
    SetNodeLockedCommand(Document* document, SceneNode* node, bool locked)
        : document(document), node(node), locked(locked) {}
    std::string label() const override { return locked ? "Lock" : "Unlock"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !executed; }

    Document* document;
    SceneNode* node;
    bool locked;
    bool locked_before = false;
    bool executed = false;
};

class SetNodeMaterialCommand : public Command {
  public:
    SetNodeMaterialCommand(SceneNode* node, std::int32_t material) : node(node), material(material) {}
    std::string label() const override { return "Paint"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !executed; }

    SceneNode* node;
    std::int32_t material;
    std::int32_t material_before = -1;
    bool executed = false;
};

class SetNodeShadowsCommand : public Command {
  public:
    SetNodeShadowsCommand(SceneNode* node, bool casts, bool receives)
        : node(node), casts(casts), receives(receives) {}
    std::string label() const override { return "Entity Info"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !executed; }

    SceneNode* node;
    bool casts;
    bool receives;
    bool casts_before = true;
    bool receives_before = true;
    bool executed = false;
};

// An empty value removes the first pair with the key.
class SetNodeAttributeCommand : public Command {
  public:
    SetNodeAttributeCommand(SceneNode* node, std::string key, std::string value)
        : node(node), key(std::move(key)), value(std::move(value)) {}
    std::string label() const override { return "Set Attribute"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !executed; }

    SceneNode* node;
    std::string key;
    std::string value;
    std::vector<std::pair<std::string, std::string>> attributes_before;
    bool executed = false;
};

class SetNodeTagCommand : public Command {
  public:
    SetNodeTagCommand(Document* document, SceneNode* node, std::int32_t tag)
        : document(document), node(node), tag(tag) {}
    std::string label() const override { return tag < 0 ? "Untag" : "Assign Tag"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !executed; }

    Document* document;
    SceneNode* node;
    std::int32_t tag;
    std::int32_t tag_before = -1;
    bool executed = false;
};

class SetNodeTransformCommand : public Command {
  public:
    SetNodeTransformCommand(Document* document, SceneNode* node, const Mat4& transform)
        : document(document), node(node), transform(transform) {}
    std::string label() const override { return "Transform"; }
    void redo() override;
    void undo() override;
    // A refused set, or one that leaves every bit of the matrix as it was, changed nothing.
    bool is_noop() const override;

    Document* document;
    SceneNode* node;
    Mat4 transform;
    Mat4 transform_before;
    bool captured = false;
    bool executed = false;  // the result of the last set
};

class RenameNodeCommand : public Command {
  public:
    RenameNodeCommand(Document* document, SceneNode* node, std::string name)
        : document(document), node(node), name(std::move(name)) {}
    std::string label() const override { return "Rename Node"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !executed || node->name == name_before; }

    Document* document;
    SceneNode* node;
    std::string name;
    std::string name_before;
    bool executed = false;
};

// Renames a definition's display name or sets its category (the id never changes).
class RenameDefinitionCommand : public Command {
  public:
    RenameDefinitionCommand(Document* document, std::int32_t index, std::string name)
        : document(document), index(index), name(std::move(name)) {}
    std::string label() const override { return "Rename Definition"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override;

    Document* document;
    std::int32_t index;
    std::string name;
    std::string name_before;
    bool executed = false;
};

class SetDefinitionCategoryCommand : public Command {
  public:
    SetDefinitionCategoryCommand(Document* document, std::int32_t index, std::string category)
        : document(document), index(index), category(std::move(category)) {}
    std::string label() const override { return "Set Definition Category"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override;

    Document* document;
    std::int32_t index;
    std::string category;
    std::string category_before;
    bool executed = false;
};

class BakeNodeTransformCommand : public Command {
  public:
    BakeNodeTransformCommand(Document* document, SceneNode* node) : document(document), node(node) {}
    std::string label() const override { return "Bake Transform"; }
    void redo() override;
    void undo() override;
    // Baking the identity moves nothing.
    bool is_noop() const override;

    Document* document;
    SceneNode* node;
    Mat4 transform_before;
    bool executed = false;
};

// Kinds: 0 nudge by the vector, 1 set the translation, 2 scale by the factor, 3 set the
// uniform scale, 4 rotate by the vector's angles (radians about X, Y, Z), 5 mirror across
// the plane whose normal is the vector; any other kind does nothing.
class NodeTransformCommand : public Command {
  public:
    NodeTransformCommand(Document* document, SceneNode* node, std::int32_t kind, Vec3 vector,
                         float factor)
        : document(document), node(node), kind(kind), vector(vector), factor(factor) {}
    std::string label() const override;
    void redo() override;
    void undo() override;
    bool is_noop() const override;

    Document* document;
    SceneNode* node;
    std::int32_t kind;
    Vec3 vector;
    float factor;
    Mat4 transform_before;
    Mat4 transform_after;
    bool executed = false;
};

}  // namespace zelkor
