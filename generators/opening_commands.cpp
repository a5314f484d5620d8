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

bool CutOpeningCommand::cut() {
    const bool through = kind_ == 2 || kind_ == 3;
    if (at_point_) {
        return through ? mesh_->cut_opening_through(face_, point_, width_, height_, thickness_)
                       : mesh_->cut_rectangular_opening(face_, point_, width_, height_);
    }
    if (kind_ == 0 || kind_ == 1) return mesh_->cut_wall_opening(face_, width_, height_, sill_);
    if (through) return mesh_->cut_door_opening_through(face_, width_, height_, sill_, thickness_);
    return false;
}

void CutOpeningCommand::set_edges_alive(const std::vector<std::uint32_t>& edges, bool alive) {
    for (std::uint32_t e : edges) {
        if (e >= mesh_->edges().size()) continue;
        mesh_->touch(kDirtyEdges);
        mesh_->mutable_edges().write(e).alive = alive ? 1 : 0;
    }
}

// A refused (or thrown) cut: what it appended dies, what it killed lives again and every
// normal it touched gets its old value back, so no element, flag or normal has changed.
void CutOpeningCommand::take_back(const std::vector<std::uint8_t>& faces_alive,
                                  const std::vector<std::uint8_t>& edges_alive) {
    mesh_->set_alive_since_marks(ranges_, false);
    for (std::uint32_t f = 0; f < faces_alive.size(); ++f)
        if (faces_alive[f] && !mesh_->faces()[f].alive) mesh_->restore_face(f);
    for (std::uint32_t e = 0; e < edges_alive.size(); ++e) {
        if (edges_alive[e] && !mesh_->edges()[e].alive) {
            mesh_->touch(kDirtyEdges);
            mesh_->mutable_edges().write(e).alive = 1;
        }
    }
    if (!normals_.empty()) apply_old_face_normals(normals_, *mesh_);
    normals_.clear();
}

void CutOpeningCommand::first_run() {
    Mesh& mesh = *mesh_;
    mesh.take_marks(ranges_);
    std::vector<std::uint8_t> faces_alive(ranges_.faces.first);
    for (std::uint64_t f = 0; f < faces_alive.size(); ++f) faces_alive[f] = mesh.faces()[f].alive;
    std::vector<std::uint8_t> edges_alive(ranges_.edges.first);
    for (std::uint64_t e = 0; e < edges_alive.size(); ++e) edges_alive[e] = mesh.edges()[e].alive;
    capture_face_normals(normals_, mesh, ranges_.faces.first);

    bool ok = false;
    try {
        ok = cut();
        mesh.close_marks(ranges_);
    } catch (...) {
        mesh.close_marks(ranges_);
        take_back(faces_alive, edges_alive);
        throw;
    }
    if (!ok) {
        take_back(faces_alive, edges_alive);
        failed_ = true;
        return;
    }
    for (std::uint32_t f = 0; f < faces_alive.size(); ++f)
        if (faces_alive[f] && !mesh.faces()[f].alive) killed_faces_.push_back(f);
    for (std::uint32_t e = 0; e < edges_alive.size(); ++e)
        if (edges_alive[e] && !mesh.edges()[e].alive) killed_edges_.push_back(e);
    for (std::uint64_t f = ranges_.faces.first; f < ranges_.faces.end; ++f)
        if (!mesh.faces()[f].alive) dead_appended_faces_.push_back(static_cast<std::uint32_t>(f));
    for (std::uint64_t e = ranges_.edges.first; e < ranges_.edges.end; ++e)
        if (!mesh.edges()[e].alive) dead_appended_edges_.push_back(static_cast<std::uint32_t>(e));
    keep_changed_face_normals(normals_, mesh);
    executed_ = true;
}

void CutOpeningCommand::redo() {
    if (failed_) return;
    if (!executed_) {
        first_run();
        return;
    }
    Mesh& mesh = *mesh_;
    mesh.set_alive_since_marks(ranges_, true);
    for (std::uint32_t f : dead_appended_faces_) mesh.erase_face(f);
    set_edges_alive(dead_appended_edges_, false);
    for (std::uint32_t f : killed_faces_) mesh.erase_face(f);
    // Erasing the cut face took the face id off half-edges its replacements share; the
    // replacements take them back.
    const std::uint64_t end = std::min<std::uint64_t>(ranges_.faces.end, mesh.faces().size());
    for (std::uint64_t f = ranges_.faces.first; f < end; ++f)
        if (mesh.faces()[f].alive) mesh.restore_face(static_cast<std::uint32_t>(f));
    set_edges_alive(killed_edges_, false);
    apply_new_face_normals(normals_, mesh);
}

void CutOpeningCommand::undo() {
    if (!executed_) return;
    mesh_->set_alive_since_marks(ranges_, false);
    for (std::uint32_t f : killed_faces_) mesh_->restore_face(f);
    set_edges_alive(killed_edges_, true);
    apply_old_face_normals(normals_, *mesh_);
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
    applied_ = node != nullptr;
    if (node && tag_ >= 0) document_->set_node_tag(node, tag_);
}

void PlaceOpeningCommand::undo() {
    if (!applied_ || !placed_) return;
    // A node no longer among the parent's children is left where it is.
    if (parent_) parent_->detach_child(placed_, held_);
    placed_ = nullptr;
}

}  // namespace zelkor
