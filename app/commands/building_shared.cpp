// The building commands' bounded status line.
#include "app/app_state.h"
#include "app/commands/building_internal.h"
#include "app/chrome/menu_mnemonics.h"
#include "app/services/gui_services.h"

namespace zelkor::command_detail {

void set_status_bounded(const std::string& text, std::size_t chars) {
    app().status_text = menu_text_in_buffer(text, chars);
}

}  // namespace zelkor::command_detail
