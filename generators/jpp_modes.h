// Joined Push Pull before anything is pushed: the seven modes and their texts, the
// parameters of one run and those remembered between runs, the typed-value grammar of the
// measurement box and the tool state the window keeps while its prompt is open. The console
// reads its --value text with the same grammar. Everything here is O(1) or linear in the
// typed text.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/foundation/units.h"
#include "core/math/vec.h"

namespace zelkor {

struct JppMode {
    std::int32_t number;
    const char* suffix;
    const char* menu_label;  // the menus
    const char* title;
    const char* tooltip;
    const char* code;  // opens every prompt, status and refusal text
    const char* name;  // the undo label and what the console prints
    const char* icon;
    char hotkey;
};

// The mode's row; a number outside 0..6 gives Joint (1).
const JppMode& jpp_mode(std::int32_t mode);
// The seven mode numbers in menu order.
std::vector<std::int32_t> jpp_menu_modes();
// -0.1 for Thicken (0), +0.1 for Joint (1), 0 for every other mode.
double jpp_default_offset(std::int32_t mode);

// The parameters of one run: metres, the sign choosing the side.
struct JppParams {
    std::int32_t mode = 1;
    double offset = 0.1;
    std::int32_t segments = 6;
    Vec3 vector{1.0f, 0.0f, 0.0f};  // Vector mode's push direction
};

// What the last run used, remembered between runs.
struct JppLastParams {
    bool has_offset = false;
    double offset = 0.0;
    std::uint32_t segments = 6;
};

// What a typed text asks: kind 0 ignore it, 1 refuse it (a zero offset), 2 run with params.
struct JppTypedResult {
    std::int32_t kind = 0;
    JppParams params;
};

struct JppEmptyClick {
    bool run = false;
    JppParams params;
    bool exit = false;  // the prompt closes
};

struct JppToolState {
    std::uint32_t mode = 1;
    std::vector<std::uint32_t> faces;
    bool armed = false;  // a push has just run and may still be modified

    void begin(std::uint32_t new_mode, std::vector<std::uint32_t> targets);
    // Remembers the run's offset and segments and arms the repeat (the caller stores the
    // faces first).
    void remember(const JppParams& params, JppLastParams& last);
    bool take_repeat_armed();
    // Reads a typed "offset[;segments]" text: a bare number is in DEFAULT_UNIT; missing
    // pieces come from the last run, else the mode's default.
    JppTypedResult parse_typed(const std::string& text, LengthUnit default_unit, const JppLastParams& last) const;
    // A click on empty space: runs the remembered (or default) offset when unarmed, with
    // faces and a non-zero offset; Thicken's click ends the prompt. Disarms.
    JppEmptyClick click_empty_space(const JppLastParams& last);
    // The parameters a repeat would use (what the preview draws).
    JppParams preview_params(const JppLastParams& last) const;
    // The offset a repeat would use: the last one, else the mode's default.
    double repeat_offset(const JppLastParams& last) const;
    // The status-line prompt.
    std::string prompt(const JppLastParams& last) const;
    // The measurement box's value while nothing is typed.
    std::string measurement_text(const JppLastParams& last) const;
};

// Millimetres for a model in metres (a bare 20 means 20 mm), else the model's unit.
LengthUnit jpp_default_unit(LengthUnit model_unit);

// What one typed text holds: an offset in metres and, in Round mode, a segment count.
struct JppTypedText {
    bool has_offset = false;
    double offset = 0.0;
    bool has_segments = false;
    std::int32_t segments = 0;
};
// Splits at ";" (a "," reads as the decimal point), skips parts with an inner blank, reads
// Round's "<1-4 digits>s" parts as segment counts; a later value replaces an earlier one.
JppTypedText parse_jpp_text(const std::string& text, bool round, LengthUnit default_unit);
// One typed length ("-20", "10cm", "3\"", "2ft") in metres; false when it does not read.
// Independent of the C locale.
bool parse_jpp_length(const std::string& part, LengthUnit default_unit, double& metres);

// The status text of a mode with the text of the offset a repeat would use.
std::string jpp_status_text(std::int32_t mode, const std::string& offset_text);
// The measurement box's label: "Offset ; seg" for Round, else "Offset".
const char* jpp_vcb_label(std::int32_t mode);
// The offset in millimetres (display precision), and for Round " ; <segments>s".
std::string jpp_measurement_text(std::int32_t mode, double offset, std::int32_t segments);

}  // namespace zelkor
