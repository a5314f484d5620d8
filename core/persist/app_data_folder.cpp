// The per-user settings folder over the platform's XDG lookup.
#include "core/persist/app_data_folder.h"

#include "platform/paths.h"

namespace zelkor {

std::string app_data_folder() {
    const auto dir = platform::user_dir(platform::UserDir::Config, false);
    return dir ? dir->string() : std::string();
}

}  // namespace zelkor
