// Contact sheet and PPM writer. Sizes are worked out in 64 bits and capped before anything is
// allocated, so many large frames cannot wrap a 32-bit product.
#include "cli/commands/image_writers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "exchange/image_files.h"
#include "platform/files.h"

namespace zelkor {
namespace {

// The result has a size but no pixels; write_contact_sheet tells from the empty pixel list that
// there is nothing to write.
Image empty_sheet() {
    Image sheet;
    sheet.width = 1280;
    sheet.height = 720;
    return sheet;
}

// Doesn't check that the list is as long as the size claims; the copy loop in
// compose_contact_sheet handles a short one.
bool has_pixels(const Image& image) {
    return image.width > 0 && image.height > 0 && !image.pixels.empty();
}

std::int64_t auto_columns(std::int64_t n) {
    if (n <= 4) return 2;
    if (n <= 9) return 3;
    // For 10 frames the root is about 3.16, so 4 columns.
    std::int64_t c = static_cast<std::int64_t>(std::ceil(std::sqrt(static_cast<double>(n))));
    while (c * c < n) ++c;  // guard the square root's rounding
    return std::max<std::int64_t>(c, 1);
}

}  // namespace

Image compose_contact_sheet(const std::vector<Image>& images, std::int32_t columns) {
    if (images.empty()) return empty_sheet();
    std::int64_t cell_w = 0;
    std::int64_t cell_h = 0;
    for (const Image& image : images) {
        // A frame without pixels has no say in the cell size, yet it still counts in n below, so
        // its cell stays blank and later frames keep their places.
        if (!has_pixels(image)) continue;
        cell_w = std::max<std::int64_t>(cell_w, image.width);
        cell_h = std::max<std::int64_t>(cell_h, image.height);
    }
    if (cell_w == 0 || cell_h == 0) return empty_sheet();
    const std::int64_t n = static_cast<std::int64_t>(images.size());
    const std::int64_t cols = columns > 0 ? columns : auto_columns(n);
    // Rounds up so that a part-filled last row gets its space: 7 frames in 3 columns give (7 + 2)
    // / 3 = 3 rows.
    const std::int64_t rows = (n + cols - 1) / cols;
    const std::int64_t width = cell_w * cols;
    const std::int64_t height = cell_h * rows;
    Image sheet;
    // reset refuses a side past 32 bits and more than kMaxImagePixels pixels.
    if (width > INT32_MAX || height > INT32_MAX || !sheet.reset(width, height)) {
        return empty_sheet();
    }
    for (std::int64_t i = 0; i < n; ++i) {
        const Image& image = images[static_cast<std::size_t>(i)];
        if (!has_pixels(image)) continue;
        // With 3 columns and 640 x 480 cells, frame 5 lands in column 2 of row 1, at x0 = 1280, y0
        // = 480.
        const std::int64_t x0 = (i % cols) * cell_w;
        const std::int64_t y0 = (i / cols) * cell_h;
        const std::size_t row_bytes = static_cast<std::size_t>(image.width) * 4;
        for (std::int64_t y = 0; y < image.height; ++y) {
            const std::size_t src = static_cast<std::size_t>(y) * row_bytes;
            if (src + row_bytes > image.pixels.size()) break;  // a short pixel list
            // Steps by the sheet's width, not the frame's. The row can't spill into the next cell,
            // as cell_w is at least image.width.
            const std::size_t dst = static_cast<std::size_t>(((y0 + y) * width + x0) * 4);
            std::memcpy(sheet.pixels.data() + dst, image.pixels.data() + src, row_bytes);
        }
    }
    return sheet;
}

bool write_contact_sheet(const std::string& path, const std::vector<Image>& images,
                         std::int32_t columns) {
    const Image sheet = compose_contact_sheet(images, columns);
    if (sheet.pixels.empty()) return false;
    return write_frame_image(path, sheet);
}

bool write_ppm_image(const std::string& path, const Image& image) {
    // The pixel loop below reads four bytes per pixel without a bounds check, so it relies on this
    // test.
    if (image.empty() || !image.well_formed()) return false;
    if (path.empty() || path.find('\0') != std::string::npos) return false;
    std::string bytes = "P6\n" + std::to_string(image.width) + " " +
                        std::to_string(image.height) + "\n255\n";
    const std::size_t header = bytes.size();
    const std::size_t count = static_cast<std::size_t>(image.width) *
                              static_cast<std::size_t>(image.height);
    // A 2 x 2 image has an 11-byte header and 12 colour bytes, 23 in all. The out pointer is taken
    // only afterwards, since resizing may move the buffer.
    bytes.resize(header + count * 3);
    char* out = bytes.data() + header;
    const std::uint8_t* in = image.pixels.data();
    // The input moves on by four bytes and the output by three, which leaves out each pixel's
    // fourth byte.
    for (std::size_t p = 0; p < count; ++p, in += 4, out += 3) {
        out[0] = static_cast<char>(in[0]);
        out[1] = static_cast<char>(in[1]);
        out[2] = static_cast<char>(in[2]);
    }
    return static_cast<bool>(platform::write_file_atomic(std::filesystem::path(path), bytes));
}

}  // namespace zelkor
