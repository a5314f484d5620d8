// Clipboard, groups and components, delete: the window's handlers of this group.
#include "app/handler_groups.h"

namespace zelkor {

void add_edit_handlers(HandlerTable& table) {
    (void)table;
}

}  // namespace zelkor
