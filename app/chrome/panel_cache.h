// Cached panel painting: chrome pieces (tray rows, panels, text blocks) that look the same
// from one paint to the next are kept as off-screen images, each labelled with a key text
// that names everything that decides its pixels, and copied to the window when the key
// matches.
#pragma once
#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gui/backend.h"

namespace zelkor {

// One cached image: the key of the pixels now in it (empty when they are not valid).
struct PanelBitmap {
    std::string key;
    cairo_surface_t* surface = nullptr;
    int width = 0, height = 0;

    PanelBitmap() = default;
    PanelBitmap(const PanelBitmap&) = delete;
    PanelBitmap& operator=(const PanelBitmap&) = delete;
    ~PanelBitmap();
    // The entry holds an image of W x H (made when the size differs; the key is emptied
    // then). False, with the key emptied when an image had to be made and could not.
    bool ensure_size(int w, int h);
};

// A fixed pool of images recycled least recently used first.
class PanelBitmapPool {
  public:
    explicit PanelBitmapPool(std::size_t count) : entries_(count), stamps_(count, 0) {}
    // The entry holding KEY, marked as just used; null when none.
    PanelBitmap* find(std::string_view key);
    // The least recently used entry (the lowest index on equal stamps), sized W x H, with an
    // empty key, marked as just used; null (no stamp changes) when it cannot be sized.
    PanelBitmap* take_oldest(int w, int h);
    std::size_t index_of(const PanelBitmap* entry) const { return static_cast<std::size_t>(entry - entries_.data()); }

  private:
    std::vector<PanelBitmap> entries_;
    std::vector<std::uint64_t> stamps_;
    std::uint64_t use_count_ = 0;
};

// The chrome's pool of panel images: 64 for the tray rows and titles, 12 for the
// Instructor panel's block.
class DibCache : public PanelBitmapPool {
  public:
    explicit DibCache(std::size_t entries = 64) : PanelBitmapPool(entries) {}
    PanelBitmap* reuse_oldest(int w, int h) { return take_oldest(w, h); }
};

// Paints a piece in client coordinates (the surface is shifted when it paints into an
// entry, so the piece lands at the entry's origin).
using PanelPaint = std::function<void(gui::PaintSurface& dc)>;

// The protocol of a pool's user: KEY found in POOL is copied to RECT's top-left; else the
// oldest entry is sized to RECT, GROUND (when given) and PAINT draw into it, it takes the
// key and is copied; without an entry PAINT draws straight on DC. True when PAINT ran.
bool paint_through_pool(PanelBitmapPool& pool, gui::PaintSurface& dc, const gui::Rect& rect, std::string key,
                        const PanelPaint& ground, const PanelPaint& paint);
// Copies ENTRY's pixels to (X, Y) of DC.
void copy_panel_bitmap(gui::PaintSurface& dc, const PanelBitmap& entry, int x, int y);

// A tray row through the rows' own cache of 64 entries: the key gets "|width|height|scale x
// 1000|font" and the row's tray border key appended; a miss paints on the row ground
// (white with the tray outline where it crosses the row).
void draw_cached_row(gui::PaintSurface& dc, const gui::Rect& rect, std::string_view key, const gui::FontDesc& font,
                     const PanelPaint& paint);
DibCache& row_dib_cache();

}  // namespace zelkor
