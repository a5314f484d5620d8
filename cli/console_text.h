// Text forms shared by the console's messages and reports: numbers in the
// default stream notation (as "%g": six significant digits, no locale) and
// paths in the quoted form. Cost: one small buffer per call.
#pragma once

#include <filesystem>
#include <string>

namespace zelkor {

// 0.5, 12, 1e-05, 0.333333: the "%g" form with six significant digits.
std::string format_g(double value);

// The path between double quotes, with a backslash before any double quote or
// backslash inside it.
std::string quoted_path(const std::filesystem::path& path);

}  // namespace zelkor
