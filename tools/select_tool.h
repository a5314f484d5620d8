// The Select tool: the vertex, edge or face under a click joins, leaves or replaces the
// element selection (three id lists and a primary face); also the id-list update, the
// prompt's count text and the lasso test of lasso face selection. A click costs the pick
// queries plus O(n + k) for a surface of k faces against n selected ones.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/tool.h"

namespace zelkor {

struct Vec2;

// 0 replace (no modifier), 1 add (Ctrl), 2 remove (Ctrl and Shift), 3 toggle (Shift).
using SelectMode = std::int32_t;
inline constexpr SelectMode kSelectReplace = 0;
inline constexpr SelectMode kSelectAdd = 1;
inline constexpr SelectMode kSelectRemove = 2;
inline constexpr SelectMode kSelectToggle = 3;

SelectMode select_mode(bool ctrl, bool shift);

class SelectTool : public Tool {
  public:
    ToolKind kind() const override { return kToolSelect; }
    void on_click(ToolContext& context, const Vec3& point) override;
    void reset() override { clear(); }
    std::string prompt() const override;

    void clear();
    // The tool's own faces, the first of them its current face (-1 for none); its edges and
    // vertices are emptied.
    void set_faces(std::vector<std::uint32_t> face_list);
    // The faces as set_faces, then the edges.
    void set_selection(std::vector<std::uint32_t> face_list, std::vector<std::uint32_t> edge_list);
    // The faces become FACE_LIST; edges and vertices are emptied and no face is primary.
    void replace_faces(std::vector<std::uint32_t> face_list);

    std::int32_t primary_face = -1;
    std::vector<std::uint32_t> faces;
    std::vector<std::uint32_t> edges;
    std::vector<std::uint32_t> vertices;

  private:
    void click_surface(ToolContext& context, std::uint32_t face, SelectMode mode);
};

// Remove takes out the first occurrence, toggle removes or appends, any other mode appends
// when absent; true when the id is in the list afterwards. Linear in the list.
bool toggle_id(std::vector<std::uint32_t>& list, std::uint32_t id, SelectMode mode);

// "<count> <word> selected." with the singular word for a count of 1.
std::string count_selected_text(std::uint64_t count, const std::string& singular,
                                const std::string& plural);

// Even-odd containment; false for fewer than three points.
bool polygon_contains(const std::vector<Vec2>& polygon, Vec2 q);

// Whether the lasso side from A to B touches the box [x0, x1] x [y0, y1]: an end inside it,
// or the side's box overlapping it with corners of the box on both sides of the side's line.
bool lasso_side_meets_box(Vec2 a, Vec2 b, float x0, float y0, float x1, float y1);
// The lasso against a face's screen box: crossing mode takes any contact or corner inside,
// window mode the box wholly inside the lasso with no lasso edge across it.
bool lasso_box_test(bool crossing, const std::vector<Vec2>& lasso, float x0, float y0, float x1,
                    float y1);

}  // namespace zelkor
