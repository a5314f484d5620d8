// Scene, section plane and light commands. The add, delete and rename steps are the same
// for the three lists, so each is written once over the list and its document operations.
#include "core/commands/scene_commands.h"

namespace zelkor {

namespace {

// Valid indices run from 0 to size - 1. The sign is tested before the cast, because a negative
// value would wrap to a huge unsigned one.
template <typename List>
bool in_list(const List& list, std::int32_t index) {
    return index >= 0 && static_cast<std::size_t>(index) < list.size();
}

// First run: add the given record and keep it as the document stored it (generated name
// included). Later runs: add that stored copy (the given record while its name is empty).
template <typename Record, typename Add>
void redo_add(Document& d, std::vector<Record>& list, const Record& given, Record& added,
              std::int32_t& index, bool& executed, Add add) {
    // A refused add returns with executed still clear, so the next redo counts as a first run
    // again.
    if (!executed) {
        index = (d.*add)(given);
        if (index < 0) return;
        added = list[static_cast<std::size_t>(index)];
        executed = true;
        return;
    }
    // The index is taken afresh on each run, since undo resets it, and the stored copy is read
    // again from wherever the record landed.
    index = (d.*add)(added.name.empty() ? given : added);
    if (index >= 0) added = list[static_cast<std::size_t>(index)];
}

// The index turns to -1 only when the erase succeeds, so a second undo in a row does nothing. The
// flag stays set, which makes the next redo use the stored copy. Duplicated scenes are undone
// through here too.
template <typename Delete>
void undo_add(Document& d, std::int32_t& index, bool executed, Delete erase) {
    if (executed && index >= 0 && (d.*erase)(index)) index = -1;
}

// The first run checks the index, copies the record and then erases it; the copy has to come first
// because the erase takes the record out of the list. A refused erase leaves executed clear, and
// undo then has nothing to restore.
template <typename Record, typename Delete>
void redo_delete(Document& d, const std::vector<Record>& list, std::int32_t index, Record& saved,
                 bool& executed, Delete erase) {
    // Undo put the record back at the same index, so the index still fits and the saved copy is
    // kept as it was.
    if (executed) {
        (d.*erase)(index);
        return;
    }
    if (!in_list(list, index)) return;
    saved = list[static_cast<std::size_t>(index)];
    executed = (d.*erase)(index);
}

// Inserts straight into the list rather than through an add operation, so the record returns at
// its old position with all its fields. An index equal to the size is allowed: deleting entry 2 of
// 3 leaves 2 entries, and the insert at 2 appends.
template <typename Record>
void undo_delete(std::vector<Record>& list, std::int32_t index, const Record& saved,
                 bool executed) {
    if (!executed || static_cast<std::size_t>(index) > list.size()) return;
    list.insert(list.begin() + index, saved);
}

// The old name is read only until a rename has been accepted. Undo leaves the applied flag set, so
// later redos skip the capture and the first old name remains the one to restore.
template <typename Record, typename Rename>
void redo_rename(Document& d, const std::vector<Record>& list, std::int32_t index,
                 const std::string& name, std::string& old_name, bool& applied, Rename rename) {
    if (applied) {
        (d.*rename)(index, name);
        return;
    }
    if (!in_list(list, index)) return;
    old_name = list[static_cast<std::size_t>(index)].name;
    applied = (d.*rename)(index, name);
}

}  // namespace

// ---------------------------------------------------------------- scenes

AddSceneCommand::AddSceneCommand(Document* d, Scene s) : document(d), scene(std::move(s)) {}

// The index doubles as the scene's place in the list and as the sign that there is something for
// undo to delete.
void AddSceneCommand::redo() {
    if (document)
        redo_add(*document, document->scenes, scene, added, index, executed, &Document::add_scene);
}

void AddSceneCommand::undo() {
    if (document) undo_add(*document, index, executed, &Document::delete_scene);
}

DuplicateSceneCommand::DuplicateSceneCommand(Document* d, std::int32_t s)
    : document(d), source(s) {}

// Each redo duplicates the source again instead of replaying a stored copy, so the copy follows
// the source as it is at that moment. Once set, executed stays set; if a later run is refused, the
// negative copy index is what stops undo from deleting anything.
void DuplicateSceneCommand::redo() {
    if (!document) return;
    copy_index = document->duplicate_scene(source);
    if (!executed) executed = copy_index >= 0;
}

void DuplicateSceneCommand::undo() {
    if (document) undo_add(*document, copy_index, executed, &Document::delete_scene);
}

RenameSceneCommand::RenameSceneCommand(Document* d, std::int32_t i, std::string n)
    : document(d), index(i), name(std::move(n)) {}

void RenameSceneCommand::redo() {
    if (document)
        redo_rename(*document, document->scenes, index, name, old_name, applied,
                    &Document::rename_scene);
}

// Goes through the document's rename operation, as redo does, rather than writing the name field
// directly.
void RenameSceneCommand::undo() {
    if (document && applied) document->rename_scene(index, old_name);
}

SetSceneCommand::SetSceneCommand(Document* d, std::uint64_t i, Scene s)
    : document(d), index(i), scene(std::move(s)) {}

void SetSceneCommand::redo() {
    // The index is unsigned here, so the upper bound is the only check needed.
    if (!document || index >= document->scenes.size()) return;
    Scene& target = document->scenes[index];
    // The copy must be taken before the next line moves the name out of the target, or undo would
    // bring back a scene without its name.
    if (!executed) before = target;
    // The assignment below replaces the whole record, name included, so the current name is set
    // aside and put back afterwards. The name carried by the given scene is never used.
    std::string name = std::move(target.name);
    target = scene;
    target.name = std::move(name);
    executed = true;
}

// Restores the whole record from before the first run, name included.
void SetSceneCommand::undo() {
    if (!document || !executed || index >= document->scenes.size()) return;
    document->scenes[index] = before;
}

DeleteSceneCommand::DeleteSceneCommand(Document* d, std::int32_t i) : document(d), index(i) {}

void DeleteSceneCommand::redo() {
    if (document)
        redo_delete(*document, document->scenes, index, saved, executed, &Document::delete_scene);
}

// Scenes that moved down a place on deletion move up again as the saved one is inserted.
void DeleteSceneCommand::undo() {
    if (document) undo_delete(document->scenes, index, saved, executed);
}

// ---------------------------------------------------------------- section planes

AddSectionCommand::AddSectionCommand(Document* d, SectionPlane s)
    : document(d), section(std::move(s)) {}

void AddSectionCommand::redo() {
    if (document)
        redo_add(*document, document->sections, section, added, index, executed,
                 &Document::add_section);
}

void AddSectionCommand::undo() {
    if (document) undo_add(*document, index, executed, &Document::delete_section);
}

RenameSectionCommand::RenameSectionCommand(Document* d, std::int32_t i, std::string n)
    : document(d), index(i), name(std::move(n)) {}

void RenameSectionCommand::redo() {
    if (document)
        redo_rename(*document, document->sections, index, name, old_name, applied,
                    &Document::rename_section);
}

void RenameSectionCommand::undo() {
    if (document && applied) document->rename_section(index, old_name);
}

UpdateSectionCommand::UpdateSectionCommand(Document* d, std::int32_t i, Vec3 p, Vec3 n)
    : document(d), index(i), point(p), normal(n) {}

// The old point and normal are copied out before the update overwrites them, and only while no
// update has been accepted; later redos leave them alone.
void UpdateSectionCommand::redo() {
    if (!document) return;
    if (applied) {
        document->update_section(index, point, normal);
        return;
    }
    if (!in_list(document->sections, index)) return;
    const SectionPlane& s = document->sections[static_cast<std::size_t>(index)];
    point_before = s.point;
    normal_before = s.normal;
    applied = document->update_section(index, point, normal);
}

void UpdateSectionCommand::undo() {
    if (document && applied) document->update_section(index, point_before, normal_before);
}

SetSectionActiveCommand::SetSectionActiveCommand(Document* d, std::int32_t i, bool a)
    : document(d), index(i), active(a) {}

// Takes a snapshot of every section's flag, not just the addressed one, so undo does not depend on
// which flags the change touched. The snapshot is renewed until a run applies and is then kept.
void SetSectionActiveCommand::redo() {
    if (!document) return;
    if (!applied) {
        active_before.clear();
        for (const SectionPlane& s : document->sections) active_before.push_back(s.active ? 1 : 0);
    }
    if (index < 0) {
        // Every section cannot be active at once.
        if (active) return;
        // Any negative index lands here, and the flags are written directly without a call to the
        // document.
        for (SectionPlane& s : document->sections) s.active = false;
        applied = true;
        return;
    }
    applied = document->set_section_active(index, active);
}

void SetSectionActiveCommand::undo() {
    if (!document || !applied) return;
    // Flags are matched to sections by position, so with a different number of sections nothing is
    // restored.
    if (active_before.empty() || active_before.size() != document->sections.size()) return;
    for (std::size_t i = 0; i < active_before.size(); ++i)
        document->sections[i].active = active_before[i] != 0;
}

DeleteSectionCommand::DeleteSectionCommand(Document* d, std::int32_t i) : document(d), index(i) {}

// The first run decides whether another section must take over as active and records that in
// reactivated; later runs repeat the recorded decision without looking at the flags again.
void DeleteSectionCommand::redo() {
    if (!document) return;
    auto& sections = document->sections;
    if (executed) {
        document->delete_section(index);
        if (reactivated && !sections.empty()) {
            // All flags are cleared first, so the front section ends up as the only active one.
            for (SectionPlane& s : sections) s.active = false;
            sections.front().active = true;
        }
        return;
    }
    redo_delete(*document, sections, index, saved, executed, &Document::delete_section);
    // A takeover is considered only if the deletion succeeded, the deleted section was active and
    // some section remains. The loop below then gives up if another one is already active.
    if (!executed || !saved.active || sections.empty()) return;
    for (const SectionPlane& s : sections)
        if (s.active) return;
    sections.front().active = true;
    reactivated = true;
}

void DeleteSectionCommand::undo() {
    if (!document || !executed) return;
    // This must come before the insert. With A active and B behind it, deleting A activates B;
    // undo clears B at the front, then inserts A with its saved active flag. In the other order
    // the front would be A, and B would stay active.
    if (reactivated && !document->sections.empty()) document->sections.front().active = false;
    undo_delete(document->sections, index, saved, executed);
}

// ---------------------------------------------------------------- lights

AddLightCommand::AddLightCommand(Document* d, Light l) : document(d), light(std::move(l)) {}

void AddLightCommand::redo() {
    if (document)
        redo_add(*document, document->lights, light, added, index, executed, &Document::add_light);
}

void AddLightCommand::undo() {
    if (document) undo_add(*document, index, executed, &Document::delete_light);
}

UpdateLightCommand::UpdateLightCommand(Document* d, std::int32_t i, Light l)
    : document(d), index(i), light(std::move(l)) {}

// The whole light is copied once, before the first accepted update; later redos only apply the new
// settings again.
void UpdateLightCommand::redo() {
    if (!document) return;
    if (applied) {
        document->update_light(index, light);
        return;
    }
    if (!in_list(document->lights, index)) return;
    before = document->lights[static_cast<std::size_t>(index)];
    applied = document->update_light(index, light);
}

void UpdateLightCommand::undo() {
    if (document && applied) document->update_light(index, before);
}

SetLightEnabledCommand::SetLightEnabledCommand(Document* d, std::int32_t i, bool e)
    : document(d), index(i), enabled(e) {}

void SetLightEnabledCommand::redo() {
    if (!document) return;
    if (applied) {
        document->set_light_enabled(index, enabled);
        return;
    }
    if (!in_list(document->lights, index)) return;
    enabled_before = document->lights[static_cast<std::size_t>(index)].enabled;
    // Compared before the call, while the old state is still known: a light that is on and asked
    // to be on counts as unchanged, one asked to go off does not.
    unchanged = enabled_before == enabled;
    applied = document->set_light_enabled(index, enabled);
}

void SetLightEnabledCommand::undo() {
    if (document && applied) document->set_light_enabled(index, enabled_before);
}

DeleteLightCommand::DeleteLightCommand(Document* d, std::int32_t i) : document(d), index(i) {}

// The light is saved on the first run only; later redos erase by index alone.
void DeleteLightCommand::redo() {
    if (document)
        redo_delete(*document, document->lights, index, saved, executed, &Document::delete_light);
}

// The saved light returns at its old index, so the lights after it regain their former indices.
void DeleteLightCommand::undo() {
    if (document) undo_delete(document->lights, index, saved, executed);
}

}  // namespace zelkor
