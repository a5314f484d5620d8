// The CAD drawing model that the DXF and DWG readers fill before anything reaches a Mesh:
// polylines, block definitions and block references, the layer names, the unit code, the
// import counters and a bounded warning list; the unit table; and the builder that turns
// polylines into faces and curves (`add_cad_polylines`). Block and layer lookups go through
// name indexes kept beside the public lists (constant time, first match wins); building is
// linear in the number of points plus the triangulation of rings that become faces.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/math/ocs_frame.h"
#include "core/math/vec.h"

namespace zelkor {

class Mesh;

// One polyline in drawing units (metres once the drawing build has scaled it).
struct CadPolyline {
    std::vector<Vec3> points;
    std::uint8_t closed = 0;  // 1 when the last point joins the first
    std::uint32_t layer = 0;  // index into CadDrawing::layers
    // 1: always recorded as a Curve as well, even when it closes into a face (spline output).
    std::uint8_t keep_as_curve = 0;
};

// One block reference. A plain reference places its block once, with `transform`. A multiple
// reference (a grid of `columns` x `rows` copies) places copy (c, r) at `transform` moved by
// c * column_step + r * row_step: the two steps are the grid spacings already turned into the
// reference's rotated frame (never scaled), in drawing units like the translation.
struct CadInsert {
    std::string block_name;
    Mat4 transform;
    std::uint32_t columns = 1;
    std::uint32_t rows = 1;
    Vec3 column_step;
    Vec3 row_step;

    std::uint64_t copy_count() const { return std::uint64_t(columns) * rows; }
    // The transform of copy (column, row).
    Mat4 copy_transform(std::uint32_t column, std::uint32_t row) const;
};

// A reference at `origin` (world coordinates) whose block is turned by `rotation` radians about
// the Z axis of `frame` and scaled: T(origin) * (frame * Rz) * S (the frame is skipped when it is
// the identity). A grid of `columns` x `rows` copies (counts below 1 read as 1) gets its spacings
// turned into that rotated frame, not scaled.
CadInsert place_cad_insert(const OcsFrame& frame, Vec3 origin, float rotation, Vec3 scale,
                           std::int32_t columns, std::int32_t rows, float column_spacing,
                           float row_spacing);

// One block definition.
struct CadBlock {
    std::string name;
    Vec3 base_point;
    std::vector<CadPolyline> polylines;
    std::vector<CadInsert> inserts;  // references nested inside this block
    std::int32_t expand_state = 0;   // 0 not flattened, 1 being flattened, 2 flattened
    std::vector<CadPolyline> flattened;
    std::string definition_id;  // of the ComponentDefinition made for it, once made
};

// Points that the block references of one import may place in the model: each exploded copy
// its block's points (nested copies included, and at least one point), each component
// definition its block's points once; an instance places none of its own, sharing its
// definition's mesh. A drawing of a few kilobytes whose blocks insert each other k times over
// many levels would otherwise ask for k^depth copies; a drawing that asks for more is refused
// before anything is copied.
inline constexpr std::uint64_t kCadReferencePointBudget = 16u * 1024u * 1024u;

// Component instances that the model-space references of one import may place in a document.
// Each instance is a node of its own, so an INSERT array of a few bytes within the placement
// budget (1999 x 1999 copies) would otherwise make millions of them; a drawing that asks for
// more is refused before anything is placed.
inline constexpr std::uint64_t kCadInstanceBudget = 500000;

// Points that the component instances of one import show in the model between them (each
// instance its definition's points). They share one mesh, but the model is still drawn and
// counted whole (the exports and renders flatten it), so an INSERT array of a large block
// would otherwise ask for billions of points from a file of a few megabytes; a drawing that
// asks for more is refused before anything is placed. The bound is the one every import's
// placed faces and a glTF scene's placed vertices keep.
inline constexpr std::uint64_t kCadInstancePointBudget = std::uint64_t(1) << 25;

// Most warnings one drawing keeps.
inline constexpr std::size_t kCadMaxWarnings = 32;

struct CadDrawing {
    std::vector<CadPolyline> polylines;  // model space
    std::vector<CadInsert> inserts;      // model space
    // Only ever appended to; a block's name is not changed once it is in the list.
    std::vector<CadBlock> blocks;
    // Only ever appended to (through layer_index); index 0 is "0".
    std::vector<std::string> layers{"0"};
    std::int32_t insunits = 0;
    std::uint64_t splines_imported = 0;
    std::uint64_t splines_refused = 0;
    std::uint64_t blocks_defined = 0;
    std::uint64_t inserts_placed = 0;
    std::uint64_t inserts_refused = 0;
    std::uint32_t units_code = 0;
    float unit_scale = 1.0f;
    std::vector<std::string> warnings;
    // What the reader met and did not import: "N TYPE" items, joined by ", ", in name order;
    // and the model-space entities it read that were drawn in paper space instead.
    std::string not_imported;
    std::uint64_t paper_space_entities = 0;
    // Entities left out for their numbers: a coordinate or size that is not a finite number
    // (read), or a placed point beyond kMaxModelCoordinate (built).
    std::uint64_t bad_number_entities = 0;
    std::uint64_t bad_radius_entities = 0;  // of bad_number_entities: arcs and circles
    std::uint64_t out_of_range_entities = 0;
    std::string source_label = "DXF";
    std::string definition_prefix = "dxf:";
    std::string definition_category = "dxf";
    // The reference budget of this import and what the build has spent of it.
    std::uint64_t reference_point_budget = kCadReferencePointBudget;
    std::uint64_t reference_points_used = 0;
    // The instances this import may place in a document, and the points they may show.
    std::uint64_t instance_budget = kCadInstanceBudget;
    std::uint64_t instance_point_budget = kCadInstancePointBudget;
    // Why the build refused the drawing (a sentence), empty otherwise.
    std::string refusal;
    // What the build said of the unit when the drawing names none, empty otherwise.
    std::string unit_note;
    // References dropped by the build, by cause (each also counted in inserts_refused).
    std::uint64_t inserts_too_deep = 0;
    std::uint64_t inserts_in_cycles = 0;
    std::uint64_t inserts_of_unknown_blocks = 0;

