// DivoDavu's session state: the bend amount (an angle or a distance along the bent edge),
// its direction, the slice count and options, what typed text does to them, and the texts of
// the prompt, heads-up display and measurement box; plus the checks of the selection that a
// bend may start from. Plain values; every call is constant time but the typed reading,
// which is linear in its text.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/document/bend_frame.h"
#include "core/foundation/units.h"
#include "generators/divodavu_geometry.h"

namespace zelkor {

class Document;

// What typed text did: 0 nothing typed, 1 applied, 2 no direction yet, 3 refused with the
// message, 4 slice count changed.
struct TypedValueResult {
    std::int32_t code = 0;
    std::string message;
};

// The most slices a bend is cut into; a larger typed count is taken as this.
inline constexpr std::uint32_t kDivoDavuMaxSegments = 100000;

struct DivoDavuState {
    DivoDavuState(const BendFrame& frame, LengthUnit unit);

    BendFrame frame;  // the geometric fields only
    LengthUnit unit = kUnitMillimetres;
    double angle = 0.0;  // radians
    std::int32_t direction = 0;  // +1, -1, or 0 while no bend is set
    bool distance_mode = false;
    bool exact = true;
    std::uint32_t segments = 24;
    bool segmented = true;
    bool soft_smooth = true;

    // A drag: the distance along the bent edge (its sign the direction), capped at a full
    // circle; the amount is then not exact.
    void set_bend_distance(double d);
    void reset_bend();
    double bend_distance() const;
    // L / angle in metres, or 0 while the angle is not above 1e-12.
    double radius() const;
    TypedValueResult apply_typed(const std::string& text);
    DivoDavuOptions options() const;
    std::string hud_text() const;
    std::string measure_label() const;
    std::string measure_value() const;
};

// The status prompt of the session.
std::string divodavu_drag_prompt(bool dragging);

// One group or component instance selected, nothing else.
bool divodavu_applicable(const std::vector<SceneNode*>& nodes, std::size_t others);

// 1 when the selection is not applicable; 2 when its bounds give no length above 1e-6;
// else 0 with FRAME filled.
int check_divodavu_selection(const Document& document, const std::vector<SceneNode*>& nodes,
                             std::size_t others, BendFrame& frame);
// The refusal text of a check code, or null.
const char* divodavu_selection_message(int code);

}  // namespace zelkor
