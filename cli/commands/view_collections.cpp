// scenes, sections, lights and labels: list a collection, look an item up, or
// apply one edit (the dispatcher has refused a run asking for two). Every edit is saved
// when --out is given (before its result line); an edit of a light changes only the
// values given, and labels change through a command history local to the handler. Cost:
// one load, one pass over the list, at most one safe write.
#include <iostream>
#include <string>
#include <vector>

#include "cli/commands/command_output.h"
#include "cli/commands/document_handlers.h"
#include "cli/commands/item_ref.h"
#include "cli/commands/model_files.h"
#include "cli/model_io.h"
#include "core/commands/history.h"
#include "core/commands/label_commands.h"
#include "core/document/console_services.h"

namespace zelkor {
namespace {

// Prints the line exactly as given, so each caller supplies the newline. The fixed result 1 lets a
// handler report and leave in one return statement.
int fail(const char* line) {
    std::cerr << line;
    return 1;
}

}  // namespace

// The edits are tried in a fixed order: add, rename, delete, duplicate, update-from. With none of
// them, a name asks for a lookup and no name lists the scenes. Each edit changes the document in
// memory, saves, then prints, so a failed save returns 1 without the result line.
int cmd_scenes(const std::filesystem::path& in, const std::filesystem::path& out,
    const std::string& name, bool index_given,
               std::int32_t index, bool add, const std::string& rename, bool delete_entry,
               bool duplicate, bool update_from_given, std::int64_t update_from) {
    Document doc;
    MaterialLibrary materials;
    Mesh mesh;
    // Materials and mesh are loaded even though only scenes change, because save_edit needs them
    // beside the document to write the model.
    if (!load_model_unlinked(in, doc, materials, mesh)) return 1;
    // Hands the name lookup to resolve_item, which is shared by scenes, sections and lights. It
    // captures the document by reference, so it searches the current list.
    const auto find = [&](const std::string& n) { return doc.find_scene(n); };
    int at = -1;
    if (add) {
        // Only the name is set; every other field keeps the default of a fresh Scene.
        Scene scene;
        scene.name = name;
        at = doc.add_scene(scene);
        if (at < 0) return fail("add_scene failed\n");
        if (!save_edit(out, doc, materials, mesh)) return 1;
        // The name is read back from the document, so the line shows what was stored and not what
        // was asked for.
        std::cout << "added=1 scene_index=" << at << " name=" << doc.scenes[at].name << "\n";
        return 0;
    }
    // An empty new name counts as no rename at all, so the run falls through to the branches
    // below.
    if (!rename.empty()) {
        if (!resolve_item(name, index_given, index, "--rename", find, at)) return 1;
        if (!doc.rename_scene(at, rename)) return fail("rename_scene failed\n");
        if (!save_edit(out, doc, materials, mesh)) return 1;
        std::cout << "renamed=1 name=" << rename << "\n";
        return 0;
    }
    if (delete_entry) {
        if (!resolve_item(name, index_given, index, "--delete", find, at)) return 1;
        if (!doc.delete_scene(at)) return fail("delete_scene failed\n");
        if (!save_edit(out, doc, materials, mesh)) return 1;
        std::cout << "deleted=1\n";
        return 0;
    }
    if (duplicate) {
        if (!resolve_item(name, index_given, index, "--duplicate", find, at)) return 1;
        // Here the returned index belongs to the new scene, while at still names the one copied;
        // the result line reports the new one.
        const int copy = doc.duplicate_scene(at);
        if (copy < 0) return fail("duplicate_scene failed\n");
        if (!save_edit(out, doc, materials, mesh)) return 1;
        std::cout << "duplicated=1 scene_index=" << copy << " name=" << doc.scenes[copy].name
                  << "\n";
        return 0;
    }
    if (!update_from_given) {
        // A lookup prints whatever find_scene returns and exits with 0, so a script must judge the
        // printed index and not the exit code. An --index given without an edit has no effect on
        // the lookup or the listing.
        if (!name.empty()) {
            std::cout << "scene_index=" << doc.find_scene(name) << "\n";
            return 0;
        }
        std::cout << "scenes=" << doc.scene_count() << "\n";
        for (std::size_t i = 0; i < doc.scenes.size(); ++i) {
            const Scene& s = doc.scenes[i];
            std::cout << i << "  " << s.name << "  eye=(" << xyz_text(s.eye) << ")  target=("
                      << xyz_text(s.target) << ")  up=(" << xyz_text(s.up)
                      << ")  fov=" << format_g(s.fov);
            // The photo field appears only for scenes that have one, so the number of fields in a
            // row can vary.
            if (!s.photo.empty()) std::cout << "  photo=" << s.photo;
            std::cout << "\n";
        }
        return 0;
    }
    // Two scenes are involved: at is the one to change, found by name or index, and update_from is
    // the index of the one whose camera is read.
    if (!resolve_item(name, index_given, index, "--update-from", find, at)) return 1;
    // The source must lie in 0..size-1 before it is used as an index below. With 3 scenes, 2
    // passes, while 3 and -1 are refused.
    if (update_from < 0 || static_cast<std::uint64_t>(update_from) >= doc.scenes.size()) {
        return fail("update_scene failed\n");
    }
    // A copy and not a reference, so the values read stay fixed while the document is written,
    // even when source and target are the same scene. Only eye, target, up and fov are handed on;
    // the source's name and photo are not.
    const Scene source = doc.scenes[update_from];
    if (!update_scene_camera(doc, at, source.eye, source.target, source.up, source.fov)) {
        return fail("update_scene failed\n");
    }
    if (!save_edit(out, doc, materials, mesh)) return 1;
    std::cout << "updated=1 name=" << doc.scenes[at].name << "\n";
    return 0;
}

// Follows the same order as cmd_scenes, with the active switch tried between add and rename and
// with no duplicate.
int cmd_sections(const std::filesystem::path& in, const std::filesystem::path& out,
    const std::string& name, bool index_given,
                 std::int32_t index, bool add, bool active_given, bool active,
                 const std::string& rename, bool delete_entry, bool update_from_given,
                 std::int64_t update_from) {
    Document doc;
    MaterialLibrary materials;
    Mesh mesh;
    if (!load_model_unlinked(in, doc, materials, mesh)) return 1;
    const auto find = [&](const std::string& n) { return doc.find_section(n); };
    int at = -1;
    if (add) {
        SectionPlane plane;
        plane.name = name;
        at = doc.add_section(plane);
        if (at < 0) return fail("add_section failed\n");
        if (!save_edit(out, doc, materials, mesh)) return 1;
        std::cout << "added=1 section_index=" << at << " name=" << doc.sections[at].name << "\n";
        return 0;
    }
    // Two flags are needed because false is a real request: active_given says the switch was
    // typed, active says which way. Testing active alone would make it impossible to turn a
    // section off.
    if (active_given) {
        if (!resolve_item(name, index_given, index, "--active", find, at)) return 1;
        if (!doc.set_section_active(at, active)) return fail("set_section_active failed\n");
        if (!save_edit(out, doc, materials, mesh)) return 1;
        std::cout << "active=" << (active ? 1 : 0) << "\n";
        return 0;
    }
    if (!rename.empty()) {
        if (!resolve_item(name, index_given, index, "--rename", find, at)) return 1;
        if (!doc.rename_section(at, rename)) return fail("rename_section failed\n");
        if (!save_edit(out, doc, materials, mesh)) return 1;
        std::cout << "renamed=1 name=" << rename << "\n";
        return 0;
    }
    if (delete_entry) {
        if (!resolve_item(name, index_given, index, "--delete", find, at)) return 1;
        if (!doc.delete_section(at)) return fail("delete_section failed\n");
        if (!save_edit(out, doc, materials, mesh)) return 1;
        std::cout << "deleted=1\n";
        return 0;
    }
    if (!update_from_given) {
        if (!name.empty()) {
            std::cout << "section_index=" << doc.find_section(name) << "\n";
            return 0;
        }
        std::cout << "sections=" << doc.section_count() << "\n";
        for (std::size_t i = 0; i < doc.sections.size(); ++i) {
            const SectionPlane& s = doc.sections[i];
            std::cout << i << "  " << s.name << "  point=(" << xyz_text(s.point) << ")  normal=("
                      << xyz_text(s.normal) << ")  active=" << (s.active ? 1 : 0) << "\n";
        }
        return 0;
    }
    if (!resolve_item(name, index_given, index, "--update-from", find, at)) return 1;
    // The same range rule as for scenes: the source index is checked before sections is read with
    // it.
    if (update_from < 0 || static_cast<std::uint64_t>(update_from) >= doc.sections.size()) {
        return fail("update_section failed\n");
    }
    // Copied for the same reason as the source scene. Only the point and normal are passed on; the
    // source's name and active state are not.
    const SectionPlane source = doc.sections[update_from];
    if (!doc.update_section(at, source.point, source.normal)) {
        return fail("update_section failed\n");
    }
    if (!save_edit(out, doc, materials, mesh)) return 1;
    std::cout << "updated=1 name=" << doc.sections[at].name << "\n";
    return 0;
}

// The light argument carries the typed values and given tells which of them were really typed,
// since a value alone cannot show that. The order is add, enabled alone, value edit, delete, then
// lookup or listing.
int cmd_lights(const std::filesystem::path& in, const std::filesystem::path& out,
               const std::string& name, bool index_given, std::int32_t index, bool add,
               const Light& light, const LightValuesGiven& given, bool enabled_given, bool enabled,
               bool delete_entry) {
    Document doc;
    MaterialLibrary materials;
    Mesh mesh;
    if (!load_model_or_default(in, doc, materials, mesh)) return 1;
    const auto find = [&](const std::string& n) { return find_light(doc, n); };
    // Captures by reference and so writes the document as it stands at the moment of the call; it
    // has to be called after the edit.
    const auto save = [&]() { return save_edit(out, doc, materials, mesh); };
    int at = -1;
    if (add) {
        // An added light takes every value of the light argument, typed or not; the given flags
        // matter only when an existing light is edited. The name comes from its own argument.
        Light added = light;
        added.name = name;
        // A new light is on unless it was explicitly turned off: no --enabled gives true, enabled
        // true gives true, enabled false gives false.
        added.enabled = !enabled_given || enabled;
        at = doc.add_light(added);
        if (at < 0) return fail("add_light failed\n");
        if (!save()) return 1;
        std::cout << "added=1 light_index=" << at << " name=" << doc.lights[at].name << "\n";
        return 0;
    }
    // Handles --enabled only when it stands alone. Together with other values it falls through to
    // the next branch, which applies them all in one update and one save.
    if (enabled_given && !given.any()) {
        if (!resolve_item(name, index_given, index, "--enabled", find, at)) return 1;
        if (!doc.set_light_enabled(at, enabled)) return fail("set_light_enabled failed\n");
        if (!save()) return 1;
        std::cout << "enabled=" << (enabled ? 1 : 0) << "\n";
        return 0;
    }
    if (given.any()) {
        // Only the values given change; the light keeps every other one.
        if (!resolve_item(name, index_given, index, given.first_flag.c_str(), find, at)) return 1;
        // This branch reads lights[at] itself before the document is asked to change anything, so
        // the index has to be checked here. With 2 lights, 1 passes and 2 is refused.
        if (at < 0 || static_cast<std::size_t>(at) >= doc.lights.size()) {
            return fail("update_light failed\n");
        }
        // Changes are gathered in a copy that starts with the light's current values, and nothing
        // is handed to the document until update_light is called with the finished light.
        Light edited = doc.lights[at];
        if (given.kind) edited.kind = light.kind;
        if (given.position) edited.position = light.position;
        if (given.direction) edited.direction = light.direction;
        if (given.up) edited.up = light.up;
        if (given.size) edited.size = light.size;
        if (given.colour) edited.colour = light.colour;
        if (given.intensity) edited.intensity = light.intensity;
        // One flag stands for both cone values, so they are replaced as a pair; the inner one
        // cannot be changed here while keeping the old outer one.
        if (given.cone) {
            edited.cone_inner = light.cone_inner;
            edited.cone_outer = light.cone_outer;
        }
        // Without --enabled the copy keeps the light's present state, so editing a value does not
        // turn on a light that was off.
        if (enabled_given) edited.enabled = enabled;
        if (!doc.update_light(at, edited)) return fail("update_light failed\n");
        if (!save()) return 1;
        // Read again after the update, so the line shows the light as the document now holds it,
        // including the values that were not typed.
        const Light& l = doc.lights[at];
        std::cout << "edited=1 light_index=" << at << " kind=" << light_kind_name(l.kind)
                  << " pos=(" << xyz_text(l.position) << ") dir=(" << xyz_text(l.direction)
                  << ") up=(" << xyz_text(l.up) << ") size=" << format_g(l.size[0]) << "x"
                  << format_g(l.size[1]) << " colour=(" << format_g(l.colour[0]) << ","
                  << format_g(l.colour[1]) << "," << format_g(l.colour[2])
                  << ") intensity=" << format_g(l.intensity) << " cone=" << format_g(l.cone_inner)
                  << "," << format_g(l.cone_outer) << " enabled=" << (l.enabled ? 1 : 0)
                  << " name=" << l.name << "\n";
        return 0;
    }
    if (delete_entry) {
        if (!resolve_item(name, index_given, index, "--delete", find, at)) return 1;
        if (!doc.delete_light(at)) return fail("delete_light failed\n");
        if (!save()) return 1;
        std::cout << "deleted=1\n";
        return 0;
    }
    // As with scenes, the result of the lookup is printed as it is and the exit code is 0.
    if (!name.empty()) {
        std::cout << "light_index=" << find_light(doc, name) << "\n";
        return 0;
    }
    std::cout << "lights=" << doc.lights.size() << "\n";
    for (std::size_t i = 0; i < doc.lights.size(); ++i) {
        const Light& l = doc.lights[i];
        // The listing leaves out up and the cone values, which only the result line of an edit
        // shows.
        std::cout << i << "  " << l.name << "  kind=" << light_kind_name(l.kind) << "  pos=("
                  << xyz_text(l.position) << ")  dir=(" << xyz_text(l.direction)
                  << ")  size=" << format_g(l.size[0]) << "x" << format_g(l.size[1])
                  << "  colour=(" << format_g(l.colour[0]) << "," << format_g(l.colour[1]) << ","
                  << format_g(l.colour[2]) << ")  intensity=" << format_g(l.intensity)
                  << "  enabled=" << (l.enabled ? 1 : 0) << "\n";
    }
    return 0;
}

// Labels can be added, deleted or listed. The label argument is used only by add, and index only
// by delete.
int cmd_labels(const std::filesystem::path& in, const std::filesystem::path& out, bool add,
               bool delete_entry, bool index_given, std::int32_t index, const TextLabel& label,
               const std::string& value_flag) {
    // Checked before the load, so a wrong call costs no file read. It also stops a label value
    // typed with --delete or with a plain listing, where it would otherwise be silently ignored.
    if (!add && !value_flag.empty()) {
        std::cerr << value_flag
                  << " is a value of the label --add adds: labels changes no "
                     "existing label\n";
        return 1;
    }
    Document doc;
    MaterialLibrary materials;
    Mesh mesh;
    if (!load_model_or_default(in, doc, materials, mesh)) return 1;
    const auto save = [&]() { return save_edit(out, doc, materials, mesh); };
    // Declared after doc and therefore destroyed before it, which matters because the commands
    // given to it hold a pointer to doc. It ends with the handler, so no undo carries over to a
    // later run.
    CommandHistory history;
    if (add) {
        if (label.text.empty()) return fail("labels --add requires --label-text\n");
        auto command = std::make_unique<AddLabelCommand>(&doc, label);
        // The plain pointer must be taken before the move, which leaves command empty. Reading it
        // after execute relies on the history keeping the command alive.
        AddLabelCommand* added = command.get();
        history.execute(std::move(command));
        // The outcome is read from the command's own flag; nothing is saved unless the label was
        // really added.
        if (!added->added) return fail("add_label failed\n");
        if (!save()) return 1;
        std::cout << "added=1 label_index=" << added->index << " text=" << label.text << "\n";
        return 0;
    }
    if (delete_entry) {
        // Labels are picked by index alone, since this handler takes no name to look one up by.
        // Without this test a run lacking --index would delete by whatever value index happens to
        // hold.
        if (!index_given) return fail("labels --delete requires --index\n");
        // The index is passed on unchecked, and the command's deleted flag tells whether a label
        // was removed. As with add, the pointer is taken before ownership moves to the history.
        auto command = std::make_unique<DeleteLabelCommand>(&doc, index);
        DeleteLabelCommand* deleted = command.get();
        history.execute(std::move(command));
        if (!deleted->deleted) return fail("delete_label failed (index out of range?)\n");
        if (!save()) return 1;
        // Counted after the deletion, so removing one of 3 labels prints labels=2.
        std::cout << "deleted=1 labels=" << label_count(doc) << "\n";
        return 0;
    }
    // Names are gathered in the order of doc.tags, so a label's tag_index refers to the same
    // position in both lists. Building the list once keeps the loop below from repeating that work
    // for each label.
    std::vector<std::string> tag_names;
    tag_names.reserve(doc.tags.size());
    for (const Tag& t : doc.tags) tag_names.push_back(t.name);
    std::cout << "Labels: " << label_count(doc) << "\n";
    for (std::size_t i = 0; i < doc.labels.size(); ++i) {
        const TextLabel& l = doc.labels[i];
        std::cout << "  [" << i << "] at (" << xyz_text(l.position) << ") h=" << format_g(l.height)
                  << " tag=" << label_tag_text(l.tag_index, tag_names) << " \"" << l.text
                  << "\"\n";
    }
    return 0;
}

}  // namespace zelkor
