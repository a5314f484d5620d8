// Letters from font outlines and the 3D Text mode's Enter.
#include "app/actions/text_3d.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "app/app_state.h"
#include "app/actions/glyph_outline.h"
#include "app/selection/inference_refresh.h"
#include "app/services/window_input_state.h"
#include "app/actions/interactive_ops.h"
#include "app/document/run_command.h"
#include "core/commands/history.h"
#include "core/commands/repair_commands.h"
#include "core/edit/close_run.h"
#include "core/foundation/utf8.h"
#include "core/mesh/mesh.h"
#include "generators/glyph_geometry.h"
#include "tools/annotation_tools.h"

namespace zelkor {

namespace {

// Decodes the text from left to right, with the decoder moving the index past each character it
// reads. A zero code point is dropped as well as a malformed byte.
std::vector<char32_t> code_points(std::string_view text) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        const std::int32_t cp = decode_utf8(text, i);
        if (cp < 0) {
            ++i;  // a byte that starts no character is no letter
            continue;
        }
        if (cp > 0) out.push_back(static_cast<char32_t>(cp));
    }
    return out;
}

}  // namespace

// Works in two passes, because a loop's holes can be collected only once every loop is known to be
// an outline or a hole. The loops' winding direction plays no part.
std::vector<Text3dShape> text_3d_shapes(const std::vector<std::vector<Vec2>>& loops) {
    std::vector<bool> hole(loops.size(), false);
    for (std::size_t i = 0; i < loops.size(); ++i) {
        if (loops[i].empty()) continue;
        int around = 0;
        for (std::size_t j = 0; j < loops.size(); ++j)
            if (j != i && loops[j].size() >= 3 && point_in_polygon(loops[j], loops[i][0])) ++around;
        // Nesting depth decides: an outline on its own has 0 loops around it, the counter of an O
        // has 1 and is a hole, and an island inside that counter has 2 and is an outline again.
        hole[i] = (around % 2) == 1;
    }
    std::vector<Text3dShape> shapes;
    for (std::size_t i = 0; i < loops.size(); ++i) {
        // A loop of one or two points encloses no area and makes no shape.
        if (hole[i] || loops[i].size() < 3) continue;
        Text3dShape shape;
        shape.outer = loops[i];
        for (std::size_t j = 0; j < loops.size(); ++j)
            if (hole[j] && !loops[j].empty() && point_in_polygon(loops[i], loops[j][0])) shape.holes.push_back(loops[j]);
        shapes.push_back(std::move(shape));
    }
    return shapes;
}

// Measures the whole line first, places the pen for the alignment, then builds character by
// character. All refusals come before the mesh is touched.
std::int32_t build_3d_text(Mesh& mesh, std::string_view text, Vec3 base, float height, float depth,
                           const Text3dStyle& style) {
    // Written as a negated comparison because any comparison with NaN is false, so NaN is refused
    // too; infinity needs the separate test.
    if (text.empty() || !(height > 0.0f) || !(depth > 0.0f) || !std::isfinite(height) || !std::isfinite(depth))
        return 0;
    if (!std::isfinite(base.x) || !std::isfinite(base.y) || !std::isfinite(base.z)) return 0;
    GlyphFont font;
    font.family = style.font;
    font.height = kText3dFontUnits;
    const GlyphFace face(font);
    if (!face.ok()) return 0;
    // Turns font units into metres: a height of 0.5 gives 0.5 / 1000 = 0.0005 metres per unit.
    const float scale = height / kText3dFontUnits;
    const std::vector<char32_t> characters = code_points(text);

    // Width pass: only characters that can be outlined take room.
    std::vector<GlyphContour> contours;
    // This pass must skip the same characters as the building loop, or centred and right-aligned
    // text would sit off its base point.
    float advance = 0.0f, width = 0.0f;
    for (char32_t ch : characters)
        if (face.outline(ch, scale, contours, advance)) width += advance;
    // For a width of 4, centred text starts at -2 and right-aligned text at -4, relative to the
    // base point.
    float pen = style.align == 1 ? -width / 2.0f : style.align == 2 ? -width : 0.0f;

    std::int32_t built = 0;
    // Each letter stitches the mesh's naked edges; the list kept across letters spares each
    // a scan of the whole mesh (quadratic in the text's length otherwise).
    std::vector<std::uint32_t> naked;
    if (style.filled) naked = mesh.naked_edges();
    std::vector<std::vector<Vec2>> loops;
    for (char32_t ch : characters) {
        if (!face.outline(ch, scale, contours, advance)) continue;
        const float dx = pen + base.x, dy = base.y;
        loops.clear();
        for (const GlyphContour& c : contours) {
            std::vector<Vec2> loop;
            loop.reserve(c.size());
            for (const GlyphPoint& p : c) loop.push_back({p[0] + dx, p[1] + dy});
            loops.push_back(std::move(loop));
        }
        // One character can give several shapes, such as the stem and the dot of an i, and each
        // counts in the result.
        for (const Text3dShape& shape : text_3d_shapes(loops)) {
            if (style.filled && style.extruded) {
                if (build_glyph_solid(mesh, shape.outer, shape.holes, base.z, depth, &naked) != -1) ++built;
            } else if (style.filled) {
                if (build_glyph_face(mesh, shape.outer, shape.holes, base.z, &naked) != -1) ++built;
            } else if (build_glyph_outline(mesh, shape.outer, shape.holes, base.z, kText3dRibbonWidth) > 0) {
                ++built;
            }
        }
        // The pen moves on even when the character gave no shape.
        pen += advance;
    }
    return built;
}

// Builds in a copy, so the edited mesh changes only through a command in the history.
void commit_3d_text() {
    AppState& s = app();
    auto* tool = s.active_tool_kind == kToolText ? dynamic_cast<TextTool*>(s.active_tool.get()) : nullptr;
    if (!tool || !tool->started || s.typing.text.empty()) {
        s.status_text = "3D Text: click a point first, and type something";
        return;
    }
    Mesh& target = active_mesh(s);
    Mesh copy(target);
    Text3dStyle style;
    style.font = s.text3d_font;
    style.align = s.text3d_align;
    style.filled = input_state().text3d_filled;
    style.extruded = input_state().text3d_extruded;
    const TypedPrompt& p = s.typing.prompt;
    const std::int32_t count = build_3d_text(copy, s.typing.text, tool->anchor, p.text_height, p.text_depth, style);
    // With nothing built the copy is dropped and no undo step appears, but the resets below still
    // run and the status reports 0.
    if (count > 0) {
        CommandGroupScope group(s.history, "3D Text");
        run_command(std::make_unique<ReplaceMeshCommand>(&target, std::move(copy), nullptr));
    }
    tool->reset();
    if (s.tool_context.inference != nullptr) s.tool_context.inference->anchor.reset();
    s.typing.text.clear();
    s.typing.text_suggested = false;
    refresh_active_inference(s);
    s.scene_dirty = true;
    char buf[96];
    std::snprintf(buf, sizeof buf, "3D Text \xe2\x80\x94 %d solid(s) placed (Ctrl+Z undoes)", static_cast<int>(count));
    s.status_text = buf;
}

}  // namespace zelkor
