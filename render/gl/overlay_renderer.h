// The overlay renderer: draws the overlay canvas over the finished 3-D frame in one pass
// before the swap. It owns the overlay program, one streaming vertex buffer, the glyph
// atlas texture (text rasterised once per font and cluster) and a cache of image textures.
// Only the thread that holds the GL context uses it after it was built.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "render/gl/overlay_canvas.h"

namespace zelkor {

class GlyphAtlas;

class OverlayRenderer {
  public:
    OverlayRenderer();
    ~OverlayRenderer();
    OverlayRenderer(const OverlayRenderer&) = delete;
    OverlayRenderer& operator=(const OverlayRenderer&) = delete;

    // Builds the program, the vertex array and buffer and a 1024 atlas on the current
    // context; true when already built, false without GL entry points or when a stage does
    // not compile or the program does not link.
    bool build();
    bool is_built() const;
    // Forgets every GL object without deleting it (their context is gone); fonts stay.
    void reset();
    // Draws CANVAS into the bound framebuffer; the milliseconds spent (0 when not built or
    // the canvas is empty).
    double draw(const OverlayCanvas& canvas);
    // Rasterises up to LIMIT new clusters of TEXT in FONT; false when more remain.
    bool warm_glyphs(const FontSpec& font, std::u16string_view text, int limit);

    // Statistics.
    std::int32_t atlas_size() const;
    std::int32_t atlas_resets() const;
    std::uint64_t glyphs_made() const;
    std::uint64_t image_uploads() const;
    std::int32_t last_draw_calls() const;  // glDrawArrays calls of the last draw
    const GlyphAtlas& atlas() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The process-wide renderer of the main window's viewport.
OverlayRenderer& overlay_renderer();

// The GLSL 3.30 sources of the overlay program.
std::string overlay_vertex_source();
std::string overlay_fragment_source();

}  // namespace zelkor
