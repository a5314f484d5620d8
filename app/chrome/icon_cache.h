// The icon bitmap cache: tool and toolbar icons drawn once at their final size and colour
// and copied on every later paint. Drawing an icon from its vector shapes with
// anti-aliasing costs far more than copying a small image, and the toolbars repaint often.
#pragma once
#include <cairo.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

#include "platform/gui/backend.h"
#include "tools/tool.h"

namespace zelkor {

// Five ints chosen by the caller that name the icon, its size and its colour.
struct IconKey {
    std::array<std::int32_t, 5> k{};
    bool operator==(const IconKey&) const = default;
};

struct IconKeyHash {
    std::size_t operator()(const IconKey& key) const;
};

// The key of a tool icon and of a toolbar command icon at a pixel size and ink.
IconKey tool_icon_key(ToolKind kind, int size, std::uint32_t ink);
IconKey toolbar_icon_key(std::int32_t command, int size, std::uint32_t ink);

class IconBitmapCache {
  public:
    // The cached bitmap of KEY, or null.
    cairo_surface_t* find(const IconKey& key) const;
    // Keeps SURFACE (owned from now on) under KEY and returns it.
    cairo_surface_t* store(const IconKey& key, cairo_surface_t* surface);
    void clear() { bitmaps_.clear(); }
    std::size_t size() const { return bitmaps_.size(); }
    // How many bitmaps were made since start (statistics and tests).
    std::uint64_t made() const { return made_; }

  private:
    struct SurfaceFree {
        void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
    };
    std::unordered_map<IconKey, std::unique_ptr<cairo_surface_t, SurfaceFree>, IconKeyHash> bitmaps_;
    std::uint64_t made_ = 0;
};

// The program's one cache (UI thread only). Cleared when the UI scale changes, after the
// icon export and at the end of the message loop.
IconBitmapCache& icon_bitmap_cache();
void clear_icon_bitmap_cache();

// The ink of tool icons on the toolbars.
inline constexpr std::uint32_t kToolIconInk = 0xFF4B5361;

// Draws an icon into the square (x, y, size) of a cairo context.
using IconPaint = std::function<void(cairo_t* cr, double x, double y, double size)>;

struct ToolIcon {
    ToolKind kind = 0;
    std::uint32_t ink = kToolIconInk;
};
struct ToolbarIcon {
    std::int32_t command = 0;
    std::uint32_t ink = kToolIconInk;
};

// Draws the icon under KEY into TARGET on CR through the cache. On a miss the icon is
// painted at four times the size on a transparent image, scaled down with a high-quality
// filter and kept. Nothing happens for an empty TARGET. A cairo error of CR is written to
// STATUS (which keeps its value otherwise).
void draw_cached_icon(cairo_t* cr, cairo_status_t& status, const IconKey& key, const gui::Rect& target,
                      const IconPaint& paint);
// A tool icon by the chrome's tool icon painter.
void draw_cached_icon(cairo_t* cr, cairo_status_t& status, const IconKey& key, const gui::Rect& target,
                      const ToolIcon& icon);
// A toolbar command icon by the chrome's toolbar icon painter.
void draw_cached_icon(cairo_t* cr, cairo_status_t& status, const IconKey& key, const gui::Rect& target,
                      const ToolbarIcon& icon);

}  // namespace zelkor
