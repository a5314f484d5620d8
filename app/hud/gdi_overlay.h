// The painter of the heads-up display: the drawing calls of a classic device context
// (select a pen, brush or font; background mode and colours; lines, polylines, polygons,
// rectangles, filled rectangles; text drawn and measured) on one of two routes. On the
// canvas route every call becomes primitives of the OpenGL overlay canvas; on the
// device-context route the same primitives are drawn with cairo on a painting surface, so
// both routes give one picture up to antialiasing. Each call costs what it draws; text
// measurement goes through the process-wide caches.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "app/hud/gdi_objects.h"
#include "app/hud/text_caches.h"
#include "platform/gui/paint_surface.h"
#include "render/gl/overlay_canvas.h"

namespace zelkor {

struct SceneNode;
struct ComponentDefinition;
struct ToolPreview;

class GdiOverlay {
  public:
    // The canvas route: primitives go to CANVAS, text is measured on MEASURE_DC (both
    // borrowed for the painter's life). Starts transparent, black text on white, the stock
    // black pen and white brush, with UI_FONT selected.
    GdiOverlay(OverlayCanvas& canvas, const gui::TextMeasurer& measure_dc, const GdiFont& ui_font);
    // The device-context route over DC: a fresh device context's state (opaque background,
    // black text on white, the black pen, the white brush) with UI_FONT selected. Shapes are
    // drawn without antialiasing, as a raster device draws them.
    GdiOverlay(gui::PaintSurface& dc, const gui::TextMeasurer& measure_dc, const GdiFont& ui_font);
    ~GdiOverlay();
    GdiOverlay(const GdiOverlay&) = delete;
    GdiOverlay& operator=(const GdiOverlay&) = delete;

    bool on_canvas() const { return canvas != nullptr; }

    // --- objects and modes --------------------------------------------------------------
    // Selects OBJECT by its kind and returns the previous object of that kind; none (and no
    // change) for an empty object.
    GdiObject select_object(const GdiObject& object);
    void select_font(const GdiFont& font);
    int set_bk_mode(int mode);
    ColorRef set_text_color(ColorRef colour);
    ColorRef set_bk_color(ColorRef colour);
    // Reads the selected pen into the stroke state (null, hairline, width, colour, cap, dash).
    void sync_pen();

    // --- drawing ------------------------------------------------------------------------
    void move_to(int x, int y);
    void line_to(int x, int y);
    void line(gui::Point p0, gui::Point p1);
    void polyline(const gui::Point* points, int count, bool closed);
    void polygon(const gui::Point* points, int count);
    int rectangle(int left, int top, int right, int bottom);
    int fill_rect(const gui::Rect& rect, const GdiBrush* brush);
    // TEXT of LENGTH units (negative: the whole text) in RECT by the DT_ flags; returns
    // the text height. DT_CALCRECT only grows RECT to the text.
    int draw_text(std::u16string_view text, int length, gui::Rect& rect, std::uint32_t flags);
    void text_out(int x, int y, std::u16string_view text, int length);
    bool text_extent(std::u16string_view text, int length, TextSize& out);
    // The ascent of the selected font in pixels (0 when it cannot be had).
    std::int32_t text_ascent();

    // --- the heads-up display (hud_frame.cpp) -----------------------------------------------
    // Runs the stages in their fixed order for the current interaction state, timing each
    // into the stage table while the performance log is open.
    void draw_viewport_hud(bool view_moving);
    void draw_match_photo();
    void draw_plan_overlay();
    void draw_plan_snap_marker();
    void draw_section_cut();
    void draw_section_plane_overlay();
    void draw_guide_points();
    void draw_guide_highlights();
    void draw_dimension_labels();
    void draw_selection_overlay();
    void draw_selected_node_box(const SceneNode* node, std::int32_t line_width);
    void draw_open_container_overlay();
    void draw_axis_triad();
    void draw_view_cube();
    void draw_hover_highlight();
    void draw_scale_gizmo();
    void draw_pushpull_preview();
    void draw_offset_preview();
    void draw_tool_preview();
    // The parts of the tool preview stage (tool_preview_stage.cpp, shaded_previews.cpp,
    // protractor.cpp): one preview record, the Rectangle's square or golden hint, the
    // wireframe of a component about to be placed, the ghost of a Move, Rotate or Scale of the
    // selection, and the Rotate and Protractor tools' disc.
    void draw_preview(const ToolPreview& preview);
    void draw_rectangle_ratio_hint(const ToolPreview& preview);
    void draw_placement_wireframe(const ComponentDefinition& definition);
    void draw_transform_ghost();
    void draw_selection_ghost(const Mat4& transform);
    void draw_protractor();
    void draw_image_place_preview();
    void draw_stair_placement();
    void draw_inference_hud();
    void draw_tape_measure_length_hud();
    void draw_pending_op_cursor_tip();
    void draw_rotxyz_guide();
    void draw_divodavu_overlay();
    void draw_didovovazov_overlay();
    void draw_kelvoscale_overlay();
    void draw_select_marquee();
    void draw_select_lasso();
    void draw_zoom_window();
    void draw_two_point_watermark();
    void draw_text_notes();
    void draw_layer_hud();
    void draw_tag_hud();
    void draw_defs_inst_hud();
    void draw_place_library_hud();

