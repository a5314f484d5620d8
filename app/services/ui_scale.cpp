/*
 * Holds the process-wide scale and the values derived from it. apply_window_dpi chooses between
 * the cached override and the DPI, and on a change advances the generation that other caches
 * compare. The message font is not dropped there: it remembers the scale it was built at and is
 * rebuilt at the next request.
 */
#include "app/services/ui_scale.h"

#include <cmath>
#include <optional>
#include <string>

#include "core/foundation/assets.h"
#include "core/foundation/decimal.h"
#include "core/foundation/utf8.h"
#include "platform/env.h"

namespace zelkor {

float g_ui_scale = 1.0f;

namespace {
// Negative means the variable has not been read yet, 0 means it gives no usable scale.
float g_override = -1.0f;
std::uint64_t g_thumbnail_generation = 0;
std::optional<gui::FontDesc> g_font;
float g_font_scale = 0.0f;
int g_font_builds = 0;

// Computes a * b / c rounded to nearest, with a 64-bit product: 16 * 100 / 96 is 1648 / 96 after
// adding the half, giving 17.
int mul_div(int a, int b, int c) {
    if (c == 0) return -1;
    const long long p = static_cast<long long>(a) * b;
    return static_cast<int>((p >= 0 ? p + c / 2 : p - c / 2) / c);
}
}  // namespace

std::int32_t ui_scaled(std::int32_t dip) {
    return static_cast<std::int32_t>(std::lround(static_cast<double>(dip) * static_cast<double>(g_ui_scale)));
}

float parse_ui_scale(std::string_view text) {
    std::string s;
    for (char c : text) {
        if (c == ' ' || c == '\t') continue;
        s.push_back(c == ',' ? '.' : c);
    }
    double divisor = 1.0;
    if (!s.empty() && s.back() == '%') {
        s.pop_back();
        divisor = 100.0;
    }
    if (s.empty()) return 0.0f;
    std::size_t used = 0;
    const auto v = read_c_double(s, used);
    if (!v || used != s.size() || std::isnan(*v)) return 0.0f;
    const float f = static_cast<float>(*v / divisor);
    // The range applies after the percent division, so "150%" gives 1.5 while "150" is refused.
    if (!(f >= 0.5f && f <= 4.0f)) return 0.0f;
    return f;
}

float ui_scale_override() {
    if (g_override < 0.0f) {
        // Stored before the lookup so that an absent or overlong value is remembered too and the
        // environment is not read again.
        g_override = 0.0f;
        if (const auto value = platform::get_env("ZELKOR_UI_SCALE")) {
            const std::size_t units = utf16_length(*value);
            if (units >= 1 && units <= 31) {
                std::string ascii;
                for (unsigned char c : *value) {
                    if (c >= 0x80) {
                        if ((c & 0xC0) != 0x80) ascii.push_back('?');  // one '?' per character
                    } else {
                        ascii.push_back(static_cast<char>(c));
                    }
                }
                g_override = parse_ui_scale(ascii);
            }
        }
    }
    return g_override;
}

// The thumbnail generation keeps running, so a number already handed out is not reused.
void reset_ui_scale_for_testing() {
    g_override = -1.0f;
    g_ui_scale = 1.0f;
    g_font.reset();
    g_font_scale = 0.0f;
    g_font_builds = 0;
}

unsigned window_dpi(gui::Backend& backend, gui::WindowId window) {
    const unsigned dpi = backend.window_dpi(window);
    return dpi < 1 ? 96u : dpi;
}

void apply_window_dpi(gui::Backend& backend, gui::WindowId window, unsigned dpi) {
    float s = ui_scale_override();
    if (!(s > 0.0f)) s = dpi == 0 ? 1.0f : static_cast<float>(dpi) / 96.0f;
    if (s != g_ui_scale || std::isnan(s) || std::isnan(g_ui_scale)) {
        g_ui_scale = s;
        // The icon bitmaps and thumbnails drawn at the old scale are stale: their caches
        // drop them when they see the new generation.
        ++g_thumbnail_generation;
    }
    if (window) {
        // Icon sizes follow the DPI alone, even under an override: 144 DPI gives 48 and 24 pixels.
        const int d = static_cast<int>(dpi);
        backend.set_window_icons(window, assets_dir() + "/icons/zelkor.png", mul_div(32, d, 96),
                                 mul_div(16, d, 96));
    }
}

std::uint64_t thumbnail_generation() { return g_thumbnail_generation; }

gui::FontDesc ui_message_font(gui::Backend& backend) {
    if (g_font && g_font_scale == g_ui_scale) return *g_font;
    gui::FontDesc f = backend.message_font();
    // Rounded to whole pixels, so a size of 12 at scale 1.25 becomes 15.
    f.size_px = static_cast<double>(std::lround(f.size_px * g_ui_scale));
    if (f.size_px <= 0) f.size_px = 12;
    g_font = f;
    g_font_scale = g_ui_scale;
    ++g_font_builds;
    return f;
}

gui::FontDesc ui_semibold_font(gui::Backend& backend) {
    gui::FontDesc f = ui_message_font(backend);
    f.weight = 600;
    return f;
}

int ui_message_font_builds() { return g_font_builds; }

}  // namespace zelkor
