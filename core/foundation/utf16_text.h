// UTF-8 of UTF-16 text as the window layer hands it over: a well-formed surrogate pair is
// one code point, a lone surrogate becomes U+FFFD. Linear in the text.
#pragma once
#include <string>
#include <string_view>

namespace zelkor {

std::string utf16_to_utf8(std::u16string_view text);

}  // namespace zelkor
