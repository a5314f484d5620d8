// The panel image pool and the cached paint through it.
#include "app/chrome/panel_cache.h"

#include <cmath>
#include <cstdio>

#include "app/chrome/tray_frame.h"
#include "app/chrome/tray_widgets.h"
#include "app/services/ui_scale.h"

namespace zelkor {

PanelBitmap::~PanelBitmap() {
    if (surface) cairo_surface_destroy(surface);
}

bool PanelBitmap::ensure_size(int w, int h) {
    if (w <= 0 || h <= 0) return false;
    if (surface && w == width && h == height) return true;
    key.clear();
    cairo_surface_t* made = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(made) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(made);
        return false;  // the old image stays, with no key
    }
    if (surface) cairo_surface_destroy(surface);
    surface = made;
    width = w;
    height = h;
    return true;
}

PanelBitmap* PanelBitmapPool::find(std::string_view key) {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (!entries_[i].surface || entries_[i].key != key) continue;
        stamps_[i] = ++use_count_;
        return &entries_[i];
    }
    return nullptr;
}

PanelBitmap* PanelBitmapPool::take_oldest(int w, int h) {
    if (entries_.empty()) return nullptr;
    std::size_t victim = 0;
    for (std::size_t i = 1; i < entries_.size(); ++i)
        if (stamps_[i] < stamps_[victim]) victim = i;
    PanelBitmap& entry = entries_[victim];
    if (!entry.ensure_size(w, h)) return nullptr;
    entry.key.clear();
    stamps_[victim] = ++use_count_;
    return &entry;
}

void copy_panel_bitmap(gui::PaintSurface& dc, const PanelBitmap& entry, int x, int y) {
    if (!entry.surface) return;
    cairo_surface_flush(entry.surface);
    gui::ImageView view;
    view.pixels = cairo_image_surface_get_data(entry.surface);
    view.width = entry.width;
    view.height = entry.height;
    view.stride = cairo_image_surface_get_stride(entry.surface);
    view.alpha = false;
    dc.draw_image(view, x, y, entry.width, entry.height, false);
}

bool paint_through_pool(PanelBitmapPool& pool, gui::PaintSurface& dc, const gui::Rect& rect, std::string key,
                        const PanelPaint& ground, const PanelPaint& paint) {
    if (const PanelBitmap* hit = pool.find(key)) {
        copy_panel_bitmap(dc, *hit, rect.left, rect.top);
        return false;
    }
    PanelBitmap* entry = pool.take_oldest(rect.width(), rect.height());
    if (!entry) {
        if (paint) paint(dc);
        return true;
    }
    cairo_t* cr = cairo_create(entry->surface);
    {
        gui::PaintSurface into(cr, entry->width, entry->height);
        into.translate(-rect.left, -rect.top);
        if (ground) ground(into);
        if (paint) paint(into);
    }
    cairo_destroy(cr);
    entry->key = std::move(key);
    copy_panel_bitmap(dc, *entry, rect.left, rect.top);
    return true;
}

DibCache& row_dib_cache() {
    static DibCache cache;
    return cache;
}

void draw_cached_row(gui::PaintSurface& dc, const gui::Rect& rect, std::string_view key, const gui::FontDesc& font,
                     const PanelPaint& paint) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "|%d|%d|%ld|", rect.width(), rect.height(),
                  std::lround(static_cast<double>(g_ui_scale) * 1000.0));
    std::string text(key);
    text += buf;
    text += font_key_text(font);
    text += tray_border_key(rect);
    paint_through_pool(
        row_dib_cache(), dc, rect, std::move(text), [&rect](gui::PaintSurface& into) { prepare_row_bitmap(into, rect); },
        paint);
}

}  // namespace zelkor
