// The Mirror tool: reflects vertices of the edited mesh across a plane, by axis offset
// (mode 0: the plane through a face's centre across the dominant axis of the click's
// offset) or by a face's plane (mode 1); mirrors the held selection at one, two or three
// picked points (mode 2) or across a clicked face's plane (mode 3).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "generators/mirror_selection.h"
#include "tools/tool.h"

namespace zelkor {

// Every alive vertex id in ascending order.
std::vector<std::uint32_t> all_alive_vertices(const Mesh& mesh);

class MirrorTool : public Tool {
  public:
    enum Mode : std::int32_t { AxisOffset = 0, FacePlane = 1, MirrorSelection = 2, ObjectMirror = 3 };

    // The mode from the application's switches: the object mirror, else the face plane,
    // else the axis offset, else mirror selection.
    static std::int32_t mode_from_switches(bool object_mirror, bool face_plane, bool axis_offset);

    ToolKind kind() const override { return kToolMirror; }
    void on_click(ToolContext& context, const Vec3& point) override;
    void reset() override;
    std::string prompt() const override;
    ToolPreview preview(const ToolContext& context, const Vec3& cursor) const override;
    // Mode 2 while points are picked.
    bool is_busy() const override { return mode == MirrorSelection && !selection_state.picks.empty(); }
    // RETURN: in mode 2 the mirror at the picked point or line; false otherwise.
    bool finish(ToolContext& context);

    // The vertices the axis and face-plane modes mirror.
    void set_vertices(std::vector<std::uint32_t> ids) { sel_vertices = std::move(ids); }
    std::vector<std::uint32_t> sel_vertices;
    std::int32_t face = -1;
    std::int32_t axis_lock = 0;  // 0 none, 1 X, 2 Y, 3 Z
    std::int32_t mode = AxisOffset;
    Vec3 mirror_point;
    Vec3 mirror_normal{0.0f, 0.0f, 1.0f};
    bool mirrored = false;
    // Modes 2 and 3: the selection snapshot, picks and erase question.
    MirrorSelectionState selection_state;
    // Mode 3: the mirror plane is the clicked face's own plane (object axes, false) or the
    // plane through its centre across the world axis nearest to its normal (global axes).
    bool global_axes = false;
    bool tamix_done = false;  // mode 3: results wait to be selected (the reader clears it)
    std::vector<SceneNode*> tamix_results;

  private:
    void click_object_mirror(ToolContext& context, Vec3 p);
    void click_face_plane(ToolContext& context, Vec3 p);
    void click_axis_offset(ToolContext& context, Vec3 p);
    void run_mirror(ToolContext& context, std::vector<std::uint32_t> verts, bool reverse_faces);
    bool face_alive(const Mesh& mesh) const;
};

}  // namespace zelkor
