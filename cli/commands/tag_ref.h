// The tag reference of the node verbs: a whole signed decimal integer is a
// tag index (its low 32 bits, so -1 is the no-tag index), any other text a tag
// name. Cost: one parse and at most one pass over the tags.
#pragma once

#include <cstdint>
#include <string>

#include "core/document/document.h"

namespace zelkor {

// True with the index in OUT; false only for a name that no tag has. An index
// is not compared with the number of tags.
bool parse_tag_ref(const Document& document, const std::string& text, std::int32_t& out);

}  // namespace zelkor
