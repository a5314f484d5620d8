// The opening commands: the cut's composite record and its replays, and the placement that
// keeps one node across undo and redo.
#include "generators/opening_commands.h"

#include "core/mesh/mesh.h"
#include "generators/opening_components.h"

namespace zelkor {

// ---------------------------------------------------------------- cut

CutOpeningCommand::CutOpeningCommand(Mesh& mesh, std::uint32_t face, std::int32_t kind,
                                     float width, float height, Vec3 point, float thickness)
    : mesh_(&mesh),
      face_(face),
      kind_(kind),
      width_(width),
      height_(height),
      thickness_(thickness),
      at_point_(true),
      point_(point) {}

// at_point_ keeps its default of false here, so cut() takes the sill branch and never reads
// point_.
CutOpeningCommand::CutOpeningCommand(Mesh& mesh, std::uint32_t face, std::int32_t kind,
                                     float width, float height, float sill, float thickness)
    : mesh_(&mesh),
      face_(face),
      kind_(kind),
      width_(width),
      height_(height),
      sill_(sill),
      thickness_(thickness) {}

std::string CutOpeningCommand::label() const {
    switch (kind_) {
        case 0: return "Door Opening";
        case 1: return "Window Opening";
        case 2: return "Door Opening Through";
        case 3: return "Window Opening Through";
        default: return "Opening";
    }
}

// Picks the mesh operation from at_point_ and kind_, and returns its success flag, which
// first_run() turns into executed_ or failed_. It runs inside the journal, so every mesh edit it
// makes can be replayed.
bool CutOpeningCommand::cut() {
    const bool through = kind_ == 2 || kind_ == 3;
    if (at_point_) {
        // sill_ plays no part in a cut at a point. An unlisted kind such as 7 still cuts the
        // single face here, while in the sill branch below it reaches the final return false and
        // the command fails.
        return through ? mesh_->cut_opening_through(face_, point_, width_, height_, thickness_)
                       : mesh_->cut_rectangular_opening(face_, point_, width_, height_);
    }
    if (kind_ == 0 || kind_ == 1) return mesh_->cut_wall_opening(face_, width_, height_, sill_);
    if (through) return mesh_->cut_door_opening_through(face_, width_, height_, sill_, thickness_);
    return false;
}

// The cut runs once under the edit journal: the rebuild of the wall's surface rewires the
// neighbours' rings and edge flags in place, so only the records themselves give the model
// back. A refused (or thrown) cut is rolled back whole.
void CutOpeningCommand::first_run() {
    Mesh& mesh = *mesh_;
    const std::uint64_t faces_before = mesh.faces().size();
    std::vector<std::uint8_t> faces_alive(faces_before);
    // The alive flags are copied before the cut because it changes them in place; afterwards the
    // mesh alone could not tell a face this cut erased from one that was already dead.
    for (std::uint64_t f = 0; f < faces_before; ++f) faces_alive[f] = mesh.faces()[f].alive;
    journal_.set_keep_ids(true);
    if (!journal_first_run(journal_, mesh, [&] { return cut(); })) {
        failed_ = true;
        return;
    }
    // Only indices below the old face count are tested, so faces appended by the cut are not
    // listed. With faces 0 to 5 alive and face 2 erased, the list is just 2.
    for (std::uint32_t f = 0; f < faces_before; ++f)
        if (faces_alive[f] && !mesh.faces()[f].alive) killed_faces_.push_back(f);
    executed_ = true;
}

void CutOpeningCommand::redo() {
    // A failure is final: the cut is not tried again, and undo() does nothing because executed_
    // stayed false.
    if (failed_) return;
    if (!executed_) {
        first_run();
        return;
    }
    // Replays the recorded result instead of cutting again, so killed_faces_ from the first run
    // still holds.
    journal_.redo(*mesh_);
}

void CutOpeningCommand::undo() {
    if (executed_) journal_.undo(*mesh_);
}

// ---------------------------------------------------------------- place

PlaceOpeningCommand::PlaceOpeningCommand(Document& document, SceneNode* parent,
                                         std::int32_t kind, float width, float height,
                                         Vec3 point, Vec3 normal, std::string definition_id,
                                         std::int32_t tag)
    : document_(&document),
      parent_(parent),
      kind_(kind),
      width_(width),
      height_(height),
      point_(point),
      normal_(normal),
      definition_id_(std::move(definition_id)),
      tag_(tag) {}

std::string PlaceOpeningCommand::label() const {
    switch (kind_) {
        case 0: return "Place door";
        case 1: return "Place window";
        default: return "Place component";
    }
}

void PlaceOpeningCommand::redo() {
    // applied_ stays true through undo, so this branch means the node already exists. It puts the
    // held node back as the parent's last child; placing afresh would create a different node and
    // leave pointers to the first one stale.
    if (applied_) {
        if (held_ && parent_) placed_ = parent_->insert_child_at(held_, parent_->children.size());
        return;
    }
    SceneNode* node = nullptr;
    if (kind_ == 0) {
        const std::string id = definition_id_.empty() ? kDefaultDoorId : definition_id_;
        node = ComponentPlacer::ensure_and_place_door(*document_, parent_, width_, height_,
                                                      point_, normal_, id);
    } else if (kind_ == 1) {
        const std::string id = definition_id_.empty() ? kDefaultWindowId : definition_id_;
        node = ComponentPlacer::ensure_and_place_window(*document_, parent_, width_, height_,
                                                        point_, normal_, id);
    } else if (!definition_id_.empty() && document_->find_definition(definition_id_)) {
        node = ComponentPlacer::place_panel(*document_, parent_, definition_id_, "", point_,
                                            normal_);
    }
    placed_ = node;
    // When nothing was placed, applied_ stays false, so is_noop() reports true and another redo()
    // attempts the placement again.
    applied_ = node != nullptr;
    // Any negative tag skips the tagging, not just -1. Tagging happens on the first run only.
    if (node && tag_ >= 0) document_->set_node_tag(node, tag_);
}

void PlaceOpeningCommand::undo() {
    // A second undo in a row stops here, since the first cleared placed_. Undo removes only the
    // node: a definition added by the first run stays in the document.
    if (!applied_ || !placed_) return;
    // A node no longer among the parent's children is left where it is.
    if (parent_) parent_->detach_child(placed_, held_);
    placed_ = nullptr;
}

}  // namespace zelkor
