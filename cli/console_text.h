// Text forms shared by the console's messages and reports: numbers in the
// default stream notation (as "%g": six significant digits, no locale) and
// paths in the quoted form. Cost: one small buffer per call.
#pragma once

#include <filesystem>
#include <sstream>
#include <string>

#include "core/persist/number_text.h"  // format_g, shared with the exchange writers

namespace zelkor {

// The path between double quotes, with a backslash before any double quote or
// backslash inside it.
std::string quoted_path(const std::filesystem::path& path);

// A text stream bound to the classic locale, for reports whose numbers must never take a
// user's number format.
std::ostringstream classic_text_stream();

}  // namespace zelkor
