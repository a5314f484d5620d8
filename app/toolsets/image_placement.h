// Placing an imported picture in the model: the user clicks the corner, then clicks a
// second time (or types a width) to size it; the picture becomes a horizontal textured
// rectangle on the root model that keeps the picture's proportions, so that it can be
// traced over. The Import Image command decodes the file and arms the placement; the
// window's clicks, moves and keys drive it. UI thread only.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/image/image.h"
#include "core/math/vec.h"
#include "platform/gui/messages.h"

namespace zelkor {

struct ImagePlacement {
    bool active = false;
    std::int32_t stage = 0;  // 0 waiting for the first corner, 1 for the size
    std::string image_path;
    std::int32_t pixel_width = 0;
    std::int32_t pixel_height = 0;
    std::vector<std::uint8_t> pixels;  // RGBA rows, top down
    Vec3 first_corner;
    Vec3 cursor_point;  // the preview's far corner in stage 1
    std::string typed_width;
};

// The window's one placement record.
ImagePlacement& image_placement();

// Arms a placement of the decoded picture at PATH (any earlier placement is dropped) and
// asks for the corner.
void begin_image_placement(const std::string& path, Image image);
// Ends the placement (freeing the pixels) and shows TEXT in the status line.
void cancel_image_placement(const std::string& text);
// The model point under a viewport position: the picked face or node, else the ground
// plane z = 0 in front of the eye; false when there is none.
bool image_pick_point(std::int32_t x, std::int32_t y, Vec3& out);
// The signed width and height of the plane whose far corner is at POINT: only the x
// distance sets the size (at least 0.001), the y direction picks the side.
void image_plane_extent(Vec3 point, float& width, float& height);
// Builds the textured plane (one undo step for the rectangle) and ends the placement.
void place_image_plane(float width, float height);
// Enter: places the plane at the typed width in the document's unit; a width that does not
// parse or is not positive is dropped and the placement waits.
void apply_typed_image_width();

// What the window hands the placement while it is active; each true when it took the event.
bool image_placement_click(std::int32_t x, std::int32_t y);
bool image_placement_move(std::int32_t x, std::int32_t y);
// A character typed during the placement (Backspace, digits, separators, unit letters).
bool image_placement_char(char32_t ch);

// Import Image: a picture file decoded and its placement armed (two clicks or a typed
// width place it); a file that cannot be read leaves any placement as it was.
void do_import_image(gui::WindowId window);

}  // namespace zelkor
