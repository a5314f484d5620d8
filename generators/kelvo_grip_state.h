// The state of one grip-box deformation session: its phase (choose a grip, dragging,
// applied, ended), the box, the picked grip and the current factors or shear angle; the
// transitions the window's handlers call, the typed values of the measurement box and every
// text the session shows (status prompt, measurement label and value). Plain value record;
// each operation is O(1) apart from the length of a typed text.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/math/vec.h"
#include "generators/kelvo_scale.h"

namespace zelkor {

inline constexpr std::int32_t kKelvoChooseGrip = 0;
inline constexpr std::int32_t kKelvoDragging = 1;
inline constexpr std::int32_t kKelvoApplied = 2;
inline constexpr std::int32_t kKelvoEnded = 3;

// What a typed value does: code 0 apply the parameters, 1 nothing was typed, 2 refuse (the
// window beeps).
struct KelvoTypedResult {
    std::int32_t code = 1;
    KelvoScaleParams params;
};

struct KelvoGripState {
    std::int32_t mode = kKelvoBoxScaling;
    Aabb box;        // the box a new drag starts from, replaced after each commit
    Aabb start_box;  // the box when the current drag started; deformations refer to it
    std::int32_t phase = kKelvoChooseGrip;
    KelvoGripPick grip_pick;
    std::uint8_t pick_valid = 0;
    std::uint8_t show_size = 0;
    std::array<float, 3> factors{1.0f, 1.0f, 1.0f};
    double angle = 0.0;
    std::uint8_t has_value = 0;

    KelvoGripState(std::int32_t mode, const Aabb& box);

    // Starts a drag on the grip: false, nothing changed, when the mode refuses it.
    bool pick(std::int32_t grip, std::int32_t preferred_axis);
    void drag_to(const std::array<float, 3>& factors, double angle);
    // While dragging back to choosing a grip; otherwise the session ends (phase 3).
    void escape();
    void release();
    // A deformation was committed; START_BOX stays for a typed value that replaces it.
    void applied(const Aabb& new_box, const KelvoScaleParams& params);
    KelvoScaleParams params(const std::array<float, 3>& factors, double angle,
                            bool about_centre) const;
    KelvoTypedResult typed_value(std::string_view text, bool shift, bool ctrl) const;

    std::string prompt() const;
    std::string size_text() const;
    std::string measure_label(bool ctrl) const;
    std::string measure_value(bool shift) const;
};

// "o-> " with ABOUT_CENTRE, then "Angle, Slope" in shearing or the colour names of the
// flagged axes joined by single spaces.
std::string kelvo_axes_label(std::int32_t mode, const KelvoGripPick& pick, bool about_centre);
// Millimetres to two decimals without trailing zeros, then " mm" (1.5 gives "1500 mm",
// 0.0123 gives "12.3 mm"); rounded in floating point, so huge lengths print too.
std::string millimetre_text(double metres);
// Numbers separated by ';' (each an optional sign, digits with an optional point, no
// exponent; blanks around them allowed): false for anything else, an empty or blank text
// and a number beyond the double range. OUT is replaced.
bool parse_number_list(std::string_view text, std::vector<double>& out);

}  // namespace zelkor
