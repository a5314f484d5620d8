// Model Info: the document's units (length format and precision, length
// snapping and its step, angle precision and angle snapping with its step) with
// a live example line and the model's statistics, applied on OK.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "core/foundation/units.h"
#include "platform/gui/dialogs.h"

namespace zelkor {

// The exchange record: the document's seven unit settings, then the statistics.
struct ModelInfoState {
    std::int32_t length_unit = 2;
    std::int32_t length_precision = -1;
    bool length_snap_on = false;
    float length_snap = 0.01f;
    std::int32_t angle_precision = 1;
    bool angle_snap_on = true;
    float angle_snap = 15.0f;
    std::string statistics_labels;
    std::string statistics_values;
};

// The units in list order: architectural, mm, cm, m, in, ft.
inline constexpr std::array<LengthUnit, 6> kUnitsListOrder = {5, 0, 1, 2, 3, 4};
inline constexpr std::array<float, 8> kAngleSnapSteps = {0.5f, 1.0f, 5.0f, 10.0f, 15.0f, 30.0f, 45.0f, 90.0f};

// A unit's default precision (the automatic override's answer).
int default_unit_precision(LengthUnit unit);

bool model_info_dialog_proc(gui::DialogHandle& dialog, std::uint32_t message, gui::WPARAM wparam, gui::LPARAM lparam);
void fill_precision_list(gui::DialogHandle& dialog, LengthUnit unit, int entry);
int units_list_index(const gui::DialogHandle& dialog);
void update_units_example(gui::DialogHandle& dialog);

void show_model_info(gui::WindowId window);

}  // namespace zelkor
