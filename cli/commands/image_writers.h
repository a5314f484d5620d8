// Two picture outputs of the console: the contact sheet that lays rendered frames out on one
// grid (written as BMP), and binary PPM files. Both go through the safe writer and report a
// failed write as false. Linear in the pixel count.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/image/image.h"

namespace zelkor {

// The frames on a grid of equal cells, each the size of the largest frame with pixels; frame
// i in row i / columns, column i % columns, top-left in its cell, the rest black. COLUMNS of
// 0 or less: 2 up to 4 frames, 3 up to 9, else ceil(sqrt(n)). An empty list, a list without
// pixels, or a sheet of more than kMaxImagePixels pixels gives 1280 x 720 without pixels.
Image compose_contact_sheet(const std::vector<Image>& images, std::int32_t columns);

// Composes and writes the sheet as BMP; false, with no file made, when nothing was composed,
// and false when the write fails.
bool write_contact_sheet(const std::string& path, const std::vector<Image>& images,
                         std::int32_t columns);

// "P6\n", width, " ", height, "\n255\n", then red, green, blue per pixel in row order. False
// for an empty or malformed image and for a failed write (the old file stays whole).
bool write_ppm_image(const std::string& path, const Image& image);

}  // namespace zelkor
