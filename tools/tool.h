// The interactive tool interface: the kind table with its display names and kind tests,
// the abstract Tool, the one ToolContext every call is handed, and the drawing plane of the
// planar drawing tools. Everything here runs on the UI thread; the helpers are O(1) except
// ToolContext::face_at without a hovered face (one pass over the faces).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/document/context_frame.h"
#include "core/foundation/units.h"
#include "core/math/cut_away_plane.h"
#include "core/math/vec.h"
#include "core/view/tool_preview.h"

namespace zelkor {

class Mesh;
class CommandHistory;
class Document;
class InferenceEngine;
struct SceneNode;

// The int id of a tool kind, 0 Select to 35 Section Plane; the numbering is fixed.
using ToolKind = std::int32_t;
inline constexpr ToolKind kToolSelect = 0;
inline constexpr ToolKind kToolLine = 1;
inline constexpr ToolKind kToolRectangle = 2;
inline constexpr ToolKind kToolPushPull = 3;
inline constexpr ToolKind kToolMove = 4;
inline constexpr ToolKind kToolRotate = 5;
inline constexpr ToolKind kToolOffset = 6;
inline constexpr ToolKind kToolErase = 7;
inline constexpr ToolKind kToolTape = 8;
inline constexpr ToolKind kToolMeasure = 9;
inline constexpr ToolKind kToolPaint = 10;
inline constexpr ToolKind kToolArray = 11;
inline constexpr ToolKind kToolCircle = 12;
inline constexpr ToolKind kToolPolygon = 13;
inline constexpr ToolKind kToolOpening = 14;
inline constexpr ToolKind kToolPie = 15;
inline constexpr ToolKind kToolCenterArc = 16;
inline constexpr ToolKind kToolTwoPointArc = 17;
inline constexpr ToolKind kToolProtractor = 18;
inline constexpr ToolKind kToolAxes = 19;
inline constexpr ToolKind kToolTag = 20;
inline constexpr ToolKind kToolText = 21;
inline constexpr ToolKind kToolInteract = 22;
inline constexpr ToolKind kToolScale = 23;
inline constexpr ToolKind kToolPlaceComponent = 24;
inline constexpr ToolKind kToolFollowMe = 25;
inline constexpr ToolKind kToolMirror = 26;
inline constexpr ToolKind kToolSplitEdge = 27;
inline constexpr ToolKind kToolWall = 28;
inline constexpr ToolKind kToolDimensionRun = 29;
inline constexpr ToolKind kToolSlice = 30;
inline constexpr ToolKind kToolKnife = 31;
inline constexpr ToolKind kToolRotatedRectangle = 32;
inline constexpr ToolKind kToolThreePointArc = 33;
inline constexpr ToolKind kToolFreehand = 34;
inline constexpr ToolKind kToolSectionPlane = 35;
inline constexpr ToolKind kToolKindCount = 36;

// The name the chrome shows for a kind; "Tool" for any number outside the table.
const char* tool_display_name(ToolKind kind);
// The tooltip of a tool button: the name with its shortcut ("Line (L)"), or the name alone
// for the tools without one; "Tool" outside the table.
const char* tool_name_with_shortcut(ToolKind kind);
// The key of the kind's icon in the named icon table ("Measure" for Dimensions); null
// outside the table.
const char* tool_icon_name(ToolKind kind);
// Rectangle, Circle, Polygon, Pie, Arc, 2 Point Arc and Protractor: their arrow keys lock
// the drawing plane.
bool tool_draws_on_plane(ToolKind kind);
// The kinds whose inference direction Shift locks (the inference-lock kinds and Rectangle);
// the arrow keys lock an axis direction for those of them that do not draw on a plane.
bool tool_takes_direction_lock(ToolKind kind);
// The kinds that honour a locked inference direction.
bool tool_uses_inference_lock(ToolKind kind);
// The kinds for which resting on a snap acquires a reference.
bool tool_dwells_on_snaps(ToolKind kind);

// The plane a planar drawing tool draws in: an orthonormal frame and two flags.
struct DrawingPlane;
struct ToolContext;

struct DrawingPlane {
    Vec3 normal{0.0f, 0.0f, 1.0f};
    Vec3 u{1.0f, 0.0f, 0.0f};
    Vec3 v{0.0f, 1.0f, 0.0f};
    bool custom = false;  // not the horizontal default
    bool follow = false;  // adopted from the hovered face or hover plane

    // Re-adopts the plane under the cursor while every placed point stays on it; true when
    // the plane changed.
    bool follow_context(const ToolContext& context, const std::vector<Vec3>& placed);
};

// The model, services and per-event state of a tool call. The fields from `shift` to
// `exact_point`, the selection fields, `has_hover_plane` and `cut` hold for one call only:
// the caller sets them before it and clears them after it (clear_event_fields).
struct ToolContext {
    Mesh* mesh = nullptr;
    InferenceEngine* inference = nullptr;
    CommandHistory* history = nullptr;
    Document* document = nullptr;
    std::int32_t material = 0;
    std::int32_t tag = 0;
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool has_hover = false;
    std::int32_t hover_face = -1;
    std::int32_t hover_edge = -1;
    bool exact_point = false;
    float pick_radius = 0.0f;
    SceneNode* first_selected_node = nullptr;
    std::vector<SceneNode*> selected_nodes;
    std::vector<std::uint64_t> selected_curves;
    Vec3 plane_lock;  // zero when unlocked; counts when its squared length is above 0.25
    bool has_hover_plane = false;
    Vec3 hover_plane_normal;
    Vec3 hover_plane_point;
    bool ghost_preview = false;
    ContextFrame frame;
    SceneNode* frame_node = nullptr;
    // What the active section cuts away, in the mesh's coordinates, for one call (none
    // without a cut): the tools pass over it as over hidden geometry.
    std::optional<CutAwayPlane> cut;

    const CutAwayPlane* cut_away() const { return cut ? &*cut : nullptr; }
    // The face a click acts on: the hovered face when has_hover is set (also -1), else the
    // visible face, not cut away at its centre, whose centre lies nearest the point (lower id
    // on ties), else -1. The window sets has_hover on every click, so a click on empty space
    // acts on no face; the nearest centre serves callers that drive a tool without a cursor.
    std::int32_t face_at(const Mesh& on, Vec3 point) const;
    // Flags false, ids -1, lists empty, pointers null.
    void clear_event_fields();
    bool plane_locked() const { return length_squared(plane_lock) > 0.25f; }
};

// The plane under the cursor: the arrow-key lock, else the hovered face's normal, else the
// hover plane; the horizontal default when none, degenerate or level.
DrawingPlane drawing_plane_from_context(const ToolContext& context);

// An interactive tool. Exactly one is active; the application owns it and hands every call
// the one ToolContext.
class Tool {
  public:
    virtual ~Tool() = default;
    virtual ToolKind kind() const = 0;
    virtual void on_click(ToolContext& context, const Vec3& point) = 0;
    virtual void on_move(ToolContext&, const Vec3&) {}
    virtual void reset() {}
    virtual std::string prompt() const = 0;
    // The working plane a tool draws on once it has started (a point of it and its normal);
    // none before, or for tools that draw on no plane.
    virtual std::optional<Vec3> plane_point() const { return std::nullopt; }
    virtual std::optional<Vec3> plane_normal() const { return std::nullopt; }
    virtual ToolPreview preview(const ToolContext&, const Vec3&) const { return ToolPreview{}; }
    virtual bool is_busy() const { return false; }

    LengthUnit unit = kUnitMetres;
};

}  // namespace zelkor
