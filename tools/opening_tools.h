// The Opening and Place component tools. Opening cuts a door or window opening into the
// clicked wall face where the cursor is (through the wall unless a shorter depth is typed) and, with joinery on, builds a frame for
// it and places it in the opening, all in one undo step. Place component stands a standard
// door or window against a wall face without cutting. A wall face is one whose unit normal
// has an absolute z of at most 0.5. A click costs a pass over the faces when no wall face is
// hovered, plus the edits.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "generators/window_joinery.h"
#include "tools/tool.h"

namespace zelkor {

// Among the alive wall faces with at least min_vertices vertices (when above 0), the one
// whose centre (mean of its vertices) lies nearest the point, the lower id on ties; -1 when
// none. With CUT, a wall whose centre it cuts away is passed over: the view does not show it.
std::int32_t nearest_wall_face(const Mesh& mesh, Vec3 point, std::int32_t min_vertices,
                               const CutAwayPlane* cut = nullptr);

struct WallPlacement {
    Vec3 point;
    Vec3 normal;
    bool ok = false;
};

// The point on an alive wall face's plane, at the height of its lowest vertex plus the sill,
// facing along its normal; the point itself facing (0, -1, 0), not ok, for anything else.
WallPlacement wall_placement(const Mesh& mesh, std::int32_t face, Vec3 point, float sill);

// 0 door, 1 window.
using OpeningKind = std::int32_t;

class OpeningTool : public Tool {
  public:
    ToolKind kind() const override { return kToolOpening; }
    void on_click(ToolContext& context, const Vec3& point) override;
    std::string prompt() const override;
    ToolPreview preview(const ToolContext& context, const Vec3& cursor) const override;

    void set_width(float value);
    void set_height(float value);
    void set_sill(float value);
    void set_depth(float value);
    // The cursor is over the face the last cut made or within 0.3 m of its outline.
    bool is_over_last_opening(const Mesh& mesh, Vec3 cursor, std::int32_t face) const;
    // The sizes and joinery flags of the kind: a window 1.2 x 1.4 on a 0.9 sill, glazed, with
    // a sill; a door 0.9 x 2.1 on the floor, leaves instead of glazing, no sill.
    void apply_kind_defaults();

    OpeningKind opening_kind = 0;
    float width = 0.9f;
    float height = 2.1f;
    float sill = 0.0f;   // z of the opening's bottom
    // 0 cuts through the wall under the cursor; above 1e-4 the cut goes that deep, stopping
    // at the wall's far face.
    float depth = 0.0f;
    bool with_joinery = false;
    WindowJoinerySpec joinery;
    WindowJoineryResult last_fit;
    std::string definition_id;
    // 0 none, 1 cut done, 2 does not fit the face, 3 fits but the cut failed, 4 not a wall.
    std::uint8_t status = 0;
    // Mutable: the preview stops hiding once the cursor has left the opening just cut.
    mutable bool hide_preview_near_cut = false;
    std::vector<Vec3> last_outline;
    std::int32_t last_face = -1;
    std::uint64_t face_count_before = 0;

    // A wall thicker than this is not looked for behind a clicked face.
    static constexpr float kMaxWallThickness = 2.0f;
    // The least width, height and cut depth the setters take (a depth at or below it cuts
    // through the wall); a sill is taken from 0 up.
    static constexpr float kMinSize = 1e-4f;

  private:
    // Where an opening goes for a cursor point on a wall face: centred on the point's foot
    // horizontally, its bottom at the sill; whether it fits the face's surface, its corners
    // and the depth it cuts (the wall's thickness under it unless a shorter one was typed).
    struct OpeningPlace {
        Vec3 centre;
        Vec3 normal;
        std::vector<Vec3> outline;
        float depth = 0.0f;
        bool fits = false;
    };
    bool place(Mesh& mesh, std::int32_t face, Vec3 point, OpeningPlace& out) const;
    const char* kind_word() const { return opening_kind == 1 ? "window" : "door"; }
};

class PlaceComponentTool : public Tool {
  public:
    ToolKind kind() const override { return kToolPlaceComponent; }
    void on_click(ToolContext& context, const Vec3& point) override;
    std::string prompt() const override;
    ToolPreview preview(const ToolContext& context, const Vec3& cursor) const override;

    std::int32_t place_kind = 0;  // 0 door, 1 window

  private:
    // The placement of a click or a preview; false when nothing is to be placed.
    bool placement(const ToolContext& context, Vec3 point, WallPlacement& out) const;
};

}  // namespace zelkor
