// The Model Info dialog: its template, its procedure and applying its record.
#include "app/dialogs/model_info_dialog.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "app/app_state.h"
#include "app/document/model_info_text.h"
#include "app/dialogs/dialogs.h"
#include "app/document/run_command.h"
#include "app/services/shell_state.h"
#include "core/foundation/utf8.h"

namespace zelkor {
namespace {

// Edits a copy of the document's unit settings in a modal dialog and writes it back after OK.
// show_model_info fills a ModelInfoState, splits the statistics into two columns and runs the
// dialog; the procedure changes only that record, so Cancel leaves the document alone. Switching
// the unit rebuilds the precision list, carries the snap step over and refreshes the example, in
// an order that matters because later steps read what earlier ones set. default_unit_precision
// briefly changes the global length precision and puts it back.
std::string precision_entry(LengthUnit unit, int i) {
    if (unit == kUnitArchitectural) {
        if (i == 0) return "1\"";
        // The list position is a power of two here: 3 gives 1/8 inch and 6, the last entry, gives
        // 1/64 inch.
        return "1/" + std::to_string(1 << i) + "\"";
    }
    std::string s = "0";
    if (i > 0) {
        s += decimal_mark();
        s.append(static_cast<std::size_t>(i), '0');
    }
    return s + " " + std::string(length_unit_symbol(unit));
}

// Entry i shows i decimals: 0 gives "0°", and 2 gives a zero, the decimal mark and "00°".
std::string angle_precision_entry(int i) {
    std::string s = "0";
    if (i > 0) {
        s += decimal_mark();
        s.append(static_cast<std::size_t>(i), '0');
    }
    return s + "°";
}

// Steps below one degree get one decimal, or 0.5 would lose its fraction; 15 reads "15°".
std::string angle_step_entry(float step) { return format_number(step, step < 1.0f ? 1 : 0) + "°"; }

// The units list position of UNIT; 3 (metres) for none of them.
int unit_position(LengthUnit unit) {
    for (std::size_t i = 0; i < kUnitsListOrder.size(); ++i)
        if (kUnitsListOrder[i] == unit) return static_cast<int>(i);
    // Position 3 of kUnitsListOrder holds unit value 2, the same default that ModelInfoState
    // starts with.
    return 3;
}

std::optional<double> parse_edit_length(const gui::DialogHandle& dialog, LengthUnit default_unit) {
    return parse_length_text(dialog.item_text(304, 63), default_unit);
}

}  // namespace

// Switches the global override off with -1, asks display_precision and restores the saved value.
// Without the restore, merely opening the dialog could change how lengths read elsewhere.
int default_unit_precision(LengthUnit unit) {
    const int saved = length_precision();
    set_length_precision(-1);
    const int p = display_precision(unit);
    set_length_precision(saved);
    return p;
}

// The entry texts depend on the unit, so the list is emptied and rebuilt with positions 0 to 6,
// and ENTRY is clamped to them. The example line reads this selection and has to be refreshed
// afterwards.
void fill_precision_list(gui::DialogHandle& dialog, LengthUnit unit, int entry) {
    dialog.reset_content(302);
    for (int i = 0; i <= 6; ++i) dialog.add_string(302, precision_entry(unit, i));
    dialog.set_cur_sel(302, std::clamp(entry, 0, 6));
}

// With no selection (-1) the answer is 3, so the result can index the six entries of
// kUnitsListOrder without a further check.
int units_list_index(const gui::DialogHandle& dialog) {
    const int i = dialog.cur_sel(301);
    return i < 0 || i > 5 ? 3 : i;
}

void update_units_example(gui::DialogHandle& dialog) {
    const LengthUnit unit = kUnitsListOrder[static_cast<std::size_t>(units_list_index(dialog))];
    // No selection answers -1 and counts as precision 0.
    const int precision = std::max(0, dialog.cur_sel(302));
    const std::string text = "Example: 1.6891 m reads " + format_length_with_precision(1.6891f, unit, precision) +
                             ";  12.5 m² reads " + format_area(12.5, unit);
    dialog.set_item_text(309, to_display_decimal(text));
}

bool model_info_dialog_proc(gui::DialogHandle& dialog, std::uint32_t message, gui::WPARAM wparam, gui::LPARAM lparam) {
    if (message == gui::WM_INITDIALOG) {
        auto* st = reinterpret_cast<ModelInfoState*>(lparam);
        dialog.set_user_data(st);
        for (LengthUnit u : kUnitsListOrder) dialog.add_string(301, std::string(length_unit_label(u)));
        dialog.set_cur_sel(301, unit_position(st->length_unit));
        // A negative stored precision means automatic, so the list shows the unit's own default in
        // its place; OK turns that entry back into -1.
        fill_precision_list(dialog, st->length_unit,
                            st->length_precision < 0 ? default_unit_precision(st->length_unit) : st->length_precision);
        dialog.check_button(303, st->length_snap_on);
        dialog.set_item_text(304, format_length(st->length_snap, st->length_unit));
        for (int i = 0; i <= 3; ++i) dialog.add_string(305, angle_precision_entry(i));
        dialog.set_cur_sel(305, std::clamp(st->angle_precision, 0, 3));
        dialog.check_button(306, st->angle_snap_on);
        int step = -1;
        for (std::size_t i = 0; i < kAngleSnapSteps.size(); ++i) {
            dialog.add_string(307, angle_step_entry(kAngleSnapSteps[i]));
            // Matched with a tolerance of 0.001, since a stored float need not equal the table
            // value exactly; 45 selects position 6.
            if (step < 0 && std::abs(kAngleSnapSteps[i] - st->angle_snap) <= 0.001f) step = static_cast<int>(i);
        }
        // A step that matches no entry shows position 4, which is 15 degrees.
        dialog.set_cur_sel(307, step < 0 ? 4 : step);
        dialog.set_item_text(308, st->statistics_labels);
        dialog.set_item_text(310, st->statistics_values);
        // Comes last because it reads the unit and precision selections made above.
        update_units_example(dialog);
        return true;
    }
    if (message != gui::WM_COMMAND) return false;
    auto* st = static_cast<ModelInfoState*>(dialog.user_data());
    if (!st) return false;
    const int id = gui::command_id(wparam);
    const std::uint16_t code = gui::command_code(wparam);
    if (id == 301 && code == gui::CBN_SELCHANGE) {
        const LengthUnit unit = kUnitsListOrder[static_cast<std::size_t>(units_list_index(dialog))];
        fill_precision_list(dialog, unit, default_unit_precision(unit));
        // The edit still holds text in the previous unit, so it is parsed with st->length_unit
        // before that field is replaced. With 50 typed under millimetres, a switch to centimetres
        // keeps a step of 0.05 m and rewrites the edit for the new unit; parsing after the
        // assignment would take the 50 as centimetres.
        const std::optional<double> typed = parse_edit_length(dialog, st->length_unit);
        // Text that is not a length, or is zero or negative, keeps the last valid step, which the
        // edit then shows again.
        if (typed && *typed > 0) st->length_snap = static_cast<float>(*typed);
        st->length_unit = unit;
        dialog.set_item_text(304, format_length(st->length_snap, unit));
        update_units_example(dialog);
        return true;
    }
    if (id == 302 && code == gui::CBN_SELCHANGE) {
        update_units_example(dialog);
        return true;
    }
    if (id == gui::IDOK) {
        const LengthUnit unit = kUnitsListOrder[static_cast<std::size_t>(units_list_index(dialog))];
        const int precision = dialog.cur_sel(302);
        // Picking the unit's default entry is stored as -1, automatic: if the default is 2, entry
        // 2 becomes -1 while entry 3 stays 3. A missing selection is -1 already.
        st->length_precision = precision == default_unit_precision(unit) ? -1 : precision;
        st->length_snap_on = dialog.is_checked(303);
        const std::optional<double> typed = parse_edit_length(dialog, unit);
        if (typed && *typed > 0) st->length_snap = static_cast<float>(*typed);
        st->angle_precision = dialog.cur_sel(305);
        st->angle_snap_on = dialog.is_checked(306);
        const int step = dialog.cur_sel(307);
        // Without a selection the step stays as it was, and the test keeps the index inside the
        // eight steps.
        if (step >= 0 && step <= 7) st->angle_snap = kAngleSnapSteps[static_cast<std::size_t>(step)];
        st->length_unit = unit;
        dialog.end_dialog(gui::IDOK);
        return true;
    }
    if (id == gui::IDCANCEL) {
        dialog.end_dialog(gui::IDCANCEL);
        return true;
    }
    return false;
}

void show_model_info(gui::WindowId window) {
    AppState& s = app();
    Document& d = s.document;
    ModelInfoState st;
    st.length_unit = d.length_unit;
    st.length_precision = d.length_precision;
    st.length_snap_on = d.length_snap_on;
    st.length_snap = d.length_snap;
    st.angle_precision = d.angle_precision;
    st.angle_snap_on = d.angle_snap_on;
    st.angle_snap = d.angle_snap;

    const std::string stats = model_info_text();
    std::size_t start = 0;
    bool first = true;
    // A line is a label, a tab and a value: "Faces\t12\nEdges\t30" gives the labels
    // "Faces\r\nEdges" and the values "12\r\n30". A newline at the very end adds no row.
    while (start < stats.size()) {
        std::size_t end = stats.find('\n', start);
        if (end == std::string::npos) end = stats.size();
        const std::string piece = stats.substr(start, end - start);
        start = end + 1;
        // Both columns get the break, even for a line without a tab, so that each value stays
        // beside its label. The flag is needed because an empty first line leaves both strings
        // empty, which a test for emptiness would take for no line yet.
        if (!first) {
            st.statistics_labels += "\r\n";
            st.statistics_values += "\r\n";
        }
        first = false;
        const std::size_t tab = piece.find('\t');
        st.statistics_labels += tab == std::string::npos ? piece : piece.substr(0, tab);
        if (tab != std::string::npos) st.statistics_values += piece.substr(tab + 1);
    }

    using gui::DialogClass;
    gui::DialogTemplate t(u"Model Info", 300, 272);
    // Labels that the procedure never addresses share this id; the controls it reads or fills
    // carry 301 to 310.
    const std::uint16_t none = gui::kUnaddressedId;
    t.add_counted_dialog_item(gui::kLabelStyle, 10, 8, 280, 10, none, DialogClass::Static, u"Units");
    t.add_counted_dialog_item(gui::kLabelStyle, 18, 24, 70, 10, none, DialogClass::Static, u"Length format:");
    t.add_counted_dialog_item(gui::kDropDownListStyle, 92, 22, 196, 120, 301, DialogClass::ComboBox, u"");
    t.add_counted_dialog_item(gui::kLabelStyle, 18, 42, 70, 10, none, DialogClass::Static, u"Precision:");
    t.add_counted_dialog_item(gui::kDropDownListStyle, 92, 40, 90, 120, 302, DialogClass::ComboBox, u"");
    t.add_counted_dialog_item(gui::kCheckBoxStyle, 18, 60, 130, 12, 303, DialogClass::Button, u"Enable length snapping");
    t.add_counted_dialog_item(gui::kEditStyle, 150, 59, 70, 13, 304, DialogClass::Edit, u"");
    t.add_counted_dialog_item(gui::kLabelStyle, 18, 80, 272, 10, 309, DialogClass::Static, u"");
    t.add_counted_dialog_item(gui::kLabelStyle, 18, 100, 70, 10, none, DialogClass::Static, u"Angle precision:");
    t.add_counted_dialog_item(gui::kDropDownListStyle, 92, 98, 60, 90, 305, DialogClass::ComboBox, u"");
    t.add_counted_dialog_item(gui::kCheckBoxStyle, 18, 118, 130, 12, 306, DialogClass::Button, u"Enable angle snapping");
    t.add_counted_dialog_item(gui::kDropDownListStyle, 150, 116, 60, 120, 307, DialogClass::ComboBox, u"");
    t.add_counted_dialog_item(gui::kLabelStyle, 10, 140, 280, 10, none, DialogClass::Static, u"Statistics");
    t.add_counted_dialog_item(gui::SS_NOPREFIX, 18, 152, 120, 88, 308, DialogClass::Static, u"");
    t.add_counted_dialog_item(gui::SS_NOPREFIX | gui::SS_RIGHT, 140, 152, 50, 88, 310, DialogClass::Static, u"");
    t.add_counted_dialog_item(gui::kDefaultButtonStyle, 184, 252, 50, 14, gui::IDOK, DialogClass::Button, u"OK");
    t.add_counted_dialog_item(gui::kButtonStyle, 240, 252, 50, 14, gui::IDCANCEL, DialogClass::Button, u"Cancel");

    if (dialog_host().dialog_box(window, t.words(), model_info_dialog_proc, reinterpret_cast<gui::LPARAM>(&st)) !=
        gui::IDOK)
        return;
    // An empty list answers -1: stored clamped, as the setters clamp it.
    st.angle_precision = std::clamp(st.angle_precision, 0, 3);
    // Only the upper end is limited, because -1 has to survive as the automatic precision.
    if (st.length_precision > 6) st.length_precision = 6;
    // Compared before the copying below, which would make both sides equal. An OK without a change
    // neither marks the document modified nor replaces the status text.
    const bool changed = st.length_unit != d.length_unit || st.length_precision != d.length_precision ||
                         st.length_snap_on != d.length_snap_on || st.length_snap != d.length_snap ||
                         st.angle_precision != d.angle_precision || st.angle_snap_on != d.angle_snap_on ||
                         st.angle_snap != d.angle_snap;
    d.length_unit = st.length_unit;
    d.length_precision = st.length_precision;
    d.length_snap_on = st.length_snap_on;
    d.length_snap = st.length_snap;
    d.angle_precision = st.angle_precision;
    d.angle_snap_on = st.angle_snap_on;
    d.angle_snap = st.angle_snap;
    // The formatting works from global precisions, so they are set before the status text calls
    // format_length.
    set_length_precision(d.length_precision);
    set_angle_precision(d.angle_precision);
    // The active tool holds its own unit and would otherwise go on using the old one.
    if (s.active_tool) s.active_tool->unit = d.length_unit;
    if (changed) {
        mark_document_modified();
        s.status_text = "Units set to " + std::string(length_unit_label(d.length_unit)) + ": 1.6891 m now reads " +
                        format_length(1.6891f, d.length_unit) + ".";
    }
    s.scene_dirty = true;
    backend().invalidate(window);
}

}  // namespace zelkor
