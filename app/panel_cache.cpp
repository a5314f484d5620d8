// The panel image pool and the cached panel paint.
#include "app/panel_cache.h"

#include <cmath>
#include <cstdio>

#include "app/chrome_layout.h"
#include "app/ui_scale.h"

namespace zelkor {
namespace {

// Copies ENTRY to the target rectangle's top-left as it stands.
void copy_entry(cairo_t* cr, const PanelBitmap& entry, const gui::Rect& rect) {
    cairo_save(cr);
    // SOURCE replaces the target pixels, alpha included, instead of blending over what is there;
    // the save and restore around it keep this operator from the caller's later drawing.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, entry.surface, rect.left, rect.top);
    cairo_rectangle(cr, rect.left, rect.top, entry.width, entry.height);
    cairo_fill(cr);
    cairo_restore(cr);
}

}  // namespace

PanelBitmap::~PanelBitmap() {
    if (surface) cairo_surface_destroy(surface);
}

bool PanelBitmap::ensure_size(int w, int h) {
    if (w <= 0 || h <= 0) return false;
    // An image of the right size is kept together with its key; a new size always loses the key,
    // since the old pixels no longer fit.
    if (surface && w == width && h == height) return true;
    key.clear();
    cairo_surface_t* made = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    // Cairo reports a failed creation through the surface's status, not a null pointer, and the
    // error surface is released like any other.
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
        // A hit counts as a use, so panels drawn often are the last to be replaced.
        stamps_[i] = ++use_count_;
        return &entries_[i];
    }
    return nullptr;
}

PanelBitmap* PanelBitmapPool::take_oldest(int w, int h) {
    if (entries_.empty()) return nullptr;
    // The smallest stamp is the least recent use: stamps 5, 2, 9 pick index 1. Equal stamps pick
    // the lower index.
    std::size_t victim = 0;
    for (std::size_t i = 1; i < entries_.size(); ++i)
        if (stamps_[i] < stamps_[victim]) victim = i;
    PanelBitmap& entry = entries_[victim];
    if (!entry.ensure_size(w, h)) return nullptr;
    // Cleared even when the size already fitted, so a lookup cannot match the old key while the
    // image is being repainted. The caller sets the new key.
    entry.key.clear();
    stamps_[victim] = ++use_count_;
    return &entry;
}

std::string panel_key_text(std::string_view key, const gui::Rect& rect, float ui_scale, const gui::FontDesc& font,
                           const gui::Rect& tray) {
    char buf[160];
    // The scale enters as whole thousandths, so 1.25 becomes 1250 and tiny float differences do
    // not cause a repaint.
    std::snprintf(buf, sizeof buf, "|%d|%d|%ld|%s/%.2f/%d", rect.width(), rect.height(),
                  std::lround(static_cast<double>(ui_scale) * 1000.0), font.family.c_str(), font.size_px, font.weight);
    std::string text(key);
    text += buf;
    // The comparisons are strict, so rectangles that only share an edge do not overlap.
    const bool overlap = tray.width() > 0 && tray.height() > 0 && tray.left < rect.right && rect.left < tray.right &&
                         tray.top < rect.bottom && rect.top < tray.bottom;
    if (overlap) {
        // The tray is written relative to the panel: moving both by the same amount keeps the key,
        // and the stored image can be used at the new place.
        std::snprintf(buf, sizeof buf, "|u%d,%d,%d,%d", tray.left - rect.left, tray.top - rect.top,
                      tray.right - rect.left, tray.bottom - rect.top);
        text += buf;
    } else {
        text += "|u-";
    }
    return text;
}

DibCache& panel_dib_cache() {
    static DibCache cache;
    return cache;
}

void draw_cached_panel(cairo_t* cr, const gui::Rect& rect, std::string_view key, const gui::FontDesc& font,
                       const PanelPaint& paint) {
    DibCache& cache = panel_dib_cache();
    std::string text = panel_key_text(key, rect, g_ui_scale, font, tray_rect());
    if (const PanelBitmap* hit = cache.find(text)) {
        copy_entry(cr, *hit, rect);
        return;
    }
    PanelBitmap* entry = cache.reuse_oldest(rect.width(), rect.height());
    // Without an image to draw into, the panel is painted straight to the target and nothing is
    // cached.
    if (!entry) {
        if (paint) paint(cr, font);
        return;
    }
    cairo_t* ecr = cairo_create(entry->surface);
    // The backdrop the panel is drawn over: the window's white.
    cairo_set_source_rgb(ecr, 1, 1, 1);
    cairo_paint(ecr);
    // PAINT works in window coordinates; a panel at left = 300 lands at x = 0 of the image.
    cairo_translate(ecr, -rect.left, -rect.top);
    if (paint) paint(ecr, font);
    cairo_destroy(ecr);
    cairo_surface_flush(entry->surface);
    // Set only after the painting, so an entry whose paint threw has no key and is never found.
    entry->key = std::move(text);
    copy_entry(cr, *entry, rect);
}

}  // namespace zelkor
