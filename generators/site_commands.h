// The site engines as undoable commands. Those that rewrite large parts of the mesh (crop,
// merge) keep whole before/after copies; those that append and relink (extrude-up,
// massing) keep the appended ranges with the link arrays; the road keeps plain ranges;
// those that move existing vertices or nodes (drape, move to a level, flatten) save what
// they move and run their engine again on redo; the contour join swaps whole curve lists;
// the stamp saves every alive vertex. Each keeps its engine's result record for the
// SiteCommand adapter (ResultType). A null mesh or document makes every slot do nothing.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/commands/command.h"
#include "core/commands/undo_state.h"
#include "core/edit/crop_boundary.h"
#include "generators/flatten_nodes.h"
#include "generators/massing.h"
#include "generators/merge_buildings.h"
#include "generators/road_profile.h"
#include "generators/terrain/contour_join.h"
#include "generators/terrain/extrude_up.h"
#include "generators/vertex_landing.h"

namespace zelkor {

// ---------------------------------------------------------------- shared operations

// The normals of all faces of a mesh, indexed by face id.
std::vector<Vec3> collect_face_normals(const Mesh& mesh);
// The saved curves written over the front of the mesh's curve list, which grows to the
// saved length when shorter and never shrinks.
void restore_curve_array(Mesh& mesh, const std::vector<Curve>& saved);

// ---------------------------------------------------------------- copy and keep

class CropToBoundaryCommand : public Command {
  public:
    using ResultType = CropResult;
    CropToBoundaryCommand(Mesh* mesh, std::vector<Vec2> boundary, const CropOptions& options)
        : mesh(mesh), boundary(std::move(boundary)), options(options) {}
    std::string label() const override { return "Crop to Boundary"; }
    void redo() override;
    void undo() override;
    // A convex boundary that cuts no face (one around the whole model, even touching it)
    // leaves the mesh as it was: no undo step.
    bool is_noop() const override {
        return !result.ok || (result.convex && result.split == 0 && result.removed == 0 &&
                              result.cap_faces == 0);
    }

    Mesh* mesh;
    std::vector<Vec2> boundary;
    CropOptions options;
    CropResult result;
    CopyAndKeepState state;
};

class MergeSolidBuildingsCommand : public Command {
  public:
    using ResultType = MergeBuildingsResult;
    MergeSolidBuildingsCommand(Mesh* mesh, const MergeBuildingsOptions& options)
        : mesh(mesh), options(options) {}
    std::string label() const override { return "Merge Buildings"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override {
        return !(result.ok &&
                 (result.welded_vertices > 0 || result.retired_faces > 0 || result.linked_pairs > 0));
    }

    Mesh* mesh;
    MergeBuildingsOptions options;
    MergeBuildingsResult result;
    CopyAndKeepState state;
};

// ---------------------------------------------------------------- appended geometry

class ExtrudeUpToContoursCommand : public Command {
  public:
    using ResultType = ExtrudeUpResult;
    ExtrudeUpToContoursCommand(Mesh* mesh, std::vector<std::uint32_t> faces,
                               std::vector<Curve> contours, const ExtrudeUpOptions& options)
        : mesh(mesh), faces(std::move(faces)), contours(std::move(contours)), options(options) {}
    std::string label() const override { return "Extrude Up to Contours"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return failed; }

    Mesh* mesh;
    std::vector<std::uint32_t> faces;
    std::vector<Curve> contours;
    ExtrudeUpOptions options;
    ExtrudeUpResult result;
    LinkedAppendLog log;
    std::vector<FaceNormalChange> normals;
    // The listed faces' records before and after the first run: the engine turns them to
    // face down, which starts their rings elsewhere, and the link arrays alone would not
    // bring their first corners back.
    std::vector<std::uint32_t> source_faces;
    std::vector<Face> source_before;
    std::vector<Face> source_after;
    bool executed = false;
    bool failed = true;
};

class GenerateBuildingsCommand : public Command {
  public:
    using ResultType = MassingResult;
    GenerateBuildingsCommand(Mesh* mesh, std::vector<BuildingFootprint> footprints,
                             const MassingOptions& options)
        : mesh(mesh), footprints(std::move(footprints)), options(options) {}
    std::string label() const override { return "Generate Buildings"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return executed && !result.ok; }

    Mesh* mesh;
    std::vector<BuildingFootprint> footprints;
    MassingOptions options;
    MassingResult result;
    LinkedAppendLog log;
    bool executed = false;
    // A refused run had already extruded some buildings (all taken back).
    bool rolled_back = false;
};

class MakeRoadProfileCommand : public Command {
  public:
    using ResultType = RoadProfileResult;
    MakeRoadProfileCommand(Mesh* mesh, std::vector<Vec3> centreline,
                           const RoadProfileOptions& options)
        : mesh(mesh), centreline(std::move(centreline)), options(options) {}
    std::string label() const override { return "Road Profile"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return executed && !result.ok; }