    // Keeps the message while fewer than 32 are held; later ones are dropped silently.
    void add_warning(std::string message);
    // Keeps COUNTS (type name -> entities) as what the reader did not import, "N TYPE" items
    // in name order joined by ", ", and, when it names anything, says so in a warning:
    // not_imported_text and a full stop. Returns the total count.
    std::uint64_t note_not_imported(const std::map<std::string, std::uint64_t>& counts);
    // Index of the first block named exactly `name`, -1 when none.
    std::int32_t find_block(std::string_view name) const;
    // The block at a valid index (the caller checks the range).
    CadBlock& block_at(std::int32_t index) { return blocks[static_cast<std::size_t>(index)]; }
    const CadBlock& block_at(std::int32_t index) const {
        return blocks[static_cast<std::size_t>(index)];
    }
    // 0 for an empty name; else the index of the first equal name, appending it when new.
    std::uint32_t layer_index(std::string_view name);

  private:
    // Name -> first index, covering the first *_indexed entries of the lists.
    mutable std::unordered_map<std::string, std::int32_t> block_index_;
    mutable std::size_t blocks_indexed_ = 0;
    std::unordered_map<std::string, std::uint32_t> layer_index_;
    std::size_t layers_indexed_ = 0;
};

// Metres per drawing unit for a unit code: true with the factor for the codes the importer
// converts (0 unitless and 6 metres give 1), false for any other code.
bool cad_unit_factor(std::int32_t code, float& metres_per_unit);

// Fan-normal planarity test of a polyline's points (the builder passes 0.001): false for
// fewer than three points or when every fan triangle is degenerate.
bool is_polyline_planar(const CadPolyline& polyline, float tolerance);

// The polyline's points mapped through `transform` into `out` (replaced). A mirroring
// transform (negative determinant) turns a closed outline the other way round, still from its
// first point, so the face it makes faces the same side as the original's mirror image
// rather than the opposite one; open polylines keep their order.
void transform_cad_points(const Mat4& transform, const CadPolyline& polyline, std::vector<Vec3>& out);

// Adds the polylines to the mesh in list order: closed planar outlines become faces (one face
// up to 2048 points, triangles merged coplanar beyond), everything else becomes curves; faces
// take the polyline's layer. With `transform`, every point is first mapped through it by
// `transform_cad_points` (the result is that of transformed copies of the polylines, a
// mirrored copy's faces facing out as the original's do). Vertices are never shared between
// polylines. Returns the number of faces made.
// A polyline with a point that is not finite or lies beyond kMaxModelCoordinate (after the
// transform) is left out and counted in OUT_OF_RANGE when given.
std::uint64_t add_cad_polylines(Mesh& mesh, const std::vector<CadPolyline>& polylines,
                                const Mat4* transform = nullptr,
                                std::uint64_t* out_of_range = nullptr);

// "<source label> entities not imported (no Zelkor equivalent yet): <not_imported>", the one
// wording of what a DXF or DWG reader passed over, in its warning and in the refusal of a
// drawing that held nothing else.
std::string not_imported_text(const CadDrawing& drawing);

// Why a drawing that gave nothing to import was refused, from what the reader and the build
// counted: the references dropped, the numbers left out, the paper-space entities, or what
// it had no equivalent for.
std::string empty_drawing_reason(const CadDrawing& drawing);

// The references the build dropped, by cause with the limit that cut them: "2 nested deeper
// than the limit of 16 levels, 1 in a block reference cycle, 3 naming a block the drawing
// does not define"; empty when none was dropped.
std::string dropped_references_text(const CadDrawing& drawing);

// The counters and results of a CAD import, filled by the importer when its file opened.
struct DxfImportReport {
    std::uint64_t splines_imported = 0;
    std::uint64_t splines_refused = 0;
    std::uint64_t blocks_defined = 0;
    std::uint64_t inserts_placed = 0;
    std::uint64_t inserts_refused = 0;
    std::uint32_t insunits = 0;
    float unit_scale = 1.0f;
    std::vector<std::string> warnings;
    std::string error;  // why the import was refused, when it was
    std::string unit_note;         // the unit taken when the drawing names none
    std::string dropped_inserts;   // dropped_references_text of the drawing
};

// Copies the drawing's counters, unit code, scale and warnings into a DXF or DWG import
// report (both carry these fields under the same names).
template <class Report>
void fill_cad_import_report(const CadDrawing& drawing, Report& report) {
    report.splines_imported = drawing.splines_imported;
    report.splines_refused = drawing.splines_refused;
    report.blocks_defined = drawing.blocks_defined;
    report.inserts_placed = drawing.inserts_placed;
    report.inserts_refused = drawing.inserts_refused;
    report.insunits = drawing.units_code;
    report.unit_scale = drawing.unit_scale;
    report.warnings = drawing.warnings;
    report.unit_note = drawing.unit_note;
    report.dropped_inserts = dropped_references_text(drawing);
    if (!drawing.refusal.empty()) report.error = drawing.refusal;
}

}  // namespace zelkor
