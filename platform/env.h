// Environment variables, read as UTF-8 text (the process environment on Linux
// already is). Cost: one getenv per call.
#pragma once
#include <optional>
#include <string>

namespace zelkor::platform {

// The value of NAME, or nullopt when it is not set. An empty value is returned
// as an empty string, not as unset.
std::optional<std::string> get_env(const std::string& name);

// Sets NAME to VALUE for this process (tests and child processes).
bool set_env(const std::string& name, const std::string& value);
bool unset_env(const std::string& name);

}  // namespace zelkor::platform
