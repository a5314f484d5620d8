// The measurement box and the typed prompts: the window's handlers of this group.
#include "app/handler_groups.h"

namespace zelkor {

void add_typing_handlers(HandlerTable& table) {
    (void)table;
}

}  // namespace zelkor
