/*
 * Gives the shared abort flag its one definition, initially zero.
 */
#include "app/update/update_services.h"

namespace zelkor {

std::atomic<int> update_abort{0};

}  // namespace zelkor
