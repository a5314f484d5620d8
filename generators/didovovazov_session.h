// Didov Ovazov: bending one group or component instance (the shape) onto a curve. The
// session takes two picks, a straight reference line parallel to x and an open run of
// loose curves, measures the curve, places stations on the line, flattens the shape into one
// world-space working mesh cut at the stations, and carries every point from the line onto
// the curve; its command adds the bent copy as a new component with one instance. Point
// identity is by exact comparison of quantised points in ordered maps; the per-mesh index is
// kept while the mesh and its curve and vertex counts are unchanged, so a hover costs one
// walk of the picked chain. UI thread only.
#pragma once
#include <compare>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/commands/command.h"
#include "core/document/document.h"
#include "core/math/ocs_frame.h"
#include "core/mesh/mesh.h"

namespace zelkor {

// A coordinate times 100000.00252621254 rounded half away from zero, saturating at the
// 64-bit range (NaN gives 0, so a point with one is treated by its other coordinates).
struct QuantisedPoint {
    std::int64_t x = 0, y = 0, z = 0;
    auto operator<=>(const QuantisedPoint&) const = default;
};
QuantisedPoint quantise_point(Vec3 p);

// Which selectable curves pass through each quantised point, and the face vertices.
struct CurvePointIndex {
    const Mesh* mesh = nullptr;
    std::uint64_t curve_count = 0;
    std::uint64_t vertex_count = 0;
    std::map<QuantisedPoint, std::vector<std::uint64_t>> curves_at_point;
    std::set<QuantisedPoint> face_points;
};
CurvePointIndex build_curve_point_index(const Mesh& mesh);

// The connected run of curves through one curve and its point graph.
struct CurveChain {
    std::vector<std::uint64_t> curves;  // ascending
    std::uint64_t segment_count = 0;
    bool touches_faces = false;
    bool open = false;
    bool branched = false;
    std::uint64_t end_count = 0;
    std::vector<Vec3> points;  // the ordered points of a simple open path, else empty
};
CurveChain find_curve_chain(const Mesh& mesh, const CurvePointIndex& index, std::uint64_t start);

struct PickResult {
    const char* message = nullptr;
    bool accepted = false;
};

// A coloured preview line: colour 0 light blue, 1 blue, 2 and 3 red, 4 and above green;
// width in pixels before UI scaling.
struct PreviewSegment {
    Vec3 from;
    Vec3 to;
    std::uint8_t colour = 0;
    std::int32_t width = 1;
};

struct PointLabel {
    const char* text = "";
    Vec3 at;
};

// The list of highlighted curves a hover gives; not valid when the highlight stays.
struct HoverCurves {
    std::vector<std::uint64_t> curves;
    bool valid = false;
};

// A curve index under the cursor, when one was found.
struct CurveHit {
    std::uint64_t curve = 0;
    bool found = false;
};

class DidovOvazovCommand;

// 0 when exactly one group or component instance and nothing else is selected, else 1.
int didovovazov_selection_error(const std::vector<SceneNode*>& nodes, std::size_t others);
const char* didovovazov_start_message(int error);

// The unit vector, or zero when the length is not above 1e-300.
Vec3d normalized_or_zero(Vec3d v);

// Appends the shown meshes of NODE's subtree to TARGET, carried by M (the child's transform
// applied first below it); hidden nodes included. Walks the tree iteratively.
void flatten_node_into_mesh(const Document& document, const SceneNode* node, const Mat4& m,
                            Mesh& target);

// The points of a curve with a point added at every crossing of a plane x = xs[k] strictly
// inside a segment (xs sorted ascending).
std::vector<Vec3> split_curve_at_stations(const std::vector<Vec3>& points, bool closed,
                                          const std::vector<double>& xs);

class DidovOvazovSession {
  public:
    enum State : std::uint32_t { pick_line = 0, pick_curve = 1, ready = 2 };

    DidovOvazovSession(Document* document, SceneNode* node);

    // The click on a curve of MESH (placed by WORLD).
    PickResult pick(const Mesh& mesh, const Mat4& world, std::uint64_t curve);
    const char* wrong_pick_message() const;
    HoverCurves hover_curves(const Mesh& mesh, const Mat4& world, CurveHit hit);
    bool toggle_curve();
    bool toggle_line();
    std::string prompt() const;
    std::vector<PointLabel> line_labels() const;
    std::vector<PointLabel> curve_labels() const;
    std::vector<PreviewSegment> guide_segments() const;
    std::unique_ptr<DidovOvazovCommand> make_command();
    void refresh_point_index(const Mesh& mesh);
    // The stations, in order, as single-precision points.
    std::vector<Vec3> cut_points() const;

    // The geometry steps, each refreshing its fields.
    void copy_curve();
    void measure_working_curve();
    void place_stations();
    void curve_normals();
    void build_working_mesh();
    void rebuild_bent_preview();
    Vec3 map_point(Vec3 p) const;
    Mesh bend_working_mesh() const;

    Document* document = nullptr;
    SceneNode* node = nullptr;
    std::uint32_t state = pick_line;
    CurvePointIndex point_index;
    Vec3d line_start, line_end;
    double line_length = 0.0;
    std::vector<Vec3d> picked_curve;
    bool curve_reversed = false;
    std::vector<Vec3> curve_points_f;
    std::vector<Vec3d> working_curve;
    std::vector<Vec3d> segment_vectors;
    std::vector<double> segment_lengths;
    double curve_length = 0.0;
    double stretch = 1.0;
    double station_factor = 1.0;
    std::vector<double> scaled_lengths;
    std::vector<Vec3d> stations;
    std::vector<Vec3d> normals;
    Mesh working_mesh;
    std::vector<std::uint32_t> soft_cut_edges;
    std::vector<std::pair<Vec3d, Vec3d>> preview_sources;
    double line_y = 0.0, min_y = 0.0, max_y = 0.0;
    double band_above = 0.0, band_below = 0.0, band_width = 0.0;
    std::vector<PreviewSegment> bent_preview;

  private:
    // The two world ends of an accepted reference line, or the refusal text.
    struct LinePick {
        const char* message = nullptr;
        Vec3d start, end;
    };
    LinePick check_line_pick(const Mesh& mesh, const Mat4& world, std::uint64_t curve);
    bool invariants_hold() const;
};

// Adds the bent copy as the definition "didovovazov" (or "didovovazov_N") with display name
// "Didov Ovazov Component" and one instance under the root; undo takes the instance out and
// deletes the definition, redo puts the same node back.
class DidovOvazovCommand : public Command {
  public:
    DidovOvazovCommand(Document* document, Mesh bent_mesh);

    std::string label() const override { return "Didov Ovazov"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return has_run && !applied && !kept_node; }

    Document* document = nullptr;
    Mesh bent_mesh;
    ComponentDefinition definition;
    SceneNodePtr kept_node;
    SceneNode* created_node = nullptr;
    bool has_run = false;
    bool applied = false;
};

}  // namespace zelkor
