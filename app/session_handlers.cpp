// The placement and photo sessions: the window's handlers of this group.
#include "app/handler_groups.h"

namespace zelkor {

void add_session_handlers(HandlerTable& table) {
    (void)table;
}

}  // namespace zelkor
