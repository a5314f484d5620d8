// The icon bitmap cache and its drawing step.
#include "app/chrome/icon_cache.h"

#include <algorithm>
#include <utility>

#include "app/chrome/icon_export.h"
#include "app/services/ui_scale.h"

namespace zelkor {
namespace {

// Icons are painted this many times larger and scaled down: smoother edges than painting
// anti-aliased at the final size.
constexpr int kOversample = 4;
// The largest target side that is rendered: four times it is 4096 px (64 MB). A larger
// target is refused before anything is allocated.
constexpr int kMaxRenderedSide = 1024;

struct Surface {
    cairo_surface_t* s;
    Surface(int w, int h) : s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)) {}
    ~Surface() {
        if (s) cairo_surface_destroy(s);
    }
    cairo_surface_t* release() { return std::exchange(s, nullptr); }
    cairo_status_t status() const { return cairo_surface_status(s); }
};

// The icon at W x H: painted at four times the size on a transparent image, then scaled
// down. Null (with STATUS set) when an image cannot be made.
cairo_surface_t* render_icon(int w, int h, const IconPaint& paint, cairo_status_t& status) {
    if (w > kMaxRenderedSide || h > kMaxRenderedSide) {
        status = CAIRO_STATUS_INVALID_SIZE;
        return nullptr;
    }
    Surface big(w * kOversample, h * kOversample);
    if (big.status() != CAIRO_STATUS_SUCCESS) {
        status = big.status();
        return nullptr;
    }
    {
        cairo_t* cr = cairo_create(big.s);  // a new image is fully transparent
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
        const double side = static_cast<double>(std::min(w, h) * kOversample);
        if (paint) paint(cr, (w * kOversample - side) / 2, (h * kOversample - side) / 2, side);
        cairo_destroy(cr);
        cairo_surface_flush(big.s);
    }
    Surface small(w, h);
    if (small.status() != CAIRO_STATUS_SUCCESS) {
        status = small.status();
        return nullptr;
    }
    cairo_t* cr = cairo_create(small.s);
    cairo_scale(cr, 1.0 / kOversample, 1.0 / kOversample);
    cairo_set_source_surface(cr, big.s, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
    cairo_paint(cr);
    const cairo_status_t drawn = cairo_status(cr);
    cairo_destroy(cr);
    if (drawn != CAIRO_STATUS_SUCCESS) {
        status = drawn;
        return nullptr;
    }
    cairo_surface_flush(small.s);
    return small.release();
}

}  // namespace

std::size_t IconKeyHash::operator()(const IconKey& key) const {
    // Arithmetic modulo 2^64 over the keys as signed values.
    const auto v = [&](int i) { return static_cast<std::uint64_t>(static_cast<std::int64_t>(key.k[i])); };
    return static_cast<std::size_t>((v(0) * 17161 + v(1) * 131 + v(2) * 31 + v(3)) * 131 + v(4));
}

IconKey tool_icon_key(ToolKind kind, int size, std::uint32_t ink) {
    return IconKey{{0, kind, size, static_cast<std::int32_t>(ink), 0}};
}

IconKey toolbar_icon_key(std::int32_t command, int size, std::uint32_t ink) {
    return IconKey{{1, command, size, static_cast<std::int32_t>(ink), 0}};
}

cairo_surface_t* IconBitmapCache::find(const IconKey& key) const {
    const auto it = bitmaps_.find(key);
    return it == bitmaps_.end() ? nullptr : it->second.get();
}

cairo_surface_t* IconBitmapCache::store(const IconKey& key, cairo_surface_t* surface) {
    ++made_;
    auto& slot = bitmaps_[key];
    slot.reset(surface);
    return surface;
}

IconBitmapCache& icon_bitmap_cache() {
    static IconBitmapCache cache;
    // Bitmaps drawn at an older chrome scale are stale: the scale's generation has moved.
    static std::uint64_t generation = thumbnail_generation();
    if (generation != thumbnail_generation()) {
        cache.clear();
        generation = thumbnail_generation();
    }
    return cache;
}

void clear_icon_bitmap_cache() { icon_bitmap_cache().clear(); }

void draw_cached_icon(cairo_t* cr, cairo_status_t& status, const IconKey& key, const gui::Rect& target,
                      const IconPaint& paint) {
    const int w = target.width(), h = target.height();
    if (w <= 0 || h <= 0) return;
    IconBitmapCache& cache = icon_bitmap_cache();
    cairo_surface_t* bitmap = cache.find(key);
    if (!bitmap) {
        bitmap = render_icon(w, h, paint, status);
        if (!bitmap) return;
        cache.store(key, bitmap);
    }
    // Drawn into the target rectangle, scaled when the caller's key did not name its size.
    const int bw = cairo_image_surface_get_width(bitmap), bh = cairo_image_surface_get_height(bitmap);
    cairo_save(cr);
    cairo_rectangle(cr, target.left, target.top, w, h);
    cairo_clip(cr);
    cairo_translate(cr, target.left, target.top);
    if (bw != w || bh != h) cairo_scale(cr, static_cast<double>(w) / bw, static_cast<double>(h) / bh);
    cairo_set_source_surface(cr, bitmap, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) status = cairo_status(cr);
}

void draw_cached_icon(cairo_t* cr, cairo_status_t& status, const IconKey& key, const gui::Rect& target,
                      const ToolIcon& icon) {
    draw_cached_icon(cr, status, key, target, [&](cairo_t* c, double x, double y, double size) {
        paint_icon(c, false, icon.kind, x, y, size, icon.ink);
    });
}

void draw_cached_icon(cairo_t* cr, cairo_status_t& status, const IconKey& key, const gui::Rect& target,
                      const ToolbarIcon& icon) {
    draw_cached_icon(cr, status, key, target, [&](cairo_t* c, double x, double y, double size) {
        paint_icon(c, true, icon.command, x, y, size, icon.ink);
    });
}

}  // namespace zelkor
