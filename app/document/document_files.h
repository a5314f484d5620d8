// The window's document commands on native files: New, Open, Save, Save As and
// Save a Copy As, the adoption of a read model, the recent files and the folders
// the file dialogs start in. A save never writes over the file in place (the
// safe writer goes through a temporary file and a rename), a failed read leaves
// the model on screen as it was, and unsaved changes are offered for saving
// before a model is replaced.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/document/document.h"
#include "core/persist/native_file.h"
#include "platform/gui/backend.h"

namespace zelkor {

// The kinds of file dialog, each with its own remembered folder.
enum DialogKind : int { kDialogModels = 0, kDialogImports = 1, kDialogExports = 2 };

using FilterList = std::vector<std::pair<std::string, std::string>>;

// The document's name as the title and the save prompt show it: the path's last component,
// or for an untitled document its untitled name (a recovered "plan", an imported file's
// name); "Untitled" when that is empty.
std::string document_display_name();

// A node of the tree with its world transform (parent world times its own transform) and
// its depth (NODE_DEPTH for the node the walk started at, one more per level below).
struct NodeWithWorld {
    SceneNode* node = nullptr;
    Mat4 world;
    std::size_t depth = 0;
};
// Every group node (kind 0) at and below NODE, depth first (parents before children,
// children in order), with world transforms from PARENT_WORLD. Walks iteratively.
void collect_group_nodes(SceneNode* node, const Mat4& parent_world, std::vector<NodeWithWorld>& out,
                         std::size_t node_depth = 0);
// The same for component instances (kind 2).
void collect_instance_nodes(SceneNode* node, const Mat4& parent_world, std::vector<NodeWithWorld>& out,
                            std::size_t node_depth = 0);
// The folder of the document's path, or the folder of the file an untitled model
// was imported from.
std::string document_folder();
// The folder a file dialog of KIND opens in: the document's folder when
// PREFER_DOCUMENT and the model has a path; else the remembered folder of the
// kind when it still exists; else the document's folder.
std::string dialog_initial_folder(int kind, bool prefer_document);
// Remembers the folder of PATH for KIND (1 imports, 2 exports, else models);
// a path with no folder changes nothing.
void remember_dialog_folder(int kind, const std::string& path);
// Puts PATH (made absolute) first in the recent files and saves the settings
// when they changed; an empty path does nothing.
void add_recent_file(const std::string& path);

// The common save dialog: TITLE, FILTERS, DEFAULT_EXT and the proposed NAME in
// the folder of KIND. True with the chosen PATH (and the filter chosen written to
// FILTER_INDEX when given); false, PATH untouched, when cancelled.
bool show_save_dialog(gui::WindowId window, const std::string& title, const FilterList& filters,
                      const std::string& default_ext, const std::string& name, std::string& path,
                      int* filter_index, int kind);
// The open dialog with the filters of every file the window reads, in the folder
// of KIND; true with the chosen path.
bool show_open_dialog(gui::WindowId window, const std::string& title, int kind, std::string& path);

// An open dialog over WINDOW for pictures with FILTERS; with REMEMBER it starts in the
// imports' folder and remembers the chosen one. True with the chosen path.
bool ask_picture_path(gui::WindowId window, const std::string& title, const FilterList& filters, bool remember,
                      std::string& path);

// The Open command: the save-changes question, the open dialog, then the file
// routed by its extension. False when cancelled.
bool do_open(gui::WindowId window);
// An empty model in the window (the caller has asked about unsaved changes).
void do_new_document();
// Save (a model without a path goes to Save As), Save As and Save a Copy As. With
// BACKGROUND and a window the file is written by a worker; otherwise here.
void do_save(gui::WindowId window, bool background);
void do_save_as(gui::WindowId window, bool background);
void do_save_copy_as(gui::WindowId window, bool background);
// The header and document sections of a saved file into OUT (emptied first), the view
// stored in the document first. Left out: the materials past those of the file and those in
// use that are defaults as the default set gives them, and the definitions without an
// instance that the built-in catalogue gives as they are (they are back in the document's
// list, at their places, afterwards). The number of non-finite numbers written.
std::uint64_t compose_document_text(std::string& out);
// Writes the model to PATH on this thread; true when the file holds it. A model with a number
// past its bounds is not written, and WHY, when given, gets the sentence that names it.
bool save_model_now(const std::string& path, std::string* why = nullptr);
// FAILURE ("Save failed"), with the sentence of WHY after it when there is one.
std::string save_failure_text(const std::string& failure, const std::string& why);
// The window's live view and shadow settings copied into the document, so that a
// saved file opens as it was last seen.
void store_view_in_document();
// Frames the whole model in the view (the orbit target at the centre of its box).

// Takes over the scene list of BUILT, a document a demo generator made; the current scene
// index becomes 0 when it is not below the new scene count.
void adopt_demo_scenes(Document& built);
// The demo buildings (VILLA false: the townhouse) replace the root mesh and scenes; the
// first scene becomes current, with its camera.
void do_load_demo_model(bool villa);


// "Save changes to “<name>”?" with Yes, No and Cancel when the model is
// modified; false when cancelled or when saving left it modified.
bool confirm_save_changes(gui::WindowId window);
// Takes over a loaded model, or reports why it could not be read.
void adopt_opened_document(LoadedModel& model, bool ok, const std::string& path, double t0, double t1);
// "; " before each sentence of what the reader mended as it read MODEL (empty when nothing),
// for the status line after the load's own words.
std::string read_notes_suffix(const LoadedModel& model);
// Opens a file by its extension: a native model, a COLLADA or SKP document, or
// another exchange file as a new untitled model.
void open_or_import_file(gui::WindowId window, const std::string& path);
// The main window's title: "*" when modified, the file name or the untitled name, "Zelkor".
void update_window_title();

}  // namespace zelkor
