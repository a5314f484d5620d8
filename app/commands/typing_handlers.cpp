// The measurement box and the typed prompts: the window's handlers of this group.
#include <charconv>
#include <string_view>

#include "app/app_state.h"
#include "app/commands/handler_groups.h"
#include "app/input/typed_value.h"

namespace zelkor {

namespace {

// A whole number at the start of TEXT (after blanks); FALLBACK when there is none.
std::int32_t leading_int(std::string_view text, std::int32_t fallback) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    std::int32_t v = fallback;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    return r.ec == std::errc() ? v : fallback;
}

// "KIND", "KIND, VALUE", "KIND, groove N" or "KIND, direction N": the prompt's kind, and the
// prompt argument or the joinery choice the menu entry stands for. Without a value the
// prompt keeps the argument it holds.
void open_prompt_from_table(const std::string& argument) {
    TypedPrompt& p = app().typing.prompt;
    const std::string_view text(argument);
    const std::int32_t kind = leading_int(text, 0);
    if (kind < 1 || kind > 26) return;
    std::int32_t value = p.argument;
    if (const std::size_t comma = text.find(','); comma != std::string_view::npos) {
        std::string_view rest = text.substr(comma + 1);
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        for (std::string_view word : {std::string_view("groove "), std::string_view("direction ")}) {
            if (rest.substr(0, word.size()) == word) {
                const std::int32_t n = leading_int(rest.substr(word.size()), 0);
                p.joinery = n < 0 ? 0 : n > 2 ? 2 : n;
                rest = {};
            }
        }
        if (!rest.empty()) value = leading_int(rest, value);
    }
    open_typed_prompt(kind, value);
}

}  // namespace

void add_typing_handlers(HandlerTable& table) {
    table.emplace("open_typed_prompt",
                  [](gui::WindowId, const std::string& argument) { open_prompt_from_table(argument); });
}

}  // namespace zelkor
