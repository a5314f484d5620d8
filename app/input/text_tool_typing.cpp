// Typing into the Text tool: characters, Backspace and placing the text.
#include "app/input/typed_value.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/actions/text_3d.h"
#include "app/app_state.h"
#include "app/toolsets/divodavu_start.h"
#include "app/input/input_internal.h"
#include "app/input/typing_internal.h"
#include "app/actions/interactive_ops.h"
#include "app/document/run_command.h"
#include "app/selection/window_selection.h"
#include "app/services/shell_state.h"
#include "app/toolsets/toolset_sessions.h"
#include "app/input/typed_value_internal.h"
#include "app/input/window_input.h"
#include "core/foundation/decimal.h"
#include "core/foundation/units.h"
#include "core/foundation/utf8.h"
#include "platform/gui/messages.h"
#include "tools/annotation_tools.h"
#include "tools/arc_tools.h"
#include "tools/inference.h"
#include "tools/line_tool.h"
#include "tools/measure_tool.h"
#include "tools/move_tool.h"
#include "tools/opening_tools.h"
#include "tools/protractor_tool.h"
#include "tools/rectangle_tools.h"
#include "tools/ring_tools.h"
#include "tools/rotate_tool.h"
#include "tools/tape_tool.h"
#include "tools/wall_tool.h"

namespace zelkor {

using namespace typing_detail;

namespace {

// Edits the Text tool's pending string and places it on commit. Characters and Backspace share one
// entry, which changes the typing state while the tool is typing and otherwise hands them to the
// typed-value code. Committing flat text reads the same string and empties it only once the tool
// reports success.
void update_text_status() {
    AppState& s = app();
    const std::string& t = s.typing.text;
    s.status_text = t.empty() ? prompt_of_active_tool() : "Text: " + t + "_ \xc2\xb7 Enter commits";
}

// Backspace in the Text tool: the last whole character goes.
void erase_last_text_char() {
    // UTF-8 continuation bytes have the form 10xxxxxx. They go first and the lead byte last, so
    // the two bytes C3 A9 are removed together.
    std::string& t = app().typing.text;
    while (!t.empty() && (static_cast<unsigned char>(t.back()) & 0xC0) == 0x80) t.pop_back();
    if (!t.empty()) t.pop_back();
}

}  // namespace

// Text or a placed point is enough. With neither, key_types_text leaves the decision to
// key_goes_to_typed_value.
bool text_tool_is_typing() {
    const auto* tool = active_as<TextTool>(kToolText);
    return tool && (!app().typing.text.empty() || text_tool_has_point());
}

bool text_tool_has_point() {
    const auto* tool = active_as<TextTool>(kToolText);
    return tool && tool->started;
}

bool key_types_text(std::uint32_t key) {
    if (text_tool_is_typing() && (key == gui::VK_SPACE || (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z') ||
                               key == gui::VK_OEM_COMMA || key == gui::VK_OEM_MINUS || key == gui::VK_OEM_PERIOD))
        return true;
    return key_goes_to_typed_value(key);
}

void typed_character(std::uint32_t ch) {
    AppState& s = app();
    if (text_tool_is_typing()) {
        TypedValueState& t = s.typing;
        if (ch == 8) {
            erase_last_text_char();  // a suggestion is shortened, not dropped
            t.text_suggested = false;
        } else if (ch > 31) {
            // The first character typed replaces a suggestion as a whole; clearing the flag makes
            // the next one append.
            if (t.text_suggested) t.text.clear();
            t.text_suggested = false;
            // A character beyond U+FFFF arrives as two UTF-16 units, so the high one is held until
            // the low one follows.
            if (ch >= 0xD800 && ch < 0xDC00) {
                t.text_high_surrogate = ch;
            } else if (ch >= 0xDC00 && ch < 0xE000) {
                // A low unit without a held high one adds nothing. For D83D and DE00 the sum is
                // 0x10000 + 0xF400 + 0x200 = 0x1F600.
                if (t.text_high_surrogate)
                    append_utf8(static_cast<char32_t>(0x10000 + ((t.text_high_surrogate - 0xD800) << 10) + (ch - 0xDC00)), t.text);
                t.text_high_surrogate = 0;
            } else {
                append_utf8(static_cast<char32_t>(ch), t.text);
            }
        }
        update_text_status();
        return;
    }
    if (ch == 8)
        erase_last_typed_char();
    else
        typed_char_entry(ch);
}

void commit_text_tool() {
    AppState& s = app();
    auto* tool = active_as<TextTool>(kToolText);
    if (!tool) return;
    // 3D text has its own commit and leaves before a tool context is prepared.
    if (input_detail::g_input.text3d) {
        commit_3d_text();
        return;
    }
    ToolContext& c = prepare_typing_context(false);
    const std::uint64_t stamp = s.history.stamp();
    const bool placed = tool->commit_text(c, s.typing.text);
    c.clear_event_fields();
    if (placed) {
        s.typing.text.clear();
        s.scene_dirty = true;
        note_history_change(stamp);
        s.status_text = "Text placed";
    } else {
        // The typed string is kept here, so the user can click a point and commit again.
        s.status_text = "Text: click a point first, and type something";
    }
}

}  // namespace zelkor
