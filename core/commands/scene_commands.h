// Undoable edits of the document's scenes, section planes and lights. Add commands keep the
// name the document generated on their first run for every later redo; delete commands put
// the whole saved record back at its index; a deletion never leaves the document without
// an active section when it had one. Refusals change nothing and leave the flags clear.
// Cost: linear in the list edited.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/commands/command.h"
#include "core/document/document.h"

namespace zelkor {

// ---------------------------------------------------------------- scenes

class AddSceneCommand : public Command {
  public:
    AddSceneCommand(Document* document, Scene scene);
    std::string label() const override { return "Add Scene"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !executed; }

    Document* document;
    Scene scene;
    Scene added;  // as the document held it after the first run
    std::int32_t index = -1;
    bool executed = false;
};

class DuplicateSceneCommand : public Command {
  public:
    DuplicateSceneCommand(Document* document, std::int32_t source);
    std::string label() const override { return "Duplicate Scene"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !executed; }

    Document* document;
    std::int32_t source;
    std::int32_t copy_index = -1;
    bool executed = false;
};

class RenameSceneCommand : public Command {
  public:
    RenameSceneCommand(Document* document, std::int32_t index, std::string name);
    std::string label() const override { return "Rename Scene"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !applied; }

    Document* document;
    std::int32_t index;
    std::string name;
    std::string old_name;
    bool applied = false;
};

// Overwrites a scene with a new view, keeping the scene's name.
class SetSceneCommand : public Command {
  public:
    SetSceneCommand(Document* document, std::uint64_t index, Scene scene);
    std::string label() const override { return "Update Scene"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !executed; }

    Document* document;
    std::uint64_t index;
    Scene scene;
    Scene before;
    bool executed = false;
};

class DeleteSceneCommand : public Command {
  public:
    DeleteSceneCommand(Document* document, std::int32_t index);
    std::string label() const override { return "Delete Scene"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !executed; }

    Document* document;
    std::int32_t index;
    Scene saved;
    bool executed = false;
};

// ---------------------------------------------------------------- section planes

class AddSectionCommand : public Command {
  public:
    AddSectionCommand(Document* document, SectionPlane section);
    std::string label() const override { return "Add Section"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !executed; }

    Document* document;
    SectionPlane section;
    SectionPlane added;
    std::int32_t index = -1;
    bool executed = false;
};

class RenameSectionCommand : public Command {
  public:
    RenameSectionCommand(Document* document, std::int32_t index, std::string name);
    std::string label() const override { return "Rename Section"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !applied; }

    Document* document;
    std::int32_t index;
    std::string name;
    std::string old_name;
    bool applied = false;
};

class UpdateSectionCommand : public Command {
  public:
    UpdateSectionCommand(Document* document, std::int32_t index, Vec3 point, Vec3 normal);
    std::string label() const override { return "Update Section"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !applied; }

    Document* document;
    std::int32_t index;
    Vec3 point;
    Vec3 normal;
    Vec3 point_before;
    Vec3 normal_before;
    bool applied = false;
};

// Activates or deactivates one section; index -1 deactivates every section (asking to
// activate every section changes nothing).
class SetSectionActiveCommand : public Command {
  public:
    SetSectionActiveCommand(Document* document, std::int32_t index, bool active);
    std::string label() const override { return "Set Section Active"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !applied; }

    Document* document;
    std::int32_t index;
    bool active;
    std::vector<std::uint8_t> active_before;
    bool applied = false;
};

// Deleting the active section activates the first remaining one.
class DeleteSectionCommand : public Command {
  public:
    DeleteSectionCommand(Document* document, std::int32_t index);
    std::string label() const override { return "Delete Section"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !executed; }

    Document* document;
    std::int32_t index;
    SectionPlane saved;
    bool reactivated = false;
    bool executed = false;
};

// ---------------------------------------------------------------- lights

class AddLightCommand : public Command {
  public:
    AddLightCommand(Document* document, Light light);
    std::string label() const override { return "Add Light"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !executed; }

    Document* document;
    Light light;
    Light added;
    std::int32_t index = -1;
    bool executed = false;
};

// Changes every setting of a light but its name.
class UpdateLightCommand : public Command {
  public:
    UpdateLightCommand(Document* document, std::int32_t index, Light light);
    std::string label() const override { return "Update Light"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !applied; }

    Document* document;
    std::int32_t index;
    Light light;
    Light before;
    bool applied = false;
};

// A no-op when the light already had the requested state.
class SetLightEnabledCommand : public Command {
  public:
    SetLightEnabledCommand(Document* document, std::int32_t index, bool enabled);
    std::string label() const override { return "Set Light Enabled"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return unchanged; }

    Document* document;
    std::int32_t index;
    bool enabled;
    bool enabled_before = true;
    bool unchanged = false;
    bool applied = false;
};

class DeleteLightCommand : public Command {
  public:
    DeleteLightCommand(Document* document, std::int32_t index);
    std::string label() const override { return "Delete Light"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !executed; }

    Document* document;
    std::int32_t index;
    Light saved;
    bool executed = false;
};

}  // namespace zelkor
