// Undoable edits of the annotations a mesh keeps beside its geometry: construction guides,
// dimensions and text notes. Guides and dimensions are taken out of their lists and put
// back by position (clamped to the list's end); a text note is never removed, only marked
// dead and alive again, and appended again when an earlier edit's undo put back a list
// from before it. Cost: linear in the list edited.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/commands/command.h"
#include "core/mesh/dimension.h"
#include "core/mesh/records.h"

namespace zelkor {

class Mesh;

class AddGuideCommand : public Command {
  public:
    AddGuideCommand(Mesh* mesh, Vec3 a, Vec3 b, std::uint8_t kind);
    std::string label() const override { return "Tape"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !executed; }

    Mesh* mesh;
    Vec3 a;
    Vec3 b;
    std::uint8_t kind;
    Guide guide;  // as the mesh held it after the first run
    std::uint64_t index = 0;
    bool executed = false;
};

class EraseGuideCommand : public Command {
  public:
    EraseGuideCommand(Mesh* mesh, std::uint64_t index);
    std::string label() const override { return "Erase Guide"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !erased; }

    Mesh* mesh;
    std::uint64_t index;
    Guide saved;
    bool erased = false;
};

class ClearGuidesCommand : public Command {
  public:
    explicit ClearGuidesCommand(Mesh* mesh);
    std::string label() const override { return "Clear Guides"; }
    void redo() override;
    void undo() override;
    // No guide to clear changed nothing.
    bool is_noop() const override { return !done || saved.empty(); }

    Mesh* mesh;
    std::vector<Guide> saved;
    bool done = false;
};

class AddDimensionCommand : public Command {
  public:
    AddDimensionCommand(Mesh* mesh, Dimension dimension);
    std::string label() const override { return "Measure"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !executed; }

    Mesh* mesh;
    Dimension dimension;
    std::uint64_t index = 0;
    bool executed = false;
};

class ClearDimensionsCommand : public Command {
  public:
    explicit ClearDimensionsCommand(Mesh* mesh);
    std::string label() const override { return "Clear Dimensions"; }
    void redo() override;
    void undo() override;
    // No dimension to clear changed nothing.
    bool is_noop() const override { return !done || saved.empty(); }

    Mesh* mesh;
    std::vector<Dimension> saved;
    bool done = false;
};

// The Text tool sets the screen placement after construction for a note pinned to the
// screen (fractions of the viewport).
class AddTextNoteCommand : public Command {
  public:
    AddTextNoteCommand(Mesh* mesh, Vec3 anchor, Vec3 position, std::string text);
    std::string label() const override { return "Text"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !executed; }

    Mesh* mesh;
    Vec3 anchor;
    Vec3 position;
    std::string text;
    bool screen_text = false;
    float screen_x = 0.0f;
    float screen_y = 0.0f;
    std::uint64_t index = 0;
    bool executed = false;
};

}  // namespace zelkor
