// The idle warm-up steps and the font warm-up worker.
#include "app/shell/warm_up.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>

#include "app/app_state.h"
#include "app/shell/chrome_services.h"
#include "app/chrome/tool_cursors.h"
#include "app/chrome/icon_cache.h"
#include "app/chrome/icon_export.h"
#include "app/view/render_thread.h"
#include "app/services/shell_state.h"
#include "app/chrome/toolbar_buttons.h"
#include "app/services/ui_scale.h"
#include "core/foundation/utf8.h"
#include "platform/gui/pango_font.h"
#include "render/gl/overlay_renderer.h"

namespace zelkor {

// Warming covers just what is listed here. Both the font worker and the overlay atlas read this
// one string, so a character added here reaches both, and the count of 121 in the header has to
// move with it.
const char16_t kWarmGlyphSet[] =
    u" !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~"
    u"°²³·×«»±–—’“”•…←→▸≈ăđơưếộữ";

namespace {

// Paint is left out of this mask and or-ed in by warm_up_step, so the constant stands for user
// input alone.
constexpr std::uint32_t kQsInput = gui::QS_KEY | gui::QS_MOUSEMOVE | gui::QS_MOUSEBUTTON | gui::QS_RAWINPUT |
                                   gui::QS_TOUCH | gui::QS_POINTER;
// The accent colour of the tool icons that the warm-up renders into the icon cache.
constexpr std::uint32_t kWarmIconInk = 0xFFB85C2E;

// The height is the rounded pixel size made negative: 14.6 px becomes -15. A weight of 0 stands
// for unset and turns into 400.
FontSpec font_spec(const gui::FontDesc& f) {
    FontSpec spec;
    spec.face = utf8_to_utf16(f.family);
    spec.height = -static_cast<std::int32_t>(std::lround(f.size_px));
    spec.weight = f.weight == 0 ? 400 : f.weight;
    return spec;
}

void draw_set(cairo_t* cr, const gui::FontDesc& font, bool antialias, const std::string& text) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_DEFAULT);
    pango_cairo_context_set_font_options(pango_layout_get_context(layout), options);
    // The layout was created before the options were set on its context, so it has to be told of
    // the change, or it may go on using results from the old options.
    pango_layout_context_changed(layout);
    pango_layout_set_font_description(layout, gui::pango_font(font).get());
    for (const char* t : {text.c_str(), "TOP FRONT RIGHT BACK LEFT BOTTOM"}) {
        pango_layout_set_text(layout, t, -1);
        int w = 0, h = 0;
        pango_layout_get_pixel_size(layout, &w, &h);  // measured, as the chrome measures
        cairo_set_source_rgb(cr, 0, 0, 0);
        // A text wider than the image gets a negative start: w = 1200 gives x = -88, and both ends
        // fall outside the surface.
        cairo_move_to(cr, (1024 - w) / 2.0, (64 - h) / 2.0);
        pango_cairo_show_layout(cr, layout);
    }
    cairo_font_options_destroy(options);
    g_object_unref(layout);
}

}  // namespace

WarmUpState& warm_up_state() {
    static WarmUpState state;
    return state;
}

// Runs on a worker, so it works from its arguments and its own cairo objects and reads no
// application state. Two fonts times two antialias settings make four drawing passes.
void warm_ui_fonts(const gui::FontDesc& message, const gui::FontDesc& semibold) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1024, 64);
    // Cairo reports failure through a non-null surface in an error state, so the status is tested
    // and the surface is still destroyed. The warm-up of the fonts is then skipped without a
    // message.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return;
    }
    cairo_t* cr = cairo_create(surface);
    std::u16string set(kWarmGlyphSet);
    const std::string text = [&] {
        std::string out;
        // Encoding unit by unit is right as long as the set holds no surrogate pairs; a character
        // above U+FFFF would need decoding first.
        for (char16_t c : set) append_utf8(c, out);
        return out;
    }();
    for (const gui::FontDesc* font : {&message, &semibold})
        for (bool antialias : {false, true}) draw_set(cr, *font, antialias, text);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

