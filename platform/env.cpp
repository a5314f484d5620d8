/*
 * Puts one name check before the environment calls: an empty name or one with an equals sign is
 * refused.
 */
#include "platform/env.h"

#include <cstdlib>

namespace zelkor::platform {

std::optional<std::string> get_env(const std::string& name) {
    if (name.empty() || name.find('=') != std::string::npos) return std::nullopt;
    const char* v = std::getenv(name.c_str());
    if (!v) return std::nullopt;
    // Copied at once, since a later change to the environment may invalidate the pointer.
    return std::string(v);
}

bool set_env(const std::string& name, const std::string& value) {
    if (name.empty() || name.find('=') != std::string::npos) return false;
    return ::setenv(name.c_str(), value.c_str(), 1) == 0;
}

bool unset_env(const std::string& name) {
    if (name.empty() || name.find('=') != std::string::npos) return false;
    return ::unsetenv(name.c_str()) == 0;
}

}  // namespace zelkor::platform
