// The product's version as every program prints it (the console's --version, the
// window's about text and update checks read the same three numbers).
#pragma once

namespace zelkor::platform {

inline constexpr const char* kProductVersion = "0.2.12";

}  // namespace zelkor::platform