// The index counts 0 for the fonts and 1 to 16 for the cursors. From 17 on, icons, tooltip and
// glyph atlas share one index: a phase with work left puts it back to 17, and the progress lives
// in the other fields.
void warm_up_step() {
    WarmUpState& w = warm_up_state();
    AppState& a = app();
    if (w.step_index < 0 || !w.timer_started) return;
    // The high half of the status holds the message types waiting now. Returning before the index
    // moves means a postponed step is not lost.
    if (backend().queue_status(kQsInput | gui::QS_PAINT) >> 16) return;
    if (a.left_drag || a.middle_drag) return;
    const std::int32_t step = w.step_index++;
    if (step == 0) {
        const gui::FontDesc message = ui_message_font(backend());
        const gui::FontDesc semibold = ui_semibold_font(backend());
        // The fonts are captured by value because this function returns while the worker may still
        // be running.
        shell().workers.start("warm fonts", platform::ThreadPriority::BelowNormal,
                              [message, semibold] { warm_ui_fonts(message, semibold); });
        return;
    }
    if (step <= 16) {
        // Steps 1 to 16 ask for cursors 0 to 15. One that cannot be made is not counted and not
        // tried again.
        if (tool_cursor(step - 1)) ++w.cursors_made;
        return;
    }
    const std::vector<ToolbarButton> buttons = placed_toolbar_buttons();
    if (w.icon_next < static_cast<std::int32_t>(buttons.size())) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 64);
        cairo_t* cr = cairo_create(surface);
        int drawn = 0;
        // At most three icons are drawn per call, but commands and icons already cached are passed
        // over without using up that allowance. The drawing surface is scratch; the lasting result
        // is the cache entry.
        while (w.icon_next < static_cast<std::int32_t>(buttons.size()) && drawn < 3) {
            const ToolbarButton& b = buttons[static_cast<std::size_t>(w.icon_next++)];
            if (b.is_command != 0) continue;
            const IconKey key = tool_icon_key(b.tool_kind, b.rect.width(), kWarmIconInk);
            if (icon_bitmap_cache().find(key)) continue;
            cairo_status_t status = CAIRO_STATUS_SUCCESS;
            draw_cached_icon(cr, status, key, gui::Rect{0, 0, b.rect.width(), b.rect.height()},
                             ToolIcon{b.tool_kind, kWarmIconInk});
            ++drawn;
            ++w.icons_drawn;
        }
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        w.step_index = step;
        return;
    }
    if (!w.tooltip_warmed) {
        // Set before the test, so a tooltip busy with a real hover drops this step instead of
        // repeating it.
        w.tooltip_warmed = true;
        if (a.tooltip_window && a.hover_command == 0 && !a.hover_is_tool) {
            backend().show_tooltip(a.main_window, "Select", {-30000, -30000});
            backend().hide_tooltip(a.main_window);
        }
        w.step_index = step;
        return;
    }
    // The atlas needs the built overlay renderer. Without it the index goes to -1, from which this
    // function does not resume.
    if (!a.direct_present_active || !a.gl_enabled || !overlay_renderer().is_built()) {
        w.step_index = -1;
        return;
    }
    if (!w.fonts_built) {
        w.fonts_built = true;
        // One font form here: the chrome asks the canvas with these same records.
        w.fonts.push_back(font_spec(ui_message_font(backend())));
        w.fonts.push_back(font_spec(ui_semibold_font(backend())));
    }
    if (w.font_next < static_cast<std::int32_t>(w.fonts.size())) {
        // A GL context can be current on one thread at a time, so the render thread is stilled
        // before this thread takes it.
        quiesce_render_thread();
        if (!a.gpu_viewport.make_current()) {
            w.step_index = -1;
            return;
        }
        // The font index moves on when the call returns true; after false the next idle step
        // continues with the same font.
        if (overlay_renderer().warm_glyphs(w.fonts[static_cast<std::size_t>(w.font_next)], kWarmGlyphSet, 24))
            ++w.font_next;
        w.step_index = step;
        return;
    }
    w.step_index = -1;
}

}  // namespace zelkor
