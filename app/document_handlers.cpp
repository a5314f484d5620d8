// New, open, save, import and export: the window's handlers of this group.
#include "app/handler_groups.h"

namespace zelkor {

void add_document_handlers(HandlerTable& table) {
    (void)table;
}

}  // namespace zelkor
