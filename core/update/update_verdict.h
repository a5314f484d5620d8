// What a check of the update announcement concluded. The checker that produces
// it belongs to the update service; the window's reaction only needs the value.
#pragma once
#include <cstdint>

namespace zelkor {

enum class UpdateVerdict : std::int32_t { UpToDate = 0, Newer = 1, Invalid = 2 };

}  // namespace zelkor
