// Undoable edits of the material library (add, duplicate, rename, delete the last material,
// colour and factors, texture placement, dropping every texture) and the document-wide
// replacement of one material by another on faces and nodes. Refusals change nothing and
// leave the flags clear. Cost: linear in the library, or one walk of the document's meshes.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/commands/command.h"
#include "core/document/material.h"

namespace zelkor {

class Document;
class Mesh;
struct SceneNode;

// Each redo after an undo appends anew.
class AddMaterialCommand : public Command {
  public:
    AddMaterialCommand(MaterialLibrary* library, Material material);
    std::string label() const override { return "Add Material"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !executed; }

    MaterialLibrary* library;
    Material material;
    std::int32_t index = -1;
    bool executed = false;
};

class DuplicateMaterialCommand : public Command {
  public:
    DuplicateMaterialCommand(MaterialLibrary* library, std::int32_t source);
    std::string label() const override { return "Duplicate Material"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !executed; }

    MaterialLibrary* library;
    std::int32_t source;
    std::int32_t copy_index = -1;
    bool executed = false;
};

class RenameMaterialCommand : public Command {
  public:
    RenameMaterialCommand(MaterialLibrary* library, std::int32_t index, std::string name);
    std::string label() const override { return "Rename Material"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !applied; }

    MaterialLibrary* library;
    std::int32_t index;
    std::string name;
    std::string old_name;
    bool applied = false;
};

// Deletes the last material only (no other index shifts), and only while nothing in the
// document uses it: faces of any mesh (front or back), nodes. Undo appends it again.
class DeleteMaterialCommand : public Command {
  public:
    // A null mesh means the document's model mesh.
    DeleteMaterialCommand(MaterialLibrary* library, Document* document, Mesh* mesh,
                          std::int32_t index);
    std::string label() const override { return "Delete Material"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !executed; }

    MaterialLibrary* library;
    Document* document;
    Mesh* mesh;
    std::int32_t index;
    Material saved;
    bool executed = false;
    // Set by a caller that has already found nothing using the material (the purge looks at
    // every material in one walk): the removal then skips the document-wide walk.
    bool unused = false;
};

// Kind 0 sets the albedo colour; 1 roughness, 2 metallic, 3 opacity.
class SetMaterialPbrCommand : public Command {
  public:
    SetMaterialPbrCommand(MaterialLibrary* library, std::int32_t index,
                          std::array<float, 3> albedo);
    SetMaterialPbrCommand(MaterialLibrary* library, std::int32_t index, std::int32_t kind,
                          float value);
    std::string label() const override;
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !applied; }

    MaterialLibrary* library;
    std::int32_t index;
    std::int32_t kind;
    std::array<float, 3> albedo{0.0f, 0.0f, 0.0f};
    float value = 0.0f;
    std::array<float, 3> albedo_before{0.0f, 0.0f, 0.0f};
    float value_before = 0.0f;
    bool applied = false;

  private:
    bool set(const std::array<float, 3>& colour, float factor);
};

class SetMaterialUvCommand : public Command {
  public:
    SetMaterialUvCommand(MaterialLibrary* library, std::int32_t index,
                         std::array<float, 2> tile_size, std::array<float, 2> offset,
                         float rotation, std::uint8_t pattern);
    std::string label() const override { return "Set Material UV"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !applied; }

    MaterialLibrary* library;
    std::int32_t index;
    std::array<float, 2> tile_size;
    std::array<float, 2> offset;
    float rotation;
    std::uint8_t pattern;
    std::array<float, 2> tile_size_before{1.0f, 1.0f};
    std::array<float, 2> offset_before{0.0f, 0.0f};
    float rotation_before = 0.0f;
    std::uint8_t pattern_before = 0;
    bool applied = false;
};

// Drops the albedo map of every material, keeping its colour. A no-op when none had one.
class ClearTexturesCommand : public Command {
  public:
    explicit ClearTexturesCommand(MaterialLibrary* library);
    std::string label() const override { return "ClearTexture"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return executed && cleared.empty(); }

    MaterialLibrary* library;
    std::vector<std::pair<std::int32_t, std::string>> cleared;  // (index, map path)
    bool executed = false;
};

// A mesh an undo record names: a mesh that keeps its address (the model mesh, a node's own
// mesh), or a definition's mesh by the definition's id, since the definition list moves its
// meshes when it grows or shrinks after the record was made.
struct RecordedMesh {
    Mesh* fixed = nullptr;
    std::string definition_id;
};

struct FaceMaterialChange {
    std::uint32_t mesh = 0;  // index into the command's recorded meshes
    std::uint32_t face = 0;
    std::int32_t before = 0;
};

struct NodeMaterialChange {
    SceneNode* node = nullptr;
    std::int32_t before = -1;
};

// Paints every face and node that uses material `from` with `to` across the document: the
// model mesh, then the nodes below the root in tree order with the mesh each shows (a
// definition's mesh once, however many instances show it). Ids are signed with -1 the
// default material, which faces store as 0.
class ReplaceMaterialCommand : public Command {
  public:
    ReplaceMaterialCommand(Document* document, Mesh* mesh, std::int64_t from, std::int64_t to);
    std::string label() const override { return "Replace Materials"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override {
        return executed && face_changes.empty() && node_changes.empty();
    }

    // The recorded mesh as it is now; null when its definition is gone.
    Mesh* resolve(const RecordedMesh& recorded) const;
    // Every recorded face to MATERIAL, or with BEFORE to the material it had.
    void set_face_materials(std::int32_t material, bool before);

    Document* document;
    Mesh* mesh;
    std::int64_t from;
    std::int64_t to;
    std::vector<RecordedMesh> meshes;
    std::vector<FaceMaterialChange> face_changes;
    std::vector<NodeMaterialChange> node_changes;
    bool executed = false;
};

// What collect_faces_with_material fills: the meshes visited so far (in visiting order, with
// a set for the membership test) and the command whose face changes grow.
struct MaterialCollectContext {
    std::vector<const Mesh*> visited;
    std::unordered_set<const Mesh*> visited_set;
    ReplaceMaterialCommand* command = nullptr;
};

// Records the alive faces of the mesh whose material matches the command's `from`, unless
// the mesh is null or was visited already.
void collect_faces_with_material(MaterialCollectContext& context, Mesh* mesh,
                                 RecordedMesh recorded);

}  // namespace zelkor
