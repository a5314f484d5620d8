/*
 * Picks the help texts for what the user is doing and paints them as one block. instructor_texts
 * asks navigation_help_texts first and falls back to the table lookups for the active tool. The
 * texts, column width, scale and fonts then form a key under which paint_instructor_panel finds or
 * measures the block's height. That height is merged with the steady one in the shared
 * InstructorMemory, and the result sizes both the image and the step down to the next panel. The
 * measuring sum and the painting lambda describe the same layout, so they have to change together.
 */
#include "app/chrome/instructor_panel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "app/app_state.h"
#include "app/chrome/tray_frame.h"
#include "app/chrome/tray_widgets.h"
#include "app/chrome/panel_cache.h"
#include "app/services/shell_state.h"
#include "app/services/ui_scale.h"
#include "app/input/window_input.h"
#include "tools/tool.h"

namespace zelkor {

namespace {

// One row of a lookup table. Rows are found by comparing kind, not by position, so a table may
// leave kinds out, as the modifier and tip tables do.
struct KindText {
    ToolKind kind;
    const char* text;
};

// Covers kinds 0 to 35 without a gap; a kind beyond them gets kGeneralInstruction from
// tool_instruction_text. These texts are wrapped to the column when drawn, so they carry no line
// breaks of their own.
constexpr KindText kInstructions[] = {
    {0,
     "Click a face, edge, or vertex. Drag a box to select several. Shift adds to the selection."},
    {1,
     "Click start, then end. Type a length and press Enter. Snaps to endpoints, midpoints, and "
     "axes."},
    {2,
     "Click one corner, then the opposite corner. Or type the two sides separated by a comma (for "
     "example 3,2) and press Enter."},
    {3, "Click a face, move to set the depth, click again. Dragging works too."},
    {4, "Select geometry, click a start point, then a destination. Type a distance and Enter."},
    {5, "Select geometry, click a pivot, then drag an angle. Type degrees and Enter."},
    {6, "Type a distance and press Enter to arm it, then click the face to offset."},
    {7,
     "Click to erase — an edge if you are on one, else the face. Shift+click hides an edge "
     "instead. Selection erase undoes as one step."},
    {8, "Click two points to place a guide. Type a length and Enter."},
    {9,
     "Click an edge, or two points, then move out and click to place the dimension. Click a circle "
     "for its diameter or an arc for its radius (Ctrl swaps them). Click an edge, then an edge "
     "that meets it, for the angle between them."},
    {10, "Pick a material in the tray (or 0–9), then click a face. Selection paints as one undo."},
    {11, "Click a face (or Place first for instances), then a direction. Type a count and Enter."},
    {12, "Click the center, then a point on the radius. Type the radius and Enter."},
    {13,
     "Click the center, then a point on the rim. Type the number of sides and press Enter before "
     "the first click, or type the radius after it."},
    {14, "Click a wall face. Type width, height, then depth. Enter advances each field."},
    {15,
     "Click the center, then the start of the arc, then its end. The pie slice between them "
     "becomes a face. Type a radius or an angle and press Enter."},
    {16,
     "Click the center, then the start of the arc, then its end. Type a radius, then an angle, and "
     "press Enter after each."},
    {17, "Click the two ends, then move to set the bulge. Type a length, then a bulge."},
    {18, "Click the center, the start ray, then the angle. Leaves a guide (Ctrl: measure only)."},
    {19, "Pick the origin, then the red direction, then the green one."},
    {20, "Click a face to give it the active tag. Alt samples the tag under the cursor."},
    {21, "Click what to label, then where the label sits, then type. Enter commits."},
    {22, "Click a component that has a click behaviour — a door swings, a window opens."},
    {23,
     "Click a grip on the box, move, click again. Or type a factor (1.5) or a length (2m) and "
     "Enter."},
    {24, "Click to place the library definition. [ and ] cycle doors and windows."},
    {25,
     "Click a face, then click the path. Ctrl+click keeps adding corners; Enter or a plain click "
     "sweeps."},
    {26,
     "Select the objects first. Click point 1 and press Enter to mirror at the point; click point "
     "2 and press Enter to mirror at the line; click point 3 to mirror at the plane."},
    {27, "Click an edge to split it at the cursor."},
    {28,
     "Click each corner of the wall run. Click the first corner again to close a room, or Enter to "
     "finish an open run; Esc cancels. Every L, T and X junction cleans into one solid. Draw > "
     "Wall Style picks the layer stack."},
    {29, "Click across the plan. Every wall the run crosses is dimensioned in one undo step."},
    {30,
     "Drag a line across the model. The cut plane is that line seen edge-on, so the view you are "
     "in picks the section. Ctrl keeps the other half."},
    {31,
     "Click a path across the faces to cut. Ctrl+click keeps drawing; a plain click or Enter "
     "finishes."},
    {32,
     "Click the two ends of one EDGE, then click to set the width. Unlike Rectangle the shape need "
     "not follow the axes, so a wall at any angle is one gesture. Type the width and press Enter; "
     "a negative width builds on the other side."},
    {33,
     "Click one end of the arc, then the other end, then a point the curve runs through. The "
     "middle point also decides WHICH of the two arcs through those ends you get, so putting it on "
     "the far side gives the long way round."},
    {34,
     "Hold the button down and draw. The stroke follows the pointer and becomes a curve when you "
     "let go. Clicking once, tracing, and clicking again does the same thing. Samples are NOT "
     "snapped: a stroke is a shape, not a placement."},
    {35,
     "Click a face and the model is cut on THAT face's plane, so you can look inside. It hides "
     "geometry from view without deleting any — undo, or View > Section Cut, brings it all back. "
     "Ctrl flips which half is hidden."},
};

// A kind without a row here, such as 6 or 11, yields null, and the panel then leaves out the whole
// "Modifier Keys" section. The line breaks inside a text separate its entries; longer entries are
// wrapped as well.
constexpr KindText kModifierKeys[] = {
    {0,
     "Shift + click — add to / remove from the selection\nCtrl + click — add · Ctrl + Shift + "
     "click — remove\nCtrl + A — select all · Ctrl + Shift + I — invert"},
    {1,
     "→ ← ↑ — lock to the X / Y / Z axis\n↓ — lock the direction under the cursor · same key again "
     "to let any lock go\nShift — hold to keep the direction under the cursor; let go and it "
     "frees\nEsc — drop the run and start again"},
    {2,
     "Ctrl — press before the first corner to draw from the center (it latches)\nEsc — cancel the "
     "shape in progress"},
    {3,
     "Ctrl — leave the face behind and start a new volume on it\nAlt — stretch the face instead of "
     "extruding a new one\nCtrl + Z — undo the last extrude"},
    {4,
     "Ctrl — leave the original behind and move a copy\n→ ← ↑ — constrain to the X / Y / Z axis · "
     "same key again to let it go\n↓ — hold the direction under the cursor · Shift — same, only "
     "while held\nCtrl + Alt + arrow — nudge the selection"},
    {5,
     "Ctrl — leave the original standing and turn a copy\n→ ← ↑ — turn about the X / Y / Z axis · "
     "same key again to let it go\nCtrl + Alt + arrow — nudge the selection"},
    {7,
     "Ctrl + click — soften the edge · Alt + click — un-soften and un-hide it\nShift + click — "
     "hide the edge (click again to bring it back)"},
    {8,
     "Ctrl + click — measure without leaving a guide behind\n→ ← ↑ — measure along the X / Y / Z "
     "axis · same key again to let it go\nShift — hold to keep the direction under the cursor; let "
     "go and it frees"},
    {9,
     "Ctrl — on a circle or arc, swap radius and diameter\n→ ← ↑ — dimension along the X / Y / Z "
     "axis · same key again to let it go\n↓ — hold the direction under the cursor · Shift — same, "
     "only while held"},
    {10,
     "Alt + click — sample the material under the cursor\nShift + click — fill every face with "
     "that material · Ctrl + click — only the connected ones\n0 – 9 — pick a material straight "
     "from the tray"},
    {12,
     "Ctrl + and Ctrl - — more or fewer segments, at either step\nShift — hold to keep the "
     "direction under the cursor; let go and it frees\nEsc — cancel the shape in progress"},
    {15,
     "Ctrl + and Ctrl - — more or fewer segments, at any step\nShift — hold to keep the direction "
     "under the cursor; let go and it frees\nEsc — cancel · type a radius, then Enter"},
    {23,
     "Ctrl — scale about the center instead of the far side (hold, or tap to keep it)\nCorner grip "
     "moves three axes together — Shift frees them\nEdge grip moves two, a face grip one — Shift "
     "ties all three"},
};

// Sparse like the modifier table: a missing kind means no "Tip" section, neither measured nor
// painted.
constexpr KindText kTips[] = {
    {0, "Ctrl + Alt + Shift + = grows the selection to touching faces."},
    {1, "Close a loop back onto its first point and Zelkor fills the face."},
    {3, "Double-click another face to repeat the last distance on it."},
    {7, "Erasing a selection is one undo step, not one per face."},
    {8, "Guides you place stay until View ▸ Guides is turned off."},
    {9, "Dimensions live in the model and export with it."},
    {10, "With several faces selected, one click paints them all as a single undo."},
    {29, "One drag, one undo step — however many walls it crossed."},
};

// Stands in for a missing instruction row, so the instruction paragraph has text for an unknown
// tool kind too.
constexpr const char* kGeneralInstruction =
    "Hold the scroll wheel and drag to orbit; add Shift to pan; roll it to zoom. Double-click with "
    "the scroll wheel to center the view there. Right-click for the context menu. Type a value "
    "into the Measurements box and press Enter.";

// Takes the array by reference so that its length is deduced and a new row needs no count changed.
// The scan is linear and the first matching row wins, which means a second row for the same kind
// would never be seen.
template <std::size_t N>
const char* find_text(const KindText (&table)[N], ToolKind kind) {
    for (const KindText& row : table)
        if (row.kind == kind) return row.text;
    // Null tells the caller that the table has no row; each caller decides whether that needs a
    // substitute.
    return nullptr;
}

}  // namespace

// The only one of the three lookups with a fallback, since the instruction is measured and drawn
// without a check for a missing section.
const char* tool_instruction_text(ToolKind kind) {
    const char* text = find_text(kInstructions, kind);
    return text ? text : kGeneralInstruction;
}

// Null is a normal answer here and reaches the panel through InstructorTexts, where empty_text
// turns it into a skipped section.
const char* tool_modifier_keys_text(ToolKind kind) {
    return find_text(kModifierKeys, kind);
}

const char* tool_tip_text(ToolKind kind) {
    return find_text(kTips, kind);
}

namespace {

// Texts of one navigation mode. A null modifier_keys or tip drops that section: kZoomWindow has
// neither, kOrbit and kPan have only a tip.
struct NavigationRow {
    const char* title;
    const char* instruction;
    const char* modifier_keys;
    const char* tip;
};

constexpr NavigationRow kWalk = {"Walk",
                                 "Drag up or down to walk forward or back, left or right to turn. "
                                 "The W A S D keys also move you.",
                                 "Ctrl — run\nScroll wheel (held) — look around",
                                 "Press Esc or choose another tool to stop walking."};
constexpr NavigationRow kOrbit = {
    "Orbit", "Drag in any direction to turn the view around the model.", nullptr,
    "Hold down the scroll wheel to orbit while any other tool is active, and double-click with it "
    "to center the "
    "view on a point."};
constexpr NavigationRow kPan = {
    "Pan", "Drag to slide the view up, down or sideways.", nullptr,
    "Hold Shift and the scroll wheel to pan while any other tool is active."};
constexpr NavigationRow kZoom = {
    "Zoom", "Drag up to zoom in and down to zoom out.", "Shift — change the field of view",
    "Roll the scroll wheel to zoom while any other tool is active; it zooms toward the pointer."};
constexpr NavigationRow kZoomWindow = {
    "Zoom Window", "Drag a box around what you want to fill the view.", nullptr, nullptr};

// The steady height and the measured heights of the panel.
struct InstructorMemory {
    // The column width and line height for which the steady height holds. A paint that finds
    // either one different starts the steady height afresh. On the first paint height is 0, so the
    // measured height is taken whatever these hold.
    int width = -1;
    int font_height = -1;
    // The steady height in pixels before the ts(232) minimum is applied, so it can be smaller than
    // the panel on screen.
    int height = 0;
    // Measured heights by text, width, scale and fonts. Entries can be dropped at no cost but
    // another measuring.
    std::unordered_map<std::string, int> heights;
};

// Built on first use and handed out by reference, so reset_instructor_panel and the painter work
// on the same object.
InstructorMemory& memory() {
    static InstructorMemory m;
    return m;
}

// Kept apart from InstructorMemory, so that resetting the heights does not throw away painted
// images.
PanelBitmapPool& instructor_cache() {
    static DibCache cache(12);
    return cache;
}

// Null and "" count as the same thing. Measuring and painting both go through this test, which
// keeps a section from being given room in one and left out of the other.
bool empty_text(const char* t) {
    return !t || !*t;
}

// The height of a sample with a capital and a descender stands for one line. It is 0 when
// measuring fails, so callers must not divide by it unchecked.
int line_height(gui::PaintSurface& dc, const gui::FontDesc& font) {
    const gui::TextExtent e = dc.measure_text("Ag", font);
    return e.ok ? e.height : 0;
}

// The pixel height of a text, wrapped to width or on one line. A single line is measured with -1
// in place of a width, and a wrapped one with at least 1, so a column narrower than its margins
// still gives a valid call. A failed measurement counts as no height.
int text_height(gui::PaintSurface& dc, const char* text, const gui::FontDesc& font, bool wrap,
                int width) {
    if (empty_text(text)) return 0;
    gui::TextFormat format;
    format.wrap = wrap;
    const gui::TextExtent e = dc.measure_text(text, font, format, wrap ? std::max(1, width) : -1);
    return e.ok ? e.height : 0;
}

// The running paint of the block: the column, the text cursor and the two bottoms.
struct BlockPaint {
    // The references and edges stay fixed during a paint; only ty moves. Drawing is cut at
    // panel_bottom, the end of this block's image, while the cursor may move on as far as
    // layout_bottom, the end of the column it lies in.
    gui::PaintSurface& dc;
    int left, right;
    int ty;
    int panel_bottom;
    int layout_bottom;
};

// Draws one text at the cursor and moves the cursor below it, returning the distance. Nothing is
// drawn and the cursor stays put when the text is empty, the panel is already full or not one
// whole line fits. The single flag turns wrapping off and also skips the whole-line rule.
int draw_panel_text(BlockPaint& b, const char* text, std::uint32_t rgb, bool single,
                    const gui::FontDesc& font) {
    if (empty_text(text) || b.ty >= b.panel_bottom) return 0;
    const int measured = text_height(b.dc, text, font, !single, b.right - b.left);
    const int bottom = std::min(b.ty + measured, b.layout_bottom);
    int draw_bottom = bottom;
    const int h = line_height(b.dc, font);
    // With ty 100, panel_bottom 150 and 16 px lines, 50 % 16 is 2, so drawing ends at 148 after
    // three lines. With only 10 px left the remainder is 10, draw_bottom falls back to ty and the
    // text is skipped.
    if (bottom > b.panel_bottom) {
        // Cut to whole lines: a line partly below the panel is left out.
        draw_bottom = b.panel_bottom - (b.panel_bottom - b.ty) % std::max(1, h);
        if (draw_bottom <= b.ty) return 0;
    }
    gui::TextFormat format;
    format.wrap = !single;
    format.prefix = false;
    format.clip = true;
    // Needed besides the cut above because layout_bottom may have shortened the text at any pixel.
    // With 40 px left and 16 px lines, two lines are drawn in 32 px. A line height of 0 skips the
    // step and so avoids dividing by it.
    if (!single && h > 0) {
        // The edit-control rule: lines only partly visible are left out.
        const int lines = (draw_bottom - b.ty) / h;
        if (lines <= 0) return 0;
        draw_bottom = std::min(draw_bottom, b.ty + lines * h);
    }
    b.dc.draw_text({b.left, b.ty, b.right, draw_bottom}, text, font, gui::opaque_rgb(rgb), format);
    // The cursor follows the measured bottom, not draw_bottom, so trimming partial lines does not
    // pull the next text upwards.
    const int advance = bottom - b.ty;
    b.ty = bottom;
    return advance;
}

// Paints a section title only if the title and at least one line of body fit above panel_bottom,
// so no title is left without text. ts(22) covers the ts(7) gap and the ts(15) title. On false the
// cursor is unchanged and the caller skips the body.
bool paint_instructor_section_header(BlockPaint& b, const char* text, const gui::FontDesc& font,
                                     const gui::FontDesc& semibold) {
    if (b.ty + ts(22) + line_height(b.dc, font) > b.panel_bottom) return false;
    b.ty += ts(7);
    draw_tray_text(b.dc, {b.left, b.ty, b.right, b.ty + ts(15)}, text, kTraySubheadText, kTextTop,
                   semibold);
    b.ty += ts(15);
    return true;
}

}  // namespace

// Fills out with pointers to string literals, so nothing has to be freed or kept alive. On false
// out is left as it was.
bool navigation_help_texts(InstructorTexts& out) {
    const NavigationRow* row = nullptr;
    // Walking is a flag of the input state, not a navigation mode, and it is tested first so that
    // it wins over whatever nav_mode holds.
    if (input_state().walk_mode) {
        row = &kWalk;
    } else {
        switch (app().nav_mode) {
            case NavMode::Orbit:
                row = &kOrbit;
                break;
            case NavMode::Pan:
                row = &kPan;
                break;
            case NavMode::Zoom:
            // Both modes share one row, whose modifier line mentions the field of view.
            case NavMode::FieldOfView:
                row = &kZoom;
                break;
            case NavMode::ZoomWindow:
                row = &kZoomWindow;
                break;
            default:
                return false;
        }
    }
    out = {row->title, row->instruction, row->modifier_keys, row->tip};
    return true;
}

// An active navigation mode hides the tool's help without changing the active tool, so the tool's
// texts return as soon as the mode ends.
InstructorTexts instructor_texts() {
    InstructorTexts t;
    if (navigation_help_texts(t)) return t;
    const ToolKind k = app().active_tool_kind;
    return {tool_display_name(k), tool_instruction_text(k), tool_modifier_keys_text(k),
            tool_tip_text(k)};
}

void reset_instructor_panel() {
    // Assigning a fresh object clears the map and the steady height together. The next paint
    // measures again and may come out shorter than the last one.
    memory() = InstructorMemory{};
}

std::size_t instructor_height_map_size() {
    return memory().heights.size();
}

// Works in four steps: build the key, get the measured height, merge it with the steady height,
// then paint through the image pool. The height is needed before painting because it fixes both
// the image rectangle and part of the image key.
int paint_instructor_panel(gui::PaintSurface& dc, const gui::Rect& L, int y) {
    const int left = L.left + ts(10), right = L.right - ts(8);
    const int width = right - left;
    const InstructorTexts texts = instructor_texts();
    const gui::FontDesc font = tray_font();
    const gui::FontDesc semibold = ui_semibold_font(backend());
    std::string key;
    // The separator is added for a null text too, so each text keeps its place: a tip without
    // modifier keys cannot give the same key as modifier keys without a tip.
    for (const char* t : {texts.title, texts.instruction, texts.modifier_keys, texts.tip}) {
        if (t) key += t;
        key += '\x01';
    }
    char buf[96];
    // The scale enters as whole thousandths, 1.25 becoming 1250, so the key holds no
    // floating-point text.
    std::snprintf(buf, sizeof buf, "%d|%ld|", width,
                  std::lround(static_cast<double>(g_ui_scale) * 1000.0));
    key += buf;
    key += font_key_text(font);
    key += '|';
    key += font_key_text(semibold);

    InstructorMemory& m = memory();
    int measured = 0;
    if (auto found = m.heights.find(key); found != m.heights.end()) {
        measured = found->second;
    } else {
        // Mirrors the painting below: ts(5) above the title, ts(1) under it, ts(22) for each
        // section title and its gap, ts(8) at the bottom. A spacing changed in one place only
        // would cut the last lines or leave a hole.
        measured = ts(5) + text_height(dc, texts.title, semibold, false, width) +
                   text_height(dc, texts.instruction, font, true, width) + ts(1);
        if (!empty_text(texts.modifier_keys))
            measured += text_height(dc, texts.modifier_keys, font, true, width) + ts(22);
        if (!empty_text(texts.tip))
            measured += text_height(dc, texts.tip, font, true, width) + ts(22);
        measured += ts(8);
        // Tested before the insertion: at 256 entries the whole map is emptied and the new entry
        // becomes its first.
        if (m.heights.size() > 255) m.heights.clear();
        m.heights.emplace(key, measured);
    }
    const int font_height = line_height(dc, font);
    int height = measured;
    // With an unchanged column, measured heights of 250, 300 and 260 give 250, 300 and 300. If the
    // width or line height changes before the third, the result is 260.
    if (width == m.width && font_height == m.font_height) {
        height = std::max(m.height, measured);
    } else {
        m.width = width;
        m.font_height = font_height;
    }
    m.height = height;
    const int P = std::max(ts(232), height);
    const gui::Rect R{L.left, y, L.right, y + P};
    // buf can be reused because key already holds a copy of its earlier text. P belongs in the
    // image key since the same texts may be painted at a greater steady height later.
    std::snprintf(buf, sizeof buf, "|%d|%d|%d", L.width(), ts(10), P);
    std::string bitmap_key = key + buf + tray_border_key(R);

    // Both lambdas capture locals by reference, so they may run only during this call. The first
    // paints the ground and outline, the second the texts.
    paint_through_pool(
        instructor_cache(), dc, R, std::move(bitmap_key),
        [&R](gui::PaintSurface& into) {
            fill_rect_color(into, R, 0xFFFFFF);
            paint_tray_outline(into);
        },
        [&](gui::PaintSurface& into) {
            into.save();
            into.clip_rect(R.left, R.top, R.width(), R.height());
            BlockPaint b{into, left, right, y + ts(5), R.bottom, L.bottom};
            draw_panel_text(b, texts.title, kTrayDarkText, true, semibold);
            b.ty += ts(1);
            draw_panel_text(b, texts.instruction, 0x4C4E54, false, font);
            // The order of the tests matters: an empty text paints no title, and a title that did
            // not fit stops the body.
            if (!empty_text(texts.modifier_keys) &&
                paint_instructor_section_header(b, "Modifier Keys", font, semibold))
                draw_panel_text(b, texts.modifier_keys, 0x4C4E54, false, font);
            if (!empty_text(texts.tip) && paint_instructor_section_header(b, "Tip", font, semibold))
                draw_panel_text(b, texts.tip, 0x4C4E54, false, font);
            into.restore();
        });
    // Returns the end of the reserved block, not the text cursor, so short texts leave the panels
    // below where they are.
    return y + P;
}

}  // namespace zelkor
