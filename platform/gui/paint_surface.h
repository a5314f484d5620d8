// The painting surface of the windowing layer: one painter over cairo and pango that both
// backends share (GTK paints on the window's cairo context, the headless backend into an
// image it keeps). It offers what the chrome and the heads-up display draw with: state
// save/restore, translation and clips, solid and linear-gradient fills, paths with lines,
// arcs and cubic curves under either fill rule, strokes with width, caps, joins and dashes,
// text (single line or wrapped, aligned, centred, end ellipsis, '&' prefixes) with its
// measurement, and image copies. Every call is linear in what it draws; text layout is the
// dear part, so callers that measure often keep their own cache.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _PangoContext PangoContext;

namespace zelkor::gui {

struct Point {
    int x = 0;
    int y = 0;
};

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

struct FontDesc {
    std::string family = "Sans";
    double size_px = 12.0;  // pixel height at 96 DPI
    int weight = 400;       // 400 regular, 600 semibold, 700 bold
    bool italic = false;
    bool underline = false;
};

// Font sizes the painter accepts: finite and in (0, kMaxFontPx]. Anything else is refused
// before the font engine sees it (nothing drawn, a zero extent).
inline constexpr double kMaxFontPx = 4096.0;
bool font_usable(const FontDesc& font);

// Coordinates beyond this (or not finite) make the call that carries them draw nothing.
inline constexpr double kMaxPaintCoordinate = 1.0e6;

// Colours of the painter's own calls: 0xAARRGGBB (alpha 0 is transparent).
using Argb = std::uint32_t;
inline constexpr Argb opaque_rgb(std::uint32_t rgb) { return 0xFF000000u | (rgb & 0xFFFFFFu); }

enum class FillRule : std::uint8_t { Winding, EvenOdd };
enum class LineCap : std::uint8_t { Flat, Square, Round };
enum class LineJoin : std::uint8_t { Miter, Bevel, Round };

struct StrokeStyle {
    double width = 1.0;
    LineCap cap = LineCap::Flat;
    LineJoin join = LineJoin::Miter;
    std::vector<double> dashes;  // on, off, on, ... in pixels; empty: solid
    double dash_offset = 0.0;
};

// A figure in surface coordinates, recorded until it is filled, stroked or used as a clip.
class PaintPath {
  public:
    enum class Op : std::uint8_t { Move, Line, Curve, Arc, ArcNegative, Close };
    struct Step {
        Op op;
        double v[6];
    };
    void move_to(double x, double y);
    void line_to(double x, double y);
    void curve_to(double x1, double y1, double x2, double y2, double x3, double y3);
    // An arc around (CX, CY) from angle A0 to A1 (radians, y down: clockwise on screen),
    // increasing (arc) or decreasing (arc_negative); joined to the current point by a line.
    void arc(double cx, double cy, double r, double a0, double a1);
    void arc_negative(double cx, double cy, double r, double a0, double a1);
    void rectangle(double x, double y, double w, double h);
    void close();
    bool empty() const { return steps_.empty(); }
    const std::vector<Step>& steps() const { return steps_; }
    // Every value finite and every coordinate within kMaxPaintCoordinate.
    bool drawable() const;

  private:
    std::vector<Step> steps_;
};

struct GradientStop {
    double offset = 0.0;  // 0 .. 1
    Argb colour = 0;
};
struct LinearGradient {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::vector<GradientStop> stops;
    // Beyond its end points the ramp repeats (else the end colours continue).
    bool repeat = false;
};

enum class TextAlign : std::uint8_t { Left, Center, Right };

struct TextFormat {
    TextAlign align = TextAlign::Left;
    bool vcenter = false;       // one line centred vertically in the rectangle (else at its top)
    bool wrap = false;          // broken into lines at the rectangle's width
    bool end_ellipsis = false;  // a line too wide ends in "…"
    bool prefix = false;        // '&' underlines the next character; "&&" is one '&'
    bool clip = true;           // nothing outside the rectangle
};

// The laid-out size of a text: its logical width and height and the baseline below the
// top. OK is false when the text or the font was refused.
struct TextExtent {
    int width = 0;
    int height = 0;
    int ascent = 0;
    bool ok = false;
};

// Pixels borrowed for one copy: 32 bits each, blue, green, red, then alpha (premultiplied)
// or an unused byte when ALPHA is false; rows STRIDE bytes apart, top row first.
struct ImageView {
    const std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
    bool alpha = false;
};

class ImagePaintSurface;

class PaintSurface {
  public:
    // Paints on CR (borrowed, must outlive the surface) over a WIDTH x HEIGHT area. Saves
    // left open are restored when the surface goes.
    PaintSurface(cairo_t* cr, int width, int height);
    virtual ~PaintSurface();
    PaintSurface(const PaintSurface&) = delete;
    PaintSurface& operator=(const PaintSurface&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }

    // --- state ------------------------------------------------------------------------
    // Saves transform, clip and antialiasing; a restore without a save does nothing.
    void save();
    void restore();
    int save_depth() const { return depth_; }
    void translate(double dx, double dy);
    // Narrows the clip (an unusable rectangle or path clips everything away).
    void clip_rect(double x, double y, double w, double h);
    void clip_path(const PaintPath& path, FillRule rule);
    // Off: edges fall on whole pixels, as a raster device draws them.
    void set_antialias(bool on);

    // --- fills and strokes ----------------------------------------------------------------
    // RGB is 0xRRGGBB, opaque; the rectangle's pixels exactly.
    virtual void fill_rect(const Rect& rect, std::uint32_t rgb);
    void fill_rect(double x, double y, double w, double h, Argb colour);
    void fill_path(const PaintPath& path, Argb colour, FillRule rule = FillRule::Winding);
    void fill_path(const PaintPath& path, const LinearGradient& gradient, FillRule rule = FillRule::Winding);
    // Every other pixel of the path, as a checkerboard: the whole pixels (x, y) of the user
    // coordinates whose x + y + PHASE is even take COLOUR, the others are left alone.
    void fill_path_checkered(const PaintPath& path, Argb colour, int phase, FillRule rule = FillRule::Winding);
    void stroke_path(const PaintPath& path, Argb colour, const StrokeStyle& style);

    // --- text --------------------------------------------------------------------------
    // UTF-8 text in the rectangle, left aligned and vertically centred, clipped to it.
    virtual void draw_text(const Rect& rect, const std::string& text, const FontDesc& font, std::uint32_t rgb);
    // Text laid out in the rectangle by FORMAT; returns the laid-out extent (the height is
    // what a text-drawing call reports). Broken UTF-8 is drawn with replacement marks.
    TextExtent draw_text(const Rect& rect, std::string_view text, const FontDesc& font, Argb colour,
                         const TextFormat& format);
    // One line with its top-left corner at (X, Y), unclipped.
    TextExtent draw_text_at(double x, double y, std::string_view text, const FontDesc& font, Argb colour);
    // The extent FORMAT would give; WRAP_WIDTH is the line width of a wrapped text.
    TextExtent measure_text(std::string_view text, const FontDesc& font, const TextFormat& format = {},
                            int wrap_width = -1);

    // --- images ------------------------------------------------------------------------
    // WIDTH x HEIGHT pixels of 32 bits (blue, green, red, unused) with the top-left corner
    // at (X, Y); BOTTOM_UP when the first row is the lowest (a GL read-back).
    virtual void draw_image(int x, int y, const std::uint8_t* bgrx, int width, int height, bool bottom_up);
    // IMAGE scaled into the rectangle (X, Y, W, H): FILTERED smooths, else each target
    // pixel takes its nearest source pixel (a 1:1 copy is exact either way).
    void draw_image(const ImageView& image, double x, double y, double w, double h, bool filtered);
    // The pixels of SOURCE inside RECT copied to the same place here, replacing what was
    // there (a block copy from a back buffer; nothing outside RECT changes).
    virtual void copy_rect(const ImagePaintSurface& source, const Rect& rect);

  protected:
    // OWNS_CONTEXT: CR is destroyed with the surface.
    PaintSurface(cairo_t* cr, int width, int height, bool owns_context);
    // Every text run drawn, with the rectangle its layout covers in surface coordinates.
    virtual void on_text_run(std::string_view text, const Rect& where);

  private:
    PangoContext* context();
    TextExtent show(double x, double y, const Rect* clip, int layout_width, std::string_view text,
                    const FontDesc& font, Argb colour, const TextFormat& format);

    cairo_t* cr_;
    int width_, height_;
    int depth_ = 0;
    bool owns_cr_ = false;
    PangoContext* context_ = nullptr;
};

// A painter over an image it owns (premultiplied 32-bit pixels, transparent at first):
// the headless window's surface, and the off-screen target of exports and tests.
class ImagePaintSurface : public PaintSurface {
  public:
    ImagePaintSurface(int width, int height);
    ~ImagePaintSurface() override;
    // 0xAARRGGBB of pixel (X, Y), unpremultiplied; 0 outside. Flushes pending drawing.
    Argb pixel(int x, int y) const;
    // The image as rows of red, green, blue, alpha bytes (unpremultiplied), for PNG files.
    std::vector<std::uint8_t> rgba() const;

  private:
    friend class PaintSurface;
    ImagePaintSurface(cairo_surface_t* image, int width, int height);
    cairo_surface_t* image_;
};

// Text measurement without a surface (a pango context at 96 DPI with the painter's font
// options), so a measurement here equals the painter's.
class TextMeasurer {
  public:
    TextMeasurer();
    ~TextMeasurer();
    TextMeasurer(const TextMeasurer&) = delete;
    TextMeasurer& operator=(const TextMeasurer&) = delete;
    TextExtent measure(std::string_view text, const FontDesc& font, const TextFormat& format = {},
                       int wrap_width = -1) const;

  private:
    PangoContext* context_;
};

}  // namespace zelkor::gui