    // --- state (the device context's, kept by the painter on both routes) ------------------
    int bk_mode = gdi::TRANSPARENT;
    ColorRef text_color = 0x000000;
    ColorRef bk_color = 0xFFFFFF;
    std::uint32_t text_align = 0;
    gui::Point current_point{};
    float dash_phase = 0.0f;
    bool null_pen = false;
    bool hairline = true;
    OverlayPen pen;
    bool null_brush = false;
    ColorRef brush_color = 0xFFFFFF;
    std::int32_t font_index = -1;
    gui::PaintSurface* dc = nullptr;
    OverlayCanvas* canvas = nullptr;
    const gui::TextMeasurer* measure_dc = nullptr;
    GdiPen pen_handle;
    GdiBrush brush_handle;
    GdiFont font_handle;
    bool font_desc_valid = false;
    bool cache_text = true;  // the ascent and extent caches serve the canvas route
    // Device-context route: which pixels a hatched fill paints, those whose x + y + phase
    // is even. The canvas stipples by rows counted from the bottom of a frame of height H,
    // which is phase (H + 1) mod 2 in the HUD's top-down coordinates.
    int hatch_phase = 0;

    // --- the canvas's primitives on this painter's route (the anti-aliased surface and the
    // labels draw with them too) --------------------------------------------------------------
    void out_fill_rect(float x0, float y0, float x1, float y1, PackedColour colour);
    void out_fill_polygon(const Vec2* points, std::size_t count, PackedColour colour, bool hatched = false);
    // A path filled under the winding or the even-odd rule, hatched (every other pixel, as
    // the canvas stipples) when asked (device-context route only).
    void out_fill_path(const gui::PaintPath& path, PackedColour colour, bool winding, bool hatched = false);
    float out_stroke_segment(Vec2 a, Vec2 b, const OverlayPen& pen, float phase);
    void out_stroke_polyline(const Vec2* points, std::size_t count, bool closed, const OverlayPen& pen);
    void out_fill_ellipse(float x, float y, float w, float h, PackedColour colour);
    // The outline of the ellipse in the box, as the canvas draws it (the same polygon).
    void out_stroke_ellipse(float x, float y, float w, float h, const OverlayPen& pen);
    // A run at (X, Y) in FONT_INDEX (canvas) / FONT (device context), clipped at MAX_X.
    void out_text(float x, float y, std::u16string_view text, PackedColour colour, float max_x);
    void out_text(float x, float y, std::u16string_view text, PackedColour colour, float max_x,
                  std::int32_t font_index, const GdiFont& font);

  private:
    void init(const GdiFont& ui_font);
    std::u16string_view clip_length(std::u16string_view text, int length) const;

    gui::FontDesc font_face_;  // the layout font of the selected font (device-context route)
    int saved_depth_ = 0;
};

// Sets the dash and gap of a one-pixel pen of STYLE on the painter's stroke: dash 18 on
// 6 off, dot 3 on 3 off, dash-dot 9 on 6 off, dash-dot-dot 9 on 3 off, alternate 1 on 1
// off; other styles keep a solid line.
void pen_dash_pattern(GdiOverlay& painter, std::uint32_t style);

// A dotted pen that follows the UI scale S: a one-pixel dotted pen when lround(S) is at
// most 1, else a flat-capped pen of that width dashed that width on and off.
GdiPen make_dotted_pen(ColorRef colour, float ui_scale);

// The canvas pen of a surface pen; POLYGON takes the end style from the line join.
OverlayPen overlay_pen_from_gdiplus(GdiplusPen& pen, bool polygon);

}  // namespace zelkor
