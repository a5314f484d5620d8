// UTF-8 and UTF-16 code points: strict decoding, encoding, conversion and
// UTF-16 lengths. Every text conversion of the code base goes through here.
// Cost: linear in the text.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zelkor {

// Decodes one well-formed UTF-8 sequence at s[i] (no overlong forms, no
// surrogates, nothing above U+10FFFF). Returns the code point and moves i past
// the sequence, or returns -1 and leaves i where it was.
std::int32_t decode_utf8(std::string_view s, std::size_t& i);

// The offset of the first byte of TEXT that starts no well-formed UTF-8 sequence (as
// decode_utf8 reads them: a surrogate's three bytes, which a lone "\udcc3" of JSON gives,
// are none), or npos when the whole text is well-formed.
std::size_t first_ill_formed_utf8(std::string_view text);

// Appends code point CP as UTF-8 / as UTF-16 (a surrogate pair above U+FFFF).
void append_utf8(char32_t cp, std::string& out);
void append_utf16(char32_t cp, std::u16string& out);

// UTF-16 of UTF-8 text; each byte that does not start a well-formed sequence
// becomes one U+FFFD, as the system's own converters do.
std::u16string utf8_to_utf16(std::string_view text);

// The number of UTF-16 code units utf8_to_utf16 would give, without building it.
std::size_t utf16_length(std::string_view text);

// TEXT with every ill-formed or incomplete sequence replaced by one U+FFFD per
// maximal ill-formed part (the replacement strict readers expect: a sequence
// cut short at the end of a buffer becomes a single U+FFFD). Well-formed UTF-8
// comes back byte for byte.
std::string repair_utf8(std::string_view text);

}  // namespace zelkor
