// Undoable edits of per-face attributes of one mesh (material, layer, visibility, extras and
// corner texture coordinates) and of the mesh's layer visibility bits; topology is never
// touched. A redo with its done flag clear records the faces it changes (ascending ids, alive
// faces only; given lists keep their order) and a redo with the flag set replays that record.
// Cost: one pass over the faces or the given list.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/commands/command.h"
#include "core/mesh/records.h"

namespace zelkor {

class Mesh;
class MaterialLibrary;

class PaintFaceCommand : public Command {
  public:
    PaintFaceCommand(Mesh* mesh, std::uint32_t face, std::int32_t material);
    std::string label() const override { return "Paint"; }
    void redo() override;
    void undo() override;
    // A face that already had the material changed nothing.
    bool is_noop() const override;

    Mesh* mesh;
    std::uint32_t face;
    std::int32_t material;
    std::int32_t material_before = 0;
    bool done = false;
};

// Keeps only the listed faces that are in range and alive on a recording run.
class PaintFacesCommand : public Command {
  public:
    PaintFacesCommand(Mesh* mesh, std::vector<std::uint32_t> faces, std::int32_t material);
    std::string label() const override { return "Paint Faces"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override;

    Mesh* mesh;
    std::vector<std::uint32_t> faces;
    std::int32_t material;
    std::vector<std::int32_t> materials_before;
    bool done = false;
};

// A negative layer changes nothing.
class SetFacesLayerCommand : public Command {
  public:
    SetFacesLayerCommand(Mesh* mesh, std::vector<std::uint32_t> faces, std::int32_t layer);
    std::string label() const override { return "Assign Layer"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override;

    Mesh* mesh;
    std::vector<std::uint32_t> faces;
    std::int32_t layer;
    std::vector<std::pair<std::uint32_t, std::int32_t>> layers_before;
    bool done = false;
};

// Moves every face whose layer (or material) id equals `from` to `to`; equal ids change
// nothing, and so do negative layers.
class ReplaceFaceIdCommand : public Command {
  public:
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !done || faces_moved.empty(); }

    Mesh* mesh;
    std::int32_t from;
    std::int32_t to;
    std::vector<std::uint32_t> faces_moved;
    bool done = false;

  protected:
    ReplaceFaceIdCommand(Mesh* mesh, std::int32_t from, std::int32_t to, bool layers);

  private:
    void write(std::uint32_t face, std::int32_t id);
    bool layers_;
};

class ReplaceLayerIdCommand : public ReplaceFaceIdCommand {
  public:
    ReplaceLayerIdCommand(Mesh* mesh, std::int32_t from, std::int32_t to)
        : ReplaceFaceIdCommand(mesh, from, to, true) {}
    std::string label() const override { return "Reassign Layer"; }
};

class ReplaceMaterialIdCommand : public ReplaceFaceIdCommand {
  public:
    ReplaceMaterialIdCommand(Mesh* mesh, std::int32_t from, std::int32_t to)
        : ReplaceFaceIdCommand(mesh, from, to, false) {}
    std::string label() const override { return "Reassign Material"; }
};

// Paints every face of a layer.
class SetLayerMaterialCommand : public Command {
  public:
    SetLayerMaterialCommand(Mesh* mesh, std::int32_t layer, std::int32_t material);
    std::string label() const override { return "Paint Layer"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override;

    Mesh* mesh;
    std::int32_t layer;
    std::int32_t material;
    std::vector<std::pair<std::uint32_t, std::int32_t>> materials_before;
    bool done = false;
};

// Moves every face of a material to a layer; a negative layer changes nothing.
class SetMaterialLayerCommand : public Command {
  public:
    SetMaterialLayerCommand(Mesh* mesh, std::int32_t material, std::int32_t layer);
    std::string label() const override { return "Assign Material Layer"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override;

    Mesh* mesh;
    std::int32_t material;
    std::int32_t layer;
    std::vector<std::pair<std::uint32_t, std::int32_t>> layers_before;
    bool done = false;
};

// Shows or hides the faces whose layer (or material) equals the key; only faces whose flag
// really changes are recorded.
class SetFacesVisibleByKeyCommand : public Command {
  public:
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !done || faces_changed.empty(); }

    Mesh* mesh;
    std::int32_t key;
    bool visible;
    std::vector<std::uint32_t> faces_changed;
    bool done = false;

  protected:
    SetFacesVisibleByKeyCommand(Mesh* mesh, std::int32_t key, bool visible, bool by_layer);

  private:
    bool by_layer_;
};

class SetFacesVisibleByLayerCommand : public SetFacesVisibleByKeyCommand {
  public:
    SetFacesVisibleByLayerCommand(Mesh* mesh, std::int32_t layer, bool visible)
        : SetFacesVisibleByKeyCommand(mesh, layer, visible, true) {}
    std::string label() const override { return visible ? "Show by Layer" : "Hide by Layer"; }
};

class SetFacesVisibleByMaterialCommand : public SetFacesVisibleByKeyCommand {
  public:
    SetFacesVisibleByMaterialCommand(Mesh* mesh, std::int32_t material, bool visible)
        : SetFacesVisibleByKeyCommand(mesh, material, visible, false) {}
    std::string label() const override {
        return visible ? "Show by Material" : "Hide by Material";
    }
};

// The fields of face extras to write; a field is written only when its apply flag is set.
struct FaceExtrasEdit {
    std::int32_t back_material = -1;
    bool apply_back_material = false;
    std::uint8_t casts_shadows = 1;
    bool apply_casts = false;
    std::uint8_t receives_shadows = 1;
    bool apply_receives = false;
};

// Entity Info's face fields. A no-op when no field of any face really changed.
class SetFaceExtrasCommand : public Command {
  public:
    SetFaceExtrasCommand(Mesh* mesh, std::vector<std::uint32_t> faces, FaceExtrasEdit edit);
    std::string label() const override { return "Entity Info"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !changed; }

    Mesh* mesh;
    std::vector<std::uint32_t> faces;
    FaceExtrasEdit edit;
    std::vector<FaceExtras> extras_before;  // one per listed face; the default when out of range
    bool done = false;
    bool changed = false;
};

// Shows or hides one mesh layer, or every layer up to the highest face layer for -1.
class SetLayerVisibleCommand : public Command {
  public:
    SetLayerVisibleCommand(Mesh* mesh, std::int32_t layer, bool visible);
    std::string label() const override;
    void redo() override;
    void undo() override;
    bool is_noop() const override;

    Mesh* mesh;
    std::int32_t layer;
    bool visible;
    std::vector<std::uint8_t> visible_before;  // layers 0 up to the highest touched
    bool done = false;
};

// A corner's texture coordinates before a bake.
struct CornerUvBefore {
    std::int32_t half_edge = -1;
    float u = 0.0f;
    float v = 0.0f;
    bool valid = false;
};

// Writes the projected texture coordinates of each face's material into its corners, so the
// texture stays on the faces when they move. Every redo computes afresh.
class BakeProjectedUvCommand : public Command {
  public:
    // An empty face list means every alive face.
    BakeProjectedUvCommand(Mesh* mesh, const MaterialLibrary* library,
                           std::vector<std::uint32_t> faces);
    std::string label() const override { return "Bake Projected UV"; }
    void redo() override;
    void undo() override;
    // No corner given a new value changed nothing.
    bool is_noop() const override;

    Mesh* mesh;
    const MaterialLibrary* library;
    std::vector<std::uint32_t> faces;
    std::vector<CornerUvBefore> corners_before;
    std::uint32_t corners_written = 0;
    std::uint32_t faces_baked = 0;
};

}  // namespace zelkor
