// The small painted controls the tray panels are built from: the option row (a radio
// button, a checkbox or a plain selectable line with a label) behind a cache of 128 row
// images, button frames, selection and hover grounds, sub-headings, note lines and the
// slider row, plus the text and fill helpers the panels share. Sizes are dip times the UI
// scale, each rounded on its own (pen widths and glyph geometry unrounded). Every row
// records its clickable area while it paints. UI thread only.
#pragma once
#include <cstdint>
#include <string>

#include "platform/gui/paint_surface.h"

namespace zelkor {

// Colours of the controls (0xRRGGBB).
inline constexpr std::uint32_t kTrayDarkText = 0x10141C;
inline constexpr std::uint32_t kTrayGreyText = 0x8A919C;
inline constexpr std::uint32_t kTraySubheadText = 0x5A616C;
inline constexpr std::uint32_t kTrayHoverFill = 0xEDEFF2;
inline constexpr std::uint32_t kTrayOutline = 0xDDE1E7;

// Sizes: lround(dip x s) and dip x s.
int ts(double dip);
double tsf(double dip);

// Text placement of the tray's texts (all without '&' processing).
enum TrayTextFlags : unsigned {
    kTextSingleLine = 1,  // one line, vertically centred
    kTextEllipsis = 2,    // end ellipsis
    kTextRight = 4,
    kTextCenter = 8,
    kTextTop = 16,  // one line at the top of the rectangle
};
// TEXT in RECT with the flags; nothing for an empty rectangle or text.
void draw_tray_text(gui::PaintSurface& dc, const gui::Rect& rect, const std::string& text,
                    std::uint32_t rgb, unsigned flags, const gui::FontDesc& font);

// Fills RECT with a GDI colour.
void fill_rect_color(gui::PaintSurface& dc, const gui::Rect& rect, std::uint32_t rgb);
// The outline a GDI pen of WIDTH draws for a rectangle: inside its edges.
void frame_rect(gui::PaintSurface& dc, const gui::Rect& rect, std::uint32_t rgb, int width);

// "|u-" for a row clear of the tray outline, else "|uL,T,R,B": the tray's edges relative to
// the row (the row overlaps the bands around the top or bottom edge, or reaches the left
// or right one).
std::string tray_border_key(const gui::Rect& row);
// The ground of a cached row: white with whatever part of the tray outline crosses it.
// DC paints with the row's top-left at its origin.
void prepare_row_bitmap(gui::PaintSurface& dc, const gui::Rect& row);

struct OptionRow {
    gui::Rect rect;
    int box_width = 0;
    bool ticked = false;
    bool radio = false;
    bool accent = false;
    std::uint32_t text_colour = kTrayDarkText;
    const char* label = nullptr;
    bool selected = false;
    bool glyph = true;
    int right_inset = 0;
};
// One option row through its cache of 128 images.
void paint_option_row(gui::PaintSurface& dc, const OptionRow& row);
// The cache key of the row (hover read from the last mouse position).
std::string option_row_key(const OptionRow& row, const gui::FontDesc& font);
// How many times the option rows were painted rather than copied.
std::uint64_t option_row_paints();

// A closed path of four quarter arcs of radius R at the corners of (X, Y, W, H).
gui::PaintPath rounded_rect_path(double x, double y, double w, double h, double r);
void paint_check_glyph(gui::PaintSurface& dc, const gui::Rect& box, bool ticked, bool radio,
                       bool accent);
void paint_tray_button_frame(gui::PaintSurface& dc, const gui::Rect& rect, bool enabled);
void draw_button_outline(gui::PaintSurface& dc, const gui::Rect& rect, bool enabled);
void paint_selected_row_background(gui::PaintSurface& dc, const gui::Rect& rect);
void paint_row_hover(gui::PaintSurface& dc, const gui::Rect& rect, bool selected);
void draw_rounded_outline(gui::PaintSurface& dc, const gui::Rect& rect, gui::Argb colour,
                          float radius, float width);
// Plus (or minus, without the vertical stroke) icon strokes through RECT's centre.
void draw_plus_minus_icon(gui::PaintSurface& dc, const gui::Rect& rect, bool plus, double arm,
                          bool enabled);

// A panel's running paint: the surface, the layout rectangle and the y cursor.
struct PanelCursor {
    gui::PaintSurface& dc;
    gui::Rect layout;
    int y = 0;
};
// Sub-heading of a panel: grey-blue semibold at [left + 10s, y + 4s, right - 8s, y + 20s];
// y += 22s.
void paint_section_header(PanelCursor& p, const std::string& text);
// The sub-heading line drawn into a rectangle the panel gives (no ellipsis).
void paint_subheading_line(gui::PaintSurface& dc, const gui::Rect& rect, const std::string& text);
// A grey note line with an end ellipsis.
void paint_note_line(gui::PaintSurface& dc, const gui::Rect& rect, const std::string& text);
// Label, track with its knob at FRACTION (clamped to 0..1; blue while shadows are on) and
// value text, recording an area of KIND over the track; y += HEIGHT. Nothing when the row
// does not fit.
void paint_slider_row(PanelCursor& p, const std::string& label, const std::string& value,
                      double fraction, std::int32_t kind, int height);

}  // namespace zelkor
