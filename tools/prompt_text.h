// Prompt texts of the tools are held to a fixed number of bytes; a cut never splits a
// multi-byte character, so what reaches the status line is always valid UTF-8.
#pragma once
#include <cstddef>
#include <string>

namespace zelkor {

// The text cut to at most max_bytes bytes at a code-point boundary.
std::string cut_prompt(std::string text, std::size_t max_bytes);

}  // namespace zelkor
