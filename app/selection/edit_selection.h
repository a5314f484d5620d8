// The selection an edit leaves behind. Every command that adds, replaces or removes geometry
// ends with select_after_edit: what it made (or nothing) becomes the whole selection, faces,
// edges, curves and nodes alike, kept to what exists and is shown, so that the next key (a
// Delete) acts on that and on nothing the command left over. A command run from a menu, a key
// or a toolbar button runs inside a CommandSelectionScope, which settles the selection of a
// command that changed the model without saying what to select. Each function is linear in
// the lists it reads; UI thread only.
#pragma once
#include <cstdint>
#include <vector>

namespace zelkor {

class Document;
class Mesh;
struct AppState;
struct SceneNode;

// What an edit made, in ids of the edited mesh (the open group's, else the root model's).
struct EditSelection {
    std::vector<std::uint32_t> faces;
    std::vector<std::uint32_t> edges;
    std::vector<std::uint64_t> curves;
    std::vector<SceneNode*> nodes;

    static EditSelection of_nodes(std::vector<SceneNode*> nodes);
    static EditSelection of_faces(std::vector<std::uint32_t> faces,
                                  std::vector<std::uint32_t> edges = {});
};

// MADE becomes the selection: its alive faces (the first the primary face) and edges, its
// selectable curves and its nodes that are in the document, shown and not the open group,
// each once in the order given; the vertices, the guide, the picked arc and the section plane
// are emptied, the hover follows the primary face and the active Select tool gets the same
// faces and edges. An empty MADE selects nothing.
void select_after_edit(AppState& state, EditSelection made = {});

// Whether NODE is shown as far as tags go: neither it nor a node above it carries a hidden tag.
bool node_tags_shown(const Document& document, const SceneNode* node);

// Takes out of the selection what no longer exists (dead faces, edges and vertices, curves
// that cannot be selected, nodes gone from the document or on a hidden tag); true when it
// took anything out. A selection that still exists whole is left exactly as it is.
bool keep_existing_selection(AppState& state);

// How many times the selection writers of the window ran (select_after_edit, set_selection,
// the clears): a command that called one chose its selection.
std::uint64_t selection_writes();
void count_selection_write();

// Around one command: when the command moved the history, changed what the edited mesh or
// the document holds (elements or nodes added or taken away, or the mesh replaced) and left
// the selection as it found it, it made or removed something without choosing a selection,
// and nothing is selected afterwards; any other command that moved the history has its
// selection kept to what exists. Scopes nest: only the outermost settles.
class CommandSelectionScope {
  public:
    explicit CommandSelectionScope(AppState& state);
    ~CommandSelectionScope();
    CommandSelectionScope(const CommandSelectionScope&) = delete;
    CommandSelectionScope& operator=(const CommandSelectionScope&) = delete;

  private:
    struct Shape {
        const Mesh* mesh = nullptr;
        std::uint64_t serial = 0;
        std::uint64_t vertices = 0, edges = 0, faces = 0, curves = 0;
        std::uint64_t root_faces = 0, root_edges = 0, root_curves = 0;
        std::uint64_t nodes = 0;
        bool operator==(const Shape&) const = default;
    };
    static Shape shape_of(AppState& state);

    AppState& state_;
    bool outer_;
    std::uint64_t stamp_ = 0;
    std::uint64_t writes_ = 0;
    Shape shape_;
    std::vector<std::uint32_t> faces_, edges_, vertices_;
    std::vector<std::uint64_t> curves_;
    std::vector<SceneNode*> nodes_;
    std::int32_t primary_face_ = -1;
};

}  // namespace zelkor