    Mesh* mesh;
    std::vector<Vec3> centreline;
    RoadProfileOptions options;
    RoadProfileResult result;
    AppendLog log;
    bool executed = false;
};

// ---------------------------------------------------------------- moved vertices

// What a vertex-moving command saves on its first run: the valid ids, their positions
// then, and the normals the last run changed.
struct PositionSnapshot {
    std::vector<std::uint32_t> ids;
    std::vector<Vec3> positions;
    std::vector<FaceNormalChange> normals;

    void take(const Mesh& mesh, const std::vector<std::uint32_t>& input);
    void clear();
};

class DrapeVerticesCommand : public Command {
  public:
    using ResultType = DrapeResult;
    // Lands on the document's other visible geometry.
    DrapeVerticesCommand(Mesh* mesh, std::vector<std::uint32_t> vertices, Document* document,
                         const DrapeOptions& options)
        : mesh(mesh), vertices(std::move(vertices)), document(document), options(options) {}
    // Lands on one mesh.
    DrapeVerticesCommand(Mesh* mesh, std::vector<std::uint32_t> vertices, Mesh* landing,
                         const DrapeOptions& options)
        : mesh(mesh), vertices(std::move(vertices)), landing(landing), options(options) {}
    std::string label() const override { return options.up ? "Magnet" : "Project Down"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !(result.ok && result.moved > 0); }

    Mesh* mesh;
    std::vector<std::uint32_t> vertices;
    Document* document = nullptr;
    Mesh* landing = nullptr;
    DrapeOptions options;
    DrapeResult result;
    PositionSnapshot saved;
    bool executed = false;

    // One run of the engine over the saved ids, keeping the normals it changed.
    void apply();
};

class MoveVerticesToLevelCommand : public Command {
  public:
    using ResultType = MoveResult;
    // Onto a plane (straight down Z, or along the plane's normal).
    MoveVerticesToLevelCommand(Mesh* mesh, std::vector<std::uint32_t> vertices, Vec3 plane_point,
                               Vec3 plane_normal, bool along_normal, float move_epsilon)
        : mesh(mesh), vertices(std::move(vertices)), plane_mode(true), plane_point(plane_point),
          plane_normal(plane_normal), along_normal(along_normal), move_epsilon(move_epsilon) {}
    // To a Z value.
    MoveVerticesToLevelCommand(Mesh* mesh, std::vector<std::uint32_t> vertices, float level,
                               float move_epsilon)
        : mesh(mesh), vertices(std::move(vertices)), level(level), move_epsilon(move_epsilon) {}
    std::string label() const override { return plane_mode ? "Move to Plane" : "Move to Z"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !(result.ok && result.moved > 0); }

    Mesh* mesh;
    std::vector<std::uint32_t> vertices;
    bool plane_mode = false;
    float level = 0.0f;
    Vec3 plane_point{};
    Vec3 plane_normal{0.0f, 0.0f, 1.0f};
    bool along_normal = false;
    float move_epsilon = 1e-6f;
    MoveResult result;
    PositionSnapshot saved;
    bool executed = false;

    // One run of the engine over the saved ids, keeping the normals it changed.
    void apply();
};

class FlattenSelectionCommand : public Command {
  public:
    using ResultType = FlattenResult;
    FlattenSelectionCommand(Document* document, std::vector<SceneNode*> nodes,
                            const FlattenOptions& options)
        : document(document), nodes(std::move(nodes)), options(options) {}
    // The console's build: no selection, the whole model through the document's root.
    FlattenSelectionCommand(Document* document, const FlattenOptions& options)
        : FlattenSelectionCommand(document,
                                  document != nullptr ? std::vector<SceneNode*>{document->root()}
                                                      : std::vector<SceneNode*>{},
                                  options) {}
    std::string label() const override { return "Flatten Selection"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !(result.ok && result.moved > 0); }

    Document* document;
    std::vector<SceneNode*> nodes;
    FlattenOptions options;
    FlattenResult result;
    std::vector<SavedNodeVertices> saved;
    bool executed = false;
};

// Presses a plan footprint into a terrain mesh. Always takes an undo step.
class StampTerrainCommand : public Command {
  public:
    StampTerrainCommand(Mesh* mesh, std::vector<Vec2> footprint, float height, float falloff)
        : mesh(mesh), footprint(std::move(footprint)), height(height), falloff(falloff) {}
    std::string label() const override { return "Stamp"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return false; }

    Mesh* mesh;
    std::vector<Vec2> footprint;
    float height;
    float falloff;
    std::vector<std::uint32_t> saved_ids;  // every alive vertex, ascending
    std::vector<Vec3> saved_positions;
    std::int32_t count = 0;  // vertices the last run moved
    bool changed = false;
};

// ---------------------------------------------------------------- curves

class JoinContourEndsCommand : public Command {
  public:
    using ResultType = ContourJoinResult;
    JoinContourEndsCommand(Mesh* mesh, const ContourJoinOptions& options)
        : mesh(mesh), options(options) {}
    std::string label() const override { return "Join Contours"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return failed; }

    Mesh* mesh;
    ContourJoinOptions options;
    ContourJoinResult result;
    std::vector<Curve> before;
    std::vector<Curve> after;  // never shorter than `before`: padded with dead curves
    bool executed = false;
    bool failed = true;
};

}  // namespace zelkor
