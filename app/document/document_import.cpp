// Import, exchange files opened as models, and COLLADA / SKP documents in the window.
#include "app/document/document_import.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <filesystem>
#include <iterator>
#include <memory>

#include "app/app_state.h"
#include "app/services/shell_state.h"
#include "app/document/autosave.h"
#include "app/document/document_files.h"
#include "app/view/view_camera.h"
#include "app/services/perf_trace.h"
#include "app/document/run_command.h"
#include "core/commands/annotation_commands.h"
#include "core/commands/curve_commands.h"
#include "core/commands/edge_flag_commands.h"
#include "core/commands/import_document.h"
#include "core/commands/node_properties.h"
#include "core/commands/repair_commands.h"
#include "core/commands/tree_edits.h"
#include "core/foundation/utf8.h"
#include "exchange/dae_import.h"
#include "exchange/image_files.h"
#include "exchange/import_into_mesh.h"
#include "exchange/skp_import.h"
#include "tools/inference.h"

namespace zelkor {

namespace {

// Handed to JoinFacesCommand as its threshold, and used only for files that
// joins_coplanar_after_import picks.
constexpr float kJoinThreshold = 0.999f;

double seconds_since(double start_ms) { return (perf_clock_ms() - start_ms) / 1000.0; }

// The file name without its last extension ("." in the first place is no extension).
std::string name_without_extension(const std::string& name) {
    // Only the last dot counts: "house.v2.obj" gives "house.v2", while ".obj" has its dot at index
    // 0 and comes back whole.
    const std::size_t dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string file_name_of(const std::string& path) {
    // Either slash ends a folder, so "C:\plans/house.dxf" gives "house.dxf". A path that ends in a
    // slash gives an empty name, which import_group_name replaces with a fallback.
    const std::size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// An opened exchange file has no path of its own: Save As proposes its name and folder.
void set_suggested_name(const std::string& path) {
    // For "/work/house.obj" the proposal is the name "house" in the folder "/work"; a bare
    // "house.obj" leaves the folder empty. document_path is not touched here, so
    // adopt_as_exchange_model clears it separately.
    AppState& s = app();
    const std::size_t cut = path.find_last_of("\\/");
    s.untitled_name = name_without_extension(file_name_of(path));
    s.untitled_dir = cut == std::string::npos ? std::string() : path.substr(0, cut);
}


// Run after the geometry of the document has changed, so that the inference index is built again
// from the active mesh and the scene is marked for redrawing. The import roads call it last, once
// their commands have run.
void rebuild_inference() {
    AppState& s = app();
    rebuild_inference_with_index(s.inference, active_mesh(s));
    s.scene_dirty = true;
}

// The reason in a failure box: the summary without its leading blanks and dots.
std::string failure_reason(const std::string& summary) {
    // A summary such as " · Bad header" becomes "Bad header". The middle dot takes two bytes in
    // UTF-8, hence the step of 2. At the end of the string compare() sees an empty piece, which
    // differs from the dot, so the loop ends there, and a summary of nothing but blanks and dots
    // falls through to the general sentence.
    std::size_t i = 0;
    for (;;) {
        if (i < summary.size() && summary[i] == ' ')
            ++i;
        else if (summary.compare(i, 2, "·") == 0)
            i += 2;
        else
            break;
    }
    const std::string reason = summary.substr(i);
    return reason.empty() ? "The file could not be read." : reason;
}

// Shared by the open and the import road. Both read into objects of their own before they touch
// the document, which is what makes the closing sentence true. The reader's own error is
// preferred, with a general sentence when it gave none.
std::string collada_open_failure_text(const std::string& path, const DaeImportReport& report) {
    return "Zelkor could not read\n" + path + "\n\n" +
           (report.error.empty() ? std::string("The file could not be read.") : report.error) +
           "\n\nThe model on screen has not been changed.";
}

std::string collada_import_summary(const DaeImportReport& r, double seconds) {
    char buf[400];
    std::snprintf(buf, sizeof buf,
                  "COLLADA: %zu component(s), %zu instance(s), %zu group(s), %zu face(s) (%zu drawn), "
                  "%zu material(s), %zu scene(s) in %.1f s",
                  static_cast<std::size_t>(r.definitions), static_cast<std::size_t>(r.instances),
                  static_cast<std::size_t>(r.groups), static_cast<std::size_t>(r.faces_stored),
                  static_cast<std::size_t>(r.faces_placed), static_cast<std::size_t>(r.materials),
                  static_cast<std::size_t>(r.scenes), seconds);
    std::string text = buf;
    // One nonzero count is enough to add the whole tail, so a file that lost 2 textures also
    // reports 0 polygons and 0 holes. buf can be filled again because text already holds its own
    // copy.
    if (r.polygons_refused != 0 || r.textures_missing != 0 || r.holes_dropped != 0) {
        std::snprintf(buf, sizeof buf, " · left out: %zu polygon(s), %zu texture(s), %zu hole(s)",
                      static_cast<std::size_t>(r.polygons_refused), static_cast<std::size_t>(r.textures_missing),
                      static_cast<std::size_t>(r.holes_dropped));
        text += buf;
    }
    return text;
}

std::string skp_open_failure_text(const std::string& path, const io::SkpImportReport& report) {
    return "Zelkor không mở được tệp\n" + path + "\n\n" +
           (report.error.empty() ? std::string("Không đọc được tệp.") : report.error) +
           "\n\nMô hình đang mở không bị thay đổi.";
}

std::string skp_import_summary(const io::SkpImportReport& r, double seconds) {
    char buf[400];
    std::snprintf(buf, sizeof buf,
                  "SKP %s: %zu component(s), %zu placement(s), %zu face(s) (%zu drawn), %zu material(s), "
                  "%zu tag(s), %zu scene(s) in %.1f s",
                  r.version.c_str(), static_cast<std::size_t>(r.component_definitions),
                  static_cast<std::size_t>(r.placements), static_cast<std::size_t>(r.faces),
                  static_cast<std::size_t>(r.world_faces), static_cast<std::size_t>(r.materials),
                  static_cast<std::size_t>(r.layers), static_cast<std::size_t>(r.scenes), seconds);
    std::string text = buf;
    // Only the first warning fits the status line; the others are not shown here.
    if (!r.warnings.empty()) text += " · " + r.warnings.front();
    return text;
}

// A read COLLADA or SKP document becomes the model, in the state of an opened exchange
// file: no path of its own, its name offered for Save As, modified.
void adopt_as_exchange_model(LoadedModel& model, const std::string& path, double t0) {
    // MODEL is consumed by the adoption, so callers take what they still need from their report
    // and not from it. The path is cleared after the adoption, so that nothing the adoption stored
    // there survives and a plain Save has no foreign file to write to. The title is refreshed
    // last, when path, proposed name and modified state are all in place.
    adopt_opened_document(model, true, path, t0, perf_clock_ms());
    app().document_path.clear();
    set_suggested_name(path);
    mark_document_modified();
    update_window_title();
}

// The reader overwrites both display options from the file.
io::SkpImportReport fresh_skp_report() {
    io::SkpImportReport report;
    // Both options are set before the reading, so they have a defined value of true whatever the
    // reader does with them. open_skp_file copies them to the window afterwards, while the import
    // into the current model leaves the window's own options alone.
    report.show_edges = true;
    report.show_profiles = true;
    return report;
}

// INTO_CURRENT: the file's materials follow the window's own instead of the defaults.
io::SkpImportOptions skp_options(const std::string& path, bool into_current) {
    io::SkpImportOptions options;
    // The folder follows from the path alone, so reading the same file again under the same
    // environment leads to the same texture folder.
    options.texture_dir = skp_texture_folder(path);
    options.use_library = into_current;
    options.parallel = true;
    return options;
}

// Adds a read document to the current model as one group: the imported definitions
// and the materials the reader appended after the first COUNT come with it.
bool add_document_as_group(const std::string& path, Document& imported, Mesh&& mesh, MaterialLibrary& library,
                           std::uint64_t count) {
    // LIBRARY must be the copy that the reader worked on, still beginning with the COUNT materials
    // the window had before the reading. The function empties IMPORTED: its top nodes and its
    // definitions are moved out, so the caller has to finish any remapping of tags or layers
    // beforehand. The new group holds the loose geometry in its own mesh and the file's top nodes
    // as children.
    AppState& s = app();
    SceneNodePtr node = make_scene_node();
    node->name = import_group_name(path);
    node->kind = SceneNode::Group;
    node->mesh = std::move(mesh);
    for (SceneNodePtr& child : imported.root()->children.take_all())
        node->children.push_back(std::move(child));
    // With 12 materials in the window and 15 in the library after the reading, the last 3 are
    // copied. The command also gets the 12, the position where the new ones begin.
    std::vector<Material> added(library.materials().begin() + static_cast<std::ptrdiff_t>(count),
                                library.materials().end());
    std::vector<ComponentDefinition> definitions(std::make_move_iterator(imported.definitions.begin()),
                                                 std::make_move_iterator(imported.definitions.end()));
    auto command = std::make_unique<ImportDocumentCommand>(&s.document, &s.materials, std::move(node),
                                                           std::move(definitions), count, std::move(added));
    // Ownership goes to run_command, so a plain pointer is kept to read the result. A null placed
    // means that the group was not added; the message set here has to stay, which is why callers
    // return at once on false and do not write their summary over it.
    ImportDocumentCommand* run = command.get();
    run_command(s, std::move(command));
    if (!run->placed) {
        s.status_text = "Import: the material library changed while reading; nothing was added";
        return false;
    }
    s.node_selection.assign(1, run->placed);
    return true;
}

}  // namespace

bool has_skp_extension(const std::string& path) { return ends_with_ignore_case(path, ".skp"); }

// ".skp" is not in this list, so do_import asks has_skp_extension before this test.
bool has_import_extension(const std::string& path) {
    if (path.size() <= 3) return false;
    for (const char* ext : {".dxf", ".dwg", ".obj", ".gltf", ".glb", ".stl", ".ply", ".fbx", ".dae"})
        if (ends_with_ignore_case(path, ext)) return true;
    return false;
}

bool is_cad_drawing_path(const std::string& path) {
    return ends_with_ignore_case(path, ".dxf") || ends_with_ignore_case(path, ".dwg");
}

std::string import_group_name(const std::string& path) {
    const std::string name = file_name_of(path);
    // A drawing keeps its extension, so "floor.dwg" becomes "Plan - floor.dwg", whereas
    // "chair.obj" becomes "chair". The empty-name fallbacks matter for paths that end in a slash.
    if (is_cad_drawing_path(path)) return "Plan - " + (name.empty() ? std::string("drawing") : name);
    const std::string stem = name_without_extension(name);
    return stem.empty() ? "Imported model" : stem;
}

std::string import_results_text(const std::string& path, std::uint64_t faces, std::uint64_t lines,
                                std::uint64_t curves, bool locked, const std::string& details) {
    std::string text = "File:\t" + path + "\n\n";
    text += "Faces:\t" + std::to_string(faces) + "\n";
    text += "Lines:\t" + std::to_string(lines) + "\n";
    text += "Curves:\t" + std::to_string(curves) + "\n\n";
    text += "Placed in the group “" + std::filesystem::path(path).stem().string() + "”";
    text += locked ? " (locked, to trace over; right-click > Unlock to move it)." : ".";
    std::string bullets;
    const std::string sep = " · ";
    std::size_t start = 0;
    // The separator is four bytes long, since its dot takes two. For "A · B", six bytes, the first
    // piece ends at 1 and the next starts at 5; the last one ends at 6 and moves start to 10,
    // which ends the loop. With <= an empty DETAILS, or one that ends in a separator, still makes
    // a pass, but its empty piece gives no bullet.
    while (start <= details.size()) {
        std::size_t end = details.find(sep, start);
        if (end == std::string::npos) end = details.size();
        std::string piece = details.substr(start, end - start);
        // Leading spaces and middle dots go.
        std::size_t i = 0;
        for (;;) {
            if (i < piece.size() && piece[i] == ' ') {
                ++i;
            } else if (piece.compare(i, 2, "·") == 0) {
                i += 2;
            } else {
                break;
            }
        }
        piece.erase(0, i);
        if (!piece.empty()) bullets += "• " + piece + "\n";
        start = end + sep.size();
    }
    if (!bullets.empty()) text += "\n\nDetails and warnings:\n" + bullets;
    text += "\nCtrl+Z undoes the whole import.";
    return text;
}

void show_import_results(gui::WindowId window, const std::string& path, std::uint64_t faces, std::uint64_t lines,
                         std::uint64_t curves, bool locked, const std::string& details) {
    backend().message_box(window, import_results_text(path, faces, lines, curves, locked, details), "Import Results",
                          gui::MB_OK | gui::MB_ICONINFORMATION);
}

bool import_file_as_group(gui::WindowId window, const std::string& path) {
    AppState& s = app();
    // The file is read into a scratch mesh before any command runs, so a failed reading returns
    // with the document and the undo history as they were. The scratch mesh then feeds the
    // commands below, which copy from it into the new group.
    Mesh scratch;
    std::string summary;
    if (!import_into_mesh(path, scratch, &summary)) {
        backend().message_box(window, "Zelkor could not import\n" + path + "\n\n" + failure_reason(summary),
                              "Import Results", gui::MB_OK | gui::MB_ICONERROR);
        // The status line takes the summary as it is, including any leading separator, which
        // failure_reason strips for the box.
        s.status_text = "Import failed" + summary;
        return false;
    }
    const bool cad = is_cad_drawing_path(path);
    std::uint64_t faces = 0, lines = 0, curves = 0;
    {
        // The scope gathers the commands run inside it (create the group, fill it, lock it) into a
        // single undo step. It closes before the inference index is rebuilt and the results box
        // opens.
        CommandGroupScope group(s.history, "Import");
        auto create = std::make_unique<CreateGroupCommand>(&s.document, s.document.root(), import_group_name(path), -1);
        CreateGroupCommand* created = create.get();
        run_command(s, std::move(create));
        // The node is created by the first command, and the later ones need its address: they all
        // work on its mesh. That is why the group is made before anything is known about the
        // content.
        SceneNode* node = created->created;
        if (!node) {
            s.status_text = "Import: could not create the group for the drawing";
            return false;
        }
        Mesh& target = node->mesh;
        auto compound = std::make_unique<CompoundCommand>("Import");
        if (scratch.count_alive_faces() > 0) {
            // The merge runs at once, ahead of run_command, because the lines below read its
            // results: applied and new_faces decide whether it is kept, give the face count and
            // name the faces to join. A merge that placed nothing is dropped and leaves faces at
            // 0.
            auto merge = std::make_unique<MergeMeshCommand>(&target, &scratch, Mat4{});
            merge->keep_ngons = true;
            merge->redo();
            if (merge->applied && !merge->new_faces.empty()) {
                faces = merge->new_faces.size();
                // A copy, taken before merge is moved into the compound. The join must come after
                // the merge there, since it works on the faces that the merge has added.
                std::vector<std::uint32_t> added = merge->new_faces;
                compound->add(std::move(merge));
                if (joins_coplanar_after_import(path))
                    compound->add(std::make_unique<JoinFacesCommand>(&target, std::move(added), kJoinThreshold));
            }
        }
        // The lines reported to the user are the guides of the scratch mesh, each of which becomes
        // a guide in the group.
        lines = scratch.guides().size();
        for (const Guide& g : scratch.guides())
            compound->add(std::make_unique<AddGuideCommand>(&target, g.a, g.b, g.infinite));
        for (const Curve& c : scratch.curves()) {
            // Dead curves and those with fewer than two points are left out and not counted, so of
            // 5 curves with one dead and one of a single point the box reports 3.
            if (!c.alive || c.points.size() < 2) continue;
            std::vector<Vec3> points = c.points;
            compound->add(std::make_unique<AddCurveCommand>(&target, std::move(points), c.closed != 0, "Add Curve"));
            ++curves;
        }
        // Nothing was collected from faces, guides or curves. This is told apart from a failed
        // reading: the file was understood but holds nothing to place.
        if (compound->is_noop()) {
            s.status_text = "Import: the file parsed but contained no geometry";
            backend().message_box(window, path + "\n\nThe file was read, but it holds no faces, lines or curves.",
                                  "Import Results", gui::MB_OK | gui::MB_ICONWARNING);
            return false;
        }
        run_command(s, std::move(compound));
        // The lock comes after the geometry has been placed. Only drawings get it, as they are
        // meant for tracing over.
        if (cad) run_command(s, std::make_unique<SetNodeLockedCommand>(&s.document, node, true));
        s.node_selection.assign(1, node);
    }
    rebuild_inference();
    char buf[160];
    std::snprintf(buf, sizeof buf, "Imported %zu face(s), %zu line(s), %zu curve(s) into %s group",
                  static_cast<std::size_t>(faces), static_cast<std::size_t>(lines), static_cast<std::size_t>(curves),
                  cad ? "a locked" : "a");
    s.status_text = buf;
    show_import_results(window, path, faces, lines, curves, cad, summary);
    return true;
}

void open_exchange_file(gui::WindowId window, const std::string& path) {
    AppState& s = app();
    {
        // Read once first: a file that cannot be read leaves the model on screen.
        Mesh probe;
        std::string summary;
        if (!import_into_mesh(path, probe, &summary)) {
            backend().message_box(window,
                                  "Zelkor could not open\n" + path + "\n\n" + failure_reason(summary) +
                                      "\n\nThe model on screen has not been changed.",
                                  "Open", gui::MB_OK | gui::MB_ICONERROR);
            s.status_text = "Open failed";
            return;
        }
    }
    do_new_document();
    set_suggested_name(path);
    if (!import_file_as_group(window, path)) return;
    // The import cannot be undone into the empty model it replaced.
    s.history.clear();
    mark_document_modified();
    zoom_extents();
}

bool open_collada_file(gui::WindowId window, const std::string& path) {
    AppState& s = app();
    const double t0 = perf_clock_ms();
    s.status_text = "Reading COLLADA...";
    // The reader fills a separate model with the default materials, so a failure can return before
    // anything on screen is replaced.
    LoadedModel model;
    model.materials = default_material_library();
    DaeImportReport report;
    if (!import_dae(path, model.document, model.materials, &report)) {
        backend().message_box(window, collada_open_failure_text(path, report), "Open",
                              gui::MB_OK | gui::MB_ICONERROR);
        s.status_text = "Open failed";
        return false;
    }
    // The COLLADA reader leaves the loose geometry in the document's own mesh, while the adoption
    // takes it from model.mesh, so it is moved over first. The SKP reader is handed model.mesh
    // directly and needs no such step.
    model.mesh = std::move(model.document.model_mesh());
    adopt_as_exchange_model(model, path, t0);
    s.status_text = collada_import_summary(report, seconds_since(t0));
    return true;
}

bool open_skp_file(gui::WindowId window, const std::string& path) {
    AppState& s = app();
    const double t0 = perf_clock_ms();
    s.status_text = "Reading SKP model...";
    LoadedModel model;
    model.materials = default_material_library();
    io::SkpImportReport report = fresh_skp_report();
    if (!io::import_skp(path, model.document, model.materials, model.mesh, &report, skp_options(path, false))) {
        backend().message_box(window, skp_open_failure_text(path, report), "SKP (.skp)",
                              gui::MB_OK | gui::MB_ICONERROR);
        s.status_text = "Open failed";
        return false;
    }
    adopt_as_exchange_model(model, path, t0);
    // The display options come from the file and are set after the adoption, so that they are the
    // ones in force for the new model.
    s.show_edges = report.show_edges;
    s.profiles = report.show_profiles;
    s.status_text = skp_import_summary(report, seconds_since(t0));
    return true;
}

bool import_dae_into_current(gui::WindowId window, const std::string& path) {
    AppState& s = app();
    const double t0 = perf_clock_ms();
    // The reader works on a copy of the window's materials and appends to it. The live library
    // stays as it is until the import command runs, and count marks where the file's own materials
    // start.
    MaterialLibrary library = s.materials;
    const std::uint64_t count = library.size();
    Document imported;
    DaeImportReport report;
    if (!import_dae(path, imported, library, &report)) {
        backend().message_box(window, collada_open_failure_text(path, report), "Import Results",
                              gui::MB_OK | gui::MB_ICONERROR);
        s.status_text = "Import failed";
        return false;
    }
    if (!add_document_as_group(path, imported, std::move(imported.model_mesh()), library, count)) return false;
    rebuild_inference();
    s.status_text = collada_import_summary(report, seconds_since(t0));
    return true;
}

namespace {

// Tag and face-layer ids of every node of an imported tree moved onto the window's tags
// (walked without recursion: files choose the depth).
void map_node_tags(SceneNode& root, const std::vector<std::int32_t>& map) {
    // Tags of 0 or below and tags beyond the table stay as they are. The order of the walk does
    // not matter, because each node is changed on its own; null children are skipped.
    std::vector<SceneNode*> pending{&root};
    while (!pending.empty()) {
        SceneNode* node = pending.back();
        pending.pop_back();
        if (node->tag > 0 && static_cast<std::size_t>(node->tag) < map.size())
            node->tag = map[static_cast<std::size_t>(node->tag)];
        remap_imported_face_layers(node->mesh, map);
        for (const SceneNodePtr& child : node->children)
            if (child) pending.push_back(child.get());
    }
}

}  // namespace

void remap_imported_face_layers(Mesh& mesh, const std::vector<std::int32_t>& table) {
    const auto& faces = mesh.faces();
    // Each face is looked up once, from the layer it had on entry, so a table that swaps 1 and 2
    // works without a face being moved twice. A layer past the end stays too: layer 7 with a table
    // of 3 entries remains 7.
    for (std::uint32_t f = 0; f < faces.size(); ++f) {
        if (!faces[f].alive) continue;
        // Read as unsigned, -1 lies beyond any table: layers 0 and -1 stay.
        const std::int32_t layer = faces[f].layer;
        if (layer != 0 && static_cast<std::uint32_t>(layer) < table.size())
            mesh.set_face_layer(f, table[static_cast<std::uint32_t>(layer)]);
    }
}

bool import_skp_into_current(gui::WindowId window, const std::string& path) {
    AppState& s = app();
    const double t0 = perf_clock_ms();
    s.status_text = "Reading SKP model...";
    MaterialLibrary library = s.materials;
    const std::uint64_t count = library.size();
    Document imported;
    Mesh mesh;
    io::SkpImportReport report = fresh_skp_report();
    if (!io::import_skp(path, imported, library, mesh, &report, skp_options(path, true))) {
        backend().message_box(window, skp_open_failure_text(path, report), "SKP (.skp)",
                              gui::MB_OK | gui::MB_ICONERROR);
        s.status_text = "Import failed";
        return false;
    }
    // The table leads from the file's tag numbers to the window's. If the file has "Walls" as 1
    // and "Roof" as 2, and the window has "Walls" as 3 and gets "Roof" as 4, the table is {0, 3,
    // 4} and a face on layer 2 goes to 4. Entry 0 is never filled from a name.
    std::vector<std::int32_t> map(imported.tags.size(), 0);
    for (std::size_t j = 1; j < imported.tags.size(); ++j) {
        // Asked before ensure_tag, which would make the answer yes in either case. Only a tag that
        // is new to the window takes the file's visibility; one that was there keeps the user's
        // setting.
        const bool existed = s.document.find_tag(imported.tags[j].name) >= 0;
        map[j] = s.document.ensure_tag(imported.tags[j].name);
        if (!existed && map[j] >= 0) s.document.tags[static_cast<std::size_t>(map[j])].visible = imported.tags[j].visible;
    }
    // Loose faces, definitions and the node tree all carry the file's numbers, so all three are
    // remapped. It must happen before add_document_as_group, which moves them into the command.
    remap_imported_face_layers(mesh, map);
    for (ComponentDefinition& d : imported.definitions) remap_imported_face_layers(d.mesh, map);
    map_node_tags(*imported.root(), map);
    if (!add_document_as_group(path, imported, std::move(mesh), library, count)) return false;
    // The file's layer bits describe its own tag numbers: the remapped layers follow the
    // window's tags instead.
    sync_face_layers_to_tags();
    rebuild_inference();
    s.status_text = skp_import_summary(report, seconds_since(t0));
    return true;
}

std::string skp_texture_folder(const std::string& path) {
    namespace fs = std::filesystem;
    fs::path base;
    // Only an absolute path is accepted from the environment, so the textures never land relative
    // to the working directory. XDG_CACHE_HOME is tried first, then .cache under HOME, then the
    // system's temporary folder.
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache == '/' && std::string(cache).size() < 4096)
        base = cache;
    else if (const char* home = std::getenv("HOME"); home && *home == '/')
        base = fs::path(home) / ".cache";
    else
        base = fs::temp_directory_path();
    // The hash runs over the whole path with its letters lowered, not just the name, so that files
    // called "house.skp" in two folders normally get separate texture folders.
    std::uint32_t hash = 0x811C9DC5u;
    for (char16_t unit : utf8_to_utf16(path)) {
        hash ^= static_cast<std::uint16_t>(std::towlower(static_cast<wint_t>(unit)));
        hash *= 16777619u;
    }
    // Here every last "." starts the extension, so ".skp" leaves nothing: "model".
    const std::string name = file_name_of(path);
    // Without a dot find_last_of gives npos, which min() cuts down to the length, so the whole
    // name is kept.
    std::string stem = name.substr(0, std::min(name.find_last_of('.'), name.size()));
    if (stem.empty()) stem = "model";
    char suffix[16];
    // Eight hex digits padded with zeros: the folder for "house.skp" is "house-" and the digits.
    // Dash, digits and end mark need 10 of the 16 bytes.
    std::snprintf(suffix, sizeof suffix, "-%08x", hash);
    return (base / "zelkor" / "skp-textures" / (stem + suffix)).string();
}

void do_import(gui::WindowId window) {
    AppState& s = app();
    std::string path;
    // A cancelled dialog returns with no message and no change.
    if (!show_open_dialog(window, "Import", kDialogImports, path)) return;
    if (has_skp_extension(path)) {
        import_skp_into_current(window, path);
    } else if (path.empty() || !has_import_extension(path)) {
        s.status_text = "Import: pick DXF/DWG/OBJ/glTF/STL/PLY/FBX/DAE/SKP";
    } else if (ends_with_ignore_case(path, ".dae")) {
        import_dae_into_current(window, path);
    } else {
        import_file_as_group(window, path);
    }
}

}  // namespace zelkor
