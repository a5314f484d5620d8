// The Line tool: connected straight edges click by click. Each segment is drawn again along
// existing edges (nothing added), cut across a face it spans, or added as a drawn curve that
// may close a face. Every edit runs through the context's history, or straight into the
// mesh without one. Cost per click: the index queries around the segment, the curve list
// for the crossing split and path search, and two dry runs of the face-making edits.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/tool.h"

namespace zelkor {

class LineTool : public Tool {
  public:
    ToolKind kind() const override { return kToolLine; }
    void on_click(ToolContext& context, const Vec3& point) override;
    void reset() override;
    std::string prompt() const override;
    ToolPreview preview(const ToolContext& context, const Vec3& cursor) const override;
    bool is_busy() const override { return drawing; }

    // A typed length along the direction from `start` (negative goes the other way); true
    // when the chain grew by a point or ended.
    bool apply_typed_length(ToolContext& context, float length, Vec3 direction);

    bool drawing = false;
    Vec3 start;
    std::vector<Vec3> chain_points;
    std::vector<std::uint64_t> chain_curves;

  private:
    void commit_point(ToolContext& context, Vec3 p);
    void add_segment(ToolContext& context, Vec3 p);
    void continue_from(ToolContext& context, Vec3 p);
};

// True when p lies within 1e-4 of a side of the face's vertex ring.
bool point_on_face_boundary(const ToolContext& context, std::uint32_t face, Vec3 p);

}  // namespace zelkor
